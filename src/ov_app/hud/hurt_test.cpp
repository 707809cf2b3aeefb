/*
 * The tests drive step_hurt with hand-made events and chosen frame times, and read the feedback
 * after each frame. One HurtFeedback lives through a test, so later expectations include the time
 * that earlier frames added.
 */
#include "ov_app/hud/hurt.hpp"

#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/player/spells.hpp"

#include <gtest/gtest.h>

namespace ov_app::play::hud::hurt {
namespace {

using ov_sim::events::Event;
constexpr std::uint32_t kHurtMe = 3;

TEST(HurtFeedbackTest, TheTrailFallsOverFiveSixthsOfASecondAfterAHalfHealthHit) {
  HurtFeedback h;
  step_hurt(h, {}, kHurtMe, 100.0, 100.0, false, 0.1);
  EXPECT_EQ(h.trail, 1.0);  // the first frame: the trail is the health
  const std::vector<Event> hit = {Event(ov_sim::systems::combat::BlowLanded{.target = kHurtMe, .marked = true})};
  // A frame time of 0 shows the values before any ageing: the trail still at 1 and the hit time at
  // its full 0.18.
  step_hurt(h, hit, kHurtMe, 50.0, 100.0, false, 0.0);
  EXPECT_EQ(h.health, 0.5);
  EXPECT_EQ(h.trail, 1.0);
  EXPECT_EQ(h.hit_time, 0.18);
  EXPECT_EQ(h.hit_mark, 1u);
  double seconds = 0.0;
  // Falling 0.5 at 0.6 a second takes 5/6 of a second, about 50 frames. The trail is held at the
  // health itself, so it lands on exactly 0.5 and the loop ends.
  while (h.trail > 0.5) {
    step_hurt(h, {}, kHurtMe, 50.0, 100.0, false, 1.0 / 60.0);
    seconds += 1.0 / 60.0;
  }
  EXPECT_NEAR(seconds, 5.0 / 6.0, 1.0 / 60.0 + 1e-9);
  step_hurt(h, {}, kHurtMe, 90.0, 100.0, false, 0.1);  // healing sets it at once
  EXPECT_EQ(h.trail, 0.9);
}

TEST(HurtFeedbackTest, SmallHealsAreIgnoredAndAmountsFloatForOnePointTwoSeconds) {
  HurtFeedback h;
  namespace sp = ov_sim::systems::player;
  const std::vector<Event> small = {Event(sp::Healed{.amount = 0.5, .target = kHurtMe})};
  step_hurt(h, small, kHurtMe, 1.0, 1.0, false, 0.1);
  EXPECT_TRUE(h.amounts.empty());
  const std::vector<Event> heal = {Event(sp::Healed{.amount = 1.0, .target = kHurtMe}),
                                   Event(sp::Healed{.amount = 9.0, .target = kHurtMe + 1})};
  // The amount ages in the frame it arrives, so the ages run 0.6, 1.1 and 1.2, where it is
  // dropped. The heal of 9 belongs to another player and leaves no entry.
  step_hurt(h, heal, kHurtMe, 1.0, 1.0, false, 0.6);
  ASSERT_EQ(h.amounts.size(), 1u);
  step_hurt(h, {}, kHurtMe, 1.0, 1.0, false, 0.5);
  EXPECT_EQ(h.amounts.size(), 1u);
  step_hurt(h, {}, kHurtMe, 1.0, 1.0, false, 0.1);
  EXPECT_TRUE(h.amounts.empty());
}

TEST(HurtFeedbackTest, FlashesAndTheDownTime) {
  HurtFeedback h;
  const std::vector<Event> hurt = {Event(ov_sim::systems::combat::PlayerHurt{.damage = 12.0, .player = kHurtMe})};
  step_hurt(h, hurt, kHurtMe, 1.0, 0.0, true, 0.1);
  // The flash starts at 0.7 and loses 1.5 × 0.1 in the same frame.
  EXPECT_NEAR(h.hit_flash, 12.0 / 40.0 + 0.4 - 0.15, 1e-12);
  EXPECT_EQ(h.health, 0.0);  // no maximum
  step_hurt(h, {}, kHurtMe, 1.0, 0.0, true, 0.25);
  EXPECT_NEAR(h.down_time, 0.35, 1e-12);
  step_hurt(h, {}, kHurtMe, 1.0, 0.0, false, 0.25);
  EXPECT_EQ(h.down_time, 0.0);
}

}  // namespace
}  // namespace ov_app::play::hud::hurt
