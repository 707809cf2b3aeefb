// The rivers file's lines and the chunk water job: the hand-worked flow of a falling sheet, a lake, a lone
// wet cell, a dry chunk, river distances past a river's end and between two rivers at equal distance.
#include "ov_app/present/water/water.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/testing/stream_chunks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <string>

namespace ov_app::water {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Rivers, TheFilesLinesReadAsRiversOrAreSkipped) {
  struct Case {
    std::string line;
    std::vector<double> distance;  // empty: no river
  };
  const std::vector<Case> cases = {
      {"2 0 0 5 3 30 40 1 3", {50, 0}},           // first end higher
      {"1 5 5 0 2", {}},                          // fewer than two points
      {"2 0 0 1 1 10 0 1", {}},                   // 8 numbers for a count of 2
      {"2 0 0 1 1 10 0 1 1", {10, 0}},            // equal levels: the last end is lower
      {"2 0 0 0 1 10 0 5 1", {0, 10}},            // first end lower
      {"2 brook 0 0 0 1 10 0 5 1", {0, 10}},      // a word is skipped
      {"   # 2 0 0 0 1 10 0 5 1", {}},            // a comment after blanks
      {"2 0 0 0 1 10 0 5 1\r", {0, 10}},          // CR LF
      {"2.9 0 0 0 1 10 0 5 1", {0, 10}},          // the count is cut
      {"4611686018427387904 1 2 3 4 5", {}},      // 4n + 1 would wrap
      {"", {}},
  };
  for (const Case& c : cases) {
    const std::vector<River> rivers = parse_rivers(c.line + "\n");
    if (c.distance.empty()) {
      EXPECT_TRUE(rivers.empty()) << c.line;
      continue;
    }
    ASSERT_EQ(rivers.size(), 1u) << c.line;
    EXPECT_EQ(rivers[0].distance, c.distance) << c.line;
    EXPECT_EQ(rivers[0].half_width.size(), c.distance.size());
  }
  const std::vector<River> two = parse_rivers("2 0 0 5 3 30 40 1 3\n# note\n2 0 0 0 1 10 0 5 1");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].x, (std::vector<double>{0, 10}));
}

