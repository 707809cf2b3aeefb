// This file defines `lake_chunk`, a terrain chunk for the boat and riding tests: flat dry ground at height 0
// west of a shore column, and a lake 2 m deep with its surface at 0 from that column east, up to a far shore
// when one is given.
//
//   PlainWorld world;
//   world.insert_chunk(ov_sim::testing::lake_chunk(0));  // x 0..64: dry below 45, water from 45
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_sim/ground.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ov_sim::testing {

// Chunk (i, 0) with the shore at `shore` metres into the chunk (columns below it dry) and dry ground again
// from column `far_shore`. Stops the program when the written chunk does not read back.
inline ground::SharedChunk lake_chunk(std::int32_t i, std::size_t shore = 45, std::size_t far_shore = 65) {
  constexpr std::size_t kSide = 65;
  ov_world::sample::ChunkFile f;
  f.coord = {i, 0};
  std::vector<std::int32_t> heights(kSide * kSide);
  std::vector<std::optional<std::int32_t>> water(kSide * kSide);
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t c = 0; c < kSide; ++c) {
      const bool wet = c >= shore && c < far_shore;
      heights[c + kSide * r] = wet ? -2 * 256 : 0;  // heights are stored in 1/256 m
      if (wet) water[c + kSide * r] = 0;
    }
  }
  f.heights = heights;
  f.water = water;
  auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  if (read.problem) ov_base::fatal("the lake chunk does not read back");
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

}  // namespace ov_sim::testing
