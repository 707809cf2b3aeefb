// This file defines the outline of first-person view model pieces as a picture shows them, for tests that ask
// where the held gear falls in the view: each piece's model part is carried into camera space by its
// transform and seen through a projection, and the picture, sampled on a grid of cells at their middles, is
// covered where one of the part's triangles is (every point lies before the eye; `Outline::near` counts those
// that do not).
//
//   const Outline o = outline_of(pieces, "gear/sword");                  // the game's default view
//   const auto cells = covered_cells(pieces, "gear/bow", through(view_proj, root), 192, 128);  // a drawn picture's
//
// The pieces all show parts of the one sample gear model named; the sample models are parsed once.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_app/present/figures/view_model.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_app::testing {

// A point of camera space (x right, y up, looking down −z) in a picture's −1..1 square, x right and y up.
using Projection = std::function<std::array<double, 2>(ov_anim::Vec3)>;

// The game's default view: 75 degrees high, 16:9.
Projection game_view();

// A drawn picture's view: camera space carried into render space by `root` (the view model's root), then by
// the renderer's `view_proj` (column-major) to the picture.
Projection through(const std::array<float, 16>& view_proj, const ov_anim::Mat4& root);

// Where pieces fall in a picture.
struct Outline {
  double covered = 0.0;  // the share of the picture they cover
  double middle = 0.0;   // the share they cover of the middle where the player aims (a square a tenth as high)
  double right = -1.0;   // their rightmost, topmost and leftmost reach inside the picture
  double top = -1.0;
  double left = 1.0;
  double beside = 1.0;     // their leftmost reach at the middle's height
  std::size_t near = 0;    // points of their parts closer than 5 cm before the eye, or behind it
  std::size_t missing = 0;  // pieces whose part the model does not have
};

// The cells of a `columns` by `rows` grid over the picture that the pieces cover, row by row from the top:
// 1 covered, 0 not.
std::vector<std::uint8_t> covered_cells(std::span<const figures::ViewPiece> pieces, std::string_view model,
                                        const Projection& projection, int columns, int rows);

// The outline of the pieces on a `columns` by `rows` grid (the game's default view on 320 by 180 unless given).
Outline outline_of(std::span<const figures::ViewPiece> pieces, std::string_view model,
                   const Projection& projection = game_view(), int columns = 320, int rows = 180);

}  // namespace ov_app::testing
