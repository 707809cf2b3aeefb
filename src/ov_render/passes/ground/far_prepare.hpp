// This file defines the far pass's prepare step, which takes the far presenter's record of the frame
// (`far::HandOver`, `hand_over.hpp`) into the pass: each mask is written only when its marks differ from
// those last written into it, each place only when it changed; a tile record ("far tile", "far tile place",
// "far grid indices") is made the first time its key is drawn, re-placed when the render origin moves, and
// dropped once its mesh is gone; the drawn set is marked. `FarPass::version` is raised only by a real change:
// a new record, a moved one, removals, another drawn set. Main thread only.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/face/ground/hand_over.hpp"
#include "ov_render/passes/ground/far.hpp"

namespace ov_render::far {

// Writes in the order the frame held them before any pass reads them: the near mask, its place, the tile
// mask and its place (with a grid), then per drawn tile its place or its new record. Sorts the record's marks
// in place (they are the step's scratch) and empties its tile list, whose meshes were borrowed for the frame.
void prepare(FarPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue, HandOver& handed);

}  // namespace ov_render::far
