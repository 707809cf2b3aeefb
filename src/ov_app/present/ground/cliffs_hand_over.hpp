// This file defines the frame sync's second step, "sync cliffs": every streamed chunk's cliff mesh
// (`ov_app::cliffs::CliffMeshes`) and every middle-distance cliff mesh (`MiddleCliffState::built`, under
// `middle_cliff_key`) into the renderer's cliff pass, one record per chunk entity or middle mesh, by the chunk
// mirrors' one pattern (see terrain_hand_over.hpp): a record is made when the chunk has none or its mesh version
// changed, only re-placed when the render origin moved, and dropped once the chunk or its mesh is gone (the
// pass's change counter raised once for all the records dropped in a frame). Then the cliff pictures, once
// both have loaded (a picture that failed keeps the renderer's own), and the ledge bushes
// (`cliffs::sync_cliffs`). Main thread only.
#pragma once

#include "ov_app/present/ground/cliffs_near.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/ground.hpp"

#include <cstdint>

namespace ov_app::cliffs {

// The cliff pass key of the middle-distance mesh of chunk (or block corner) (x, z): top byte 0xFA over the
// tile keys' packing, z and x as two 16-bit halves (z the high one) with their sign bits flipped, so (0, 0)
// is 0x80008000 and (-1, -1) 0x7FFF7FFF.
std::uint64_t middle_cliff_key(std::int32_t x, std::int32_t z);

// The step's work on a frame whose world passes are ready: its record, kept in the play world, with every face
// of the frame and the pictures once loaded, for the cliffs' prepare step (`ov_render::prepare_cliffs`) to take
// right after. Needs the play world's render origin.
ov_render::cliffs::HandOver& hand_over_cliff_chunks(ov_ecs::World& play_world);

// Once every entry of the loader is ready or failed: entry 0 goes into `hand` as the renderer's cliff paint,
// entry 1 as its stone maps (handed to the passes that read them), each only when it holds a picture; then
// `uploaded` is set and the loader emptied. Nothing while an entry still loads, nor once uploaded.
void hand_over_cliff_pictures(CliffTextures& pictures, ov_render::cliffs::HandOver& hand);

}  // namespace ov_app::cliffs
