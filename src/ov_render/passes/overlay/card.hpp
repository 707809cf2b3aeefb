// This file defines the overlay card: a small atlas (a ring glyph "O" in both fonts, a diamond sprite and one
// panel) with its pictures, a layer picture, and a quad list that uses every kind, clipping, shadowed and
// outlined text and nine-slice panels at 2 and 0.1, over 256 × 160 pixels. The pass's picture test draws it
// against the shader's twin; `render_shots overlay` writes it for a person to look at.
#pragma once

#include "ov_render/face/overlay/quads.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_render::overlay {

inline constexpr std::uint32_t kAtlasW = 128, kAtlasH = 64;
inline constexpr std::uint32_t kCardW = 256, kCardH = 160;
inline constexpr std::uint32_t kCardLayer = 2;  // the layer the card's layer picture is written into, at the origin

const Atlas& card_atlas();
// kAtlasW × kAtlasH RGBA8 texels: the glyph's and the sprite's distance fields in alpha, the panel's colours.
std::vector<std::byte> card_atlas_pixels();
// A 32 × 32 RGBA8 gradient.
std::vector<std::byte> card_layer_pixels();
QuadList card_quads();

}  // namespace ov_render::overlay
