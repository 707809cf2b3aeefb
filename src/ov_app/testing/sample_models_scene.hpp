// This file defines the sample models' scene, for the picture test and `tools/render_shots` ("models-large",
// "models-small", "models-loot", "models-props"): every animal, child and prop model the sample world writes, each
// standing in a row before the camera on the figure pipelines over a cleared backdrop, read from its file into one
// registry as the game's loading makes it ready:
//
//   Large  the farm kinds a man's size or more, the deer and the bear: each farm kind stepped a few frames by the
//          animals presenter (`animals::step_farm`) and pushed by the frame sync's `push_animals` through its
//          model, the deer by `animals::step_wild` and `push_wild_animals`, the bear by the figures presenter
//          and `push_presented_figures`;
//   Small  the hen, lamb, kid, piglet and chick and the seven small wild kinds;
//   Loot   the 13 loot parts and the seed;
//   Props  the two children standing in their rest pose, the dummy (the figures presenter's, its four pieces),
//          the cart on its two wheels, the chest with its lid, a stream stone, a mossy pebble (at twice its
//          size), a slab, an ice crystal and the far woods' pine at a fifth of its size, the rigid ones as the
//          frame sync pushes rigid parts (one part a figure, no bones).
//
//   auto r = ov_render::testing::offscreen_renderer(640, 200);
//   const ModelsShot shot = ov_app::testing::draw_sample_models_scene(*r, SampleRow::Large);  // r->hdr_scene
//
// The render origin is the world's zero, so render space is world space; the ground is y 0.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ov_app::testing {

enum class SampleRow : std::uint8_t { Large, Small, Loot, Props };

// The backdrop the rows are drawn over (linear RGBA).
inline constexpr std::array<double, 4> kModelsBackdrop{0.05, 0.08, 0.12, 1.0};

// One thing in the row: its model's name (with the part, for a rigid part: "gear/loot#3") and the box it stands
// in, world metres.
struct ShownModel {
  std::string name;
  std::array<float, 3> low{}, high{};
};

struct ModelsShot {
  std::vector<ShownModel> shown;      // left to right
  std::size_t pushed = 0;             // things pushed (a wild group or a cart counts once)
  std::size_t on_models = 0;          // figure instances drawn through a sample model's sheet
  std::size_t stand_ins = 0;          // and through a stand-in sheet
  std::array<float, 16> view_proj{};  // column-major
};

// A registry holding every model the rows draw, read from its sample file, made ready and uploaded to the
// renderer's models as the game's loading does (the renderer's world passes installed first).
models::ModelRegistry sample_models_registry(ov_render::Renderer& renderer);

// Draws `row` into the renderer's "hdr scene" and waits for the GPU.
ModelsShot draw_sample_models_scene(ov_render::Renderer& renderer, SampleRow row);

// The pixel box of `box` under `view_proj` in a picture `width` × `height` (rows from the top): x0, y0, x1, y1,
// clamped to the picture; empty (x1 <= x0) when the box is behind the camera.
std::array<int, 4> screen_box(const std::array<float, 16>& view_proj, const ShownModel& box, int width, int height);

}  // namespace ov_app::testing
