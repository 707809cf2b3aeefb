// This file defines how the renderer hands its particles to the effects presenter
// (`passes/particles/hand_over.hpp`), every frame: the system is made by the frame on the first burst.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/particles/hand_over.hpp"

namespace ov_render {

// The renderer's particle record and the quality's particle share.
particles::HandOver particles_hand_over(Renderer& renderer);

}  // namespace ov_render
