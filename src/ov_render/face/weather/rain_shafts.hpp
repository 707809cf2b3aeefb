// This file defines the rain shafts block: the 960-byte storage record of up to 28 distant curtains of rain
// under storm clouds (drawn between 1600 m and 26000 m from the eye), and the pass's shaft count, which the
// frame sync sets through `set_count` (clamped to the block's room). Without shafts the colours are zero and
// the foot opacity stays 0.8.
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>

namespace ov_render::rain_shafts {

inline constexpr std::uint32_t kShafts = 28;
inline constexpr float kNear = 1600.0f;
inline constexpr float kFar = 26000.0f;

struct ShaftsBlock {
  Vec4 color{};                      // lit shaft rgb; w time mod 100000
  Vec4 dark{0.0f, 0.0f, 0.0f, 0.8f};  // dark shaft rgb; w opacity at a shaft's foot
  Vec4 haze{};                       // colour distance fades into
  Vec4 lean{};                       // xy lean per metre below the top
  std::array<Vec4, kShafts> a{};     // centre x, z (render space), half width, opacity
  std::array<Vec4, kShafts> b{};     // top, bottom, darkness, noise seed
};
static_assert(sizeof(ShaftsBlock) == 960);

struct ShaftsState {
  ShaftsBlock block;
  std::uint32_t count = 0;
};

void set_count(ShaftsState& state, std::uint32_t count);

// How much a shaft at a horizontal distance shows: 0 nearer than 1600 m, rising to 1 at 2880 m, falling
// from 18200 m to 0 at 26000 m (the shader's distance factor).
float distance_fade(float distance);

}  // namespace ov_render::rain_shafts
