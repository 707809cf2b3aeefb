// Chunk boxes at the ends of the coordinate range: every walk over one ends, and visits each chunk once.
#include "ov_world/chunk_coord.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace ov_world {
namespace {

TEST(ChunkBoxes, AWalkOverABoxAtTheEndsOfTheRangeEndsAndVisitsEachChunkOnce) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* name;
    ChunkCoord low, high;
    std::int64_t chunks;
  };
  // Far points show the saturation: 1.0e12 / 64 is 15,625,000,000, past INT32_MAX, so both corners
  // get i = INT32_MAX, while z from -4 to 4 gives j from -1 to 0, two chunks. In the case below it
  // both axes saturate, leaving one.
  const Case cases[] = {
      {"one chunk at the top corner", {kMax, kMax}, {kMax, kMax}, 1},
      {"one chunk at the bottom corner", {kMin, kMin}, {kMin, kMin}, 1},
      {"up to the top", {kMax - 1, 0}, {kMax, 1}, 4},
      {"down from the bottom", {kMin, kMin}, {kMin + 2, kMin}, 3},
      {"a box of a far point, saturated", ChunkCoord::containing(1.0e12 - 4.0, -4.0), ChunkCoord::containing(1.0e12 + 4.0, 4.0), 2},
      {"a box of a far point below, saturated", ChunkCoord::containing(-1.0e12 - 4.0, 1.0e12 - 4.0),
       ChunkCoord::containing(-1.0e12 + 4.0, 1.0e12 + 4.0), 1},
      {"high below low", {5, 5}, {4, 9}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ChunkCoord> seen;
    EXPECT_EQ(for_each_chunk(c.low, c.high, [&](ChunkCoord at) { seen.push_back(at); }), c.chunks);
    ASSERT_EQ(static_cast<std::int64_t>(seen.size()), c.chunks);
    // The box with high below low visits nothing, and front() and back() need a non-empty vector.
    if (!seen.empty()) {
      // The walk starts at the low corner and ends at the high one, since both bounds are
      // included.
      EXPECT_EQ(seen.front(), c.low);
      EXPECT_EQ(seen.back(), c.high);
    }
  }
}

TEST(ChunkBoxes, APointIsWithinReachOnlyWhenFiniteAndInsideTheSaturation) {
  EXPECT_TRUE(within_chunk_reach(0.0, 0.0));
  // The reach is 2^37 m, where a double still holds whole metres exactly, so one metre less lies
  // strictly inside.
  EXPECT_TRUE(within_chunk_reach(kChunkReach - 1.0, -(kChunkReach - 1.0)));
  EXPECT_FALSE(within_chunk_reach(kChunkReach, 0.0));
  // The bound is strict on both sides: -2^37 / 64 is exactly INT32_MIN, yet the point counts as
  // out of reach.
  EXPECT_FALSE(within_chunk_reach(0.0, -kChunkReach));
  EXPECT_FALSE(within_chunk_reach(std::numeric_limits<double>::quiet_NaN(), 0.0));
  EXPECT_FALSE(within_chunk_reach(0.0, std::numeric_limits<double>::infinity()));
}

}  // namespace
}  // namespace ov_world
