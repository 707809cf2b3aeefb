/*
 * Makes a chunk whose heights are all 0 and whose other fields, coordinate aside, keep their
 * defaults.
 */
#include "ov_world/plain_ground.hpp"

#include <vector>

namespace ov_world::plain_ground {

std::shared_ptr<const chunk_data::ChunkData> plain_chunk(ChunkCoord coord) {
  auto chunk = std::make_shared<chunk_data::ChunkData>();
  chunk->coord = coord;
  chunk->heights.assign(chunk_data::kGridCells, 0.0f);
  return chunk;
}

}  // namespace ov_world::plain_ground
