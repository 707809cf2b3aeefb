// This file defines the "models" scene of the renderer's shots: a ground slab, three cubes and a stone
// block placed as model instances and drawn by whole frames (`frame`) with a slanting sun, so the cubes
// cast shadows on the ground through the model casters.
#pragma once

#include "ov_render/frame_input.hpp"
#include "ov_render/renderer.hpp"

namespace ov_render::shots {

// The scene's frame input at width × height: the camera from above and in front, the sun from the upper left.
FrameInput models_input(std::uint32_t width, std::uint32_t height);

// Fills the renderer's model table with the scene's models and instances and draws two frames (the second
// with the shadow maps of the first's plan settled). Waits for the GPU.
void draw_models_scene(Renderer& renderer);
// The same with another frame input (`models_input` changed: lamps, the eye) and every instance's outdoor share
// `outdoor` (0: deep under cover, lit by the light the player carries).
void draw_models_scene(Renderer& renderer, const FrameInput& input, float outdoor);

}  // namespace ov_render::shots
