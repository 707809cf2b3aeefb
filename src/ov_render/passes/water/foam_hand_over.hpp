// This file defines what the stream stones' presenter is handed of the renderer: the falls pass, whose foam
// slot draws the collars around the stones, and the water's foam colour of this frame, which the collars
// take. The water's own presenters have their hand-over apart; the stones are the ground's and need only
// this much of the water.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/frame_input.hpp"
#include "ov_render/passes/water/falls.hpp"

namespace ov_render::falls {

// The falls pass (its foam mesh by `upload_mesh`, its pending block) and the foam colour as the water step
// set it this frame (`WaterLook::foam`), by reference for one step.
struct FoamHandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  FallsPass& falls;
  const Vec3& foam_colour;
};

}  // namespace ov_render::falls
