// This file hands out the overlay's share of the renderer (`overlay_hand_over`) to the interface's presenters.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/overlay/hand_over.hpp"

namespace ov_render {

// The overlay this frame: its quads, its GPU state once made, the display size.
overlay::HandOver overlay_hand_over(Renderer& renderer);

}  // namespace ov_render
