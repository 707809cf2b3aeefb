/*
 * Checks the ring square and the sorted chunk list against fixed coordinates, scores and counts.
 * The list tests call chunks_around and strip the result to coordinates through coords where only
 * order or membership matters, or look one chunk up through score_of where its key matters; the
 * last test needs ring_bounds alone. Chunks are 64 m wide with centres 32 m in, so the point (32,
 * 32) is the centre of chunk (0, 0) and gives exact, often equal distances.
 */
#include "ov_world/chunks_around.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace ov_world::streaming {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

std::vector<ChunkCoord> coords(const std::vector<ChunkCandidate>& list) {
  std::vector<ChunkCoord> out;
  for (const ChunkCandidate& c : list) out.push_back(c.coord);
  return out;
}

// A chunk that is not listed is reported as a failure here, and the NAN returned equals no
// expected score, so the caller's comparison fails as well.
double score_of(const std::vector<ChunkCandidate>& list, ChunkCoord c) {
  for (const ChunkCandidate& k : list) {
    if (k.coord == c) return k.score;
  }
  ADD_FAILURE() << fmt::format("{} is not listed", c);
  return NAN;
}

TEST(ChunksAround, ListsTheSquareInOrderOfDistanceThenRowThenColumn) {
  struct Case {
    std::string name;
    double x, z, hx, hz;
    std::uint32_t rings;
    std::vector<ChunkCoord> expected;
  };
  // In the case facing east, chunk (-1, 0) has dx = -64, which is below -48, so its key is 64 + 96
  // = 160 and it sorts after the eastern corners at about 90.5.
  const std::vector<Case> cases = {
      {"no rings: the chunk under the point", 10, -10, 0, 0, 0, {{0, -1}}},
      {"a point on an edge belongs east", 64, 0, 0, 0, 0, {{1, 0}}},
      {"equal distances by j, then i",
       32,
       32,
       0,
       0,
       1,
       {{0, 0}, {0, -1}, {-1, 0}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}},
      {"facing east puts the west column last",
       32,
       32,
       1,
       0,
       1,
       {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {1, -1}, {1, 1}, {-1, 0}, {-1, -1}, {-1, 1}}},
      {"a NaN point is chunk (0, 0)", NAN, NAN, 0, 0, 0, {{0, 0}}},
      {"a far point saturates, the square is cut at the limit, and its equal scores go by j, then i",
       1e300,
       -1e300,
       0,
       0,
       1,
       {{kMax - 1, kMin}, {kMax, kMin}, {kMax - 1, kMin + 1}, {kMax, kMin + 1}}},
      {"a count past the i32 range is negative: nothing", 32, 32, 0, 0, 0x8000'0000u, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(coords(chunks_around(c.x, c.z, c.hx, c.hz, c.rings)), c.expected) << c.name;
  }
}

TEST(ChunksAround, PenalisesChunksMoreThan48MetresBehindTheHeading) {
  // Two rings are needed for (-2, 0) and (-1, 2) to be listed; the latter has dx = -64 and so is
  // penalised although it lies mostly to the side.
  const auto list = chunks_around(32, 32, 1, 0, 2);
  struct Case {
    ChunkCoord coord;
    double score;
  };
  const Case cases[] = {
      {{-2, 0}, 128 + 96},             // 128 m behind
      {{2, 0}, 128},                   // 128 m ahead
      {{-1, 0}, 64 + 96},              // 64 m behind
      {{0, 1}, 64},                    // beside: the dot product is 0
      {{0, -1}, 64},                   //
      {{-1, 2}, std::sqrt(64.0 * 64 + 128 * 128) + 96},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(score_of(list, c.coord), c.score) << fmt::format("{}", c.coord);
}

TEST(ChunksAround, ShortAndLongListsShareOneOrder) {
  // Nine entries are few enough for the short-list path, twenty-five are not; around a chunk centre the nine
  // nearest of the longer list are the shorter list, in the same order.
  for (const auto& [hx, hz] : {std::pair{0.0, 0.0}, std::pair{0.6, -0.8}, std::pair{-1.0, 0.0}}) {
    const auto nine = chunks_around(-96, 160, hx, hz, 1);
    const auto twenty_five = chunks_around(-96, 160, hx, hz, 2);
    ASSERT_EQ(twenty_five.size(), 25u);
    // Only without a heading is the inner ring sure to come first: its corners are at 90.5 m and
    // the next ring starts at 128 m. Facing (-1, 0), an inner chunk behind scores 160 and falls
    // after that.
    if (hx == 0.0) {
      EXPECT_EQ(std::vector(twenty_five.begin(), twenty_five.begin() + 9), nine);
    }
    for (std::size_t k = 1; k < twenty_five.size(); ++k) {
      EXPECT_LE(twenty_five[k - 1].score, twenty_five[k].score) << k;
    }
  }
}

TEST(ChunksAround, HoldsEveryChunkOfTheSquareOnce) {
  const auto list = chunks_around(1000.5, -3000.25, 0.6, 0.8, 8);
  ASSERT_EQ(list.size(), 289u);
  const std::vector<ChunkCoord> listed = coords(list);
  const std::set<ChunkCoord> distinct(listed.begin(), listed.end());
  // A square of 17 × 17 has 289 places, so 289 distinct chunks that all lie within 8 of the centre
  // must fill it without a gap.
  EXPECT_EQ(distinct.size(), 289u);
  const ChunkCoord centre = ChunkCoord::containing(1000.5, -3000.25);
  for (const ChunkCoord c : distinct) {
    EXPECT_LE(std::abs(c.i - centre.i), 8);
    EXPECT_LE(std::abs(c.j - centre.j), 8);
  }
}

TEST(RingBounds, CountsTheSquareWithoutOverflowAtTheLimits) {
  struct Case {
    std::string name;
    ChunkCoord centre;
    std::uint32_t rings;
    std::uint64_t size;
  };
  // At the top corner only the centre and 8 lower columns and rows remain, 9 × 9 = 81. The largest
  // signed count spans 2³² - 1 columns and rows, whose product still fits 64 bits.
  const std::vector<Case> cases = {
      {"eight rings", {5, -5}, 8, 289},
      {"at the top corner", {kMax, kMax}, 8, 81},
      {"at the bottom corner", {kMin, kMin}, 1, 4},
      {"the largest signed count", {0, 0}, 0x7FFF'FFFFu, 0xFFFF'FFFFull * 0xFFFF'FFFFull},
      {"negative count", {0, 0}, 0xFFFF'FFFFu, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ring_bounds(c.centre, c.rings).size(), c.size) << c.name;
  }
}

}  // namespace
}  // namespace ov_world::streaming
