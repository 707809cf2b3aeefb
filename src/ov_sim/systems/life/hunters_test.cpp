/*
 * Checks how beasts of prey sense, chase, give up, go home and recover, one rule to each test. The
 * light and turning rules are plain functions and are called directly with tables of values. The
 * other tests build a fresh `HunterWorld`, place players and beasts in it, overwrite the
 * components that matter, run a tick or more and read the components back. A case therefore has to
 * set its state before the tick, and many inputs sit just on either side of a limit so that a
 * small shift in a rule shows. The alert values seen here are 0 for calm, 1 for hunting and 2 for
 * going home.
 */
#include "ov_sim/systems/life/hunters.hpp"

#include "ov_sim/testing/hunter_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov_sim::systems::life::hunters {
namespace {

using testing::HunterSpec;
using testing::HunterWorld;

constexpr double kHuntTestPi = 3.141592653589793;

fighting::Home hunt_home(double x, double z, std::uint32_t camp = 0) {
  return fighting::Home{.home_x = x, .home_z = z, .camp = camp};
}

TEST(HuntLight, DaylightDayFactorAndWeatherFollowTheTimeOfDayAndTheSky) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string name;
    double phase;
    double rain;
    double fog;
    double daylight;
    double day_factor;
    double weather;
  };
  // The expected values follow two lines: the day factor is 1 - 0.25 × daylight, so 0.5 gives
  // 0.875, and the weather factor is 1 - 0.3 × the greater of rain and fog, so rain 0.2 with fog
  // 0.5 gives 0.85. A value that is not a number must lose to the other one on whichever side it
  // stands.
  const std::vector<Case> cases{
      {"noon", 0.23, 0.0, 0.0, 1.0, 0.75, 1.0},
      {"halfway through dusk", 0.48, 0.0, 0.0, 0.5, 0.875, 1.0},
      {"midnight", 0.73, 0.0, 0.0, 0.0, 1.0, 1.0},
      {"halfway through dawn", 0.98, 0.0, 0.0, 0.5, 0.875, 1.0},
      {"rain over fog", 0.23, 1.0, 0.5, 1.0, 0.75, 0.7},
      {"fog over rain", 0.23, 0.2, 0.5, 1.0, 0.75, 0.85},
      {"fog not a number: the rain counts", 0.23, 0.5, nan, 1.0, 0.75, 0.85},
      {"rain not a number: the fog counts", 0.23, nan, 0.5, 1.0, 0.75, 0.85},
  };
  for (const Case& c : cases) {
    const combat::status::PlayWeather weather{.rain = c.rain, .fog = c.fog};
    const HuntLight light = hunt_light(c.phase, weather);
    EXPECT_NEAR(light.daylight, c.daylight, 1e-12) << c.name;
    EXPECT_NEAR(light.night, 1.0 - c.daylight, 1e-12) << c.name;
    EXPECT_NEAR(light.day_factor, c.day_factor, 1e-12) << c.name;
    EXPECT_NEAR(light.weather_factor, c.weather, 1e-12) << c.name;
  }
}

TEST(HuntTurning, TurnTowardTakesTheShortWayAndStopsAtTheLimit) {
  struct Case {
    double from;
    double to;
    double most;
    double result;
  };
  // From 3.0 to -3.0 the plain difference is -6, but the short way is 2π - 6, about +0.283, and
  // the result 3.283 is not wrapped back below π. The last two cases are the tie at half a turn,
  // which must go the positive way for either sign of the target.
  const std::vector<Case> cases{
      {0.0, 1.0, 0.5, 0.5},
      {0.0, -1.0, 0.5, -0.5},
      {0.0, 0.2, 0.5, 0.2},
      {3.0, -3.0, 10.0, 3.0 + (2.0 * kHuntTestPi - 6.0)},  // across the back, not the long way round
      {0.0, kHuntTestPi, 10.0, kHuntTestPi},               // straight behind turns the positive way
      {0.0, -kHuntTestPi, 10.0, kHuntTestPi},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(turn_toward(c.from, c.to, c.most), c.result, 1e-12) << c.from << " to " << c.to;
  }
}

