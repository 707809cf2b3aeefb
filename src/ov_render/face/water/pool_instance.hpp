// This file defines the light pools' record as plain data: the pools step gathers a `PoolInstance` for each
// pool near the view focus and hands them in, and the pools pass draws them while the glow is above
// `kLeastGlow` (`pools.hpp`). Nothing here touches the GPU.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"

namespace ov_render::pools {

// One pool: its centre relative to the render origin with the radius in metres in w, and the surface's
// normal (w 0).
struct PoolInstance {
  Vec4 at{};
  Vec4 normal{0.0f, 1.0f, 0.0f, 0.0f};
};
static_assert(sizeof(PoolInstance) == 32);

// Glow strengths at or below this draw no pools.
inline constexpr float kLeastGlow = 0.02f;

}  // namespace ov_render::pools
