/*
 * Checks the bear's bite, charge, chase and braking by stepping a small world tick by tick and
 * reading the bodies, health and sent messages it leaves. `HunterWorld` supplies the world, and
 * `BearScene` puts one bear at the origin and one player on the +x axis. A tick only decides
 * speeds and states, and a bear changes place only when the test calls `move_hunters`, so several
 * tests leave that call out to hold it still.
 */
#include "ov_sim/systems/life/bears.hpp"

#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/foes/skeletons.hpp"
#include "ov_sim/testing/hunter_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace ov_sim::systems::life::bears {
namespace {

using testing::HunterWorld;

// Centre distance at which a bear (0.85 m) and a player (0.4 m) stand with a 1.2 m gap.
constexpr double kBearTestBiteCentre = 0.85 + 0.4 + 1.2;

fighting::Home bear_den() { return fighting::Home{.home_x = 0.0, .home_z = 0.0, .camp = 0}; }

// A bear at the den facing +x toward a player at (prey_x, 0).
struct BearScene {
  HunterWorld w;
  std::uint32_t player = 0;
  std::uint32_t bear = 0;

  explicit BearScene(double prey_x) {
    player = w.add_player(prey_x, 0.0);
    bear = w.add_bear({.heading = HunterWorld::facing(0.0, 0.0, 1.0, 0.0), .home = bear_den()});
  }

