// This file defines the frame graph's water step: `record_world_water` gathers what the water pass needs of
// the renderer (the main view, the scene targets, the world targets, the sky group, the ground cover's wind
// and the far tiles' mask of near chunks) and records the pass.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

namespace ov_render {

struct Renderer;

// Records the water when the world is ready; gives whether it recorded.
bool record_world_water(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const View& main_view);

}  // namespace ov_render