TEST(HuntSenses, ACalmHunterNoticesPreyWithinItsRadiusShrunkBySheathedWeaponsAndWeather) {
  struct Case {
    std::string name;
    double distance;
    bool sheathed;
    double rain;
    bool noticed;
  };
  // A bear's sense radius is 15 m.
  const std::vector<Case> cases{
      {"14 m in the open", 14.0, false, 0.0, true},     {"15.1 m in the open", 15.1, false, 0.0, false},
      {"14 m, weapon away", 14.0, true, 0.0, false},    {"11.2 m, weapon away", 11.2, true, 0.0, true},
      {"10.5 m in heavy rain", 10.5, false, 1.0, true}, {"10.6 m in heavy rain", 10.6, false, 1.0, false},
  };
  // The rain cases pin the edge: 15 m × 0.7 is 10.5 m, which still counts as noticed. The weapon
  // cases only place the shortened radius between 11.2 m and 14 m. Were the 0.2 set below used as
  // the hunters' factor, that radius would be 3 m and the 11.2 m case would fail.
  for (const Case& c : cases) {
    HunterWorld w;
    // The tuning's group 3 is the player's and the people's: the hunters' senses keep their own factor.
    w.tuning().g3_04 = 0.2;
    w.weather().rain = c.rain;
    const std::uint32_t player = w.add_player(c.distance, 0.0);
    w.combat(player).sheathed = c.sheathed;
    // The bear looks along +x, straight at the player, so that distance alone decides and not the
    // direction it faces.
    const std::uint32_t bear =
        w.add_bear({.heading = HunterWorld::facing(0.0, 0.0, 1.0, 0.0), .home = hunt_home(0, 0)});
    w.tick();
    EXPECT_EQ(w.mind(bear).alert, c.noticed ? 1 : 0) << c.name;
  }
}

TEST(HuntSenses, AHunterDoesNotSeeThroughRockNearCaves) {
  HunterWorld w;
  w.add_player(6.0, 0.0);
  const std::uint32_t bear = w.add_bear({.home = hunt_home(0, 0)});
  // The cave area covers both the bear at x = 0 and the player at x = 6, and the rock is a slab
  // from x = 2.5 to 3.5 across the line between them.
  w.ground->cave_areas.push_back({-10.0, -10.0, 10.0, 10.0});
  w.ground->rock.push_back({2.5, -50.0, -50.0, 3.5, 50.0, 50.0});
  w.tick();
  EXPECT_EQ(w.mind(bear).alert, 0);
  // The same scene without the slab: the bear now notices, which proves that the rock hid the
  // player and not the distance or the heading.
  w.ground->rock.clear();
  w.tick();
  EXPECT_EQ(w.mind(bear).alert, 1);
}

TEST(HuntSenses, TheLeashAndTheGiveUpTimeEndAHunt) {
  struct Case {
    std::string name;
    double prey_x;
    double reach_time;
    bool keeps_hunting;
  };
  // The bear stands 50 m from its den; its prey is out of biting reach.
  const std::vector<Case> cases{
      {"prey 59 m from the den", 59.0, 0.0, true},
      {"prey 61 m from the den, close to the bear", 61.0, 0.0, false},
      {"out of reach 13.9 s", 59.0, 13.9, true},
      {"out of reach past 14 s", 59.0, 13.99, false},
  };
  for (const Case& c : cases) {
    HunterWorld w;
    w.add_player(c.prey_x, 0.0);
    const std::uint32_t bear = w.add_bear({.x = 50.0, .home = hunt_home(0, 0), .alert = 1});
    w.mind(bear).reach_time = c.reach_time;
    // Set by hand so that the test can see giving up clear it; a hunter on its way home must no
    // longer count as engaged.
    w.foe(bear).engaged = 1;
    w.tick();
    EXPECT_EQ(w.mind(bear).alert, c.keeps_hunting ? 1 : 2) << c.name;
    EXPECT_EQ(w.foe(bear).engaged, c.keeps_hunting ? 1 : 0) << c.name;
  }
}

