// This file defines the renderer's side of the stream stones' foam hand-over (`face/water/foam.hpp`):
// the water's foam colour, and the prepare step that puts the presenter's record into the installed falls pass. Asked before `Renderer::world_ready`, it
// stops the program with "a pass of the world's read before it was made (Renderer::world_ready)".
#pragma once

#include "ov_render/face/renderer/fwd.hpp"
#include "ov_render/face/water/foam.hpp"

namespace ov_render {

falls::FoamHandOver foam_hand_over(Renderer& renderer);
// The record handed, if any, into the falls pass (the colour into its pending block; a mesh built into its foam
// slot, which keeps its own otherwise); then the record is emptied.
void prepare_foam(Renderer& renderer, falls::FoamHandOver& handed);

}  // namespace ov_render
