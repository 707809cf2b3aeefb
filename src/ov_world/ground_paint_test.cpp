/*
 * Checks the paint in two halves. The first samples a grid of made-up records, so blending, edge
 * handling and caching are tested without any plant data. The second runs the real groups,
 * paint_point and layer_paint_grid on the ground layers of a forest test chunk. Exact comparison
 * is used where the result must be the very same number, and a tolerance where rounding may
 * differ.
 */
#include "ov_world/ground_paint.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace ov_world::ground_paint {
namespace {

// A record whose nine numbers differ from each other and from every other cell's, awkward in binary.
PaintCell cell_record(std::uint32_t a, std::uint32_t b) {
  const double base = 0.1 * a + 0.03 * b;
  return {base, base + 0.7, base * 3.1, -base, base / 7.0, 0.3 - base, 1.0 / (1 + a + b), base * base, 0.2};
}

// A grid that counts how often each cell is computed.
struct CountingGrid {
  std::array<int, 81> calls{};
  // The function captures this, so a copied CountingGrid would go on counting in the original's
  // calls; each test uses its own in place.
  PaintGrid grid{[this](std::uint32_t a, std::uint32_t b) {
    ++calls[b * 9 + a];
    return cell_record(a, b);
  }};
};

// Equality here is exact, so a blend written as a + t * (b - a), which can miss b by a rounding at
// t = 1, could fail.
TEST(SamplePaint, LatticePointsAndTheFarEdgeReadTheirRecordsExactly) {
  CountingGrid g;
  EXPECT_EQ(sample_paint(g.grid, 0, 0), cell_record(0, 0));
  EXPECT_EQ(sample_paint(g.grid, 64, 64), cell_record(8, 8));
  EXPECT_EQ(sample_paint(g.grid, 64, 0), cell_record(8, 0));
  EXPECT_EQ(sample_paint(g.grid, 16, 40), cell_record(2, 5));
  EXPECT_EQ(sample_paint(g.grid, 56, 8), cell_record(7, 1));
}

TEST(SamplePaint, BlendsAlongXThenAlongZ) {
  CountingGrid g;
  // (12, 20): cells (1, 2) to (2, 3), fractions 0.5 and 0.5.
  const PaintCell p = sample_paint(g.grid, 12, 20);
  const PaintCell c00 = cell_record(1, 2), c10 = cell_record(2, 2), c01 = cell_record(1, 3), c11 = cell_record(2, 3);
  const double top = 0.5 * c00.berries + 0.5 * c10.berries;
  const double bottom = 0.5 * c01.berries + 0.5 * c11.berries;
  // Exact, because the expected value repeats the order of the blend; the plain average below adds
  // in another order and is given a few units of rounding.
  EXPECT_EQ(p.berries, 0.5 * top + 0.5 * bottom);
  EXPECT_DOUBLE_EQ(p.campion, (c00.campion + c10.campion + c01.campion + c11.campion) / 4);
  // (61, 3): the last cell along x with fraction 5/8.
  const PaintCell q = sample_paint(g.grid, 61, 3);
  EXPECT_DOUBLE_EQ(q.moss, (1 - 0.375) * ((1 - 0.625) * cell_record(7, 0).moss + 0.625 * cell_record(8, 0).moss) +
                               0.375 * ((1 - 0.625) * cell_record(7, 1).moss + 0.625 * cell_record(8, 1).moss));
}

// The 65 * 65 samples make 16900 corner requests, which must lead to just 81 computations.
TEST(SamplePaint, AWholeChunkComputesEachLatticePointOnce) {
  CountingGrid g;
  for (std::uint32_t z = 0; z <= 64; ++z) {
    for (std::uint32_t x = 0; x <= 64; ++x) sample_paint(g.grid, x, z);
  }
  for (int k = 0; k < 81; ++k) EXPECT_EQ(g.calls[k], 1) << "cell " << k % 9 << ", " << k / 9;
}

// Each statement runs in a child process, so the second check still runs after the first has died.
TEST(SamplePaintDeathTest, PointsOutsideTheChunkStopTheProgram) {
  CountingGrid g;
  EXPECT_DEATH(sample_paint(g.grid, 65, 0), "outside the chunk");
  EXPECT_DEATH(g.grid.paint_cell(0, 9), "outside the 9 x 9 lattice");
}

}  // namespace
}  // namespace ov_world::ground_paint

#include "ov_world/cover/ground_layers.hpp"
#include "ov_world/cover/weights.hpp"
#include "ov_world/testing/cover_chunks.hpp"

namespace ov_world::ground_paint {
namespace {

cover::GroundLayers forest_layers() { return *cover::ground_layers(testing::forest_chunk(), nullptr); }

TEST(PaintGroups, ResolveTheNamesTheMapHoldsInListOrder) {
  // ghostFern stands for a name the plant table lacks; it must vanish without disturbing the order
  // of the others.
  const std::pair<std::string_view, double> plants[] = {{"heather", 0.8}, {"ghostFern", 2.0}, {"bilberry", 1.0}};
  const auto resolved = resolve_group(plants, cover::weights::plant_tables().names);
  EXPECT_EQ(resolved, (std::vector<PaintWeight>{{cover::kind_of("heather"), 0.8}, {cover::kind_of("bilberry"), 1.0}}));
  // The sizes equal the lengths of the source lists, so a name there that no longer resolves shows
  // up here.
  EXPECT_EQ(paint_groups().moss.size(), 7u);
  EXPECT_EQ(paint_groups().grasses.size(), 8u);
  EXPECT_EQ(paint_groups().sphagnum, cover::kind_of("sphagnum"));
}

TEST(PaintPoint, SharesAreFractionsOfTheTotalAndFollowTheSuppliedHeight) {
  const cover::GroundLayers layers = forest_layers();
  // Records of zeros would pass every bound below, so at least one point must show moss.
  bool some_moss = false;
  for (std::uint32_t b = 0; b <= 8; ++b) {
    for (std::uint32_t a = 0; a <= 8; ++a) {
      const PaintCell c = paint_point(layers, 130.0, a, b);
      for (double v : {c.moss, c.berries, c.heath, c.litter, c.mound, c.juniper, c.campion, c.heath_cover, c.sphagnum}) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
      }
      // Grass takes the rest of the total, so the sum may be well below 1; the slack covers
      // rounding in the four divisions.
      EXPECT_LE(c.moss + c.berries + c.heath + c.litter, 1.0 + 1e-12);
      if (c.moss > 0.0) some_moss = true;
      // Far above the snow line nothing grows, whatever the vertex's own height.
      EXPECT_EQ(paint_point(layers, 5000.0, a, b), PaintCell{});
    }
  }
  EXPECT_TRUE(some_moss);
}

TEST(LayerPaintGrid, ComputesEachCellOnceFromTheLayers) {
  // Kept in a local declared before the grid, which refers to it and must be destroyed first.
  const cover::GroundLayers layers = forest_layers();
  PaintGrid grid = layer_paint_grid(layers, 130.0);
  const PaintCell& first = grid.paint_cell(3, 4);
  // The same address shows that the second request returned the kept record, not an equal one
  // computed anew.
  EXPECT_EQ(&grid.paint_cell(3, 4), &first);
  EXPECT_EQ(first, paint_point(layers, 130.0, 3, 4));
}

}  // namespace
}  // namespace ov_world::ground_paint
