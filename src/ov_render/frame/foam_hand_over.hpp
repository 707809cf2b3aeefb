// This file defines the renderer's side of the stream stones' foam hand-over (`passes/water/foam_hand_over.hpp`):
// the water's foam colour and the call into the installed falls pass. Asked before `Renderer::world_ready`, it
// stops the program with "a pass of the world's read before it was made (Renderer::world_ready)".
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/water/foam_hand_over.hpp"

namespace ov_render {

falls::FoamHandOver foam_hand_over(Renderer& renderer);

}  // namespace ov_render
