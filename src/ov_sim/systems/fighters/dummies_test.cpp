#include "ov_sim/systems/fighters/dummies.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace ov_sim::systems::fighters {
namespace dummies_test_cases {

using components::Body;
using components::Health;
using fighting::Foe;
using testing::FightWorld;

// The tuning a fresh world is built with.
const Tuning kDefaults = Tuning::defaults();

// A fight world with one training dummy at the origin facing −z (towards players south of it at z < 0) and
// the dummy system in a schedule of its own.
struct DummyYard {
  FightWorld w;
  ov_ecs::Schedule schedule{"dummies"};
  ov_ecs::Entity dummy;

  explicit DummyYard(std::uint8_t can_act = 1) {
    dummy = w.foe({.kind = 1, .radius = 0.4, .health = 100.0, .state = kDummyReady});
    w.world().insert(dummy, fighting::Dummy{});
    foe().can_act = can_act;
    schedule.add_systems(ov_ecs::system<swing_dummies>());
    schedule.set_apply_final_deferred(true);
    if (!schedule.initialize(w.world())) ov_base::fatal("the dummies schedule doesn't build");
  }

  // A player at (x, z) with body radius `radius`.
  ov_ecs::Entity player(double x, double z, double radius = 0.5) {
    const ov_ecs::Entity e = w.player(x, z);
    w.get<Body>(e).radius = radius;
    return e;
  }
  Foe& foe() { return w.get<Foe>(dummy); }
  Body& body() { return w.get<Body>(dummy); }
  void run(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
      w.world().resource_mut<events::Events>().log.clear();
      schedule.run(w.world());
    }
  }
  std::size_t sent_windups() { return w.sent<AttackWindUp>().size(); }
  std::size_t sent_strikes() { return w.sent<AttackStrike>().size(); }
};

TEST(SwingDummies, HealToFullOnceThreeSecondsPassUnstruck) {
  struct Case {
    std::string_view name;
    double since_hit;
    double slow;
    bool healed;
  };
  const double tick = 1.0 / 30.0;
  const Case cases[] = {
      {"struck 2.95 s ago: 2.98 s after the tick", 2.95, 0.0, false},
      {"struck 2.97 s ago: 3.003 s after the tick", 2.97, 0.0, true},
      {"exactly 3.0 s after the tick", 3.0 - tick, 0.0, true},
      {"long unstruck", 40.0, 0.0, true},
      {"chilled: only half a tick passes", 2.97, 1.0, false},
      {"chilled, 3.0 s after half a tick", 3.0 - tick * 0.5, 1.0, true},
  };
  for (const Case& c : cases) {
    DummyYard y;
    y.w.get<Health>(y.dummy).current = 35.0;
    y.foe().since_hit = c.since_hit;
    y.foe().slow_time = c.slow;
    y.run();
    EXPECT_EQ(y.w.get<Health>(y.dummy).current, c.healed ? 100.0 : 35.0) << c.name;
  }
}

TEST(SwingDummies, AChilledDummysClockRunsAtTheSlowedShareOfTheTuning) {
  // Every chilled foe's clock runs at the tuning's one share; a dummy is no exception when the share moves.
  for (const double share : {0.5, 0.25}) {
    DummyYard y;
    y.w.world().resource_mut<Tuning>().slowed_time_factor = share;
    y.foe().slow_time = 1.0;
    y.foe().since_hit = 1.0;
    y.foe().reload_time = 1.0;
    y.run();
    EXPECT_DOUBLE_EQ(y.foe().since_hit, 1.0 + share / 30.0) << share;
    EXPECT_DOUBLE_EQ(y.foe().reload_time, 1.0 - share / 30.0) << share;
  }
}

