// This file defines the renderer's side of the land light's hand-over (`passes/shadow/land_hand_over.hpp`):
// its call writes into the renderer's land shadow heights, made with the renderer, so it exists before the
// world passes too.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/shadow/land_hand_over.hpp"

namespace ov_render {

shadow::LandHandOver land_hand_over(Renderer& renderer);

}  // namespace ov_render
