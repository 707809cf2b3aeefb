/*
 * Checks the life map, the noise levels and the choice of sky passes against their rules instead
 * of stored pictures. The life tests first read a cell's period and offset at clock 0, then solve
 * for the clock that puts it at a chosen point of a chosen cycle. This works because those two
 * values do not depend on the clock.
 */
#include "ov_render/passes/sky/sky_life.hpp"

#include "ov_render/face/sky/tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov_render::sky {
namespace {

TEST(SkyLifeMap, CyclesAtTheirMiddleHoldTheirAmplitudeAndAQuarterStayClear) {
  const std::uint32_t seed = life_map_seed(3.0f, 7.0f);
  int cycles = 0, clear = 0;
  for (std::int32_t x = -20; x < 20; x += 3) {
    for (std::int32_t k = -2; k < 40; ++k) {
      const LifeCycle at = life_cycle(x, 11, seed, 0.0);
      // The clock at which the cell is halfway through cycle k.
      const double clock = (k + 0.5 - at.offset) * at.period;
      const LifeCycle middle = life_cycle(x, 11, seed, clock);
      ASSERT_EQ(middle.cycle, k);
      ASSERT_NEAR(middle.f, 0.5, 1e-6);
      const auto texel = life_texel(x, 11, seed, clock);
      // Halfway through, both rising ramps have reached 1 and both falling ones have not begun, so
      // each byte is the rounded amplitude alone.
      const auto expected = static_cast<std::uint8_t>(std::floor(255.0 * middle.amplitude + 0.5));
      EXPECT_EQ(texel[0], expected) << x << " " << k;
      EXPECT_EQ(texel[1], expected) << x << " " << k;
      if (middle.amplitude == 0.0) {
        ++clear;
      } else {
        EXPECT_GE(middle.amplitude, 0.45);
        EXPECT_LE(middle.amplitude, 1.0);
      }
      ++cycles;
    }
  }
  // The loops visit 14 cells with 42 cycles each, 588 in all, so between 112 and 182 of them may
  // be clear.
  EXPECT_NEAR(static_cast<double>(clear) / cycles, 0.25, 0.06);
}

TEST(SkyLifeMap, ACellBuildsHoldsAndDissolvesOverItsCycle) {
  const std::uint32_t seed = life_map_seed(1.0f, 0.0f);
  // The clock at share f of cycle 1 of cell (x, 0); the first cell whose cycle 1 has clouds.
  const auto clock_at = [&](std::int32_t x, double f) {
    const LifeCycle c = life_cycle(x, 0, seed, 0.0);
    return (1.0 + f - c.offset) * c.period;
  };
  // A cycle without clouds would give 0 throughout and fail the comparison of rising values, so
  // the search moves on to a cell with a positive amplitude.
  std::int32_t x = 0;
  while (life_cycle(x, 0, seed, clock_at(x, 0.5)).amplitude == 0.0) ++x;
  const LifeCycle c = life_cycle(x, 0, seed, clock_at(x, 0.5));
  const auto at = [&](double f) { return life_texel(x, 0, seed, clock_at(x, f)); };
  // The ramp is already above 0 here, but its value is far below half a byte step and rounds to 0.
  EXPECT_EQ(at(0.001)[0], 0);      // the cycle starts clear
  EXPECT_EQ(at(0.999)[0], 0);      // and ends clear
  EXPECT_LT(at(0.2)[0], at(0.5)[0]);
  // Both shares lie in the hold between 0.38 and 0.62.
  EXPECT_EQ(at(0.4)[0], at(0.6)[0]);
  // The clouds slump to a quarter of their height late in the cycle.
  EXPECT_NEAR(at(0.95)[1], std::floor(0.25 * 255.0 * c.amplitude + 0.5), 1.0);
}

TEST(SkyLifeMap, AWorldCellKeepsItsTexelWhenTheEyeMoves) {
  const Vec4 drift{400.0f, -900.0f, 150.0f, 2500.0f};
  const Vec4 life{5000.0f, 12.0f, 3.0f, 0.0f};
  const std::uint32_t seed = life_map_seed(life[1], life[2]);
  // The eye positions include neighbours one cell apart on both sides of the origin. With the
  // drift adding 250 in x, the centres are cells 0, 1, -23 and -24.
  for (const double eye_x : {0.0, 2300.0, -51234.0, -51234.0 - 2300.0}) {
    LifeMap map{};
    const double eye_z = 777.0;
    life_map(drift, life, eye_x, eye_z, map);
    const std::int32_t x0 = life_centre(eye_x + drift[0] - drift[2]);
    const std::int32_t z0 = life_centre(eye_z + drift[1] - drift[3]);
    // Steps of 5 and 7 sample the map while still reaching rows and columns on both sides of the
    // wrap.
    for (std::int32_t z = z0 - 32; z < z0 + 32; z += 5) {
      for (std::int32_t x = x0 - 32; x < x0 + 32; x += 7) {
        // Works out the texel apart from the code under test; the second remainder brings negative
        // cells into range, so -2 becomes 62.
        const std::size_t at = 4 * (static_cast<std::size_t>(((z % 64) + 64) % 64) * 64 + ((x % 64) + 64) % 64);
        const auto texel = life_texel(x, z, seed, life[0]);
        EXPECT_EQ(map[at], texel[0]) << eye_x << " " << x << " " << z;
        EXPECT_EQ(map[at + 1], texel[1]);
        EXPECT_EQ(map[at + 2], 0);
        EXPECT_EQ(map[at + 3], 0);
      }
    }
  }
}

TEST(SkyLifeMap, SeedsAndCentresSaturate) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float y, z;
    std::uint32_t seed;
  };
  // NaN and negative parts give 0, and 9.9 drops its fraction. With 1e20 the `y` part saturates
  // and fills all 32 bits, although `z` is 0.
  for (const Case& c : {Case{5.0f, 2.0f, 2u << 16 | 5u}, Case{nan, 2.0f, 2u << 16}, Case{-4.0f, -1.0f, 0u},
                        Case{9.9f, nan, 9u}, Case{1e20f, 0.0f, 0xFFFFFFFFu}})
    EXPECT_EQ(life_map_seed(c.y, c.z), c.seed) << c.y << " " << c.z;
  // Just below zero lies cell -1; truncating instead of rounding down would give 0.
  EXPECT_EQ(life_centre(-1.0), -1);
  EXPECT_EQ(life_centre(4600.0), 2);
  EXPECT_EQ(life_centre(std::nan("")), 0);
  EXPECT_EQ(life_centre(1e300), std::numeric_limits<std::int32_t>::max());
  // A map around the largest cell wraps its indices rather than overflowing.
  LifeMap map{};
  // The centres saturate at opposite ends, the largest cell in x and the smallest in z, so both
  // directions of wrapping are run.
  life_map({}, {}, 1e300, -1e300, map);
  EXPECT_EQ(map[2], 0);
}

