/*
 * Checks the layer grids, the tree classes and the disc mask against values worked out by hand.
 * The grid tests start from a level, dry chunk of class 0 and change only the few points under
 * test, so any other value in the result comes from that change. Most of them pass through one
 * helper that runs the computation and unwraps its result. Exact float comparisons are used where
 * a factor should be fully 0 or 1.
 */
#include "ov_world/cover/ground_layers.hpp"

#include "ov_world/sample/layer_writers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace ov_world::cover {
namespace {

using chunk_data::ChunkData;
// NaN fails every comparison with a height, so such a point never counts as water.
constexpr float kDry = std::numeric_limits<float>::quiet_NaN();

ChunkData flat(float height = 10.0f) {
  ChunkData d;
  d.heights.assign(chunk_data::kGridCells, height);
  d.water.assign(chunk_data::kGridCells, kDry);
  d.ground_a.assign(chunk_data::kGridCells, 0);
  d.ground_b.assign(chunk_data::kGridCells, 0);
  return d;
}

// EXPECT_TRUE records a failure and carries on; ASSERT_TRUE cannot be used in a function that
// returns a value. An empty GroundLayers is returned in that case.
GroundLayers layers_of(ChunkData d, const regions::RegionMap* map = nullptr) {
  auto out = ground_layers(std::make_shared<const ChunkData>(std::move(d)), map);
  EXPECT_TRUE(out.has_value());
  return out ? std::move(*out) : GroundLayers{};
}

std::size_t at(int c, int r) { return static_cast<std::size_t>(c + 65 * r); }

TEST(GroundLayers, RefuseHeightsOfAnyCountButTheFullGrid) {
  // Covers an empty grid and the counts one below and one above 65 × 65 = 4225.
  for (std::size_t count : {0u, 4224u, 4226u}) {
    ChunkData d = flat();
    d.heights.resize(count, 1.0f);
    EXPECT_FALSE(ground_layers(std::make_shared<const ChunkData>(d), nullptr)) << count;
  }
}

TEST(GroundLayers, WithoutMapOrTreesFollowTheClassTableWithNoShadeOrTint) {
  ChunkData d = flat();
  d.ground_a[at(1, 0)] = 5;
  d.ground_a[at(2, 0)] = 6;
  d.ground_a[at(3, 0)] = 13;
  d.ground_a[at(4, 0)] = 17;
  // The first class is 0 here, so Moor can come only from the second class.
  d.ground_b[at(5, 0)] = 5;
  d.ground_a.resize(at(6, 0));  // a short class grid reads as class 0 past its end
  const GroundLayers g = layers_of(std::move(d));
  const GroundKind expected[] = {GroundKind::Meadow, GroundKind::Forest, GroundKind::Pines, GroundKind::Fields,
                                 GroundKind::Fields, GroundKind::Moor,   GroundKind::Meadow};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(g.ground_kind[at(c, 0)], expected[c]) << c;
  EXPECT_EQ(g.seed, 20261110u);
  for (std::size_t i = 0; i < kLayerPoints; ++i) {
    // ASSERT stops at the first wrong point instead of reporting up to 4225 of them.
    ASSERT_EQ(g.shade[i], 0.0f);
    ASSERT_EQ(g.south_lowland[i], 0.0f);
    ASSERT_EQ(g.deep_wood[i], 0.0f);
    ASSERT_EQ(g.region_tint[i], (std::array<float, 3>{1, 1, 1}));
  }
}

TEST(GroundLayers, WetnessReachesSixteenMetresFromWaterStandingAboveTheGround) {
  ChunkData d = flat(10.0f);
  d.water[at(30, 30)] = 11.0f;    // a water point: 1 m above its ground
  d.heights[at(33, 30)] = 12.5f;  // 3 m away, exactly 1.5 m above the water
  d.water[at(0, 0)] = 9.0f;       // water below its ground is no water point
  const GroundLayers g = layers_of(std::move(d));
  EXPECT_EQ(g.wetness[at(30, 30)], 1.0f);
  // Both factors are at the end of their full range: 3 m is within 4 m, and 12.5 − 11 − 1.5 = 0.
  EXPECT_EQ(g.wetness[at(33, 30)], 1.0f);
  // Column 46 is 16 m away, where (16 − 4) / 12 = 1 takes the distance factor to 0.
  EXPECT_EQ(g.wetness[at(46, 30)], 0.0f);
  // One metre lies within the 1.5 m shore limit and the next point, at 2 m, does not. The ground
  // is 1 m below the water, well under the height limit.
  EXPECT_EQ(g.shore[at(31, 30)], 1);
  EXPECT_EQ(g.shore[at(32, 30)], 0);
}

TEST(GroundLayers, NoWaterLeavesWetnessAndShoreZero) {
  ChunkData d = flat(10.0f);
  d.water[at(5, 5)] = 9.5f;
  const GroundLayers g = layers_of(std::move(d));
  for (std::size_t i = 0; i < kLayerPoints; ++i) ASSERT_EQ(g.wetness[i] + g.shore[i], 0.0f);
}

TEST(TreeClass, ReadsTheFirstSegmentExactly) {
  const struct {
    std::string_view path;
    TreeClass kind;
  } cases[] = {
      {"spruce/b2", TreeClass::Conifer}, {"spruceling/a", TreeClass::NotTree},      {"oak", TreeClass::Broadleaf},
      {"Oak/x", TreeClass::NotTree},     {"deadBroadleaf/1", TreeClass::Broadleaf}, {"", TreeClass::NotTree}};
  for (const auto& c : cases) EXPECT_EQ(tree_class(c.path), c.kind) << c.path;
}

TEST(GroundLayers, BouldersShadeThreeMetresAndBlockAnEightMetreDisc) {
  ChunkData d = flat();
  d.model_names = {"boulder/big", "boulder/group2"};
  chunk_data::Placement p;
  p.position = {32.0f, 0.0f, 32.0f};
  // The larger horizontal scale, 10, is capped at 4 for shade, giving 1 + 0.5 × 4 = 3 m, but not
  // for blocking, giving 0.8 × 10 = 8 m.
  p.scale = {10.0f, 1.0f, 2.0f};
  d.placements = {p};
  p.model = 1;
  p.position = {10.0f, 0.0f, 10.0f};
  d.placements.push_back(p);
  const GroundLayers g = layers_of(std::move(d));
  EXPECT_FLOAT_EQ(g.stone_shade[at(32, 32)], 1.0f);
  EXPECT_FLOAT_EQ(g.stone_shade[at(34, 32)], 1.0f - 4.0f / 9.0f);
  // At exactly 3 m the ratio t is 1, which the strict test leaves out.
  EXPECT_EQ(g.stone_shade[at(35, 32)], 0.0f);
  // Cell 128 starts at 32 m, the boulder's centre, so cell 128 + 31 starts at 39.75 m and cell 128
  // + 33 at 40.25 m, 8.25 m away.
  EXPECT_EQ(g.blocked[static_cast<std::size_t>(128 * 256 + 128 + 31)], 1);  // 7.75 m east of the centre
  EXPECT_EQ(g.blocked[static_cast<std::size_t>(128 * 256 + 128 + 33)], 0);  // past 8 m
  EXPECT_GT(g.stone_shade[at(10, 10)], 0.0f);                               // a group shades
  EXPECT_EQ(g.blocked[static_cast<std::size_t>(40 * 256 + 40)], 0);         // but blocks nothing
}

TEST(GroundLayers, ClassOnePointsBesideAPathKeepTheirShade) {
  ChunkData d = flat();
  for (int r = 0; r < 65; ++r) {
    d.ground_a[at(20, r)] = 7;
    d.ground_a[at(21, r)] = 1;
  }
  const GroundLayers g = layers_of(std::move(d));
  // Columns 19 and 21 are both 1 m from the class 7 column. Only class 1 is reset to its earlier
  // value, which is 0 here without boulders or trees.
  EXPECT_EQ(g.stone_shade[at(21, 5)], 0.0f);
  EXPECT_GT(g.stone_shade[at(19, 5)], 0.0f);
}

TEST(GroundLayers, SnowLiesAboveTheLineOnlyOnGentleSlopes) {
  ChunkData d = flat(2000.0f);
  for (int r = 0; r < 65; ++r) d.heights[at(64, r)] = 2000.0f + 1.05f * 2.0f;  // slope 1.05 in column 63 .. 64
  const GroundLayers g = layers_of(std::move(d));
  EXPECT_EQ(g.snow[at(10, 10)], 1.0f);
  // Column 64 has a neighbour on one side only, so its slope is 2.1 m over 1 m, past the 1.05
  // where snow is gone.
  EXPECT_EQ(g.snow[at(64, 10)], 0.0f);
}

TEST(GroundLayers, ARegionNamedMarshIsMeadowGround) {
  sample::RegionsText text;
  text.names = {"marsh"};
  text.rows = {"0000", "0000", "0000", "0000"};
  const auto map = regions::RegionMap::parse(sample::write_regions(text));
  ASSERT_TRUE(map.has_value());
  const GroundLayers g = layers_of(flat(), &*map);
  EXPECT_EQ(g.ground_kind[at(3, 3)], GroundKind::Meadow);
  // The seed has to come from the parsed map and not from the default.
  EXPECT_EQ(g.seed, 7u);
}

TEST(MarkDisc, SetsTheCellsTheDiscOverlaps) {
  std::vector<std::uint8_t> mask(256 * 256, 0);
  // The scan runs from floor(0.7 × 4) = 2 up to, but not including, ceil(1.3 × 4) = 6, so 16 cells
  // less the 4 corners leave 12.
  mark_disc(mask, 1.0, 1.0, 0.3);
  // Columns and rows 2 to 5 are scanned; the four corner cells lie 0.354 m away at their nearest point.
  int set = 0;
  for (std::uint8_t v : mask) set += v;
  EXPECT_EQ(set, 12);
  EXPECT_EQ(mask[3 * 256 + 3], 1);
  EXPECT_EQ(mask[2 * 256 + 3], 1);
  EXPECT_EQ(mask[2 * 256 + 2], 0);
  // The scan's end is clamped to 0 on both axes, so neither loop runs.
  mark_disc(mask, -5.0, -5.0, 1.0);  // wholly outside: nothing more
  set = 0;
  for (std::uint8_t v : mask) set += v;
  EXPECT_EQ(set, 12);
}

}  // namespace
}  // namespace ov_world::cover