  // Ticks until the bear's state is `state` (moving it between ticks when `move`); false when it never is.
  bool run_until(std::uint8_t state, int most, bool move) {
    // The state is checked between the tick and the move, so on success the bear has not yet
    // travelled with the speed which that last tick gave it. The charge loops rely on this and
    // begin with `move_hunters`.
    for (int i = 0; i < most; ++i) {
      w.tick();
      if (w.foe(bear).state == state) return true;
      if (move) w.move_hunters();
    }
    return false;
  }
};

TEST(BearBite, ABearWindsUpThenBitesOnlyAPreyStillInReachAndInFront) {
  struct Case {
    std::string name;
    double prey_x_after_windup;  // where the prey stands once the wind-up began
    double health;
  };
  // The two misses keep the full 100 health: one leaves a gap of 1.6 m instead of 1.2 m, the other
  // keeps the distance but puts the prey at the bear's back. The hit costs 24 × 0.75 = 18, leaving
  // 82.
  const std::vector<Case> cases{
      {"the prey stays", kBearTestBiteCentre, 100.0 - 24.0 * 0.75},  // a noon bite: the day factor is 0.75
      {"the prey steps back out of reach", 0.85 + 0.4 + 1.6, 100.0},
      {"the prey slips behind the bear", -kBearTestBiteCentre, 100.0},
  };
  for (const Case& c : cases) {
    BearScene s(kBearTestBiteCentre);
    s.w.tick();
    ASSERT_EQ(s.w.foe(s.bear).state, fighting::kFoeWindUp) << c.name;
    EXPECT_FALSE(s.w.hunter(s.bear).charge) << c.name;
    EXPECT_EQ(s.w.acts.sent<fighters::AttackWindUp>().size(), 1u) << c.name;
    // The prey moves only after the wind-up has begun, so the case shows that reach and facing are
    // judged again when the bite lands.
    s.w.body(s.player).x = c.prey_x_after_windup;
    // 0.75 s of wind-up: 23 ticks.
    s.w.ticks(22);
    EXPECT_EQ(s.w.foe(s.bear).state, fighting::kFoeWindUp) << c.name;
    EXPECT_EQ(s.w.health(s.player).current, 100.0) << c.name;
    s.w.tick();
    EXPECT_EQ(s.w.foe(s.bear).state, foes::skeletons::kFoeRecover) << c.name;
    EXPECT_NEAR(s.w.foe(s.bear).state_length, 0.9, 1e-12) << c.name;
    // The strike is sent once in all three cases, so it tells of the swing and not of a hit.
    EXPECT_EQ(s.w.acts.sent<fighters::AttackStrike>().size(), 1u) << c.name;
    EXPECT_NEAR(s.w.health(s.player).current, c.health, 1e-9) << c.name;
  }
}

TEST(BearCharge, AChargeHurtsAndThrowsOnlyAPlayerOnFootWhoDidNotParry) {
  struct Case {
    std::string name;
    std::function<void(HunterWorld&, std::uint32_t)> prepare;
    double health;
    bool thrown;
    bool bear_staggers;
  };
  const std::vector<Case> cases{
      {"on foot", [](HunterWorld&, std::uint32_t) {}, 77.5, true, false},  // 30 × the noon day factor 0.75
      {"mounted", [](HunterWorld& w, std::uint32_t p) { w.acts.get<riding::Rider>(p)->horse = 99; }, 77.5, false,
       false},
      {"aboard a boat", [](HunterWorld& w, std::uint32_t p) { w.acts.get<boating::Aboard>(p)->aboard = 1; }, 77.5,
       false, false},
      {"parried",
       [](HunterWorld& w, std::uint32_t p) {
         // A parry needs the guard up and the player turned toward the bear, so the heading runs
         // from the player at x = 10 back to the origin.
         w.combat(p).blocking = true;
         w.combat(p).aux_time = 0.0;
         w.body(p).heading = HunterWorld::facing(10.0, 0.0, 0.0, 0.0);
       },
       100.0, false, true},
  };
  for (const Case& c : cases) {
    BearScene s(10.0);
    c.prepare(s.w, s.player);
    s.w.tick();
    ASSERT_EQ(s.w.foe(s.bear).state, fighting::kFoeWindUp) << c.name;
    ASSERT_TRUE(s.w.hunter(s.bear).charge) << c.name;
    ASSERT_TRUE(s.run_until(hunters::kFoeRush, 40, false)) << c.name;
    EXPECT_NEAR(s.w.foe(s.bear).state_length, 2.4, 1e-12) << c.name;
    bool struck = false;
    // At most 60 ticks, or 2 s, are given, less than the rush's own 2.4 s, so a charge that ends
    // by running out of time cannot pass for a hit.
    for (int i = 0; i < 60 && !struck; ++i) {
      s.w.move_hunters();
      s.w.tick();
      struck = s.w.hunter(s.bear).struck;
    }
    ASSERT_TRUE(struck) << c.name;
    EXPECT_NEAR(s.w.health(s.player).current, c.health, 1e-9) << c.name;
    const fighting::Combat& combat = s.w.combat(s.player);
    if (c.thrown) {
      EXPECT_EQ(combat.state, fighting::kCombatKnockedDown) << c.name;
      EXPECT_NEAR(combat.state_duration, 1.1, 1e-12) << c.name;
      // The bear runs along +x, so the whole 7 m/s of the throw is in vx and vz stays zero.
      EXPECT_NEAR(s.w.body(s.player).vx, 7.0, 1e-9) << c.name;
      EXPECT_NEAR(s.w.body(s.player).vz, 0.0, 1e-9) << c.name;
    } else {
      EXPECT_EQ(combat.state, 0) << c.name;
      EXPECT_EQ(s.w.body(s.player).vx, 0.0) << c.name;
    }
    // Comparing both sides as booleans also proves that the bear does not stagger in the three
    // cases without a parry.
    EXPECT_EQ(s.w.foe(s.bear).state == fighting::kFoeStagger, c.bear_staggers) << c.name;
  }
}

TEST(BearCharge, AChargeEndsWhenTheBearRunsPastOrIntoAWallAndTheCooldownStarts) {
  // Run past: the prey steps behind the bear during the charge.
  {
    BearScene s(10.0);
    ASSERT_TRUE(s.run_until(hunters::kFoeRush, 40, false));
    s.w.move_hunters();
    s.w.tick();
    EXPECT_EQ(s.w.foe(s.bear).state, hunters::kFoeRush);
    // The prey lands 5 m behind the running bear. The very next tick must end the charge, without
    // damage and with the full 7 s cooldown still uncounted.
    s.w.body(s.player).x = s.w.body(s.bear).x - 5.0;
    s.w.move_hunters();
    s.w.tick();
    EXPECT_EQ(s.w.foe(s.bear).state, foes::skeletons::kFoeRecover);
    EXPECT_NEAR(s.w.foe(s.bear).state_length, 1.4, 1e-12);
    EXPECT_EQ(s.w.hunter(s.bear).cooldown, 7.0);
    EXPECT_EQ(s.w.health(s.player).current, 100.0);
  }
  // A wall: the bear does not move; after half a second the charge ends.
  {
    BearScene s(10.0);
    ASSERT_TRUE(s.run_until(hunters::kFoeRush, 40, false));
    // `move_hunters` is left out, so the bear wants to run but stays put as if against a wall. It
    // is still rushing after 15 ticks, and the 16th passes the half second.
    s.w.ticks(15);
    EXPECT_EQ(s.w.foe(s.bear).state, hunters::kFoeRush) << "0.5 s in";
    s.w.tick();
    EXPECT_EQ(s.w.foe(s.bear).state, foes::skeletons::kFoeRecover);
    EXPECT_EQ(s.w.hunter(s.bear).cooldown, 7.0);
    // No new charge before the cooldown ran out.
    ASSERT_TRUE(s.run_until(fighting::kFoeReady, 60, false));
    // The bear never left its spot, so the prey is still at the 10 m from which the first charge
    // began. Only the cooldown can hold back a second one: the 1.4 s recovery and this second
    // together stay well under 7 s.
    s.w.ticks(30);
    EXPECT_NE(s.w.foe(s.bear).state, fighting::kFoeWindUp);
  }
}

TEST(BearChase, PreyOnAnotherLevelIsNeverBittenOrCharged) {
  struct Case {
    std::string name;
    double centre;
    double vx;
  };
  // The prey stands 3 m up under a cave roof, the bear in the open: it walks up to it, then stands.
  const std::vector<Case> cases{
      {"near: walks", kBearTestBiteCentre, 0.3},
      {"10 m: walks, no charge", 10.0, 0.3},
      {"gap 0.3 m: stands", 0.85 + 0.4 + 0.3, 0.0},
  };
  // The first two distances are those at which the bite and charge tests get a wind-up on their
  // first tick, so the difference in level alone must prevent it here. The 0.3 m/s is one tick of
  // speeding up from rest, 9 m/s² over 1/30 s.
  for (const Case& c : cases) {
    HunterWorld w;
    w.add_player(c.centre, 0.0, 3.0, 1);
    const std::uint32_t bear =
        w.add_bear({.heading = HunterWorld::facing(0.0, 0.0, 1.0, 0.0), .home = bear_den(), .alert = 1});
    w.tick();
    EXPECT_EQ(w.foe(bear).state, fighting::kFoeReady) << c.name;
    EXPECT_NEAR(w.body(bear).vx, c.vx, 1e-9) << c.name;
  }
}

TEST(BearStates, RecoveringAndStaggeringBearsBrakeAndUnloadedGroundFreezesThem) {
  struct Case {
    std::string name;
    std::uint8_t state;
    bool loaded;
    double vx;
    double state_time;
  };
  const std::vector<Case> cases{
      {"recovering brakes at 13.5 m/s²", foes::skeletons::kFoeRecover, true, 5.0 - 13.5 / 30.0, 0.3 + 1.0 / 30.0},
      {"staggering brakes at 9 m/s²", fighting::kFoeStagger, true, 5.0 - 9.0 / 30.0, 0.3 + 1.0 / 30.0},
      {"unloaded ground: stands, time stands", foes::skeletons::kFoeRecover, false, 0.0, 0.3},
  };
  for (const Case& c : cases) {
    HunterWorld w;
    w.ground->loaded = c.loaded;
    const std::uint32_t bear = w.add_bear({.home = bear_den(), .state = c.state});
    // The state is 0.3 s into a length of 5 s, so it cannot run out during the tick and only
    // braking and the clock are measured. Recovering leaves 5 − 0.45 = 4.55 m/s and staggering 5 −
    // 0.3 = 4.7 m/s.
    w.foe(bear).state_time = 0.3;
    w.foe(bear).state_length = 5.0;
    w.body(bear).vx = 5.0;
    w.tick();
    EXPECT_NEAR(w.body(bear).vx, c.vx, 1e-12) << c.name;
    EXPECT_NEAR(w.foe(bear).state_time, c.state_time, 1e-12) << c.name;
    EXPECT_EQ(w.foe(bear).state, c.state) << c.name;
  }
}

}  // namespace
}  // namespace ov_sim::systems::life::bears
