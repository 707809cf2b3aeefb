// This file defines the frame's studio step: the studio passes (`passes/studio/studio_and_overlay.hpp`) over
// the renderer's queue of portraits, its figure record and its overlay.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/passes/studio/studio_and_overlay.hpp"

namespace ov_render {

struct Renderer;

namespace studio {

// Takes up to four records from the front of the renderer's queue and records, for each in order, the pass
// "studio" and the pass "studio resolve" into its overlay layer (the figure record, the overlay and its
// full-size layers are made when missing). Nothing with an empty queue. A layer past the fifth stops the
// program ("layer {} of 5").
StudioTally studio_and_overlay(Renderer& renderer, ov_gpu::CommandEncoder& encoder);

}  // namespace studio
}  // namespace ov_render