TEST(HuntHome, AHunterArrivingHomeIsHealedAndCalm) {
  HunterWorld w;
  // The two bears stand 2.5 m and 1.5 m from their own dens, on either side of the distance that
  // counts as arrived.
  const std::uint32_t far = w.add_bear({.x = 2.5, .home = hunt_home(0, 0), .alert = 2, .health = 100.0});
  const std::uint32_t home = w.add_bear({.x = 101.5, .home = hunt_home(100, 0), .alert = 2, .health = 100.0});
  w.tick();
  EXPECT_EQ(w.mind(home).alert, 0);
  EXPECT_EQ(w.health(home).current, 300.0);
  // The wait is drawn at random, so the test checks the range from 2 s up to 5 s and not a value.
  EXPECT_GE(w.mind(home).wander_wait, 2.0);
  EXPECT_LT(w.mind(home).wander_wait, 5.0);
  // Still on its way: walks home at 0.7 × its walking speed, unhealed.
  EXPECT_EQ(w.mind(far).alert, 2);
  EXPECT_EQ(w.health(far).current, 100.0);
  EXPECT_LT(w.body(far).vx, 0.0);
}

TEST(HuntClock, AChilledHuntersClockRunsAtTheTuningsChillShare) {
  // The share every chilled foe keeps, the fighters' and the dummies' as much as the beasts'.
  const struct {
    const char* name;
    bool bear;
    double slow;
    double share;
  } cases[] = {
      {"a chilled wolf", false, 1.0, 0.5},
      {"a chilled wolf, the share at a quarter", false, 1.0, 0.25},
      {"a chilled bear, the share at a quarter", true, 1.0, 0.25},
      {"a wolf not chilled", false, 0.0, 0.25},
  };
  for (const auto& c : cases) {
    HunterWorld w;
    w.tuning().slowed_time_factor = c.share;
    const HunterSpec spec{.home = hunt_home(0, 0), .state = fighting::kFoeRecover};
    const std::uint32_t hunter = c.bear ? w.add_bear(spec) : w.add_wolf(spec);
    // A recovery of 10 s cannot run out in the one tick, so the state clock can be read before
    // anything restarts it.
    w.foe(hunter).state_length = 10.0;
    w.foe(hunter).slow_time = c.slow;
    w.tick();
    // A tick is 1/30 s: a share of 0.5 gives 1/60 and one of 0.25 gives 1/120. The wolf that is
    // not chilled must get the full 1/30 although the share is set to 0.25.
    EXPECT_NEAR(w.foe(hunter).state_time, (c.slow > 0.0 ? c.share : 1.0) / 30.0, 1e-12) << c.name;
  }
}

TEST(HuntViews, AStepKeepsTheContributionsAndLeavesDeadHuntersAlone) {
  HunterWorld w;
  w.add_player(40.0, 0.0);
  // Two entries for one id with different skills: they must come through as they are, neither
  // merged nor reordered.
  const std::vector<fighting::Contribution> list{{.id = 1, .skill = 0, .share = 0.25},
                                                 {.id = 1, .skill = 3, .share = 0.1}};
  const std::uint32_t wolf = w.add_wolf({.home = hunt_home(0, 0)});
  const std::uint32_t dead = w.add_wolf({.x = 3.0, .home = hunt_home(0, 0), .state = fighting::kFoeKilled});
  w.foe(wolf).contributions = list;
  w.foe(dead).contributions = list;
  // A speed other than zero on the dead wolf gives away a step that moves or stops it; with zero,
  // a reset would go unnoticed.
  w.body(dead).vx = 1.5;
  w.ticks(3);
  EXPECT_EQ(w.foe(wolf).contributions, list);
  EXPECT_EQ(w.foe(dead).contributions, list);
  EXPECT_EQ(w.foe(dead).state, fighting::kFoeKilled);
  EXPECT_EQ(w.body(dead).vx, 1.5);
}

}  // namespace
}  // namespace ov_sim::systems::life::hunters
