// This file defines the renderer's side of the land light's hand-over (`face/shadow/land.hpp`): the
// prepare step that writes the presenter's record into the renderer's land shadow heights, made with the
// renderer, so it runs before the world passes too.
#pragma once

#include "ov_render/face/renderer/fwd.hpp"
#include "ov_render/face/shadow/land.hpp"

namespace ov_render {

// Writes the heights the record holds, if any, into the land shadow heights, and empties it.
void prepare_land(Renderer& renderer, shadow::LandHandOver& handed);

}  // namespace ov_render
