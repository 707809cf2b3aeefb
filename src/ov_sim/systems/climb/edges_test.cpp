/*
 * Writes small chunks to the chunk file form, reads them back and checks the marks that
 * `build_edge_grid` makes from them. `chunk` turns a spec into chunk data, so each case passes
 * through the file's fixed-point heights first. The cases cover the grid's extent, terrain steps,
 * colliders and a cave layer.
 */
#include "ov_sim/systems/climb/edges.hpp"

#include "ov_world/chunk_data.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::systems::climb::edges {
namespace {

using ov_world::sample::PlainCollider;

constexpr std::size_t kSide = 65;
constexpr double kThreshold = 1.44;  // 0.6 × the default climb height

// Heights and positions are kept in 1/256 m, so a value is rounded before the grid sees it: 1.44 m
// becomes 369, which is about 1.4414 m.
std::int32_t stored(double metres) { return static_cast<std::int32_t>(std::lround(metres * 256)); }

struct ChunkSpec {
  ov_world::ChunkCoord coord{};
  double rise_at_column_10 = 0.0;  // ground steps up by this much between columns 10 and 11, everywhere along z
  std::vector<PlainCollider> colliders{};
  bool cave = false;
};

// Sections are added only when the spec asks for them, so a default spec gives a flat chunk with
// neither colliders nor a cave. A read problem fails the test but doesn't stop it.
ov_world::chunk_data::ChunkData chunk(const ChunkSpec& spec) {
  ov_world::sample::ChunkFile f;
  f.coord = spec.coord;
  std::vector<std::int32_t> heights(kSide * kSide);
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t c = 0; c < kSide; ++c) heights[c + kSide * r] = c > 10 ? stored(spec.rise_at_column_10) : 0;
  }
  f.heights = heights;
  if (!spec.colliders.empty()) {
    std::vector<ov_world::sample::FileCollider> colliders(spec.colliders.begin(), spec.colliders.end());
    f.sections.push_back({8, ov_world::sample::colliders_section(colliders, false)});
  }
  if (spec.cave) {
    std::vector<std::optional<std::pair<std::int32_t, std::int32_t>>> cave(kSide * kSide);
    cave[100] = std::pair{0, stored(3)};
    f.sections.push_back({2, ov_world::sample::cave_section(cave)});
  }
  auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  // A member of a local is not moved on return by itself; without the move the chunk data would be
  // copied.
  return std::move(read.data);
}

// Counts cells that share at least one bit with `mark`, so 0xff counts every cell that has a mark.
int count_marked(const EdgeGrid& grid, std::uint8_t mark) {
  int n = 0;
  for (const std::uint8_t cell : grid.cells) n += (cell & mark) != 0 ? 1 : 0;
  return n;
}

TEST(BuildEdgeGrid, CoversTheChunksOwnCells) {
  struct Case {
    ov_world::ChunkCoord coord;
    std::int32_t x0, z0;
  };
  // A cell is 2 m wide and a chunk has 32 per side, so chunk 3 starts at cell 96 and chunk -2 at
  // cell -64.
  const Case cases[] = {{{0, 0}, 0, 0}, {{-1, -1}, -32, -32}, {{3, -2}, 96, -64}};
  for (const Case& c : cases) {
    const EdgeGrid grid = build_edge_grid(chunk({.coord = c.coord}), kThreshold);
    EXPECT_EQ(std::pair(grid.x0, grid.z0), std::pair(c.x0, c.z0));
    EXPECT_EQ(std::pair(grid.width, grid.height), std::pair(32, 32));
    EXPECT_EQ(count_marked(grid, 0xff), 0) << "a flat chunk without solids marks nothing";
  }
}

TEST(BuildEdgeGrid, MarksTerrainStepsFromNineNinetyNineThousandthsOfTheThreshold) {
  struct Case {
    double rise;
    int steep_cells;  // one column of 32 cells, or none
  };
  // The limit is 0.999 × 1.44 = 1.43856 m. A rise of 1.4375 m is stored exactly as 368 and falls
  // short, while 1.44 m rounds up past it. The drop of 1.5 m shows that the sign doesn't matter.
  const Case cases[] = {{1.44, 32}, {1.4375, 0}, {-1.5, 32}};
  for (const Case& c : cases) {
    const EdgeGrid grid = build_edge_grid(chunk({.rise_at_column_10 = c.rise}), kThreshold);
    EXPECT_EQ(count_marked(grid, kMarkSteep), c.steep_cells) << c.rise;
    if (c.steep_cells > 0) {
      // The step between x = 10 and x = 11 lies in cell column 5, which covers x from 10 to 12.
      EXPECT_EQ(marks_at(grid, 10.5, 7.0), kMarkSteep) << c.rise;
    }
  }
}

TEST(BuildEdgeGrid, MarksCollidersOverTheirSquaresAndWidensForThem) {
  // Radius 3 at x = 1 reaches x = -2: one column below the chunk's own. A second, unbounded collider.
  const EdgeGrid grid = build_edge_grid(
      chunk({.colliders = {PlainCollider{.delta = 1, .x = stored(1), .z = stored(20), .r = 768, .t = 2 * 256 + 1},
                           PlainCollider{.delta = 1, .x = stored(40), .z = stored(40), .r = 256}}}),
      kThreshold);
  EXPECT_EQ(grid.x0, -1);
  EXPECT_EQ(grid.width, 33);
  // The collider covers z from 17 to 23, so the added column is marked at z = 20 but not at z =
  // 10.
  EXPECT_EQ(marks_at(grid, -1.5, 20.0), kMarkSolid | kMarkTopped);
  EXPECT_EQ(marks_at(grid, -1.5, 10.0), 0);
  EXPECT_EQ(marks_at(grid, 40.0, 40.0), kMarkSolid);
}

TEST(BuildEdgeGrid, ACaveLayerMakesTheChunksOwnCellsSteep) {
  const EdgeGrid grid = build_edge_grid(
      chunk({.colliders = {PlainCollider{.delta = 1, .x = stored(1), .z = stored(20), .r = 768}}, .cave = true}),
      kThreshold);
  // One cave entry is enough to mark all 32 × 32 = 1024 cells.
  EXPECT_EQ(count_marked(grid, kMarkSteep), 1024);
  EXPECT_EQ(marks_at(grid, -1.5, 20.0), kMarkSolid) << "cells the collider brought in are not terrain";
}

}  // namespace
}  // namespace ov_sim::systems::climb::edges
