// This file defines the sample cliff chunk: a mesa standing 20 m over rolling ground in the middle of one
// chunk, its steep sides running across three ground kinds (plain 0 on the west third, snow crag 8 in the
// middle, red rock 9 on the east half), with no cave layer, no water and nothing placed, so that the cliffs
// presenter has steep ground to build and tests have a known chunk to digest. Before its sides its rolling ground
// goes over to the typical chunks' (`typical_ground`), so that its rim meets its neighbours' edges.
#pragma once

#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/sample/chunk_writer.hpp"

namespace ov_world::sample {

// Where the sample world puts it: beside the player's start.
inline constexpr ChunkCoord kSampleCliffChunk{2, 2};

// The chunk as a file, heights in 1/256 m.
ChunkFile cliff_chunk(ChunkCoord coord = kSampleCliffChunk);

// The same chunk decoded: what reading `cliff_chunk(coord)` gives.
chunk_data::ChunkData cliff_chunk_data(ChunkCoord coord = kSampleCliffChunk);

}  // namespace ov_world::sample
