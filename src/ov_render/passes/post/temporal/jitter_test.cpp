/*
 * Checks the period for a table of scales and floors, the mip bias, and the jitter points against
 * fractions worked out by hand, and ties the points to the projection offset from `view::jitter`.
 */
#include "ov_render/passes/post/temporal/jitter.hpp"

#include "ov_render/core/view.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace ov_render::temporal {
namespace {

TEST(JitterPeriod, TheSmallerOfScaleAndFloorSetsThePeriod) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float scale, floor;
    std::uint32_t period;
  };
  // At two thirds, `2.0f / 3.0f` rounds slightly up, so 8 / s² lands just under 18 and `ceil`
  // gives 18, not 19.
  const Case cases[] = {
      {"half scale, floor above it", 0.5f, 0.67f, 32},
      {"full scale, floor at one", 1.0f, 1.0f, 8},
      {"the least scale", 0.1f, 0.5f, 72},
      {"a floor under the scale", 0.2f, 0.1f, 72},
      {"the floor when the scale is not a number", nan, 0.5f, 32},
      {"a scale under the least is held at 0.1", 0.01f, 1.0f, 72},
      {"two thirds: ceil(8 × 2.25)", 2.0f / 3.0f, 1.0f, 18},
      {"above one: no jitter", 1.25f, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jitter_period(c.scale, c.floor), c.period);
  }
}

TEST(JitterPeriod, MipBiasIsTheLogOfTheWidthsUpToScaleOne) {
  EXPECT_EQ(mip_bias(960, 1920, 0.5f), -1.0f);
  EXPECT_EQ(mip_bias(1920, 1920, 1.0f), 0.0f);
  EXPECT_EQ(mip_bias(2400, 1920, 1.25f), 0.0f);
  EXPECT_EQ(mip_bias(5, 0, 0.5f), 0.0f);
}

TEST(Jitter, FrameZeroTakesTheSecondHaltonPointAndAPeriodRepeats) {
  // Frame 0 uses index 1: 1/2 − 1/2 = 0 and 1/3 − 1/2 = −1/6. Frame 1 uses index 2: 1/4 − 1/2 =
  // −1/4 and 2/3 − 1/2 = 1/6.
  EXPECT_EQ(jitter_pixels(0, 8)[0], 0.0f);
  EXPECT_FLOAT_EQ(jitter_pixels(0, 8)[1], -1.0f / 6.0f);
  EXPECT_EQ(jitter_pixels(1, 8)[0], -0.25f);
  EXPECT_FLOAT_EQ(jitter_pixels(1, 8)[1], 1.0f / 6.0f);
  EXPECT_EQ(jitter_pixels(8, 8), jitter_pixels(0, 8));
  EXPECT_EQ(jitter_pixels(5, 0), (std::array<float, 2>{0.0f, 0.0f}));
  std::set<std::pair<float, float>> seen;
  for (std::uint32_t c = 0; c < 72; ++c) {
    const auto j = jitter_pixels(c, 72);
    EXPECT_GE(j[0], -0.5f);
    EXPECT_LT(j[0], 0.5f);
    seen.insert({j[0], j[1]});
  }
  EXPECT_EQ(seen.size(), 72u);  // no point twice within a period
  // The projection's offset is the same point in clip units.
  const auto ndc = view::jitter(1, 8, 100, 50);
  // Clip space is 2 units across 100 pixels, and y changes sign because pixel rows count
  // downwards.
  EXPECT_EQ(ndc[0], jitter_pixels(1, 8)[0] * 2.0f / 100.0f);
  EXPECT_EQ(ndc[1], jitter_pixels(1, 8)[1] * -2.0f / 50.0f);
}

}  // namespace
}  // namespace ov_render::temporal
