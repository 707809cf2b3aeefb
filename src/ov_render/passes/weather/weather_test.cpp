/*
 * Checks the counts and block values that rain, mist and rain shafts compute on the CPU, without
 * making a GPU device. The main rain tests pass a Weather record to rain::update and read the
 * result from a RainState. That state carries over between calls, so some tests call twice to see
 * what is replaced and what stays. Others go past the limits, where counts are clamped and fades
 * end.
 */
#include "ov_render/face/weather/mist.hpp"
#include "ov_render/face/weather/rain.hpp"
#include "ov_render/face/weather/rain_shafts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ov_render {
namespace {

// The time 1700.5 lies past one wrap of 1600, so the block is expected to hold 100.5.
rain::Weather weather(float strength, float snow) {
  rain::Weather w;
  w.strength = strength;
  w.snow = snow;
  w.time = 1700.5;
  w.eye = {1, 2, 3};
  w.world = {1000.25, -2000.5};
  w.sheet = 0.3f;
  w.slant = {0.1f, -0.2f, -24.0f, -24.0f};
  w.rain_color = {0.5f, 0.6f, 0.7f};
  w.flake_color = {0.9f, 0.9f, 1.0f};
  return w;
}

// With density 1, drops are 5000 × strength × (1 − snow); flakes are 9000 × √strength × snow ×
// density, rounded up. Strength 0.5 with snow 0.25 gives 1875 drops and 1591 flakes (from
// 1590.99). Strength is capped at 1 and snow clamped to 0 to 1, with NaN snow as 0. A strength of
// 0.005 or NaN gives nothing.
TEST(Rain, AmountsFollowStrengthSnowShareAndDensity) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float strength, snow, density;
    std::uint32_t drops, flakes;
  };
  for (const Case& c : {
           Case{0.004f, 0.0f, 1.0f, 0, 0}, Case{0.005f, 0.5f, 1.0f, 0, 0}, Case{nan, 0.0f, 1.0f, 0, 0},
           Case{2.0f, 0.0f, 1.0f, 5000, 0},  // as strength 1
           Case{1.0f, 0.0f, 1.0f, 5000, 0},
           Case{0.25f, 1.0f, 1.0f, 0, 4500},                                   // ceil(√a × 9000)
           Case{0.3f, 1.0f, 0.25f, 0, static_cast<std::uint32_t>(std::ceil(std::sqrt(0.3) * 9000.0 * 0.25))},
           Case{0.5f, 0.25f, 1.0f, 1875, static_cast<std::uint32_t>(std::ceil(std::sqrt(0.5) * 9000.0 * 0.25))},
           Case{0.5f, -3.0f, 1.0f, 2500, 0}, Case{0.5f, 7.0f, 1.0f, 0, static_cast<std::uint32_t>(std::ceil(std::sqrt(0.5) * 9000.0))},
           Case{0.5f, nan, 1.0f, 2500, 0},
       }) {
    rain::RainState state;
    state.density = c.density;
    state.drops = 17;  // left from an earlier frame
    const rain::Weather w = weather(c.strength, c.snow);
    rain::update(state, &w);
    EXPECT_EQ(state.drops, c.drops) << c.strength << " " << c.snow;
    EXPECT_EQ(state.flakes, c.flakes) << c.strength << " " << c.snow;
    EXPECT_EQ(state.block.color[3], static_cast<float>(c.drops));
    EXPECT_EQ(state.block.flake[3], static_cast<float>(c.flakes));
  }
  // Without a weather record the drops must still be zeroed, or the 9 left over would count as
  // rain.
  rain::RainState none;
  none.drops = 9;
  rain::update(none, nullptr);
  EXPECT_EQ(none.drops, 0u);
  EXPECT_FALSE(rain::has_fall(none));
}

TEST(Rain, TheBlockTakesTheRecordAndKeepsHeightsPastTheList) {
  rain::RainState state;
  EXPECT_EQ(state.block.heights[100], (std::array<float, 2>{rain::kNoHeight, rain::kNoHeight}));
  std::vector<std::array<float, 2>> heights(3000, {4.0f, 9.0f});
  rain::Weather w = weather(0.7f, 0.0f);
  w.heights = heights;
  rain::update(state, &w);
  EXPECT_EQ(state.block.eye, (Vec4{1, 2, 3, 100.5f}));
  EXPECT_EQ(state.block.wrap, (Vec4{1000.25f, -2000.5f, 0.7f, 0.3f}));
  EXPECT_EQ(state.block.slant, w.slant);
  EXPECT_EQ(state.block.heights[2303], (std::array<float, 2>{4.0f, 9.0f}));
  // A shorter list replaces only its own cells; a negative time wraps to its positive remainder.
  heights.assign(10, {1.0f, 1.0f});
  w.heights = heights;
  w.time = -100.0;
  rain::update(state, &w);
  EXPECT_EQ(state.block.heights[9][0], 1.0f);
  EXPECT_EQ(state.block.heights[10][0], 4.0f);
  EXPECT_EQ(state.block.eye[3], 1500.0f);
  // Strength back below the threshold clears the amounts but keeps the rest.
  w.strength = 0.0f;
  rain::update(state, &w);
  EXPECT_EQ(state.block.color[3], 0.0f);
  EXPECT_EQ(state.block.wrap[2], 0.7f);
}

