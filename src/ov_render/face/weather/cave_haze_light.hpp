// This file defines the cave haze's light map as plain data: 256 × 256 texels a metre apart around the
// player, each a `LightTexel` of (spill light in the air, rock ceiling height), which the cave haze
// presenter fills and the cave haze pass marches through (`cave_haze.hpp`). Nothing here touches the GPU.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ov_render::cave_haze {

inline constexpr std::uint32_t kMapSize = 256;
inline constexpr std::size_t kTexels = std::size_t{kMapSize} * kMapSize;  // 65536
inline constexpr float kNoCeiling = -1.0e9f;

// One texel: spill light, ceiling height (render space; −1e9 for no rock).
using LightTexel = std::array<float, 2>;

}  // namespace ov_render::cave_haze
