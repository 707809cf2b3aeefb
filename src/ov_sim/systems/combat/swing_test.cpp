/*
 * These tests run `resolve_swings` by itself on a small `FightWorld`, and check the pure helpers
 * `in_swing` and `strike_values` directly. The world tests put a player in a strike with
 * `start_strike`, step it with `swing_ticks`, then read back health, marks, flags and handed-over
 * strikes. No other system is scheduled, so a test that needs a later moment of the strike writes
 * `state_time` itself.
 */
#include "ov_sim/systems/combat/swing.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace ov_sim::systems::combat {
namespace {

using ov_sim::testing::FightWorld;

using ov_base::kPi;

// The clock moves on after each run, so the first run sees the tick the test has set. Combat
// state, marks and health live in the world and carry over from one call to the next.
void swing_ticks(FightWorld& w, int ticks) {
  ov_ecs::Schedule schedule("test");
  schedule.add_systems(ov_ecs::system<&resolve_swings>());
  if (!schedule.initialize(w.world())) ov_base::fatal("no schedule");
  for (int i = 0; i < ticks; ++i) {
    schedule.run(w.world());
    ++w.world().resource_mut<SimClock>().ticks;
  }
}

// Clearing `marks` lets bodies struck before be struck again, and `aux_flag` at 0 means the
// half-way impact check is still to come.
void start_strike(FightWorld& w, ov_ecs::Entity knight, std::uint8_t combo) {
  fighting::Combat& combat = w.get<fighting::Combat>(knight);
  combat.state = 2;
  combat.combo = combo;
  combat.state_time = 0.0;
  combat.state_duration = 0.12;
  combat.marks.clear();
  combat.aux_flag = 0;
}

TEST(InSwing, TheArcEdgeCountsAndAStrikerInsideAlwaysReaches) {
  struct Case {
    std::string name;
    double angle;  // bearing of the target from the facing, radians
    double distance;
    bool hit;
  };
  // Half of the 100 degree arc passed to `in_swing` below, in radians.
  const double half = 50.0 * kPi / 180.0;
  const std::vector<Case> cases = {
      {"ahead", 0.0, 2.0, true},
      {"on the edge", half, 2.0, true},
      {"past the edge", half + 1e-6, 2.0, false},
      {"past the reach", 0.0, 2.7, false},
      {"inside the target", 0.0, 0.2, true},
  };
  // Reach 2.2 plus radius 0.4 puts the farthest centre that is hit at 2.6, so 2.0 hits and 2.7
  // misses. At 0.2 the striker stands inside the circle.
  for (const Case& c : cases) {
    // Heading 0 faces negative z: angle 0 at distance 2 puts the target at (0, -2).
    const double tx = -ov_base::sin(c.angle) * c.distance;
    const double tz = -ov_base::cos(c.angle) * c.distance;
    EXPECT_EQ(in_swing(0.0, 0.0, 0.0, 2.2, 100.0, tx, tz, 0.4), c.hit) << c.name;
  }
}

TEST(ResolveSwings, AStrikeHitsEachFoeOnceOverItsTicks) {
  FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  // With 500 health a second blow would still show as a further loss.
  const auto bones = w.foe({.z = -1.5, .health = 500.0});
  start_strike(w, knight, 0);
  swing_ticks(w, 4);
  EXPECT_EQ(w.get<fighting::Combat>(knight).marks, std::vector<std::uint32_t>{w.id_of(bones)});
  const double after_one = w.get<components::Health>(bones).current;
  EXPECT_LT(after_one, 500.0);
  // A foe that walks into the arc later in the same strike is still hit.
  const auto late = w.foe({.x = 0.5, .z = -1.0, .health = 500.0});
  // The strike is not started again, so `marks` still holds the first foe: only the newcomer may
  // lose health.
  swing_ticks(w, 1);
  EXPECT_LT(w.get<components::Health>(late).current, 500.0);
  EXPECT_EQ(w.get<components::Health>(bones).current, after_one);
}

TEST(ResolveSwings, TheImpactCheckIsMarkedDoneAtHalfTheStrikeAndLeavesTheShotCountAlone) {
  FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  start_strike(w, knight, 0);  // 0.12 s long
  fighting::Combat& combat = w.get<fighting::Combat>(knight);
  combat.aux_count = 4;
  // Just short of half of 0.12 s, so the check must not have run yet.
  combat.state_time = 0.05;
  swing_ticks(w, 1);
  EXPECT_EQ(w.get<fighting::Combat>(knight).aux_flag, 0);
  // Exactly half of 0.12 s, which already counts.
  w.get<fighting::Combat>(knight).state_time = 0.06;
  swing_ticks(w, 1);
  EXPECT_EQ(w.get<fighting::Combat>(knight).aux_flag, 1);
  EXPECT_EQ(w.get<fighting::Combat>(knight).aux_count, 4u) << "four shots launched before the swing";
}

TEST(ResolveSwings, AStrikeOnAPersonHandsAStrikeToTheFightersUntilThePersonFights) {
  FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  people::Person person;
  person.x = 0.0;
  person.z = -1.0;
  // The strike names the person by this number, not by its place in `persons`, which is 0 here.
  person.realm_index = 4;
  w.world().resource_mut<people::People>().persons.push_back(person);
  start_strike(w, knight, 3);
  // Attack 3 at full charge is what makes the strike heavy and gives it a stagger time.
  w.get<fighting::Combat>(knight).charge = 1.0;
  swing_ticks(w, 1);
  const auto& strikes = w.world().resource<fighters::Strikes>().list;
  ASSERT_EQ(strikes.size(), 1u);
  EXPECT_EQ(strikes[0].person, 4u);
  EXPECT_EQ(strikes[0].heavy, 1u);
  EXPECT_DOUBLE_EQ(strikes[0].stagger_time, 1.4);
  // Once the person fights, its fighter is struck as a foe and the person is left alone.
  w.world().resource_mut<fighters::Fights>().fighters[4] = 77;
  swing_ticks(w, 2);
  EXPECT_EQ(w.world().resource<fighters::Strikes>().list.size(), 1u);
}

TEST(ResolveSwings, HealthComesBackOnlyAfterSixQuietSeconds) {
  struct Case {
    std::string name;
    bool regen;
    std::uint64_t since_hurt;
    double health;
    bool heals;
  };
  // At 30 ticks a second, 180 ticks are the six seconds: that tick already heals, and 179 does
  // not. A player at zero health stays there however long ago the hurt was.
  const std::vector<Case> cases = {
      {"after 180 ticks", true, 180, 50.0, true},
      {"after 179 ticks", true, 179, 50.0, false},
      {"option off", false, 400, 50.0, false},
      {"at zero", true, 400, 0.0, false},
  };
  for (const Case& c : cases) {
    WorldOptions options;
    options.healthRegen = c.regen;
    FightWorld w(options);
    const auto knight = w.player(0.0, 0.0);
    // Worn items are emptied so that the exact amount checked below rests on the base rate alone.
    w.get<fighting::Gear>(knight).worn.fill(ov_rules::items::kNoItem);
    // The clock starts well above the largest `since_hurt`, since the unsigned subtraction for
    // `last_hurt` would wrap below zero.
    w.world().resource_mut<SimClock>().ticks = 1000;
    w.get<fighting::Vitals>(knight).last_hurt = 1000 - c.since_hurt;
    w.get<components::Health>(knight).current = c.health;
    swing_ticks(w, 1);
    EXPECT_EQ(w.get<components::Health>(knight).current > c.health, c.heals) << c.name;
    if (c.heals) {
      // 100 health over 150 seconds at 30 ticks a second is about 0.0222 a tick, so one tick leads
      // from 50 to about 50.0222.
      EXPECT_DOUBLE_EQ(w.get<components::Health>(knight).current, 50.0 + 100.0 / 150.0 / 30.0) << c.name;
    }
  }
}

TEST(StrikeValues, TheChargedAttackGrowsWithItsCharge) {
  // The numbers below are those of the default tuning, so a change to these defaults has to be
  // matched here.
  const Tuning t = Tuning::defaults();
  const StrikeValues none = strike_values(t, 3, 0.0);
  const StrikeValues full = strike_values(t, 3, 1.0);
  EXPECT_EQ(none.damage, 35.0);
  EXPECT_EQ(full.damage, 90.0);
  EXPECT_EQ(full.reach, 2.5);
  EXPECT_EQ(full.arc, 140.0);
  EXPECT_EQ(strike_values(t, 2, 0.0).damage, 40.0);
  EXPECT_EQ(strike_values(t, 0, 0.0).reach, 2.2);
}

}  // namespace
}  // namespace ov_sim::systems::combat
