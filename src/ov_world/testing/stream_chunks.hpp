// This file defines chunk contents with a straight stream for tests, benchmarks and the sample world: a
// stream running along world z through every chunk of a column, its water falling `slope` metres per metre
// of z, its bed `depth` below the water and its banks `bank` above it.
#pragma once

#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_data.hpp"

namespace ov_world::testing {

struct StreamShape {
  double centre = 32.0;  // chunk-local x of the stream's middle
  double width = 6.0;    // metres of water across
  double depth = 0.3;    // bed below the water surface
  double slope = 0.03;   // fall of the water per metre along z
  double level = 20.0;   // water surface at world z = 0
  double bank = 1.0;     // banks above the water surface
};

// A chunk of coordinate `c` with the stream: 65 × 65 heights and water (NaN beyond the stream), one model
// name "pine/tree" and a row of trees along the east bank.
chunk_data::ChunkData stream_chunk_data(ChunkCoord c, const StreamShape& shape = {});

}  // namespace ov_world::testing
