// This file defines the plain ground a world without a realm stands on: chunks of level ground at height 0,
// with no water, no ground bytes, no models, no cave, no meshes and no solids, which is what a chunk file with
// only its heights, all 0, reads as. The stand-in's game host lays a hosted game without a realm on them;
// tests lay their flat worlds on the same chunks.
#pragma once

#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_data.hpp"

#include <memory>

namespace ov_world::plain_ground {

// The plain chunk at `coord`. A chunk's data never changes once made, so one may be shared by every world.
std::shared_ptr<const chunk_data::ChunkData> plain_chunk(ChunkCoord coord);

}  // namespace ov_world::plain_ground
