/*
 * Checks the processor side of the wakes without a device: the window's size from the knob, the
 * shift between two origins, the handing over of a ground, and the values passed to the view and
 * the shader block. The helpers are plain functions, most of them over a `WakeState` that the
 * tests fill by hand, so `size` and `ground_side` have to agree before a ground is set.
 */
#include "ov_render/passes/water/wakes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov_render::wakes {
namespace {

// The knob scales 128 m, the result goes to the nearest multiple of 8 m and is held at 32 m or
// more; a NaN must end at 32 too.
TEST(WakeWindow, FollowsTheKnobInEighthsAndNeverBelow32) {
  struct Case {
    float knob;
    float window;
  };
  for (const Case c : {Case{0.5f, 64.0f}, {1.0f, 128.0f}, {1.5f, 192.0f}, {0.0f, 32.0f}, {-3.0f, 32.0f},
                       {1.03125f, 136.0f},  // 132 / 8 = 16.5 rounds away from zero
                       {std::numeric_limits<float>::quiet_NaN(), 32.0f}}) {
    EXPECT_EQ(window_for_knob(c.knob), c.window) << c.knob;
  }
  EXPECT_EQ(cells_for(128.0f), 512u);
  EXPECT_EQ(cells_for(32.0f), 128u);
  // One sample more than the whole metres, so that both edges have one; the fraction of 32.5 is
  // dropped.
  EXPECT_EQ(ground_side_for(128.0f), 129u);
  EXPECT_EQ(ground_side_for(32.5f), 33u);
}

// A shift of n on both axes means a fresh start, as no cell then finds an old cell inside the
// grid. Smaller moves count 4 cells a metre: 3 m gives 12, and 31 m gives 124, the longest that
// still keeps a strip.
TEST(WakeWindow, ShiftsFollowTheOriginInCellsAndResetPastTheWindow) {
  constexpr std::uint32_t n = 128;
  const std::array<std::int64_t, 2> at{100, -40};
  EXPECT_EQ(shift_for(std::nullopt, false, at, n), (std::array<std::int32_t, 2>{128, 128}));
  EXPECT_EQ(shift_for(at, true, at, n), (std::array<std::int32_t, 2>{128, 128}));
  EXPECT_EQ(shift_for(at, false, {103, -40}, n), (std::array<std::int32_t, 2>{12, 0}));
  EXPECT_EQ(shift_for(at, false, {100, -48}, n), (std::array<std::int32_t, 2>{0, -32}));
  EXPECT_EQ(shift_for(at, false, {131, -40}, n), (std::array<std::int32_t, 2>{124, 0}));
  EXPECT_EQ(shift_for(at, false, {132, -40}, n), (std::array<std::int32_t, 2>{128, 128}));  // a move of W
  EXPECT_EQ(shift_for(at, false, {100, -72}, n), (std::array<std::int32_t, 2>{128, 128}));
  // The difference of these origins doesn't fit in 64 bits, so the reset has to be decided without
  // overflowing.
  const std::int64_t far = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(shift_for(std::array<std::int64_t, 2>{-far, 0}, false, {far, 0}, n),
            (std::array<std::int32_t, 2>{128, 128}));
}

TEST(WakeWindow, AGroundOfTheWrongSizeKeepsTheOldOne) {
  WakeState state;
  state.size = 32.0f;
  state.ground_side = ground_side_for(32.0f);
  std::vector<GroundPair> dry(33 * 33, GroundPair{0.0f, -10000.0f});
  set_ground(state, dry, {1, 2});
  ASSERT_TRUE(state.pending);
  EXPECT_FALSE(state.has_water);
  std::vector<GroundPair> wet = dry;
  // One sample with water among the 1089 is enough to set `has_water`.
  wet[40].water = 1.0f;
  // One sample short, with another origin and with water, so that taking it by mistake would show
  // in both checks below.
  set_ground(state, std::vector<GroundPair>(wet.begin(), wet.end() - 1), {5, 6});
  EXPECT_EQ(state.pending->origin, (std::array<std::int64_t, 2>{1, 2}));
  EXPECT_FALSE(state.has_water);
  set_ground(state, wet, {5, 6});
  EXPECT_EQ(state.pending->origin, (std::array<std::int64_t, 2>{5, 6}));
  EXPECT_TRUE(state.has_water);

  // A new window forgets the origin and the waiting ground and starts at rest.
  state.origin = std::array<std::int64_t, 2>{0, 0};
  state.active = true;
  // The result tells whether the size changed; only the second call does so.
  EXPECT_FALSE(set_window(state, 32.0f));
  EXPECT_TRUE(set_window(state, 64.0f));
  EXPECT_FALSE(state.pending);
  EXPECT_FALSE(state.origin);
  EXPECT_FALSE(state.active);
  EXPECT_TRUE(state.reset);
  EXPECT_EQ(state.ground_side, 65u);
}

TEST(WakeWindow, TheViewPlacesTheWindowAgainstTheRenderOrigin) {
  WakeState state;
  state.size = 64.0f;
  // Before a ground is placed the last component is 0, and it turns to 1 once there is an origin.
  EXPECT_EQ(view_wake(state, {0.0, 0.0, 0.0}), (Vec4{0.0f, 0.0f, 1.0f / 64.0f, 0.0f}));
  state.origin = std::array<std::int64_t, 2>{1000064, -512};
  // The corner relative to the render origin: 1000064 - 1000000.5 = 63.5 and -512 + 500 = -12. The
  // height 7 plays no part.
  EXPECT_EQ(view_wake(state, {1000000.5, 7.0, -500.0}), (Vec4{63.5f, -12.0f, 1.0f / 64.0f, 1.0f}));
}

TEST(WakeWindow, TheBlockCarriesTheFrame) {
  WakeState state;
  state.size = 32.0f;
  state.ground_side = 33;
  state.origin = std::array<std::int64_t, 2>{-7, 9};
  // The block's clock wraps at 86400 s, leaving 1.5, because a float near 86400 is only good to
  // about 1/128 s, roughly a whole step.
  state.clock = 86400.0 + 1.5;
  // A zero wind has no direction to normalise, so the block falls back to (1, 0); the shader's
  // `lap` would otherwise normalise a zero vector. The lapping of 3 is held to 1.
  state.wind = {0.0f, 0.0f};
  state.lapping = 3.0f;
  Params p = params_of(state, 128, 5);
  EXPECT_EQ(p.size, (std::array<std::uint32_t, 4>{128, 5, 33, 0}));
  EXPECT_EQ(p.shift, (std::array<std::int32_t, 4>{}));
  EXPECT_EQ(p.step, (Vec4{kStep, 1.5f, 0.25f, 1.0f}));
  EXPECT_EQ(p.place, (Vec4{-7.0f, 9.0f, 1.0f, 0.0f}));
  state.wind = {0.0f, -2.0f};
  // The shift reaches the block only while the cells are due; in the first block it was zero.
  state.cells_due = true;
  state.shift = {12, -4};
  p = params_of(state, 128, 0);
  EXPECT_EQ(p.place, (Vec4{-7.0f, 9.0f, 0.0f, -1.0f}));
  EXPECT_EQ(p.shift, (std::array<std::int32_t, 4>{12, -4, 0, 0}));
}

}  // namespace
}  // namespace ov_render::wakes
