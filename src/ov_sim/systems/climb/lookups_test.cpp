/*
 * Checks how the two grid lookups treat odd ranges: NaN, infinite, past the integer range, and at
 * the last chunk column. Each test fills a `ClimbEdges` through `install`, then runs a table of
 * centre and radius cases against it. The expectations differ on purpose: a finite range over
 * chunks without a grid yields all four edge flags, but simply no ladders.
 */
#include "ov_sim/systems/climb/lookups.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace ov_sim::systems::climb::lookups_cases {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFar = 2.59466e245;  // a snapshot's position, far past the i64 range in chunks and cells
constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
constexpr double kTopColumnX = 64.0 * kTop;  // world x of the last chunk column's low edge

// A built grid for `chunk` whose cells all carry `mark`, with one upright ladder at the chunk's middle.
std::shared_ptr<const edges::EdgeGrid> grid_at(ov_world::ChunkCoord chunk, std::uint8_t mark) {
  // With `mark` 0 the grid keeps its ladder but has no cells. Chunk `kTop` is installed that way,
  // so `chunk.i * 32`, which would not fit 32 bits there, is never formed.
  auto grid = std::make_shared<edges::EdgeGrid>();
  if (mark != 0) {
    grid->x0 = chunk.i * 32;
    grid->z0 = chunk.j * 32;
    grid->width = 32;
    grid->height = 32;
    grid->cells.assign(32 * 32, mark);
  }
  ov_world::chunk_data::LadderProp ladder;
  ladder.x = chunk.origin_x() + 32.0;
  ladder.z = chunk.origin_z() + 32.0;
  ladder.facing = {0.0, 1.0};
  ladder.top = {ladder.x, 3.0, ladder.z};
  ladder.w = 0.5;
  grid->ladders.push_back(ladder);
  return grid;
}

void install(edges::ClimbEdges& edges, ov_world::ChunkCoord chunk, std::uint8_t mark = 0) {
  edges.slots.insert_or_assign(chunk, edges::Ready{grid_at(chunk, mark)});
}

TEST(EdgeFlagsNear, BoundsThatAreNotFiniteReadNothingAndBoundsPastTheChunksReadAChunkWithoutAGrid) {
  edges::ClimbEdges edges;
  install(edges, {0, 0}, edges::kMarkSolid);
  install(edges, {kTop, 0});  // no cells: it marks nothing
  const EdgeFlags solid{.solid_edge = 1};
  const EdgeFlags all{1, 1, 1, 1};
  struct Case {
    const char* what;
    double x, z, r;
    EdgeFlags want;
  };
  // -1.7e308 - 1.7e308 overflows to minus infinity, so that case counts as not finite although its
  // inputs are finite. `kFar` and 1e300 stay finite and must give `all`, not an empty result.
  const Case cases[] = {
      {"inside the one grid", 32.0, 32.0, 1.0, solid},
      {"a NaN x", kNaN, 32.0, 1.0, EdgeFlags{}},
      {"an infinite z", 32.0, kInf, 1.0, EdgeFlags{}},
      {"an infinite radius", 32.0, 32.0, kInf, EdgeFlags{}},
      {"x - r past the float range", -1.7e308, 32.0, 1.7e308, EdgeFlags{}},
      {"far above every chunk", kFar, 32.0, 1.0, all},
      {"far below every chunk", 32.0, -kFar, 1.0, all},
      {"a radius past the i64 range both ways", 32.0, 32.0, 1e300, all},
      {"the last chunk column, which has a grid", kTopColumnX + 32.0, 32.0, 1.0, EdgeFlags{}},
      {"one column past the last", kTopColumnX + 60.0, 32.0, 1.0, all},
  };
  for (const Case& c : cases) EXPECT_EQ(edge_flags_near(edges, c.x, c.z, c.r), c.want) << c.what;
}

TEST(WallSegmentsNear, WalksOnlyTheHeldGridsInChunkOrderHoweverWideTheRange) {
  edges::ClimbEdges edges;
  for (const ov_world::ChunkCoord chunk : {ov_world::ChunkCoord{0, 0}, {0, 1}, {1, -3}, {1, 0}, {2, 5}}) {
    install(edges, chunk);
  }
  // A pending slot inside the first case's range: its chunk's middle (96, 96) must not turn up
  // among the feet.
  edges.slots.insert_or_assign(ov_world::ChunkCoord{1, 1}, edges::Pending{7});
  using Feet = std::vector<std::pair<double, double>>;
  struct Case {
    const char* what;
    double x, z, r;
    Feet want;
  };
  // Ordered by chunk i, then j. Chunk (1, -3) starts at z = -192, so its ladder stands at -192 +
  // 32 = -160.
  const Feet every_ladder{{32, 32}, {32, 96}, {96, -160}, {96, 32}, {160, 352}};
  const Case cases[] = {
      {"chunks -1 to 2 both ways", 64.0, 64.0, 70.0, {{32, 32}, {32, 96}, {96, 32}}},
      {"a radius past the i64 range both ways", 32.0, 32.0, 1e300, every_ladder},
      {"far above every chunk", kFar, 32.0, 1e200, {}},
      {"a NaN z", 32.0, kNaN, 70.0, {}},
      {"an infinite radius", 32.0, 32.0, kInf, {}},
  };
  // Starts with a stale entry and is reused by every case, so the lookup has to clear it even when
  // it finds nothing.
  std::vector<WallSegment> out{WallSegment{}};
  for (const Case& c : cases) {
    wall_segments_near(edges, c.x, c.z, c.r, out);
    Feet feet;
    for (const WallSegment& s : out) feet.emplace_back(s.bottom_x, s.bottom_z);
    EXPECT_EQ(feet, c.want) << c.what;
  }
}

}  // namespace
}  // namespace ov_sim::systems::climb::lookups_cases
