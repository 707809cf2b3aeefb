/*
 * Checks the scatter's stages on small made-up chunks. flat_chunk builds the terrain and state_of
 * wraps it into a growth state, after which a test calls one stage directly or goes through
 * grow_tile. Heights, edge distances and budget counts are compared with worked values, while the
 * numbers of scattered plants are held to ranges or lower limits.
 */
#include "ov_world/cover/scatter.hpp"

#include "ov_world/cover/grow.hpp"
#include "ov_world/cover/plant_kinds.hpp"
#include "ov_world/cover/tile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

namespace ov_world::cover {
namespace {

using chunk_data::ChunkData;
// under_water skips NaN, so a grid filled with this value is dry.
constexpr float kNoWater = std::numeric_limits<float>::quiet_NaN();

// Level ground at 10 m without water. The argument sets ground_a alone; ground_b stays 0 until a
// test fills it.
ChunkData flat_chunk(std::uint8_t ground_class = 0) {
  ChunkData d;
  d.coord = {2, 5};
  d.heights.assign(chunk_data::kGridCells, 10.0f);
  d.water.assign(chunk_data::kGridCells, kNoWater);
  d.ground_a.assign(chunk_data::kGridCells, ground_class);
  d.ground_b.assign(chunk_data::kGridCells, 0);
  return d;
}

// Without the calm grid s.calm stays empty and kind_budget allows no kind, which leaves a test
// free to fill it by hand.
CoverGrowState state_of(ChunkData d, bool with_calm = true) {
  CoverGrowState s;
  s.layers = *ground_layers(std::make_shared<const ChunkData>(std::move(d)), nullptr);
  if (with_calm) s.calm = calm_grid(s.layers);
  return s;
}

std::size_t vertex_at(int c, int r) { return static_cast<std::size_t>(c + 65 * r); }

TEST(ChunkHeightAt, FollowsTheTwoTrianglesOfASquareMetre) {
  ChunkData d = flat_chunk();
  d.heights[vertex_at(0, 0)] = 0.0f;
  d.heights[vertex_at(1, 0)] = 1.0f;
  d.heights[vertex_at(0, 1)] = 2.0f;
  d.heights[vertex_at(1, 1)] = 5.0f;
  // 0.25 + 0.25 is below 1, so the triangle at corner (0, 0) applies: 0 + 0.25 × 1 + 0.25 × 2 =
  // 0.75.
  EXPECT_FLOAT_EQ(chunk_height_at(d, 0.25f, 0.25f), 0.75f);
  // The far triangle starts from corner (1, 1): 5 + 0.25 × (2 - 5) + 0.25 × (1 - 5) = 3.25.
  EXPECT_FLOAT_EQ(chunk_height_at(d, 0.75f, 0.75f), 3.25f);
  EXPECT_FLOAT_EQ(chunk_height_at(d, -3.0f, -3.0f), 0.0f);  // clamped onto the chunk
  EXPECT_FLOAT_EQ(chunk_height_at(d, 70.0f, 70.0f), 10.0f);
}

TEST(UnderWater, OnlyWaterStrictlyAboveTheGroundCounts) {
  const struct {
    const char* what;
    float water;
    std::size_t water_cells;
    bool under;
  } cases[] = {
      {"dry", kNoWater, chunk_data::kGridCells, false},
      {"level with the ground", 10.0f, chunk_data::kGridCells, false},
      {"above", 10.25f, chunk_data::kGridCells, true},
      {"short water grid", 12.0f, 65 * 10, false},
  };
  for (const auto& c : cases) {
    ChunkData d = flat_chunk();
    d.water.assign(c.water_cells, kNoWater);
    // The short grid has 650 entries and this vertex has index 1321, so the write is left out and
    // the lookup runs past the end.
    if (c.water_cells > vertex_at(21, 20)) d.water[vertex_at(21, 20)] = c.water;
    // The point lies in the square that has (21, 20) as a corner, so a single wet corner decides.
    EXPECT_EQ(under_water(d, 20.5f, 20.5f).under, c.under) << c.what;
  }
}

TEST(EdgeDistanceGrid, CountsClassSevenWithinFourMetresOfTheTile) {
  ChunkData d = flat_chunk();
  d.ground_a[vertex_at(36, 5)] = 7;  // 4 m beyond tile (16, 0)'s far side
  // Tile (0, 0) searches up to x = 20 and misses the vertex; tile (16, 0) searches up to x = 36
  // and just reaches it.
  EXPECT_FALSE(edge_distance_grid(d, 0, 0));
  const auto grid = edge_distance_grid(d, 16, 0);
  ASSERT_TRUE(grid);
  EXPECT_EQ((*grid)[16 + 17 * 5], 7);  // 4 m: 8 half metres, clamped
  EXPECT_EQ((*grid)[16 + 17 * 4], 7);
  const auto inside = edge_distance_grid(d, 32, 0);
  ASSERT_TRUE(inside);
  // Vertex 36 is column 4 of the tile that starts at 32.
  EXPECT_EQ((*inside)[4 + 17 * 5], 0);
  EXPECT_EQ((*inside)[5 + 17 * 5], 2);
  EXPECT_EQ((*inside)[5 + 17 * 6], 3);  // R(2 √2) = 3
}

TEST(KindBudget, SevenCropKindsLeaveTwentyOnePlacesAndAccentsTakeAPlace) {
  // Thirty kinds neither crops, accents, favoured nor competing, in every calm entry of tile 0.
  std::vector<std::uint16_t> kinds;
  // Thirty kinds are two more than the 28 places, so the budget is what limits the count.
  for (std::uint16_t k = 0; k < kPlantKindCount && kinds.size() < 30; ++k) {
    const PlantKind& row = plant_kind(k);
    if (is_crop(k) || row.competes != 0 || row.name == "orchid" || row.name == "iris" || row.name == "lupin" ||
        row.name == "hawkweed" || row.name == "lushGrass" || row.name == "groundIvy" || row.name == "flyAgaric" ||
        row.name == "agaricLarge" || row.name == "agaricGiant" || row.name == "greatWoodrush" ||
        row.name == "bogHeath" || row.name == "dwarfWillow") {
      continue;
    }
    kinds.push_back(k);
  }
  ASSERT_EQ(kinds.size(), 30u);
  // The 28 places lose one for each crop kind, but at most seven: 6 leave 22, while 7 and 8 both
  // leave 21. In the accent case the second entry takes a place without allowing a kind, so 27
  // remain.
  const struct {
    std::size_t crop_kinds;
    bool accent;
    std::size_t allowed;
  } cases[] = {{0, false, 28}, {6, false, 22}, {7, false, 21}, {8, false, 21}, {0, true, 27}};
  // Eight different numbers are what matters here, since kind_budget counts a planted cell's kind
  // without asking is_crop.
  const std::uint16_t crops[] = {47, 48, 49, 50, 51, 52, 53, 54};
  for (const auto& c : cases) {
    CoverGrowState s = state_of(flat_chunk(), false);
    s.calm.assign(kCalmPoints, {});
    for (auto& entry : s.calm) {
      for (std::uint16_t k : kinds) entry.push_back({k, 0.5f});
      // The accent scores above everything (a high density) and its second entry ranks first among them.
      if (c.accent) entry.push_back({kind_of("mossCushion"), 1.0f});
    }
    for (std::size_t k = 0; k < c.crop_kinds; ++k) {
      CropCell& cell = s.layers.crops[vertex_at(static_cast<int>(k), 3)];
      cell = CropCell{1, {1, 0}, crops[k], 5.0};
    }
    const tile::Tile t = tile::kind_budget(s, 0, 0);
    EXPECT_EQ(t.allowed.count(), c.allowed) << c.crop_kinds << " " << c.accent;
  }
}

TEST(GrassBlades, ACardFollowsEveryThirdBladeNumberThatSurvives) {
  CoverGrowState s = state_of(flat_chunk());
  const tile::Tile t = tile::kind_budget(s, 16, 16);
  tile::grow_grass(s, t);
  ASSERT_GT(s.output.size(), 100u);
  std::size_t cards = 0;
  for (std::size_t i = 0; i < s.output.size(); ++i) {
    const CoverPlant& p = s.output[i];
    if (p.draw_kind != kGrassCard) {
      EXPECT_EQ(p.draw_kind, kGrassBlade);
      continue;
    }
    ++cards;
    // A card cannot come first; the check also guards the read at i - 1.
    ASSERT_GT(i, 0u);
    const CoverPlant& blade = s.output[i - 1];
    EXPECT_EQ(blade.draw_kind, kGrassBlade);
    EXPECT_EQ(std::tie(blade.x, blade.y, blade.z, blade.yaw, blade.shade, blade.variant),
              std::tie(p.x, p.y, p.z, p.yaw, p.shade, p.variant));
    EXPECT_FLOAT_EQ(p.height, static_cast<float>(1.05 * blade.height));
  }
  const std::size_t blades = s.output.size() - cards;
  // Dropped blades leave gaps in the numbering, so the ratio is only near a third: 3000 blades
  // allow 1000 ± 240 cards.
  EXPECT_NEAR(static_cast<double>(cards), blades / 3.0, blades * 0.08);
}

TEST(Tufts, AWholeChunkGrowsTheSameSetAsItsSixteenTiles) {
  ChunkData d = flat_chunk();
  for (int r = 0; r < 65; ++r) {
    for (int c = 0; c < 65; ++c) d.heights[vertex_at(c, r)] = static_cast<float>((c * 3 + r * 5) % 7) * 0.1f;
  }
  CoverGrowState whole = state_of(d, false);
  scatter_tufts(whole, 0, 0, 64, 64);
  CoverGrowState tiles = state_of(d, false);
  // Runs the tiles backwards, so the result must not depend on the order of calls, and a tuft near
  // a shared border must appear exactly once.
  for (int t = 15; t >= 0; --t) scatter_tufts(tiles, (t % 4) * 16, (t / 4) * 16, (t % 4) * 16 + 16, (t / 4) * 16 + 16);
  // The key serves for sorting and leaves out some fields; the comparison at the end covers all of
  // them.
  const auto key = [](const CoverPlant& p) { return std::tie(p.x, p.z, p.y, p.yaw, p.width, p.height, p.variant); };
  const auto less = [&](const CoverPlant& a, const CoverPlant& b) { return key(a) < key(b); };
  std::sort(whole.output.begin(), whole.output.end(), less);
  std::sort(tiles.output.begin(), tiles.output.end(), less);
  // Guards against a pass on two empty lists.
  ASSERT_GT(whole.output.size(), 2000u);
  EXPECT_EQ(whole.output, tiles.output);
}

TEST(Carpet, GrowsOnlyOnGroundClassesFiveAndSix) {
  for (std::uint8_t ground : {0, 1, 5, 6, 7}) {
    ChunkData d = flat_chunk(ground);
    d.ground_b.assign(chunk_data::kGridCells, 5);  // moor ground: heath weights
    CoverGrowState s = state_of(std::move(d));
    for (int t = 0; t < 16; ++t) scatter_carpet(s, (t % 4) * 16, (t / 4) * 16);
    const bool grows = ground == 5 || ground == 6;
    EXPECT_EQ(!s.output.empty(), grows) << int{ground};
    for (const CoverPlant& p : s.output) {
      EXPECT_GE(p.draw_kind, kFirstCarpet);
      EXPECT_LE(p.draw_kind, kFirstCarpet + 3);
      EXPECT_EQ(p.lean, (std::array<float, 2>{}));
      // Carpet sits 2 cm below the ground, which is at 10 m.
      EXPECT_FLOAT_EQ(p.y, 10.0f - 0.02f);
    }
  }
}

TEST(FieldCrops, TwoFieldsMeetOnTheHalfWayLine) {
  CoverGrowState s = state_of(flat_chunk(), false);
  for (int r = 0; r < 65; ++r) {
    for (int c = 0; c < 65; ++c) {
      s.layers.crops[vertex_at(c, r)] = CropCell{1, {1, 0}, c <= 10 ? kind_of("rye") : kind_of("flax"), 5.0};
    }
  }
  // The default tile starts at (0, 0), so the change of crop between columns 10 and 11 falls
  // inside it.
  tile::Tile t;
  tile::plant_crops(s, t);
  std::size_t rye = 0, flax = 0;
  for (const CoverPlant& p : s.output) {
    if (p.draw_kind == kind_of("rye")) {
      ++rye;
      // Half way between columns 10 and 11; a plant at exactly 10.5 passes for either crop.
      EXPECT_LE(p.x, 10.5f);
    } else {
      ASSERT_EQ(p.draw_kind, kind_of("flax"));
      ++flax;
      EXPECT_GE(p.x, 10.5f);
    }
  }
  EXPECT_GT(rye, 100u);
  EXPECT_GT(flax, 100u);
}

TEST(GroundClassProps, FollowTheirClassDensityAndSkipClassSeven) {
  const struct {
    std::uint8_t second;
    std::uint16_t kind;
    double low;
    double high;
  } cases[] = {
      {8, 129, 50, 105},   // one candidate at 40 % of 256 vertices, three in four kept
      {5, 127, 230, 310},  // 1.4 a vertex: 358 candidates, three in four kept
      {7, 0, 0, 0},        // grows nothing
      {9, 0, 0, 0},
  };
  // The expected means are 0.4 × 256 × 0.75 ≈ 77 and 1.4 × 256 × 0.75 ≈ 269, each inside its
  // range.
  for (const auto& c : cases) {
    ChunkData d = flat_chunk();
    d.ground_b.assign(chunk_data::kGridCells, c.second);
    CoverGrowState s = state_of(std::move(d), false);
    tile::Tile t;
    t.x0 = 16;
    t.z0 = 16;
    tile::place_props(s, t);
    const auto n = static_cast<double>(s.output.size());
    EXPECT_GE(n, c.low) << int{c.second};
    EXPECT_LE(n, c.high) << int{c.second};
    // For classes 7 and 9 the output must be empty, so the kind 0 in their rows is not compared
    // with anything.
    for (const CoverPlant& p : s.output) EXPECT_EQ(p.draw_kind, c.kind);
  }
}

TEST(GrowTile, WithoutDetailGrowsOnlyTuftsInOneCall) {
  CoverGrowState s = state_of(flat_chunk(), false);
  s.detail = false;
  EXPECT_TRUE(grow_tile(s));
  EXPECT_EQ(s.tile, kTileCount);
  ASSERT_FALSE(s.output.empty());
  for (const CoverPlant& p : s.output) ASSERT_EQ(p.draw_kind, kTuft);
}

TEST(GrowTile, ReportsDoneAfterTheSixteenthTile) {
  CoverGrowState s = state_of(flat_chunk());
  // The sixteenth call grows the last tile and already returns true; one more call returns true
  // again and adds nothing.
  for (int t = 0; t < 15; ++t) EXPECT_FALSE(grow_tile(s)) << t;
  EXPECT_TRUE(grow_tile(s));
  const std::size_t grown = s.output.size();
  EXPECT_TRUE(grow_tile(s));
  EXPECT_EQ(s.output.size(), grown);
}

}  // namespace
}  // namespace ov_world::cover
