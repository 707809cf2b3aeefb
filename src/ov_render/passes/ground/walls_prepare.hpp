// This file defines the walls' prepare step for the chunk map, which takes the walls presenters' record of
// the frame (`walls::HandOver`, `hand_over.hpp`) into it. The near chunks first: a record at the handed
// version is re-placed, any other is made or replaced from the handed meshes (or dropped without meshes), and
// once the map holds near records no chunk of this frame names, they go (one change for all). Then the far
// shells: those dropped go (a change each), the new ones are made, the refreshed ones get their draw ranges
// (when their record is held), and every shown one is placed. Main thread only.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/face/ground/hand_over.hpp"
#include "ov_render/passes/ground/walls.hpp"

namespace ov_render::walls {

// The walls' own copy of a chunk's borrowed meshes, as the step makes a chunk's record of them.
WallsMesh mesh_of(const MeshView& view);

// The record's shown interiors are the renderer's prepare step's (`prepare_walls`); this takes the chunks and
// shells, and empties their lists (their meshes were borrowed for the frame).
void prepare_chunks(WallsState& state, const ov_gpu::Device& device, const ov_gpu::Queue& queue, HandOver& handed);

}  // namespace ov_render::walls