TEST(SwingDummies, TheCycleFollowsTheOtherBodiesAttackFieldsOfTheTuning) {
  // Group 14, fields 9 to 16: the numbers of the bodies the OtherBodies set drives, the dummies. Each moved
  // away from its default must move the dummy with it.
  const auto moved = [](Tuning& t) {
    t.other_attack_interval = 5.0;  // unstruck this long before healed
    t.other_attack_reach = 3.0;
    t.other_attack_damage = 25.0;
    t.g14_13 = 1.1;   // wind-up
    t.g14_14 = 0.4;   // recovery
    t.g14_15 = 2.5;   // cooldown
    t.g14_16 = 1.5;   // turn rate
  };
  {
    DummyYard y;
    moved(y.w.world().resource_mut<Tuning>());
    y.w.get<Health>(y.dummy).current = 35.0;
    y.foe().since_hit = 4.0;
    y.player(0.0, -3.2);  // 2.7 m to the edge of a 0.5 m body: inside the moved reach only
    y.run();
    EXPECT_EQ(y.w.get<Health>(y.dummy).current, 35.0) << "4 s unstruck is short of the moved heal delay";
    EXPECT_EQ(y.foe().state, kDummyWindup);
    EXPECT_EQ(y.foe().state_length, 1.1);
  }
  {
    DummyYard y;
    moved(y.w.world().resource_mut<Tuning>());
    y.player(20.0, 0.0);
    y.run();
    EXPECT_NEAR(y.body().heading, -1.5 / 30.0, 1e-12) << "a turn of the moved rate, towards +x";
  }
  {
    // The strike's harm, with the default damage of 10 and the moved 25.
    double harm[2] = {0.0, 0.0};
    for (const bool move : {false, true}) {
      DummyYard y;
      if (move) moved(y.w.world().resource_mut<Tuning>());
      const ov_ecs::Entity knight = y.player(0.0, -1.5);
      y.w.get<fighting::Combat>(knight).blocking = 0;
      const double before = y.w.get<Health>(knight).current;
      y.foe().state = kDummyWindup;
      y.foe().state_length = 1.1;
      y.foe().state_time = 1.1;
      y.run();
      EXPECT_EQ(y.foe().state, kDummyRecover) << move;
      if (move) {
        EXPECT_EQ(y.foe().state_length, 0.4);
      }
      harm[move ? 1 : 0] = before - y.w.get<Health>(knight).current;
    }
    EXPECT_GT(harm[0], 0.0);
    EXPECT_DOUBLE_EQ(harm[1], harm[0] * 2.5) << "the moved damage";
  }
  {
    DummyYard y;
    moved(y.w.world().resource_mut<Tuning>());
    y.foe().state = kDummyRecover;
    y.foe().state_length = 0.4;
    y.foe().state_time = 0.4;
    y.run();
    EXPECT_EQ(y.foe().state, kDummyReady);
    EXPECT_EQ(y.foe().reload_time, 2.5);
  }
}

TEST(SwingDummies, TurnTowardsTheNearestPlayerAtTheirTurnRate) {
  struct Case {
    std::string_view name;
    double ax, az;  // the first player spawned (the smaller id)
    double bx, bz;
    std::uint8_t b_combat;
    double heading;  // the dummy's heading after one tick
  };
  const double step = dummy_tune::turn_rate(kDefaults) / 30.0;
  const Case cases[] = {
      {"the nearer player, though spawned later", 20.0, 0.0, -5.0, 0.0, 0, step},
      {"a tie goes to the smaller id", 5.0, 0.0, -5.0, 0.0, 0, -step},
      {"a downed player is no target", 20.0, 0.0, -5.0, 0.0, 11, -step},
      {"combat state 10 is still a target", 20.0, 0.0, -5.0, 0.0, 10, step},
      {"a small turn is taken whole", 0.05, -5.0, 30.0, 0.0, 0, ov_base::atan2(-0.05, 5.0)},
  };
  for (const Case& c : cases) {
    DummyYard y(0);
    y.player(c.ax, c.az);
    const ov_ecs::Entity b = y.player(c.bx, c.bz);
    y.w.get<fighting::Combat>(b).state = c.b_combat;
    y.run();
    EXPECT_NEAR(y.body().heading, c.heading, 1e-12) << c.name;
    EXPECT_EQ(y.foe().state, kDummyReady) << c.name << ": the attack flag is off";
  }
}

TEST(SwingDummies, StartAnAttackOnlyInReachWithTheFlagAndNoCooldown) {
  struct Case {
    std::string_view name;
    double distance;
    std::uint8_t can_act;
    double cooldown;
    bool starts;
  };
  const Case cases[] = {
      {"2.25 m: 1.75 m to the edge", 2.25, 1, 0.0, true},
      {"2.5 m: 2.0 m to the edge", 2.5, 1, 0.0, false},
      {"attack flag off", 1.0, 0, 0.0, false},
      {"attack flag 2", 1.0, 2, 0.0, false},
      {"cooldown running out this tick", 1.0, 1, 1.0 / 30.0, true},
      {"cooldown not yet over", 1.0, 1, 0.1, false},
  };
  for (const Case& c : cases) {
    DummyYard y(c.can_act);
    y.foe().reload_time = c.cooldown;
    y.player(0.0, -c.distance);
    y.run();
    EXPECT_EQ(y.foe().state, c.starts ? kDummyWindup : kDummyReady) << c.name;
    EXPECT_EQ(y.sent_windups(), c.starts ? 1u : 0u) << c.name;
    if (c.starts) {
      EXPECT_EQ(y.foe().state_length, dummy_tune::windup(kDefaults)) << c.name;
      EXPECT_EQ(y.foe().state_time, 0.0) << c.name;
    }
  }
}

