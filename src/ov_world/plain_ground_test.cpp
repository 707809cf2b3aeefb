// The plain ground's chunk is what a chunk file of level heights reads as, so a world laid on it stands on
// the very ground the tests' flat chunk files give.
#include "ov_world/plain_ground.hpp"

#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_world::plain_ground {
namespace {

TEST(PlainGround, AChunkIsWhatAFileOfLevelHeightsReadsAs) {
  for (const ChunkCoord coord : {ChunkCoord{0, 0}, ChunkCoord{-3, 2}, ChunkCoord{7, -8}}) {
    sample::ChunkFile file;
    file.coord = coord;
    file.heights = std::vector<std::int32_t>(chunk_data::kGridCells, 0);
    const chunk_data::ChunkRead read = chunk_file::read_chunk_file(sample::write_chunk_file(file), coord);
    ASSERT_FALSE(read.problem.has_value()) << *read.problem;
    const auto plain = plain_chunk(coord);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(*plain, read.data) << coord.i << ", " << coord.j;
    EXPECT_EQ(plain->coord, coord);
    EXPECT_EQ(plain->heights.size(), chunk_data::kGridCells);
  }
}

}  // namespace
}  // namespace ov_world::plain_ground