TEST(SkyNoiseLevels, EachLevelAveragesFourTexelsRoundingHalvesUp) {
  std::vector<std::uint8_t> noise(128 * 128 * 4, 0);
  // Texels (0, 0), (0, 1), (1, 0), (1, 1): red 1, 1, 1, 2 and green 1, 2, 2, 2.
  const auto set = [&](std::uint32_t r, std::uint32_t c, std::uint8_t red, std::uint8_t green) {
    noise[4 * (r * 128 + c)] = red;
    noise[4 * (r * 128 + c) + 1] = green;
  };
  set(0, 0, 1, 1);
  set(0, 1, 1, 2);
  set(1, 0, 1, 2);
  set(1, 1, 2, 2);
  const auto levels = noise_levels(noise);
  ASSERT_EQ(levels.size(), kNoiseLevels);
  for (std::uint32_t i = 0; i < kNoiseLevels; ++i) EXPECT_EQ(levels[i].size(), std::size_t{128u >> i} * (128u >> i) * 4);
  // Red has a mean of 1.25 and rounds down, while green has 1.75 and rounds up.
  EXPECT_EQ(levels[1][0], 1);  // (5 + 2) / 4
  EXPECT_EQ(levels[1][1], 2);  // (7 + 2) / 4
  // The real noise's levels stay near its flat mean of 127.5.
  const auto real = noise_levels(tables().noise);
  // The last level is a single texel, so it holds the mean of each channel, give or take the
  // rounding at each step.
  for (std::size_t ch = 0; ch < 4; ++ch) EXPECT_NEAR(real.back()[ch], 128, 8);
}

TEST(SkyPassChoice, MaskAndLifeMapFollowTheCloudRows) {
  struct Case {
    float form_x, strength, presence;
    bool mask, life;
  };
  // The limit 1.5 itself still counts as clouds on. The last two cases show that a visible cloud
  // layer asks for the life map even when no mask is drawn.
  for (const Case& c : {Case{0.5f, 0.3f, 0.0f, true, true}, Case{1.5f, 0.3f, 0.0f, true, true},
                        Case{1.6f, 0.3f, 0.0f, false, false}, Case{0.5f, 0.0f, 0.0f, false, false},
                        Case{0.5f, 0.0f, 0.2f, false, true}, Case{2.0f, 1.0f, 1.0f, false, true}}) {
    const bool mask = cloud_mask_needed({c.form_x, 0, 0, 0}, c.strength);
    EXPECT_EQ(mask, c.mask) << c.form_x << " " << c.strength;
    EXPECT_EQ(life_map_needed(mask, {0, 0, 0, c.presence}), c.life) << c.form_x << " " << c.presence;
  }
}

}  // namespace
}  // namespace ov_render::sky