TEST(Rivers, TheSampleWorldHasOneRiverThroughItsBlock) {
  ov_platform::testing::ScratchDir dir;
  ov_world::sample::write_sample_world(dir.path());
  std::ifstream in(dir.path() / kRiversPath, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::vector<River> rivers = parse_rivers(text);
  ASSERT_EQ(rivers.size(), 1u);
  ASSERT_EQ(rivers[0].x.size(), 4u);
  EXPECT_EQ(rivers[0].distance.back(), 0.0);  // the east end is the lower
  EXPECT_GT(rivers[0].distance.front(), 400.0);
  EXPECT_LT(rivers[0].x.front(), -64.0 * 3);
  EXPECT_GT(rivers[0].x.back(), 64.0 * 3);
}

// A chunk whose water falls `drop` metres a metre along +x, 0.5 m over its ground.
std::shared_ptr<ov_world::chunk_data::ChunkData> sheet(std::int32_t i, std::int32_t j, float drop) {
  auto c = std::make_shared<ov_world::chunk_data::ChunkData>();
  c->coord = {i, j};
  for (int z = 0; z < kPoints; ++z) {
    for (int x = 0; x < kPoints; ++x) {
      const float h = 10.0f - drop * static_cast<float>(64 * i + x);
      c->water.push_back(h);
      c->heights.push_back(h - 0.5f);
    }
  }
  return c;
}

WaterJob all_wet(float drop) {
  WaterJob job;
  for (int k = 0; k < 9; ++k) {
    job.slots[k] = ov_platform::LaneAttachment::make<ov_world::chunk_data::ChunkData>(sheet(-1 + k % 3, -1 + k / 3, drop));
  }
  return job;
}

std::vector<float> levels_of(const WaterJob& job) {
  // The working grid as the job builds it, for the flow field alone.
  std::vector<float> levels(static_cast<std::size_t>(kWork) * kWork, kNaN);
  for (int r = 0; r < kWork; ++r) {
    for (int c = 0; c < kWork; ++c) {
      const int x = c - kBorder;
      const int z = r - kBorder;
      const int ci = x < 0 ? -1 : x >= 64 ? 1 : 0;
      const int cj = z < 0 ? -1 : z >= 64 ? 1 : 0;
      const auto& chunk = *job.slots[static_cast<std::size_t>((ci + 1) + 3 * (cj + 1))]->data<ov_world::chunk_data::ChunkData>();
      levels[static_cast<std::size_t>(r) * kWork + c] = chunk.water[static_cast<std::size_t>(z - 64 * cj) * kPoints + (x - 64 * ci)];
    }
  }
  return levels;
}

TEST(ChunkWater, AFallingSheetFlowsDownhillAndAGentleOneIsStill) {
  for (const auto& [drop, want] : {std::pair{0.01f, 0.16f}, std::pair{0.001f, 0.0f}}) {
    const WaterJob job = all_wet(drop);
    const auto flow = flow_field(levels_of(job));
    const auto& f = flow[static_cast<std::size_t>(36) * kWork + 36];
    EXPECT_NEAR(f[0], want, 1e-5f) << drop;
    EXPECT_EQ(f[1], 0.0f) << drop;
    const auto mesh = chunk_water_mesh(job);
    ASSERT_TRUE(mesh) << drop;
    EXPECT_FALSE(mesh->vertices.empty());
  }
}

TEST(ChunkWater, ALakeIsStillWithNoRiverDistanceAndADryChunkHasNoMesh) {
  WaterJob lake = all_wet(0.0f);
  auto rivers = std::make_shared<const RiverList>(parse_rivers("2 0 0 5 3 30 40 1 3"));
  lake.rivers = ov_platform::LaneAttachment::make(rivers);
  const auto flow = flow_field(levels_of(lake));
  for (const auto& f : flow) ASSERT_EQ(f, (std::array<float, 2>{0.0f, 0.0f}));
  for (const float d : river_distances(*rivers, {0, 0}, flow)) ASSERT_EQ(d, 0.0f);
  ASSERT_TRUE(chunk_water_mesh(lake));

  WaterJob dry;
  auto chunk = std::make_shared<ov_world::chunk_data::ChunkData>();
  chunk->water.assign(static_cast<std::size_t>(kPoints) * kPoints, kNaN);
  chunk->heights.assign(chunk->water.size(), 0.0f);
  dry.slots[4] = ov_platform::LaneAttachment::make<ov_world::chunk_data::ChunkData>(chunk);
  EXPECT_FALSE(chunk_water_mesh(dry));
  // A lone wet cell has no differences, before and after smoothing.
  std::vector<float> levels(static_cast<std::size_t>(kWork) * kWork, kNaN);
  levels[static_cast<std::size_t>(40) * kWork + 40] = 3.0f;
  for (const auto& f : flow_field(levels)) ASSERT_EQ(f, (std::array<float, 2>{0.0f, 0.0f}));
}

// The sample stream's middle chunk with its eight neighbours, one of them missing, and the sample river: the
// mesh's bytes are pinned, so that a faster job keeps every vertex.
TEST(ChunkWater, TheSampleStreamsMeshKeepsItsBytes) {
  WaterJob job;
  job.rivers = ov_platform::LaneAttachment::make(
      std::make_shared<const RiverList>(parse_rivers("3 32 -70 21 3 30 60 19.5 2.5 36 200 13 3")));
  for (int k = 0; k < 9; ++k) {
    if (k == 2) continue;
    job.slots[k] = ov_platform::LaneAttachment::make(std::make_shared<const ov_world::chunk_data::ChunkData>(
        ov_world::testing::stream_chunk_data({-1 + k % 3, -1 + k / 3})));
  }
  const auto mesh = chunk_water_mesh(job);
  ASSERT_TRUE(mesh);
  std::uint64_t h = 14695981039346656037ull;
  const auto add = [&h](std::span<const std::byte> bytes) {
    for (const std::byte b : bytes) h = (h ^ static_cast<std::uint8_t>(b)) * 1099511628211ull;
  };
  add(std::as_bytes(std::span(mesh->vertices)));
  add(std::as_bytes(std::span(mesh->indices)));
  EXPECT_EQ(h, 584020434913156349u) << mesh->vertices.size() << " vertices";
}

TEST(ChunkWater, RiverDistancesExtrapolatePastTheEndAndTheFirstRiverWinsATie) {
  // Everything flows.
  std::vector<std::array<float, 2>> flow(static_cast<std::size_t>(kWork) * kWork, {1.0f, 0.0f});
  // One river along x from (0, 10) (distance 0, lower) to (20, 10) (distance 20).
  const std::vector<River> one = parse_rivers("2 0 10 0 1 20 10 5 1");
  const std::vector<float> d = river_distances(one, {0, 0}, flow);
  EXPECT_FLOAT_EQ(d[10 * kPoints + 5], 5.0f);
  EXPECT_FLOAT_EQ(d[10 * kPoints + 40], 40.0f);  // beyond the upper end: extrapolated
  // A river running the other way past its lower end goes negative there: 0.
  const std::vector<River> back = parse_rivers("2 30 10 0 1 50 10 5 1");
  EXPECT_FLOAT_EQ(river_distances(back, {0, 0}, flow)[10 * kPoints + 0], 0.0f);
  // Two rivers with points equally far from (10, 0): the first one's distance is taken.
  // The first gives 55 + 5 there, the second 0 - 5, which would read 0.
  const std::vector<River> tie = parse_rivers("2 10 5 5 1 10 60 0 1\n2 10 -5 0 1 10 -60 5 1");
  EXPECT_FLOAT_EQ(river_distances(tie, {0, 0}, flow)[0 * kPoints + 10], 60.0f);
  // Still water gets 0.
  std::vector<std::array<float, 2>> still(flow.size(), {0.0f, 0.0f});
  EXPECT_FLOAT_EQ(river_distances(one, {0, 0}, still)[10 * kPoints + 5], 0.0f);
}

}  // namespace
}  // namespace ov_app::water
