/*
 * These tests drive the pacing functions with chosen millisecond times and compare the answers
 * with values worked out by hand. Those on deadlines and smoothing set the fields of a
 * `FramePacing` directly and read them back after each call. The others run tables of settings
 * through the cap and limit functions in the order they feed each other. Edge values such as
 * exactly 1 ms, exactly 100 ms and exactly one throttle period are included on purpose, because
 * the comparisons there are strict.
 */
#include "ov_app/frame/pacing.hpp"

#include <gtest/gtest.h>

namespace ov_app {
namespace {

TEST(Pacing, ARedrawMoreThanHalfASmoothedIntervalBeforeTheDeadlineIsSkipped) {
  struct Case {
    double early_ms;
    LimitStep expect;
  };
  // Half of 16.7 ms is 8.35 ms, so 9 ms early is too soon and 8 ms early is close enough.
  for (const Case c : {Case{9.0, LimitStep::Skip}, Case{8.0, LimitStep::Draw}}) {
    FramePacing pacing;
    pacing.limit = 60.0;
    pacing.smoothed = 16.7;
    pacing.next_deadline = 1000.0;
    EXPECT_EQ(limit_frame(pacing, 1000.0 - c.early_ms), c.expect) << c.early_ms << " ms early";
    if (c.expect == LimitStep::Draw) {
      // The new deadline counts from the old one at 1000 and not from the draw at 992, while a
      // skipped redraw leaves it alone.
      EXPECT_DOUBLE_EQ(pacing.next_deadline, 1000.0 + 1000.0 / 60.0);
    } else {
      EXPECT_DOUBLE_EQ(pacing.next_deadline, 1000.0);
    }
  }
}

TEST(Pacing, TheFirstDeadlineIsOnePeriodAheadAndALateFrameRestartsFromNow) {
  FramePacing pacing;
  pacing.limit = 50.0;
  EXPECT_EQ(limit_frame(pacing, 100.0), LimitStep::Draw);
  EXPECT_DOUBLE_EQ(pacing.next_deadline, 120.0);
  // 60 ms late: one period past the deadline still lies behind, so no catching up.
  EXPECT_EQ(limit_frame(pacing, 180.0), LimitStep::Draw);
  // The deadline of 120 plus the 20 ms period gives 140, which is before 180, so it becomes 180 +
  // 20.
  EXPECT_DOUBLE_EQ(pacing.next_deadline, 200.0);
  pacing.limit = 0.0;
  EXPECT_EQ(limit_frame(pacing, 181.0), LimitStep::Draw);
  EXPECT_LT(pacing.next_deadline, 0.0);
}

TEST(Pacing, OnlyIntervalsStrictlyBetweenOneAndAHundredMillisecondsCount) {
  FramePacing pacing;
  smooth_interval(pacing, 10.0);  // the first frame only notes its time
  EXPECT_DOUBLE_EQ(pacing.smoothed, 1000.0 / 60.0);
  smooth_interval(pacing, 11.0);    // exactly 1 ms
  // Neither of these two intervals counts, yet each still moves `last_frame`. That is why the next
  // call at 121 measures 10 ms and not 110.
  smooth_interval(pacing, 111.0);   // exactly 100 ms
  EXPECT_DOUBLE_EQ(pacing.smoothed, 1000.0 / 60.0);
  smooth_interval(pacing, 121.0);  // shorter: taken at once
  EXPECT_DOUBLE_EQ(pacing.smoothed, 10.0);
  smooth_interval(pacing, 181.0);  // longer: 2 % of the way
  // The interval is 60 ms against a smoothed 10, so 2 % of the 50 ms difference gives 11.
  EXPECT_DOUBLE_EQ(pacing.smoothed, 10.0 + 50.0 * 0.02);
  EXPECT_DOUBLE_EQ(pacing.last_frame, 181.0);
}

TEST(Pacing, BackgroundCapsAndTheEffectiveLimit) {
  struct Case {
    const char* name;
    bool hidden;
    RunState run_state;
    bool menu_open;
    bool focused;
    double fps_limit;
    double framegen;
    double cap;
    double limit;
  };
  const Case cases[] = {
      {"hidden, no user limit", true, RunState::Free, false, true, 0.0, 1.0, 10.0, 10.0},
      {"hidden under a higher user limit", true, RunState::Play, false, true, 144.0, 1.0, 10.0, 10.0},
      {"run state 2 focused", false, RunState::Play, false, true, 0.0, 1.0, 0.0, 0.0},
      {"run state 2 not focused", false, RunState::Play, false, false, 0.0, 1.0, 30.0, 30.0},
      {"run state 2 with a menu open", false, RunState::Play, true, true, 0.0, 1.0, 30.0, 30.0},
      {"run state 1", false, RunState::Capped, false, true, 0.0, 1.0, 30.0, 30.0},
      {"limit 30 with 2x frame generation", false, RunState::Free, false, true, 30.0, 2.0, 0.0, 15.0},
      {"limit 30, 2x, under a 30 cap", false, RunState::Play, false, false, 30.0, 2.0, 30.0, 15.0},
  };
  for (const Case& c : cases) {
    const double cap = background_cap(c.hidden, c.run_state, c.menu_open, c.focused);
    EXPECT_EQ(cap, c.cap) << c.name;
    // The user's limit is divided by the frame generation factor before it meets the cap: 30 at 2x
    // becomes 15, which stays below a cap of 30. A limit of 144 while hidden gives way to the cap
    // of 10.
    EXPECT_EQ(effective_limit(user_limit_per_frame(c.fps_limit, c.framegen), cap), c.limit) << c.name;
  }
}

TEST(Pacing, TheMenuCapIsAFiniteNumberAboveZeroAndHoldsOnlyInTheMenus) {
  struct Read {
    const char* value;
    double cap;
  };
  // The whole text must be a number, so trailing words and a leading space give no cap, while a
  // plus sign and an exponent are accepted. "inf" and "NaN" give no cap either, because the value
  // must also be finite.
  const Read reads[] = {{nullptr, 0.0}, {"", 0.0},    {"3", 3.0},   {"0.5", 0.5},   {"+4", 4.0}, {"0", 0.0},
                        {"-2", 0.0},    {"inf", 0.0}, {"NaN", 0.0}, {"3 fps", 0.0}, {" 3", 0.0}, {"1e1", 10.0}};
  for (const Read& r : reads) {
    EXPECT_EQ(menu_cap_from(r.value), r.cap) << (r.value == nullptr ? "unset" : r.value);
  }
  struct Case {
    const char* name;
    double background;
    double menu_cap;
    bool menus;
    double cap;
  };
  const Case cases[] = {
      {"menus under the cap", 0.0, 3.0, true, 3.0},
      {"in play the cap does not hold", 0.0, 3.0, false, 0.0},
      {"in play the background cap holds", 30.0, 3.0, false, 30.0},
      {"menus without the cap", 30.0, 0.0, true, 30.0},
      {"hidden menus: the lower of the two", 10.0, 3.0, true, 3.0},
      {"a menu cap above the background cap", 10.0, 30.0, true, 10.0},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_cap(c.background, c.menu_cap, c.menus), c.cap) << c.name;
}

TEST(Pacing, AChangedLimitClearsTheDeadlineAndTheSameOneKeepsIt) {
  FramePacing pacing;
  pacing.next_deadline = 50.0;
  // The limit is already 0 by default, so this call returns early and the deadline of 50 survives.
  set_effective_limit(pacing, 0.0);
  EXPECT_DOUBLE_EQ(pacing.next_deadline, 50.0);
  set_effective_limit(pacing, 30.0);
  EXPECT_LT(pacing.next_deadline, 0.0);
}

TEST(Pacing, InputForcesRedrawsOnlyUnderACapAndCursorMovesAreThrottled) {
  // Starting from the lowest double makes the time since the last forced redraw huge, so the first
  // cursor move is let through at any `now`.
  double last = kNeverForced;
  // No cap: nothing is forced.
  EXPECT_FALSE(force_redraw(0.0, 0.0, false, 0.0, last));
  // A user limit of 15 under a cap of 30: the frames come often enough.
  EXPECT_FALSE(force_redraw(30.0, 15.0, false, 0.0, last));
  // Cursor moves 10 ms apart under a 30 cap: every other one.
  int forced = 0;
  for (int i = 0; i < 6; ++i) forced += force_redraw(30.0, 0.0, true, 1000.0 + 10.0 * i, last) ? 1 : 0;
  // The moves come at 1000, 1010 and so on up to 1050. Those at 1000, 1020 and 1040 are forced;
  // the ones between come 10 ms after a forced one, inside the 16 ms throttle.
  EXPECT_EQ(forced, 3);
  // A key is never throttled.
  EXPECT_TRUE(force_redraw(30.0, 0.0, false, last + 1.0, last));
  // A user limit of 40 under a cap of 30: the throttle is one user frame, 25 ms.
  last = 0.0;
  EXPECT_FALSE(force_redraw(30.0, 40.0, true, 24.0, last));
  // The refused move at 24 left `last` at 0, so this one is exactly 25 ms later and is no longer
  // below the throttle.
  EXPECT_TRUE(force_redraw(30.0, 40.0, true, 25.0, last));
}

TEST(Pacing, TheLoopWaitsUntilHalfASmoothedIntervalBeforeTheDeadline) {
  FramePacing pacing;
  EXPECT_FALSE(wait_before_next_frame(pacing, 0.0).has_value());
  pacing.limit = 30.0;
  pacing.smoothed = 20.0;
  pacing.next_deadline = 100.0;
  // Half the smoothed interval is 10 ms, so the loop may wake at 90: 40 ms away from 50, and
  // already past at 95, where the wait is held at 0.
  EXPECT_DOUBLE_EQ(*wait_before_next_frame(pacing, 50.0), 40.0);
  EXPECT_DOUBLE_EQ(*wait_before_next_frame(pacing, 95.0), 0.0);
}

}  // namespace
}  // namespace ov_app