// The fresh state has no drops or flakes, so has_fall can only be true here through the bolt
// vertices. The 200 points are equal, which lets slot 127 be compared with the first.
TEST(Rain, BoltsDrawWithoutRainAndAreCappedAt128Vertices) {
  rain::RainState state;
  const std::vector<Vec4> bolt(200, {1, 2, 3, 0.5f});
  rain::set_bolts(state, bolt);
  EXPECT_EQ(state.bolt_vertices, 128u);
  EXPECT_TRUE(rain::has_fall(state));
  EXPECT_EQ(state.block.bolt[127], bolt[0]);
  rain::set_bolts(state, {});
  EXPECT_FALSE(rain::has_fall(state));
}

// slant[2] and slant[3] hold the grid's corner, and the index is row (z) × 48 + column (x). At x =
// -22.5 the offset 1.5 rounds to 2; at x = 0.5 the offset 24.5 rounds to 24. Far points take the
// edge cell, and a NaN x takes column 0.
TEST(Rain, HeightCellsRoundHalvesToEvenAndClampToTheGrid) {
  rain::RainBlock block{};
  block.slant = {0, 0, -24.0f, -24.0f};
  struct Case {
    float x, z;
    std::uint32_t index;
  };
  for (const Case& c : {Case{-24.0f, -24.0f, 0}, Case{-23.5f, -24.0f, 0}, Case{-22.5f, -24.0f, 2},
                        Case{-24.0f, -22.5f, 2 * 48}, Case{0.5f, 0.0f, 24 * 48 + 24}, Case{1.5f, 0.0f, 24 * 48 + 26},
                        Case{-100.0f, 500.0f, 47 * 48}, Case{std::nanf(""), 0.0f, 24 * 48}})
    EXPECT_EQ(rain::heights_index(block, c.x, c.z), c.index) << c.x << " " << c.z;
}

TEST(Rain, IndexHashSpreadsOverTheUnitRange) {
  double sum = 0.0;
  for (std::uint32_t i = 0; i < 30000; ++i) {
    const float h = rain::hash1(i);
    ASSERT_GE(h, 0.0f);
    ASSERT_LE(h, 1.0f);
    sum += h;
  }
  // The mean of 30000 uniform values strays by about 0.0017, so 0.01 leaves room for chance but
  // still catches a skewed hash.
  EXPECT_NEAR(sum / 30000.0, 0.5, 0.01);
  EXPECT_NE(rain::hash1(0), rain::hash1(1));
}

TEST(Mist, PuffTableComesFromTheFixedXorshiftSeed) {
  const auto table = mist::puff_table();
  std::uint32_t x = 625341585u;
  const auto next = [&] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x / 4294967296.0;
  };
  for (const Vec4& puff : table) {
    // Initialisers in one declaration run from left to right, so the four draws keep their order;
    // as arguments of one call they need not. The exact comparisons below depend on it.
    const double u1 = next(), u2 = next(), u3 = next(), u4 = next();
    EXPECT_EQ(puff[0], static_cast<float>(2.0 * 3.141592653589793 * u1));
    EXPECT_EQ(puff[1], static_cast<float>(std::sqrt(u2)));
    EXPECT_EQ(puff[2], static_cast<float>(u3));
    EXPECT_EQ(puff[3], static_cast<float>(u4));
  }
  const mist::MistState state;
  EXPECT_EQ(state.block.puffs, table);
  EXPECT_EQ(state.block.wind, (Vec4{1, 0, 0, 0}));
}

TEST(Weather, CountsFromPresentersAreClampedToTheBlocks) {
  mist::MistState mist;
  EXPECT_FALSE(mist::has_mist(mist));
  mist::set_counts(mist, 30, 999);
  EXPECT_EQ(mist.banks, 24u);
  EXPECT_EQ(mist.parts, 256u);
  EXPECT_EQ(mist::mist_vertices(mist), 6u * 256u + 1008u);
  mist::set_counts(mist, 0, 3);  // parts draw with no bank active
  EXPECT_TRUE(mist::has_mist(mist));
  // The 1008 vertices stay with 24 banks or none, and each part adds 6: 3 × 6 = 18.
  EXPECT_EQ(mist::mist_vertices(mist), 18u + 1008u);
  rain_shafts::ShaftsState shafts;
  EXPECT_EQ(shafts.block.dark[3], 0.8f);
  rain_shafts::set_count(shafts, 1000);
  EXPECT_EQ(shafts.count, 28u);
}

// Equal bounds pin an exact value, such as 0 at 1599 m and 1 at 2880 m. On the two slopes, at 2000
// m and 22000 m, the value only has to lie between 0.01 and 0.99, which leaves the curve's shape
// open.
TEST(RainShafts, ShowOnlyBetween1600And26000Metres) {
  struct Case {
    float distance, lo, hi;
  };
  for (const Case& c : {Case{0.0f, 0.0f, 0.0f}, Case{1599.0f, 0.0f, 0.0f}, Case{2000.0f, 0.01f, 0.99f},
                        Case{2880.0f, 1.0f, 1.0f}, Case{10000.0f, 1.0f, 1.0f}, Case{22000.0f, 0.01f, 0.99f},
                        Case{26000.0f, 0.0f, 0.0f}, Case{40000.0f, 0.0f, 0.0f}}) {
    const float f = rain_shafts::distance_fade(c.distance);
    EXPECT_GE(f, c.lo) << c.distance;
    EXPECT_LE(f, c.hi) << c.distance;
  }
}

}  // namespace
}  // namespace ov_render