TEST(SwingDummies, AWindUpEndsInAStrikeThatLandsOnlyInReachAndInTheArc) {
  struct Case {
    std::string_view name;
    double x, z;
    bool lands;
  };
  const double off_70 = 70.0 * ov_base::kPi / 180.0;
  const double off_50 = 50.0 * ov_base::kPi / 180.0;
  const Case cases[] = {
      {"straight ahead at 1.5 m", 0.0, -1.5, true},
      {"stepped out of reach", 0.0, -2.6, false},
      // 70 degrees off the facing, beyond the turn of one tick: more than 60 degrees after it.
      {"70 degrees to the side", -1.5 * std::sin(off_70), -1.5 * std::cos(off_70), false},
      // 50 degrees off: within 60 degrees even before this tick's turn.
      {"50 degrees to the side", -1.5 * std::sin(off_50), -1.5 * std::cos(off_50), true},
  };
  for (const Case& c : cases) {
    DummyYard y;
    const ov_ecs::Entity knight = y.player(c.x, c.z);
    y.w.get<fighting::Combat>(knight).blocking = 0;
    const double before = y.w.get<Health>(knight).current;
    y.foe().state = kDummyWindup;
    y.foe().state_length = dummy_tune::windup(kDefaults);
    y.foe().state_time = dummy_tune::windup(kDefaults) - 1.0 / 60.0;  // ends this tick
    y.run();
    EXPECT_EQ(y.sent_strikes(), 1u) << c.name;
    EXPECT_EQ(y.foe().state, kDummyRecover) << c.name;
    EXPECT_EQ(y.foe().state_length, dummy_tune::recovery(kDefaults)) << c.name;
    EXPECT_EQ(y.w.get<Health>(knight).current < before, c.lands) << c.name;
  }
}

TEST(SwingDummies, AWindUpShortOfItsLengthOnlyTurns) {
  DummyYard y;
  y.player(0.0, -1.5);
  y.foe().state = kDummyWindup;
  y.foe().state_length = dummy_tune::windup(kDefaults);
  y.run(17);  // 17/30 s < 0.6 s
  EXPECT_EQ(y.foe().state, kDummyWindup);
  EXPECT_EQ(y.sent_strikes(), 0u);
  y.run(1);  // 18/30 s = 0.6 s
  EXPECT_EQ(y.foe().state, kDummyRecover);
  EXPECT_EQ(y.sent_strikes(), 1u);
}

TEST(SwingDummies, RecoveryEndsReadyWithTheCooldown) {
  for (const std::uint8_t state : {kDummyRecover, kDummyRecoverAlt}) {
    DummyYard y;
    y.foe().state = state;
    y.foe().state_length = dummy_tune::recovery(kDefaults);
    y.foe().state_time = dummy_tune::recovery(kDefaults) - 1.0 / 30.0;
    y.run();
    EXPECT_EQ(y.foe().state, kDummyReady) << int{state};
    EXPECT_EQ(y.foe().state_length, 0.0) << int{state};
    EXPECT_EQ(y.foe().reload_time, dummy_tune::cooldown(kDefaults)) << int{state};
  }
}

TEST(SwingDummies, AFrozenDummyOnlyStopsSliding) {
  DummyYard y;
  y.player(0.0, -1.0);
  y.foe().hold_time = 2.0;
  y.foe().state = kDummyWindup;
  y.foe().state_time = 5.0;
  y.foe().state_length = dummy_tune::windup(kDefaults);
  y.foe().reload_time = 0.7;
  y.foe().since_hit = 10.0;
  y.w.get<Health>(y.dummy).current = 10.0;
  y.body().vx = 3.0;
  y.body().vz = -1.0;
  y.body().heading = 1.0;
  const Foe before = y.foe();
  y.run();
  EXPECT_EQ(y.foe(), before);
  EXPECT_EQ(y.body().vx, 0.0);
  EXPECT_EQ(y.body().vz, 0.0);
  EXPECT_EQ(y.body().heading, 1.0);
  EXPECT_EQ(y.w.get<Health>(y.dummy).current, 10.0);
  EXPECT_EQ(y.sent_strikes(), 0u);
}

TEST(SwingDummies, LeaveFoesWithoutTheMarkerAlone) {
  DummyYard y;
  const ov_ecs::Entity wolf = y.w.foe({.kind = 2, .x = 3.0, .state = kDummyReady});
  y.w.get<Foe>(wolf).can_act = 1;
  y.w.get<Health>(wolf).current = 5.0;
  y.player(3.0, -1.0);
  const Foe before = y.w.get<Foe>(wolf);
  y.run(100);
  EXPECT_EQ(y.w.get<Foe>(wolf), before);
  EXPECT_EQ(y.w.get<Health>(wolf).current, 5.0);
}

TEST(TurnTowards, WrapsTheDifferenceAndClampsTheStep) {
  struct Case {
    double heading, wanted, max_turn, expected;
  };
  const double pi = ov_base::kPi;
  const Case cases[] = {
      {0.0, 0.1, 0.5, 0.1},
      {0.0, 1.0, 0.5, 0.5},
      {0.0, -1.0, 0.5, -0.5},
      {3.0, -3.0, 1.0, 3.0 + (2.0 * pi - 6.0)},  // the short way round, past π
      {10.0, 10.0 + 2.0 * pi + 0.2, 1.0, 10.2},   // headings are not wrapped
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(turn_towards(c.heading, c.wanted, c.max_turn), c.expected, 1e-12) << c.heading << " " << c.wanted;
  }
}

}  // namespace dummies_test_cases
}  // namespace ov_sim::systems::fighters
