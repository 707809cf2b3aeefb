// This file defines what the land-light presenter is handed of the renderer: the texture of the land's
// shadow heights the sun-shadow pass reads, and the queue its texels are written through. It exists with
// the renderer, world passes or not (`frame/land_hand_over.hpp`).
#pragma once

#include "ov_gpu/device.hpp"

namespace ov_render::shadow {

// The land's shadow heights (`ShadowResources::land_heights`, Rg32Float) and the queue, by reference for one
// step.
struct LandHandOver {
  const ov_gpu::Queue& queue;
  const ov_gpu::Texture& land_heights;
};

}  // namespace ov_render::shadow
