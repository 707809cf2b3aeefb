// Test support: reading back a rectangle of one overlay layer (RGBA8 bytes as stored, row 0 at the top), where
// the studio passes leave their portraits.
#pragma once

#include "ov_render/frame/details/renderer.hpp"

#include <cstdint>
#include <vector>

namespace ov_render::testing {

// The w × h rectangle at (x, y) of overlay layer `layer`, four bytes a pixel; empty without the overlay.
std::vector<std::uint8_t> read_layer_rgba(Renderer& renderer, std::uint32_t layer, std::uint32_t x, std::uint32_t y,
                                          std::uint32_t w, std::uint32_t h);

}  // namespace ov_render::testing
