/*
 * A shared fixture keeps one set of bars across frames, so a call of `frame` builds on the totals
 * and timers left by the call before it. The first of the four totals is the one that moves, which
 * keeps the bars on skill 0. The tests follow a bar from baseline to gain, level-up, fade and
 * removal, then check the level functions at both ends of the curve.
 */
#include "ov_app/hud/xp.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::play::hud::xp {
namespace {

class XpBarsTest : public ::testing::Test {
 protected:
  void frame(double melee, bool enabled = true, float dt = 0.1f) {
    step_bars(bars_, ov_rules::progress::Experience{melee, 0.0, 0.0, 0.0}, curve_, kDefaultHold, enabled, dt);
  }
  std::vector<double> curve_ = ov_rules::progress::level_thresholds(ov_rules::progress::kDefaultProgressParams).thresholds;
  XpBars bars_;
};

TEST_F(XpBarsTest, TheFirstFrameTakesABaselineAndTinyGainsAddNothing) {
  frame(100.0);
  EXPECT_TRUE(bars_.bars.empty());
  frame(100.0 + 1e-6);
  EXPECT_TRUE(bars_.bars.empty());
  frame(110.0);
  ASSERT_EQ(bars_.bars.size(), 1u);
  const XpBar& bar = bars_.bars[0];
  EXPECT_EQ(bar.skill, 0u);
  EXPECT_EQ(bar.level, 2u);  // thresholds 0, 18, 64, 205
  EXPECT_NEAR(bar.fraction, (110.0 - 64.0) / (205.0 - 64.0), 1e-6);
  // The tiny gain added no bar but still moved the baseline, so counting starts at 100.000001, not
  // 100.
  EXPECT_NEAR(bar.gained, 10.0 - 1e-6, 1e-9);
}

TEST_F(XpBarsTest, ALevelCrossedFlashesAndRefillsFromEmpty) {
  frame(60.0);
  frame(62.0);
  ASSERT_EQ(bars_.bars.size(), 1u);
  frame(70.0);  // 64 crossed
  const XpBar& bar = bars_.bars[0];
  EXPECT_EQ(bar.level, 2u);
  // The flash starts at its full length and loses this frame's 0.1 s at once.
  EXPECT_NEAR(bar.flash, kFlash - 0.1f, 1e-6);
  // shown restarted at 0 and eased one frame towards the fraction
  EXPECT_NEAR(bar.shown, bar.fraction * (1.0f - std::exp(-1.0f)), 1e-6);
}

TEST_F(XpBarsTest, BarsFadeAndGoWhenTheHoldRunsOutAndAResetClearsThem) {
  frame(10.0);
  // A zero step leaves the hold at exactly 4.0 for the next check.
  frame(11.0, true, 0.0f);
  ASSERT_EQ(bars_.bars.size(), 1u);
  frame(11.0, false, 4.0f);  // hold 4.0 - 4.0: fading; the setting off keeps the bar
  ASSERT_EQ(bars_.bars.size(), 1u);
  frame(12.0, false, 0.5f);  // no new gains with the setting off
  ASSERT_EQ(bars_.bars.size(), 1u);
  EXPECT_NEAR(bars_.bars[0].hold, -0.5f, 1e-6);
  // −0.5 − 0.1 reaches `kGone`, and the bar is removed.
  frame(12.0, false, 0.1f);
  EXPECT_TRUE(bars_.bars.empty());
  frame(20.0);
  reset_bars(bars_);
  frame(30.0);
  EXPECT_TRUE(bars_.bars.empty());
}

TEST_F(XpBarsTest, LevelsAtTheTopOfTheCurve) {
  EXPECT_EQ(bar_level(curve_, 0.0), 0u);
  EXPECT_EQ(bar_level(curve_, 1e300), 1000u);
  EXPECT_EQ(bar_fraction(curve_, 1e300, 1000), 0.0f);
}

}  // namespace
}  // namespace ov_app::play::hud::xp
