// This file defines the ground layers' placeholder texels: the colour and height each layer of the terrain shows
// until its pictures load, one texel each. It holds no GPU type, so that what paints a ground of its own to
// match (the sample world's kit) reads it without the pass.
#pragma once

#include <array>
#include <cstdint>

namespace ov_render::terrain {

// The layer placeholders (rgb, alpha = height), one texel each, in layer order `L_GRASS` .. `L_ROCKY`.
inline constexpr std::array<std::array<std::uint8_t, 4>, 14> kLayerPlaceholders = {{
    {50, 82, 38, 128}, {146, 113, 76, 128}, {69, 99, 32, 128}, {119, 85, 43, 128}, {118, 77, 50, 128},
    {40, 63, 23, 128}, {56, 61, 43, 128}, {31, 53, 46, 158}, {44, 65, 21, 158}, {168, 178, 150, 158},
    {132, 143, 61, 158}, {160, 113, 84, 158}, {140, 96, 72, 158}, {175, 151, 127, 158}}};

}  // namespace ov_render::terrain
