/*
 * Checks the CPU versions of the temporal upscaler's arithmetic on small inputs whose results can
 * be worked out by hand: sorting, shading change, thin-feature locks, the weight cut, the Lanczos
 * kernel, the history clip and the history filter. Each test stands alone and needs no renderer.
 * Most run a table of cases and print the case's name or input on failure.
 */
#include "ov_render/testing/temporal_twin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace ov_render::testing::temporal_twin {
namespace {

TEST(TemporalTwin, TheNineCompareExchangesSortEveryOrderOfFiveValues) {
  // Must start in ascending order: `next_permutation` then visits all 5! = 120 orders and returns
  // false after the last one. Each round sorts a copy, so the sequence of orders is not disturbed.
  std::array<float, 5> order = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  int orders = 0;
  do {
    std::array<float, 5> v = order;
    sort5(v);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << orders;
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 120);
  std::array<float, 5> ties = {0.3f, 0.1f, 0.3f, 0.1f, 0.2f};
  sort5(ties);
  EXPECT_EQ(ties, (std::array<float, 5>{0.1f, 0.1f, 0.2f, 0.3f, 0.3f}));
}

TEST(TemporalTwin, TheShadingWalkKeepsTheLeastChangeAndStopsAtAClosePair) {
  struct Case {
    const char* name;
    std::array<float, 5> now, then;
    float change;
  };
  // The change is the difference over the larger luma: 0.5 against 0.25 gives 0.25 / 0.5 = 0.5,
  // and the sign is negative when the picture is darker now. "The least in size" also pins the
  // walk's length at five comparisons: going on to 0.8 against 0.9 would give −0.11, smaller than
  // the expected 0.125.
  const Case cases[] = {
      {"the same lumas", {0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 0.0f},
      {"twice as bright now", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, 0.5f},
      {"half as bright now", {0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, -0.5f},
      // 0.4 against 0.1 (0.75), against 0.35 (0.125), then against 0.9 from below (−0.56, −0.44, −0.33).
      {"the least in size", {0.4f, 0.5f, 0.6f, 0.7f, 0.8f}, {0.1f, 0.35f, 0.9f, 0.9f, 0.9f}, 0.125f},
      // 0.2 against 0.1 gives 0.5, then 0.2 against 0.20002 ends the walk with nothing.
      {"a close pair after a change", {0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {0.1f, 0.20002f, 0.9f, 0.9f, 0.9f}, 0.0f},
      {"nothing above the least normal", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(shading_walk(c.now, c.then), c.change, 1e-6f) << c.name;
}

TEST(TemporalTwin, ALoneSpotAndAThinLineLockButAnEdgeAndAFlatPatchDoNot) {
  // Centre first, then (−1,−1), (0,−1), (1,−1), (−1,0), (1,0), (−1,1), (0,1), (1,1).
  struct Case {
    const char* name;
    std::array<float, 9> lumas;
    float lock;
  };
  // A lock's strength is the centre's contrast with its surroundings, here 1.0 − 0.2 = 0.8. The
  // line keeps its lock because no 2 × 2 block around the centre is all alike, while the edge has
  // two such blocks on its right.
  const Case cases[] = {
      {"a lone spot", {1.0f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, 0.8f},
      {"a thin upright line", {1.0f, 0.2f, 1.0f, 0.2f, 0.2f, 0.2f, 0.2f, 1.0f, 0.2f}, 0.8f},
      {"an edge (the right 2 × 2 all alike)", {1.0f, 0.2f, 1.0f, 1.0f, 0.2f, 1.0f, 0.2f, 1.0f, 1.0f}, 0.0f},
      {"a flat patch", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 0.0f},
      {"a spot too faint to keep (0.005)", {1.0f, 0.995f, 0.995f, 0.995f, 0.995f, 0.995f, 0.995f, 0.995f, 0.995f}, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(thin_lock(c.lumas), c.lock, 1e-6f) << c.name;
}

TEST(TemporalTwin, TheGatheredWeightIsCutAtAHundredfoldOfOneWithHalvesToEven) {
  struct Case {
    float gathered;
    bool kept;
  };
  // 0.015 × 100 is 1.5 in single precision: even rounding gives 2 and keeps it (a driver's round may give 1).
  const Case cases[] = {{0.0f, false}, {0.005f, false}, {0.0149f, false}, {0.015f, true}, {0.0151f, true}, {0.5f, true}};
  // Guards the premise of the 0.015 case: it tests a tie only if the product is exactly 1.5.
  ASSERT_EQ(0.015f * 100.0f, 1.5f);
  // A kept weight comes back unrounded. 0.0149 scales to 1.49 and rounds to 1, which is still cut.
  for (const Case& c : cases) EXPECT_EQ(cut_gathered(c.gathered), c.kept ? c.gathered : 0.0f) << c.gathered;
}

TEST(TemporalTwin, TheLanczosWeightIsOneAtTheSampleZeroAtOneAndTwoPixelsAndNegativeBetween) {
  // The argument is the squared distance: 1 is one pixel, 2 a diagonal neighbour and 4 two pixels.
  // Passing a plain distance would give wrong weights.
  EXPECT_FLOAT_EQ(lanczos2(0.0f), 1.0f);
  EXPECT_NEAR(lanczos2(1.0f), 0.0f, 1e-7f);
  EXPECT_LT(lanczos2(2.0f), 0.0f);
  EXPECT_FLOAT_EQ(lanczos2(4.0f), 0.0f);
  EXPECT_FLOAT_EQ(lanczos2(9.0f), 0.0f) << "capped at 4";
}

TEST(TemporalTwin, TheBoxClipMovesTheHistoryToTheSurfaceUnlessKept) {
  const vec3 mean{0.0f, 0.0f, 0.0f}, half{1.0f, 1.0f, 1.0f};
  struct Case {
    vec3 history;
    float keep;
    float x;
  };
  // `keep` blends from the clipped history back to the unclipped one: x = 3 clips to 1, and a keep
  // of 0.5 gives 2, halfway between.
  const Case cases[] = {{{0.5f, 0.2f, 0.0f}, 0.0f, 0.5f}, {{3.0f, 0.0f, 0.0f}, 0.0f, 1.0f},
                        {{3.0f, 0.0f, 0.0f}, 1.0f, 3.0f}, {{3.0f, 0.0f, 0.0f}, 0.5f, 2.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(clip_to_box(c.history, mean, half, c.keep).x, c.x) << c.history.x << " " << c.keep;
  // The whole vector is scaled by its worst axis, so (2, 1, 0) becomes (1, 0.5, 0). Clamping each
  // axis by itself would leave y at 1.
  EXPECT_FLOAT_EQ(clip_to_box({2.0f, 1.0f, 0.0f}, mean, half, 0.0f).y, 0.5f) << "along the direction from the mean";
}

TEST(TemporalTwin, TheFiveTapCatmullRomFollowsARampBetweenTexelCentresOfARow) {
  Picture ramp(16, 16);
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) ramp.at(x, y) = {static_cast<float>(x), 1.0f, 0.0f, 0.5f};
  }
  // Texel x has its centre at x + 0.5, so position 6.8 must read 6.3. The row coordinate 8.5 is a
  // texel centre, so only the horizontal weights matter, and the constant channels show that the
  // weights sum to 1.
  for (const float px : {4.5f, 6.8f, 7.3f, 10.05f}) {
    const vec4 v = catmull_rom(ramp, {px / 16.0f, 8.5f / 16.0f});
    EXPECT_NEAR(v.x, px - 0.5f, 1e-4f) << px;
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    EXPECT_NEAR(v.w, 0.5f, 1e-6f);
  }
}

}  // namespace
}  // namespace ov_render::testing::temporal_twin
