/*
 * Grows whole chunks from three test worlds and checks the finished lists, from exact digests down
 * to single rules on paths, close models, detail and damaged input. The remaining tests check the
 * calm grid alone, the table of draw kinds whose row numbers the growth hands out, and the record
 * form in which a plant is written and read back.
 */
#include "ov_world/cover/grow.hpp"

#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_world/cover/cover_record.hpp"
#include "ov_world/cover/draw_kinds.hpp"
#include "ov_world/testing/cover_chunks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace ov_world::cover {
namespace {

// FNV-1a over every field of every item, field by field.
std::uint64_t digest(const std::vector<CoverPlant>& plants) {
  std::uint64_t h = 1469598103934665603ull;
  const auto add = [&](std::uint64_t v, int bytes) {
    // Bytes are taken by shifts from the lowest up, so the digest does not depend on the machine's
    // byte order.
    for (int b = 0; b < bytes; ++b) {
      h ^= (v >> (8 * b)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  for (const CoverPlant& p : plants) {
    // Taking the bits of each float makes a change in the last place show, and also 0 against −0.
    // The order of fields and items counts too: the same plants sorted differently give another
    // digest.
    for (float f : {p.lean[0], p.lean[1], p.x, p.y, p.z, p.yaw, p.width, p.height, p.shade, p.tilt, p.wood_shade}) {
      add(std::bit_cast<std::uint32_t>(f), 4);
    }
    add(p.draw_kind, 2);
    add(p.variant, 1);
  }
  return h;
}

std::vector<CoverPlant> grow_world(int which, bool detail = true) {
  if (which == 0) return grow_chunk_cover(testing::meadow_chunk(), nullptr, detail);
  if (which == 1) return grow_chunk_cover(testing::forest_chunk(), nullptr, detail);
  // Any number but 0 and 1 grows the farmland. The world is kept in a local because its region map
  // is passed as a bare pointer and must live through the call.
  const testing::CoverWorld farm = testing::farmland_world();
  return grow_chunk_cover(farm.chunk, farm.regions.get(), detail);
}

// Frozen from a reviewed run: any change to the growth shows here first. Update only with a reason.
TEST(GrowChunkCover, TheThreeWorldsGrowTheirFrozenLists) {
  const struct {
    const char* name;
    std::size_t count;
    std::uint64_t digest;
  } cases[] = {
      {"meadow", 24958, 0x19bea1b1da340271ull},
      {"forest", 28684, 0xe08c582b4b227b47ull},
      {"farmland", 27322, 0xd941b25d32bd3311ull},
  };
  for (int w = 0; w < 3; ++w) {
    const std::vector<CoverPlant> plants = grow_world(w);
    EXPECT_EQ(plants.size(), cases[w].count) << cases[w].name;
    EXPECT_EQ(digest(plants), cases[w].digest) << cases[w].name << " " << std::hex << digest(plants);
    // The second growth finds the kind tables already built and must not differ for it.
    EXPECT_EQ(grow_world(w), plants) << cases[w].name << " grows differently the second time";
  }
}

TEST(GrowChunkCover, ListsAreSortedAndHoldNothingOnPathsButPathKinds) {
  const auto chunk = testing::forest_chunk();
  const std::vector<CoverPlant> plants = grow_chunk_cover(chunk, nullptr, true);
  EXPECT_TRUE(std::is_sorted(plants.begin(), plants.end(),
                             [](const CoverPlant& a, const CoverPlant& b) { return a.draw_kind < b.draw_kind; }));
  std::size_t on_path = 0;
  for (const CoverPlant& p : plants) {
    // The path step takes the same vertex, floor then clamp. Rounding to the nearest would look at
    // another vertex, and plants beside a path could fail the test.
    const auto v = static_cast<std::size_t>(std::clamp(static_cast<int>(std::floor(p.x)), 0, 64) +
                                            65 * std::clamp(static_cast<int>(std::floor(p.z)), 0, 64));
    if (chunk->ground_a[v] != 7) continue;
    ++on_path;
    // No close model may stand here: bracken and mushrooms are not path kinds, so they are removed
    // before they would be copied.
    ASSERT_LT(p.draw_kind, kPlantKindCount);
    EXPECT_EQ(path_kinds()[p.draw_kind], 1) << p.draw_kind;
  }
  // Keeps the test from passing merely because no item stood on a path.
  EXPECT_GT(on_path, 0u);
}

TEST(GrowChunkCover, BrackenAndMushroomsBringTheirCloseModels) {
  const std::vector<CoverPlant> plants = grow_world(1);
  std::size_t bracken = 0, copies = 0;
  for (const CoverPlant& p : plants) {
    if (p.draw_kind == bracken_kind()) ++bracken;
    // 149 is 140 plus the nine mushroom kinds.
    if (p.draw_kind == 149) {
      ++copies;
      EXPECT_FLOAT_EQ(p.height, static_cast<float>(0.61 * p.width));
    }
  }
  EXPECT_GT(bracken, 0u);
  EXPECT_EQ(copies, bracken);
  EXPECT_EQ(plants.back().draw_kind, 149);
  EXPECT_EQ(mushroom_draws()[kind_of("flyAgaric")].extra, 139);
  EXPECT_EQ(mushroom_draws()[kind_of("agaricGiant")].extra, 147);
  EXPECT_FALSE(mushroom_draws()[kind_of("bracken")].mushroom);
}

TEST(GrowChunkCover, WithoutDetailOnlyTuftsRemain) {
  const std::vector<CoverPlant> plants = grow_world(0, false);
  ASSERT_FALSE(plants.empty());
  for (const CoverPlant& p : plants) ASSERT_EQ(p.draw_kind, kTuft);
}

TEST(GrowChunkCover, UnusableHeightsGrowNothing) {
  chunk_data::ChunkData d = *testing::meadow_chunk();
  // One value short of 65 × 65 = 4225 is enough to refuse the chunk.
  d.heights.pop_back();
  EXPECT_TRUE(grow_chunk_cover(std::make_shared<const chunk_data::ChunkData>(d), nullptr, true).empty());
}

TEST(GrowChunkCover, ShortGridsReadAsNoneAndGrowWithoutFault) {
  chunk_data::ChunkData d = *testing::forest_chunk();
  d.water.resize(100);
  // 30 × 65 = 1950, so 2000 classes end in row 30 at x 49. Vertices after that have no class and
  // take the branches for a missing value.
  d.ground_a.resize(2000);
  d.ground_b.clear();
  const auto plants = grow_chunk_cover(std::make_shared<const chunk_data::ChunkData>(d), nullptr, true);
  EXPECT_FALSE(plants.empty());
}

TEST(CalmGrid, GroundAboveTheSnowLineHasOnlyEmptyEntries) {
  chunk_data::ChunkData d = *testing::meadow_chunk();
  for (float& h : d.heights) h = 3000.0f;  // far above the line: snow everywhere, and no weights either
  auto layers = ground_layers(std::make_shared<const chunk_data::ChunkData>(d), nullptr);
  ASSERT_TRUE(layers);
  const auto grid = calm_grid(*layers);
  // Empty entries still count: place_plants refuses a grid of any other size.
  ASSERT_EQ(grid.size(), kCalmPoints);
  for (const auto& entry : grid) EXPECT_TRUE(entry.empty());
}

TEST(DrawKinds, HoldOneHundredFiftyRowsWithTheCloseModelsLast) {
  const auto& rows = draw_kinds();
  // Rows 139 to 149 must agree with the numbers grow.cpp works out on its own from the plants'
  // table.
  ASSERT_EQ(rows.size(), 150u);
  EXPECT_EQ(rows[kind_of("bracken")].fade_in, (std::array<float, 2>{8, 12}));
  EXPECT_EQ(rows[149].model, "bracken/bracken");
  EXPECT_EQ(rows[149].fade_out, (std::array<float, 2>{10, 14}));
  EXPECT_EQ(rows[148].model, "mushroom/honeyFungus");
  EXPECT_EQ(rows[139].model, "mushroom/flyAgaric");
  EXPECT_EQ(rows[147].model, "mushroom/agaricGiant");
  EXPECT_EQ(rows[47].fade_out, (std::array<float, 2>{45, 57}));
  EXPECT_EQ(rows[47].thin_end, 0.0f);
  EXPECT_EQ(rows[kind_of("crowberry")].sway, (std::array<float, 2>{0, 0}));
  EXPECT_EQ(rows[kind_of("heather")].sway, (std::array<float, 2>{0.12f, 0.4f}));
  EXPECT_EQ(rows[134].first_part, 8);
  EXPECT_EQ(rows[134].part_count, 4);
  // One float step below the rounded quotient 5/11; the exact comparison would fail on the
  // quotient itself.
  EXPECT_EQ(rows[0].thin_keep, std::nextafter(5.0f / 11.0f, 0.0f));
  EXPECT_EQ(rows[kTuft].mode, 2);
  EXPECT_EQ(rows[kGrassCard].mode, 3);
}

TEST(DrawKindsDeathTest, AnUnknownFungusStops) {
  EXPECT_DEATH(mushroom_model("truffle"), "a mushroom model for the fungus");
}

TEST(CoverRecord, EveryFieldRoundTripsThroughTheWireForm) {
  CoverPlant p;
  // A NaN is unequal to itself, so comparing the two plants by value would fail; their records are
  // compared instead.
  p.lean = {-0.25f, std::numeric_limits<float>::quiet_NaN()};
  p.x = 63.5f;
  p.y = -12.0625f;
  p.z = 0.001f;
  p.yaw = 6.2f;
  p.width = 1.5f;
  p.height = 0.125f;
  p.shade = 0.9f;
  p.tilt = -0.15f;
  p.wood_shade = 0.75f;
  p.draw_kind = 149;
  p.variant = 254;
  ov_platform::wire::Writer out;
  record_codecs::write_cover_record(to_cover_record(p), out);
  ov_platform::wire::Reader in(out.bytes());
  const auto record = record_codecs::read_cover_record(in);
  ASSERT_TRUE(record.has_value());
  const CoverPlant back = from_cover_record(*record);
  EXPECT_EQ(to_cover_record(back), to_cover_record(p));  // bit for bit, the NaN included
  EXPECT_EQ(back.draw_kind, 149);
  EXPECT_EQ(back.x, 63.5f);
}

}  // namespace
}  // namespace ov_world::cover
