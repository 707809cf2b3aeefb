// This file defines how the renderer takes the effects presenter's particles (`face/particles/hand_over.hpp`),
// every frame: the hand-over with the quality's share, and the prepare step that makes the bursts; the system is
// made by the frame on the first burst.
#pragma once

#include "ov_render/face/particles/emitter.hpp"
#include "ov_render/face/particles/hand_over.hpp"
#include "ov_render/face/renderer/fwd.hpp"

namespace ov_render {

// A hand-over with the quality's particle share and no record yet.
particles::HandOver particles_hand_over(Renderer& renderer);
// The record handed, if any, into the renderer's particles (`particles::hand_particles`); then it is emptied.
void prepare_particles(Renderer& renderer, particles::HandOver& handed);

}  // namespace ov_render
