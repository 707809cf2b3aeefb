// This file defines the C++ twin of the overlay shader: each kind's rule (box, circle, distance-field text
// with its outline, sprite, diamond ring, vignette, layer picture), the clip test, the placement of a quad's
// pixels and the premultiplied blend over an RGBA8 target, with the texture sampling the pass uses (linear
// and nearest, clamped to the edge), for the overlay's picture tests.
#pragma once

#include "ov_render/face/overlay/quads.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::testing {

// A picture of normalised RGBA texels, `layers` of width × height, row by row from the top.
struct TwinPicture {
  std::uint32_t width = 1, height = 1, layers = 1;
  std::vector<std::array<float, 4>> texels;
  // Moves every linear sample by this many texels: GPUs place filtered samples a little differently, and a
  // distance field's sharpness magnifies that, so tests bound the pass between nudged twins.
  std::array<float, 2> nudge{};
};
TwinPicture twin_picture(std::uint32_t width, std::uint32_t height, std::uint32_t layers,
                         std::span<const std::byte> rgba8);

std::array<float, 4> sample_linear(const TwinPicture& picture, float u, float v, std::uint32_t layer = 0);
std::array<float, 4> sample_nearest(const TwinPicture& picture, float u, float v, std::uint32_t layer = 0);

// The premultiplied colour quad `q` gives the pixel whose centre is (px, py); nothing when the clip
// rectangle discards it. The pixel must lie inside the quad.
std::optional<std::array<float, 4>> overlay_fragment(const overlay::OverlayQuad& q, float px, float py,
                                                     const TwinPicture& atlas, const TwinPicture& layers);

// Draws `quads` in order over `target` (RGBA8, width × height) as the overlay pass does: a pixel belongs to a
// quad when its centre lies in [x, x + w) × [y, y + h); each blend (source + destination × (1 − source
// alpha)) is stored back as bytes.
void draw_overlay_twin(std::vector<std::byte>& target, std::uint32_t width, std::uint32_t height,
                       std::span<const overlay::OverlayQuad> quads, const TwinPicture& atlas,
                       const TwinPicture& layers);

}  // namespace ov_render::testing
