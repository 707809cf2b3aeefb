// This file defines the frame's "velocity" step: the pass (`passes/post/velocity.hpp`) over the renderer's
// targets, with the figures' and the ground cover's own motion drawn over the camera's.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/passes/post/velocity.hpp"

namespace ov_render {

struct Renderer;

namespace post {

// The renderer's velocity context: its device, timer, motion and depth targets, the frame view and the
// upscale chain's "velocity depth", and the scene size.
VelocityContext velocity_context(Renderer& renderer);

// Records "velocity" over the renderer's context; the figures' own motion (skinning and movement) on the depth
// they wrote, then, with the world ready, the ground cover's on its equal depth (wind moves the plants).
void record_velocity(Renderer& renderer, ov_gpu::CommandEncoder& encoder);

}  // namespace post
}  // namespace ov_render
