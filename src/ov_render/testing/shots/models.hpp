// This file defines the "models" scene of the renderer's shots: a ground slab, three cubes and a stone
// block placed as model instances and drawn by whole frames (`frame`) with a slanting sun, so the cubes
// cast shadows on the ground through the model casters.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <cstdint>
#include <vector>

namespace ov_render::shots {

// The scene's frame input at width × height: the camera from above and in front, the sun from the upper left.
FrameInput models_input(std::uint32_t width, std::uint32_t height);

// Fills the renderer's model table with the scene's models and instances and draws two frames (the second
// with the shadow maps of the first's plan settled). Waits for the GPU.
void draw_models_scene(Renderer& renderer);
// The same with another frame input (`models_input` changed: lamps, the eye) and every instance's outdoor share
// `outdoor` (0: deep under cover, lit by the light the player carries).
void draw_models_scene(Renderer& renderer, const FrameInput& input, float outdoor);

// The models other scenes place: a wooden crate (1.6 m a side) or a dressed stone block (2.4 × 1 × 1.6 m),
// standing on `at` and turned by `yaw` radians about the vertical.
enum class ShotModel : std::uint8_t { Crate = 0, Stone = 1 };
struct ShotPlacement {
  ShotModel model = ShotModel::Crate;
  Vec3 at{};
  float yaw = 0.0f;
};

// Fills the renderer's model table with the crate and the stone block and makes `placements` its one instance
// group (replacing the table and groups there were); the frames that follow draw them.
void place_shot_models(Renderer& renderer, const std::vector<ShotPlacement>& placements);

}  // namespace ov_render::shots
