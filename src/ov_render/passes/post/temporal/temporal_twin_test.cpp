/*
 * Holds the functions of `temporal_twin` to values worked out by hand, so that a change in their
 * arithmetic shows up as a wrong number. The first tests take one function at a time, mostly
 * through a small table of named cases. The last test runs the whole `accumulate` on a
 * `SmallFrame` and looks only at whether the history's picture has any influence on the result.
 * The functions get their inputs as arguments and no fixture is shared, so the tests can run in
 * any order.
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
  // Must start in ascending order: `next_permutation` returns false after the last, descending
  // order, so a start elsewhere would skip the orders before it.
  std::array<float, 5> order = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  int orders = 0;
  do {
    std::array<float, 5> v = order;
    sort5(v);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << orders;
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  // 5! = 120 shows that the loop visited each order once and did not end early.
  EXPECT_EQ(orders, 120);
  // The permutations hold five distinct values, so equal ones need their own check: a
  // compare-exchange must neither lose nor double a value when both sides are alike.
  std::array<float, 5> ties = {0.3f, 0.1f, 0.3f, 0.1f, 0.2f};
  sort5(ties);
  EXPECT_EQ(ties, (std::array<float, 5>{0.1f, 0.1f, 0.2f, 0.3f, 0.3f}));
}

// The change is signed and relative to the larger of the two lumas: 0.5 now against 0.25 then is
// 0.25 / 0.5 = 0.5, and the reverse is −0.5. Both arrays are given in ascending order, since the
// walk goes up through the pairs.
TEST(TemporalTwin, TheShadingWalkKeepsTheLeastChangeAndStopsAtAClosePair) {
  struct Case {
    const char* name;
    std::array<float, 5> now, then;
    float change;
  };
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

// The lock is the centre's contrast with the neighbours that differ from it, here 1.0 − 0.2 = 0.8.
// A line still locks although two neighbours equal the centre; a 2 × 2 block of like pixels that
// includes the centre rules the lock out.
TEST(TemporalTwin, ALoneSpotAndAThinLineLockButAnEdgeAndAFlatPatchDoNot) {
  // Centre first, then (−1,−1), (0,−1), (1,−1), (−1,0), (1,0), (−1,1), (0,1), (1,1).
  struct Case {
    const char* name;
    std::array<float, 9> lumas;
    float lock;
  };
  const Case cases[] = {
      {"a lone spot", {1.0f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, 0.8f},
      {"a thin upright line", {1.0f, 0.2f, 1.0f, 0.2f, 0.2f, 0.2f, 0.2f, 1.0f, 0.2f}, 0.8f},
      {"an edge (the right 2 × 2 all alike)", {1.0f, 0.2f, 1.0f, 1.0f, 0.2f, 1.0f, 0.2f, 1.0f, 1.0f}, 0.0f},
      {"a flat patch", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 0.0f},
      {"a spot too faint to keep (0.005)", {1.0f, 0.995f, 0.995f, 0.995f, 0.995f, 0.995f, 0.995f, 0.995f, 0.995f}, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(thin_lock(c.lumas), c.lock, 1e-6f) << c.name;
}

// A weight whose hundredfold rounds to 0 or 1 becomes zero: 0.0149 gives 1.49, so 1, and is cut,
// while 0.0151 gives 1.51, so 2, and stays.
TEST(TemporalTwin, TheGatheredWeightIsCutAtAHundredfoldOfOneWithHalvesToEven) {
  struct Case {
    float gathered;
    bool kept;
  };
  // 0.015 × 100 is 1.5 in single precision: even rounding gives 2 and keeps it (a driver's round may give 1).
  const Case cases[] = {{0.0f, false}, {0.005f, false}, {0.0149f, false}, {0.015f, true}, {0.0151f, true}, {0.5f, true}};
  // The 0.015 row tests a tie only if the product is exactly 1.5; were it a little off, the row
  // would pass or fail for another reason.
  ASSERT_EQ(0.015f * 100.0f, 1.5f);
  // The comparison is exact because a kept weight must come back as it went in, not as its rounded
  // hundredth.
  for (const Case& c : cases) EXPECT_EQ(cut_gathered(c.gathered), c.kept ? c.gathered : 0.0f) << c.gathered;
}

// The argument is the squared distance: 2.0 stands for about 1.41 pixels, 4.0 for two pixels and
// 9.0 for three.
TEST(TemporalTwin, TheLanczosWeightIsOneAtTheSampleZeroAtOneAndTwoPixelsAndNegativeBetween) {
  EXPECT_FLOAT_EQ(lanczos2(0.0f), 1.0f);
  EXPECT_NEAR(lanczos2(1.0f), 0.0f, 1e-7f);
  EXPECT_LT(lanczos2(2.0f), 0.0f);
  EXPECT_FLOAT_EQ(lanczos2(4.0f), 0.0f);
  EXPECT_FLOAT_EQ(lanczos2(9.0f), 0.0f) << "capped at 4";
}

// With the box from −1 to 1, a history of x = 3 is clipped to 1, and `keep` then blends back
// towards the unclipped value: 0.5 gives 1 + 0.5 × (3 − 1) = 2. A history inside the box stays as
// it is.
TEST(TemporalTwin, TheBoxClipMovesTheHistoryToTheSurfaceUnlessKept) {
  const vec3 mean{0.0f, 0.0f, 0.0f}, half{1.0f, 1.0f, 1.0f};
  struct Case {
    vec3 history;
    float keep;
    float x;
  };
  const Case cases[] = {{{0.5f, 0.2f, 0.0f}, 0.0f, 0.5f}, {{3.0f, 0.0f, 0.0f}, 0.0f, 1.0f},
                        {{3.0f, 0.0f, 0.0f}, 1.0f, 3.0f}, {{3.0f, 0.0f, 0.0f}, 0.5f, 2.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(clip_to_box(c.history, mean, half, c.keep).x, c.x) << c.history.x << " " << c.keep;
  // x = 2 is twice the half size, so the whole vector is halved and y goes from 1 to 0.5. Clamping
  // each axis by itself would leave y at 1.
  EXPECT_FLOAT_EQ(clip_to_box({2.0f, 1.0f, 0.0f}, mean, half, 0.0f).y, 0.5f) << "along the direction from the mean";
}

// Texel x holds the value x and has its centre at x + 0.5, so a sample at pixel position px must
// read px − 0.5, for example 6.3 at 6.8.
TEST(TemporalTwin, TheFiveTapCatmullRomFollowsARampBetweenTexelCentresOfARow) {
  Picture ramp(16, 16);
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) ramp.at(x, y) = {static_cast<float>(x), 1.0f, 0.0f, 0.5f};
  }
  // The positions stay clear of the left and right borders, where repeated edge texels would bend
  // the ramp. The constant channels show that the tap weights add up to one.
  for (const float px : {4.5f, 6.8f, 7.3f, 10.05f}) {
    const vec4 v = catmull_rom(ramp, {px / 16.0f, 8.5f / 16.0f});
    EXPECT_NEAR(v.x, px - 0.5f, 1e-4f) << px;
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    EXPECT_NEAR(v.w, 0.5f, 1e-6f);
  }
}

// A frame of 8 × 6 render pixels upscaled to 16 × 12: a ramp in colour, still, at 10 m, and a history of
// another picture. `reset` and the motion decide whether the history may count.
struct SmallFrame {
  Block block;
  Picture dilated{8, 6}, colour{8, 6}, masks{8, 6}, flicker{8, 6}, history{16, 12};
  // `history_value` is the one input that differs between the two frames of a comparison, so any
  // difference in their results comes from the history.
  SmallFrame(bool reset, vec2 motion, float history_value) {
    block = block_from(temporal::temporal_bytes({.render = {8, 6}, .display = {16, 12}, .allocated = {8, 6},
                                                 .jitter = {0.25f, -0.125f}, .reset = reset, .near = 0.1f,
                                                 .period = 32, .previous = temporal::Size{8, 6}}));
    for (std::uint32_t y = 0; y < 6; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        // The same motion goes in each texel, so the whole picture moves as one; the fourth
        // channel is the distance of 10 m.
        dilated.at(x, y) = {motion.x, motion.y, 0.0f, 10.0f};
        colour.at(x, y) = {0.1f * static_cast<float>(x), 0.5f, 0.1f * static_cast<float>(y), 1.0f};
        masks.at(x, y) = {0.0f, 0.0f, 0.0f, 1.0f};  // a settled history
      }
    }
    for (auto& t : history.texels) t = {history_value, history_value, history_value, 0.0f};
  }
  // The braces fill the inputs by position, so the order of the pictures matters. `flicker` is
  // passed as it was constructed.
  Picture run() const { return accumulate(block, {dilated, colour, masks, flicker, history}); }
};

// Compares the three colour channels and leaves out the fourth. The loop runs over `a`, so `b`
// must have at least as many texels.
float largest_difference(const Picture& a, const Picture& b) {
  float most = 0.0f;
  for (std::size_t i = 0; i < a.texels.size(); ++i) {
    most = std::max({most, std::fabs(a.texels[i].x - b.texels[i].x), std::fabs(a.texels[i].y - b.texels[i].y),
                     std::fabs(a.texels[i].z - b.texels[i].z)});
  }
  return most;
}

TEST(TemporalTwin, AResetFrameAndAHistoryOffThePictureTakeTheCurrentSampleAlone) {
  // The history's picture makes no difference where it may not count, and a difference where it may.
  const float reset = largest_difference(SmallFrame(true, {0.0f, 0.0f}, 0.0f).run(), SmallFrame(true, {0.0f, 0.0f}, 1.0f).run());
  // A motion of 2 along x carries the lookup outside the history for the whole picture, so no
  // texel may pick up its value.
  const float off = largest_difference(SmallFrame(false, {2.0f, 0.0f}, 0.0f).run(), SmallFrame(false, {2.0f, 0.0f}, 1.0f).run());
  const float kept = largest_difference(SmallFrame(false, {0.0f, 0.0f}, 0.0f).run(), SmallFrame(false, {0.0f, 0.0f}, 1.0f).run());
  // Exactly zero, without a tolerance: the history must have no weight at all here, not just a
  // small one.
  EXPECT_EQ(reset, 0.0f);
  EXPECT_EQ(off, 0.0f);
  // The counterpart of the two zeros above: without it they would also hold for an `accumulate`
  // that ignored the history altogether.
  EXPECT_GT(kept, 0.01f);
}

}  // namespace
}  // namespace ov_render::testing::temporal_twin
