#include "ov_world/cave_light.hpp"

#include "ov_base/math.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace ov_world::cave_light {
namespace {

using chunk_data::ChunkData;
using chunk_data::kGridCells;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::size_t at(int c, int r) { return static_cast<std::size_t>(c + 65 * r); }

// Ground at 10 m everywhere; a tunnel along row 32 from column 10 to 50 with its floor at 0 and its roof
// at 5, open to the sky at column 10 (where the roof reaches the ground); and a sealed pocket at columns
// 55 to 57 of row 10 that no opening reaches.
ChunkData tunnel_chunk() {
  ChunkData chunk;
  chunk.heights.assign(kGridCells, 10.0f);
  chunk.cave = chunk_data::CaveLayer{std::vector<float>(kGridCells, kNaN), std::vector<float>(kGridCells, kNaN)};
  for (int c = 10; c <= 50; ++c) {
    chunk.cave->floor[at(c, 32)] = 0;
    chunk.cave->roof[at(c, 32)] = c == 10 ? 10.0f : 5.0f;
  }
  for (int c = 55; c <= 57; ++c) {
    chunk.cave->floor[at(c, 10)] = 1;
    chunk.cave->roof[at(c, 10)] = 4;
  }
  return chunk;
}

std::optional<CaveLight> build(const ChunkData& chunk, std::span<const Glow> glows = {}) {
  return CaveLight::build(chunk, glows, 640, -128);
}

TEST(CaveLightBuild, ChunksWithoutAUsableClosedCaveHaveNoLight) {
  struct Case {
    const char* name;
    void (*change)(ChunkData&);
  };
  const Case cases[] = {
      {"no cave layer", [](ChunkData& c) { c.cave.reset(); }},
      {"every cave point open", [](ChunkData& c) { c.cave->roof.assign(kGridCells, 20.0f); }},
      {"floors level with the ground", [](ChunkData& c) { c.cave->floor.assign(kGridCells, 9.995f); }},
      {"short heights", [](ChunkData& c) { c.heights.pop_back(); }},
      {"no heights", [](ChunkData& c) { c.heights.clear(); }},
      {"short floor", [](ChunkData& c) { c.cave->floor.resize(64); }},
      {"long roof", [](ChunkData& c) { c.cave->roof.push_back(1); }},
  };
  for (const Case& c : cases) {
    ChunkData chunk = tunnel_chunk();
    c.change(chunk);
    EXPECT_FALSE(build(chunk)) << c.name;
  }
  EXPECT_TRUE(build(tunnel_chunk()));
}

TEST(CaveLightBuild, LightFallsOffWithTheWalkFromTheOpening) {
  const CaveLight light = *build(tunnel_chunk());
  struct Case {
    const char* name;
    int c, r;
    float light;
  };
  const Case cases[] = {
      {"the opening", 10, 32, 1.0f},
      {"one step in", 11, 32, static_cast<float>(std::exp(-0.1))},
      {"ten steps in", 20, 32, static_cast<float>(std::exp(-1.0))},
      {"thirty steps in", 40, 32, 0.0103870826f},
      {"thirty-four steps in: faded out", 44, 32, 0.0f},
      {"the sealed pocket", 56, 10, 0.0f},
      // Half a metre a grid step on top of the neighbour's walk; the nearest is the diagonal to column 17.
      {"three steps beside the tunnel", 20, 35, static_cast<float>(std::exp(-(0.5 * std::sqrt(18.0) + 7) / 10))},
      {"four steps beside it: untouched", 20, 36, 1.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(light.light[at(c.c, c.r)], c.light, 2e-6f) << c.name;
}

// The light of a walk as the fade gives it with its exponential always taken, bit for bit, over every float
// from 0 to 60 m a 1/256 m apart and every float within a few hundred ulps of the fade's end at 34 m.
TEST(CaveLightFromDistance, IsTheFadeBitForBitWhereverTheExponentialIsLeftOut) {
  const auto smooth = [](float t) {
    const float c = std::clamp(t, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
  };
  const auto twin = [&](float d) {
    if (std::isinf(d)) return 0.0f;
    const float fade =
        static_cast<float>(ov_base::exp(static_cast<double>(-d / 10.0f))) * (1.0f - smooth((d - 20.4f) / 13.6f));
    return std::max(fade, 1.0f - smooth(d / 5.0f));
  };
  std::vector<float> walks;
  for (int k = 0; k <= 60 * 256; ++k) walks.push_back(static_cast<float>(k) / 256.0f);
  float d = 34.0f;
  for (int k = 0; k < 400; ++k) d = std::nextafter(d, 0.0f);
  for (int k = 0; k < 800; ++k, d = std::nextafter(d, kInf)) walks.push_back(d);
  walks.push_back(1e30f);
  walks.push_back(kInf);
  for (const float w : walks) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(light_from_distance(w)), std::bit_cast<std::uint32_t>(twin(w))) << w;
  }
}

TEST(CaveLightBuild, RoofsReachSixMetresOverTheCaveButStayUnderTheGround) {
  ChunkData chunk = tunnel_chunk();
  chunk.cave->roof[at(30, 32)] = 2.0f;  // 2 + 6 = 8, under the 9.4 limit
  const CaveLight light = *build(chunk);
  EXPECT_EQ(light.roof[at(20, 32)], 9.4f);  // 5 + 6 = 11, held 0.6 m under the ground
  EXPECT_EQ(light.roof[at(30, 32)], 8.0f);
  EXPECT_EQ(light.roof[at(30, 33)], 9.4f);  // the largest of its cave neighbours
  EXPECT_EQ(light.roof[at(20, 36)], -kInf);
  EXPECT_EQ(light.glow_height[at(20, 36)], 0.0f);

  // The ground falls away beside the tunnel: a point outside it borrows its neighbours' roof, but never
  // one over its own ground, so what stands on the slope there is in the open.
  ChunkData slope = tunnel_chunk();
  for (int c = 0; c < 65; ++c) slope.heights[at(c, 34)] = 8.0f;
  const CaveLight sloped = *build(slope);
  EXPECT_EQ(sloped.roof[at(20, 34)], 7.4f);
  EXPECT_EQ(sloped.light_at(20, 8.0f, 34), (std::pair{1.0f, 0.0f}));
  EXPECT_EQ(sloped.roof[at(20, 33)], 9.4f) << "level with the tunnel's ground";
}

TEST(CaveLightBuild, GlowsLightTheirSurroundingsUpToSevenAndAHalfMetres) {
  // A glow exactly at tunnel point (25, 32) one metre over the floor, in world coordinates.
  const auto glow_at_sample = [](float strength, float offset) {
    const Glow g{640 + 25 + offset, 1, -128 + 32, strength};
    const CaveLight light = *build(tunnel_chunk(), std::span<const Glow>(&g, 1));
    return light.glow[at(25, 32)];
  };
  const float full = 0.2f * static_cast<float>(std::pow(1.6, 1.5));
  EXPECT_NEAR(glow_at_sample(1.6f, 0), full, 1e-6f);
  EXPECT_EQ(glow_at_sample(5.0f, 0), glow_at_sample(1.6f, 0));
  EXPECT_EQ(glow_at_sample(1.0f, 7.5f), 0.0f);
  EXPECT_GT(glow_at_sample(1.0f, 7.4f), 0.0f);
  // Far outside the chunk a glow is dropped; its height then defaults to the floor plus one.
  const Glow far{0, 1, 0, 1};
  const CaveLight light = *build(tunnel_chunk(), std::span<const Glow>(&far, 1));
  EXPECT_EQ(light.glow[at(25, 32)], 0.0f);
  EXPECT_EQ(light.glow_height[at(25, 32)], 1.0f);
}

TEST(CaveLightQuery, AnswersTheNearestPointUnderItsRoof) {
  ChunkData chunk = tunnel_chunk();
  for (int r = 0; r < 65; ++r) {  // a cave along column 0 and column 64 too, sealed
    for (const int c : {0, 64}) {
      chunk.cave->floor[at(c, r)] = 0;
      chunk.cave->roof[at(c, r)] = 3;
    }
  }
  const CaveLight light = *build(chunk);
  struct Case {
    const char* name;
    float x, y, z;
    std::pair<float, float> answer;
  };
  const Case cases[] = {
      {"above the roof inside the tunnel", 20, 9.5f, 32, {1.0f, 0.0f}},
      {"outside every cave", 20, -50, 20, {1.0f, 0.0f}},
      {"x = -3 samples column 0", -3, 1, 20, {0.0f, 0.0f}},
      {"x = 70 samples column 64", 70, 1, 20, {0.0f, 0.0f}},
      {"halves away from zero: 10.5 is column 11", 10.5f, 1, 32, {light.light[at(11, 32)], 0.0f}},
      {"NaN samples column 0", kNaN, 1, 20, {0.0f, 0.0f}},
  };
  for (const Case& c : cases) EXPECT_EQ(light.light_at(c.x, c.y, c.z), c.answer) << c.name;
}

TEST(CaveDistance, EightSweepsReachOnlySoFarAlongAWindingCave) {
  // A serpentine on a 21 × 21 grid: even rows are corridors, joined alternately at the east and west ends,
  // opening at (0, 0). Each westward stretch needs a backward sweep, so eight sweeps cannot reach the end.
  constexpr std::size_t n = 21;
  std::vector<PointClass> classes(n * n, PointClass::None);
  for (std::size_t r = 0; r < n; r += 2) {
    for (std::size_t c = 0; c < n; ++c) classes[c + n * r] = PointClass::Closed;
    if (r + 1 < n) classes[(r % 4 == 0 ? n - 1 : 0) + n * (r + 1)] = PointClass::Closed;
  }
  classes[0] = PointClass::Open;
  const std::vector<float> d = distance_to_open(classes, n);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_EQ(d[5], 5.0f);
  // Round the east joint the diagonals cut the corners.
  EXPECT_EQ(d[20 + n * 1], 19.0f + 1.4142135f);
  EXPECT_EQ(d[19 + n * 2], (19.0f + 1.4142135f) + 1.4142135f);
  EXPECT_EQ(d[0 + n * 20], kInf);
  EXPECT_EQ(d[1 + n * 1], kInf);  // not a cave point
}

// Row spans that hold every cave point of `classes` (side × side), each widened by `widen` columns on both
// sides (past the grid's edges too: the sweep clips them).
struct Spans {
  std::vector<std::int32_t> first, end;
};
Spans spans_of(const std::vector<PointClass>& classes, std::size_t side, std::int32_t widen) {
  Spans s{std::vector<std::int32_t>(side, static_cast<std::int32_t>(side)), std::vector<std::int32_t>(side, 0)};
  for (std::size_t r = 0; r < side; ++r) {
    for (std::size_t c = 0; c < side; ++c) {
      if (classes[c + side * r] == PointClass::None) continue;
      s.first[r] = std::min(s.first[r], static_cast<std::int32_t>(c) - widen);
      s.end[r] = std::max(s.end[r], static_cast<std::int32_t>(c) + 1 + widen);
    }
  }
  return s;
}

TEST(CaveDistance, SweepingOnlyTheSpansGivesTheWholeGridsBitsThereAndLeavesTheRest) {
  struct Case {
    const char* name;
    std::size_t side;
    std::vector<PointClass> classes;
  };
  std::vector<Case> cases;
  {
    // The serpentine of the test above: eight sweeps stop before its end, so the spans' sweeps must stop
    // after the same eight.
    constexpr std::size_t n = 21;
    std::vector<PointClass> classes(n * n, PointClass::None);
    for (std::size_t r = 0; r < n; r += 2) {
      for (std::size_t c = 0; c < n; ++c) classes[c + n * r] = PointClass::Closed;
      if (r + 1 < n) classes[(r % 4 == 0 ? n - 1 : 0) + n * (r + 1)] = PointClass::Closed;
    }
    classes[0] = PointClass::Open;
    cases.push_back({"serpentine", n, std::move(classes)});
  }
  {
    // Speckled caves over a wide grid, touching all four edges, with a few openings: walks that improve over
    // several sweeps both ways, and rows with and without cave points.
    constexpr std::size_t n = 48;
    std::vector<PointClass> classes(n * n, PointClass::None);
    std::uint32_t state = 12345;
    for (std::size_t k = 0; k < n * n; ++k) {
      state = state * 1664525u + 1013904223u;
      const std::uint32_t draw = state >> 24;
      const std::size_t r = k / n;
      if (r % 9 == 4) continue;  // rows with no cave at all
      if (draw < 150) classes[k] = PointClass::Closed;
      if (draw < 4) classes[k] = PointClass::Open;
    }
    cases.push_back({"speckled", n, std::move(classes)});
  }
  {
    // One closed point in a corner beside an opening, and nothing else.
    constexpr std::size_t n = 5;
    std::vector<PointClass> classes(n * n, PointClass::None);
    classes[n * n - 1] = PointClass::Closed;
    classes[n * n - 2] = PointClass::Open;
    cases.push_back({"corner", n, std::move(classes)});
  }
  constexpr float kUntouched = -7.0f;
  for (const Case& c : cases) {
    const std::vector<float> whole = distance_to_open(c.classes, c.side);
    for (const std::int32_t widen : {0, 2}) {
      const Spans spans = spans_of(c.classes, c.side, widen);
      std::vector<float> swept(c.classes.size(), kUntouched);
      distance_to_open_in_spans(c.classes, c.side, spans.first, spans.end, swept);
      std::size_t reached = 0;
      for (std::size_t r = 0; r < c.side; ++r) {
        for (std::size_t col = 0; col < c.side; ++col) {
          const std::size_t k = col + c.side * r;
          const auto at = static_cast<std::int32_t>(col);
          if (at >= spans.first[r] && at < spans.end[r]) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(swept[k]), std::bit_cast<std::uint32_t>(whole[k]))
                << c.name << " widened by " << widen << " at " << col << ", " << r;
            reached += whole[k] > 0 && whole[k] < kInf ? 1 : 0;
          } else {
            EXPECT_EQ(swept[k], kUntouched) << c.name << " widened by " << widen << " at " << col << ", " << r;
          }
        }
      }
      EXPECT_GT(reached, 0u) << c.name;
    }
  }
}

TEST(CaveDistanceDeathTest, SpansThatDoNotFitTheGridStopTheProgram) {
  const std::vector<PointClass> classes(16, PointClass::Closed);
  std::vector<float> distance(16);
  const std::vector<std::int32_t> spans(4, 0);
  const std::vector<std::int32_t> short_spans(3, 0);
  EXPECT_DEATH(distance_to_open_in_spans(classes, 4, short_spans, spans, distance),
               "cave distance: 16 classes, 16 distances and 3 and 4 spans for a side of 4");
  std::vector<float> short_distance(15);
  EXPECT_DEATH(distance_to_open_in_spans(classes, 4, spans, spans, short_distance),
               "cave distance: 16 classes, 15 distances and 4 and 4 spans for a side of 4");
  EXPECT_DEATH(distance_to_open_in_spans(classes, 5, spans, spans, distance), "for a side of 5");
}

}  // namespace
}  // namespace ov_world::cave_light
