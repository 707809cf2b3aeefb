/*
 * Builds a chunk's grids and placements from its coordinate and the stream's shape alone, with no
 * randomness: a cell's column decides wet or dry, its world z the water level.
 */
#include "ov_world/testing/stream_chunks.hpp"

#include <cmath>
#include <limits>

namespace ov_world::testing {

chunk_data::ChunkData stream_chunk_data(ChunkCoord c, const StreamShape& shape) {
  chunk_data::ChunkData data;
  data.coord = c;
  data.heights.resize(chunk_data::kGridCells);
  data.water.resize(chunk_data::kGridCells, std::numeric_limits<float>::quiet_NaN());
  for (std::size_t r = 0; r < chunk_data::kGridSide; ++r) {
    for (std::size_t col = 0; col < chunk_data::kGridSide; ++col) {
      const double z = c.origin_z() + static_cast<double>(r);
      // World z, not the row, sets the level, so the slope runs on across chunks; at z = 10 the
      // defaults give water 19.7, bed 19.4 and bank 20.7.
      const double level = shape.level - shape.slope * z;
      // Both edges count as wet: columns 29 to 35 by default.
      const bool wet = std::fabs(static_cast<double>(col) - shape.centre) <= shape.width * 0.5;
      const std::size_t k = r * chunk_data::kGridSide + col;
      data.heights[k] = static_cast<float>(wet ? level - shape.depth : level + shape.bank);
      if (wet) data.water[k] = static_cast<float>(level);
    }
  }
  data.model_names = {"pine/tree", "rock/boulder"};
  for (int k = 0; k < 8; ++k) {
    chunk_data::Placement tree;
    tree.position = {static_cast<float>(shape.centre + shape.width * 0.5 + 3.0), 0.0f, 4.0f + 8.0f * k};
    data.placements.push_back(tree);
  }
  chunk_data::Placement boulder;
  boulder.model = 1;
  boulder.position = {static_cast<float>(shape.centre - shape.width * 0.5 - 3.0), 0.0f, 30.0f};
  data.placements.push_back(boulder);
  return data;
}

}  // namespace ov_world::testing
