/*
 * Drives skeletons through a small built world and reads back the bodies, minds, foe states and
 * sent acts they are left with. The first two tests call plain functions; the others place players
 * and skeletons, force the starting state they need, run one or more ticks and look components up
 * again by id. Table tests that tick build a fresh world for each case, so no alert, slot or clock
 * carries over. Expected values are mostly literal numbers, so a change of the skeletons' tuning
 * has to be followed here.
 */
#include "ov_sim/systems/foes/skeletons.hpp"

#include "ov_base/angle.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/testing/skeleton_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov_sim::systems::foes::skeletons {
namespace {

using testing::SkeletonSpec;
using testing::SkeletonWorld;

// Phases where the daylight is fully 1 and fully 0, so that clear weather gives exactly 9 m and 14
// m of sight.
constexpr double kSkelTestNoon = 0.23;
constexpr double kSkelTestMidnight = 0.73;
constexpr double kSkelTestTick = 1.0 / 30.0;

// Having a home makes a camp skeleton, with sight, alert state and leash; the tests that leave it
// out get a wave skeleton, which goes for a player without waking first.
fighting::Home home_at(double x, double z) { return fighting::Home{.home_x = x, .home_z = z, .camp = 0}; }

TEST(SkeletonSenses, DaylightAndWeatherSetTheSight) {
  struct Case {
    std::string name;
    double phase;
    double rain;
    double fog;
    double sight;
  };
  // Only the stronger of rain and fog counts, and at full strength it takes 30 percent: 14 * 0.7 =
  // 9.8 at night, and at noon with rain 0.2 and fog 0.5 the factor is 1 - 0.3 * 0.5 = 0.85. A rain
  // value that is not a number must not spread into the result. Halfway through dusk the sight is
  // midway between 9 and 14 m.
  const std::vector<Case> cases{
      {"night", kSkelTestMidnight, 0.0, 0.0, 14.0},
      {"clear noon", kSkelTestNoon, 0.0, 0.0, 9.0},
      {"rain at night", kSkelTestMidnight, 1.0, 0.0, 9.8},
      {"fog at noon", kSkelTestNoon, 0.2, 0.5, 9.0 * 0.85},
      {"rain not a number: the fog counts", kSkelTestMidnight, std::nan(""), 1.0, 9.8},
      {"dusk halfway", 0.48, 0.0, 0.0, 11.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(sight_distance(skeleton_daylight(c.phase), c.rain, c.fog), c.sight, 1e-9) << c.name;
  }
}

TEST(SkeletonSenses, WrapAngleKeepsTheHalfOpenRange) {
  const double pi = 3.141592653589793;
  struct Case {
    double in;
    double out;
  };
  // The range is open at -pi and closed at pi, so -pi comes out as pi and a heading straight
  // behind has a single value.
  const std::vector<Case> cases{{0.0, 0.0}, {pi, pi}, {-pi, pi}, {3.0 * pi, pi}, {1.5 * pi, -0.5 * pi},
                                {-1.5 * pi, 0.5 * pi}, {7.0, 7.0 - 2.0 * pi}};
  for (const Case& c : cases) EXPECT_NEAR(ov_base::wrap_angle(c.in), c.out, 1e-12) << c.in;
}

TEST(SkeletonTargets, ACalmSkeletonWakesOnlyForAPlayerWithinSight) {
  struct Case {
    std::string name;
    double phase;
    double rain;
    double distance;
    bool sheathed;
    bool wakes;
  };
  // The limit itself still wakes the skeleton. A sheathed weapon multiplies the sight by 0.75
  // after light and weather: 14 * 0.75 = 10.5 m at night reaches a player at 10 m, while 9 * 0.75
  // = 6.75 m at noon and 9.8 * 0.75 = 7.35 m in night rain do not.
  const std::vector<Case> cases{
      {"14 m at night", kSkelTestMidnight, 0.0, 14.0, false, true},
      {"14.1 m at night", kSkelTestMidnight, 0.0, 14.1, false, false},
      {"9 m at noon", kSkelTestNoon, 0.0, 9.0, false, true},
      {"9.1 m at noon", kSkelTestNoon, 0.0, 9.1, false, false},
      {"sheathed 10 m at night", kSkelTestMidnight, 0.0, 10.0, true, true},
      {"sheathed 10 m at noon", kSkelTestNoon, 0.0, 10.0, true, false},
      {"sheathed 10 m at night in rain", kSkelTestMidnight, 1.0, 10.0, true, false},
      {"10 m at night in rain", kSkelTestMidnight, 1.0, 10.0, false, false},
  };
  for (const Case& c : cases) {
    SkeletonWorld w;
    // The tuning's group 3 is the player's and the people's: the skeletons' sight keeps its own factor.
    w.tuning().g3_04 = 0.2;
    w.set_day_phase(c.phase);
    w.weather().rain = c.rain;
    const std::uint32_t player = w.add_player(c.distance, 0.0);
    w.combat(player).sheathed = c.sheathed;
    const std::uint32_t skel = w.add_skeleton({.home = home_at(0.0, 0.0)});
    w.tick();
    EXPECT_EQ(w.mind(skel).alert, c.wakes ? 1 : 0) << c.name;
  }
}

TEST(SkeletonTargets, ACalmSkeletonDoesNotSeeThroughRockNearCaves) {
  SkeletonWorld w;
  w.set_day_phase(kSkelTestMidnight);
  w.add_player(6.0, 0.0);
  const std::uint32_t skel = w.add_skeleton({.home = home_at(0.0, 0.0)});
  // Rock is consulted for sight only near cave areas, so both are needed here: the area around the
  // skeleton and a wall from x = 2.5 to 3.5 across the line to the player at x = 6.
  w.ground->cave_areas.push_back({-10.0, -10.0, 10.0, 10.0});
  w.ground->rock.push_back({2.5, -50.0, -50.0, 3.5, 50.0, 50.0});
  w.tick();
  EXPECT_EQ(w.mind(skel).alert, 0);
  // Away from the caves the rock does not hide the player.
  w.ground->cave_areas.clear();
  // The same world goes on with the wall still standing, so the cave area is the one thing that
  // changed between the two results.
  w.tick();
  EXPECT_EQ(w.mind(skel).alert, 1);
}

TEST(SkeletonTargets, TheLeashHoldsAHuntingSkeletonToItsHome) {
  struct Case {
    std::string name;
    bool level_grid;
    double from_home;
    bool keeps_hunting;
  };
  // The leash is measured from the home to the player, not from the skeleton: standing at x = -5
  // it is 35 m from a player at 30 m and still hunts. The limit belongs to the allowed range, at
  // 30 m without a level grid and at 60 m with one.
  const std::vector<Case> cases{
      {"29 m, no level grid", false, 29.0, true},
      {"30 m, no level grid", false, 30.0, true},
      {"31 m, no level grid", false, 31.0, false},
      {"31 m, level grid", true, 31.0, true},
      {"60 m, level grid", true, 60.0, true},
      {"61 m, level grid", true, 61.0, false},
  };
  for (const Case& c : cases) {
    SkeletonWorld w;
    w.camps().level_grid = c.level_grid;
    w.add_player(c.from_home, 0.0);
    // Away from home, so that a skeleton that gives up is still on its way back after the tick.
    const std::uint32_t skel = w.add_skeleton({.x = -5.0, .home = home_at(0.0, 0.0), .alert = 1});
    // Starts with a slot held, so that giving up can be seen to release it.
    w.foe(skel).engaged = 1;
    w.tick();
    EXPECT_EQ(w.mind(skel).alert, c.keeps_hunting ? 1 : 2) << c.name;
    if (!c.keeps_hunting) {
      EXPECT_EQ(w.foe(skel).engaged, 0) << c.name;
      // Giving up sets the cooldown to one second before the clocks run in the same tick, so one
      // tick is already gone from it.
      EXPECT_NEAR(w.foe(skel).engage_cooldown, 1.0 - kSkelTestTick, 1e-12) << c.name;
    }
  }
}

TEST(SkeletonTargets, WithNoLivingPlayerAHunterGivesUpAndACalmOneStaysCalm) {
  SkeletonWorld w;
  const std::uint32_t player = w.add_player(3.0, 0.0);
  // A fallen player is still in the world but is not listed as a target, which leaves both
  // skeletons without one.
  w.combat(player).state = fighting::kCombatFallen;
  // Five metres from its home, the hunter cannot arrive within the tick, so alert 2, the walk
  // home, is still there to be read.
  const std::uint32_t hunter = w.add_skeleton({.x = 0.0, .home = home_at(-5.0, 0.0), .alert = 1});
  const std::uint32_t calm = w.add_skeleton({.x = 20.0, .home = home_at(20.0, 0.0)});
  w.foe(hunter).engaged = 1;
  w.tick();
  EXPECT_EQ(w.mind(hunter).alert, 2);
  EXPECT_EQ(w.foe(hunter).engaged, 0);
  EXPECT_NEAR(w.foe(hunter).engage_cooldown, 1.0 - kSkelTestTick, 1e-12);
  EXPECT_EQ(w.mind(calm).alert, 0);
}

TEST(SkeletonTargets, OutOfReachForEightSecondsTheHunterGivesUp) {
  // The player stands right over the skeleton but 3 m higher, under another roof state: never in reach.
  SkeletonWorld w;
  w.add_player(1.0, 0.0, 3.0, 1);
  const std::uint32_t skel = w.add_skeleton({.home = home_at(0.0, 0.0), .alert = 1});
  int ticks = 0;
  // The bound ends the loop if the hunter never gives up, so the test then fails on the count and
  // does not hang.
  while (w.mind(skel).alert == 1 && ticks < 400) {
    w.tick();
    ++ticks;
  }
  // Eight seconds are 240 ticks; the hunter is still hunting after those and lets go on the next
  // one.
  EXPECT_EQ(ticks, 241);
}

TEST(SkeletonTargets, AnArcherWithinRangeCountsAsInReach) {
  SkeletonWorld w;
  w.add_player(20.0, 0.0);
  const std::uint32_t archer = w.add_skeleton({.home = home_at(0.0, 0.0), .role = 2, .alert = 1});
  // Three seconds already counted out of reach; being within shooting range at 20 m has to clear
  // them to zero, not merely stop the count.
  w.mind(archer).reach_time = 3.0;
  w.tick();
  EXPECT_EQ(w.mind(archer).reach_time, 0.0);
  EXPECT_EQ(w.mind(archer).alert, 1);
}

TEST(SkeletonTargets, WaveSkeletonsGoForTheNearestPlayerWhateverLiesBetween) {
  SkeletonWorld w;
  // The cave area and the wall at x = 40 would hide the player from a calm camp skeleton; a wave
  // skeleton must ignore them and choose 150 m over 160 m.
  w.ground->cave_areas.push_back({-200.0, -200.0, 200.0, 200.0});
  w.ground->rock.push_back({40.0, -50.0, -50.0, 41.0, 50.0, 50.0});
  w.add_player(150.0, 0.0);
  w.add_player(-160.0, 0.0);
  const std::uint32_t skel = w.add_skeleton({});
  w.ticks(3);
  EXPECT_GT(w.body(skel).vx, 0.5);  // on its way to the player at +150 m
  // A wave skeleton hunts without the alert state, so it stays at 0 even while it is on its way.
  EXPECT_EQ(w.mind(skel).alert, 0);
}

TEST(SkeletonEngagement, AtMostThreeOnOnePlayerTheNearestFirst) {
  // One skeleton of a case: where it stands, the foe state and cooldown it starts with, and
  // whether it holds a slot before and after the tick. State 2 is ready and 4 is winding up.
  struct Skel {
    std::uint32_t id;
    double x;
    double z;
    std::uint8_t state;
    double cooldown;
    bool engaged_before;
    bool engaged_after;
  };
  struct Case {
    std::string name;
    std::vector<Skel> skeletons;
  };
  // Slots already held count first, whatever the distance. In the second case id 1 keeps its slot
  // at 5 m, which leaves two: id 9 at 2 m takes one, and ids 4 and 6 tie at 3 m, where the lower
  // id wins. In the third, ids 9 and 4 may not take a slot, so 6 and 1 get one and the third slot
  // stays empty.
  const std::vector<Case> cases{
      {"four ready: 2, 3, 3 and 5 m",
       {{9, 2.0, 0.0, 2, 0.0, false, true},
        {4, 0.0, 3.0, 2, 0.0, false, true},
        {6, 0.0, -3.0, 2, 0.0, false, true},
        {1, -5.0, 0.0, 2, 0.0, false, false}}},
      {"one already engaged: two more, the tie by id",
       {{9, 2.0, 0.0, 2, 0.0, false, true},
        {4, 0.0, 3.0, 3, 0.0, false, true},
        {6, 0.0, -3.0, 2, 0.0, false, false},
        {1, -5.0, 0.0, 2, 0.0, true, true}}},
      {"winding up or cooling down: never newly engaged",
       {{9, 2.0, 0.0, 4, 0.0, false, false},
        {4, 0.0, 3.0, 2, 0.5, false, false},
        {6, 0.0, -3.0, 2, 0.0, false, true},
        {1, -5.0, 0.0, 2, 0.0, false, true}}},
  };
  for (const Case& c : cases) {
    SkeletonWorld w;
    // Moves the id counter past the skeletons' ids first, so that the player does not take one of
    // them.
    w.world.resource_mut<ids::Ids>().next = 20;
    w.add_player(0.0, 0.0);
    for (const Skel& s : c.skeletons) {
      // Gives each skeleton the id from the table. The spawn order 9, 4, 6, 1 differs from the id
      // order, so the tie cannot be settled correctly by luck of insertion alone.
      w.world.resource_mut<ids::Ids>().next = s.id;
      ASSERT_EQ(w.add_skeleton({.x = s.x, .z = s.z, .state = s.state}), s.id);
      w.foe(s.id).engage_cooldown = s.cooldown;
      w.foe(s.id).engaged = s.engaged_before ? 1 : 0;
      // A long wind-up keeps the blow from falling within the tick.
      if (s.state == fighting::kFoeWindUp) w.foe(s.id).state_length = 10.0;
    }
    w.tick();
    for (const Skel& s : c.skeletons) {
      EXPECT_EQ(w.foe(s.id).engaged, s.engaged_after ? 1 : 0) << c.name << ", id " << s.id;
    }
  }
}

TEST(SkeletonActions, AnEngagedSkeletonInReachWindsUpOnceAndStrikes) {
  SkeletonWorld w;
  const std::uint32_t player = w.add_player(0.0, -1.5);
  const std::uint32_t skel = w.add_skeleton({});
  w.tick();
  EXPECT_EQ(w.foe(skel).state, fighting::kFoeWindUp);
  EXPECT_EQ(w.foe(skel).engaged, 1);
  // The tick that starts the wind-up does not count toward it: 17 more make 0.567 s, just short of
  // the blow.
  w.ticks(17);
  EXPECT_EQ(w.acts.sent<fighters::AttackWindUp>().size(), 1u);
  EXPECT_EQ(w.acts.sent<fighters::AttackStrike>().size(), 0u);
  const double before = w.health(player).current;
  w.tick();  // 0.6 s: the blow
  EXPECT_EQ(w.acts.sent<fighters::AttackStrike>().size(), 1u);
  EXPECT_EQ(w.foe(skel).state, kFoeRecover);
  EXPECT_NEAR(w.foe(skel).state_length, 0.8, 1e-12);
  // 10 damage, three quarters of it by day.
  EXPECT_NEAR(before - w.health(player).current, 7.5, 1e-9);
}

TEST(SkeletonActions, APlayerWhoStepsAwayDuringTheWindUpIsMissed) {
  SkeletonWorld w;
  const std::uint32_t player = w.add_player(0.0, -1.5);
  const std::uint32_t skel = w.add_skeleton({});
  w.tick();
  ASSERT_EQ(w.foe(skel).state, fighting::kFoeWindUp);
  // Reach is tested when the blow falls, not when the wind-up starts. Moving the player from 1.5 m
  // to 3.5 m leaves the strike to be sent, but without damage.
  w.body(player).z = -3.5;
  w.ticks(18);
  EXPECT_EQ(w.acts.sent<fighters::AttackStrike>().size(), 1u);
  EXPECT_EQ(w.health(player).current, 100.0);
  EXPECT_EQ(w.foe(skel).state, kFoeRecover);
  // 23 ticks are 0.767 s, one tick short of the end of the recovery.
  w.ticks(23);
  EXPECT_EQ(w.foe(skel).state, kFoeRecover);
  w.tick();  // 0.8 s of recovery: ready again, its slot given up for a second
  EXPECT_EQ(w.foe(skel).state, fighting::kFoeReady);
  EXPECT_EQ(w.foe(skel).engaged, 0);
}

TEST(SkeletonActions, TheBlowLandsOnlyWithinHalfTheStrikeArc) {
  const double degree = 3.141592653589793 / 180.0;
  struct Case {
    double off_degrees;  // how far the target lies off the heading after the last turn
    bool lands;
  };
  // The edge lies 60 degrees to either side of the heading, so 59 lands and 61 misses; the last
  // case covers the other side.
  const std::vector<Case> cases{{0.0, true}, {59.0, true}, {61.0, false}, {70.0, false}, {-70.0, false}};
  for (const Case& c : cases) {
    SkeletonWorld w;
    const std::uint32_t player = w.add_player(0.0, -1.5);  // straight ahead of heading 0
    // The most a skeleton turns in a tick at 7 radians a second, about 13.4 degrees.
    const double turn = 7.0 * kSkelTestTick;
    // The skeleton still turns toward its player in the tick of the blow, so it starts one turn
    // further off. For 59 degrees it starts at about -72.4, turns 13.4 and strikes from -59.
    const double start = -(c.off_degrees * degree + (c.off_degrees >= 0.0 ? turn : -turn));
    const std::uint32_t skel = w.add_skeleton({.heading = start, .state = fighting::kFoeWindUp});
    w.foe(skel).state_length = 0.6;
    // One tick short of the full wind-up, so that the next tick delivers the blow.
    w.foe(skel).state_time = 0.6 - kSkelTestTick;
    w.tick();
    EXPECT_NEAR(ov_base::wrap_angle(0.0 - w.body(skel).heading), c.off_degrees * degree, 1e-9) << c.off_degrees;
    EXPECT_EQ(w.health(player).current < 100.0, c.lands) << c.off_degrees;
    EXPECT_EQ(w.foe(skel).state, kFoeRecover) << c.off_degrees;
  }
}

// The stagger takes the place of the recovery that a blow otherwise leads to.
TEST(SkeletonActions, AParriedBlowLeavesTheSkeletonStaggered) {
  SkeletonWorld w;
  const std::uint32_t player = w.add_player(0.0, -1.5);
  w.combat(player).blocking = true;  // raised just now: a parry
  w.combat(player).aux_time = 0.0;
  const std::uint32_t skel = w.add_skeleton({.state = fighting::kFoeWindUp});
  w.body(player).heading = 3.141592653589793;  // facing the skeleton
  w.foe(skel).state_length = 0.6;
  w.foe(skel).state_time = 0.6 - kSkelTestTick;
  w.tick();
  EXPECT_EQ(w.foe(skel).state, fighting::kFoeStagger);
}

TEST(SkeletonActions, AWaitingSkeletonOnTheRingSlowsNearIt) {
  // With no engagement slot the skeleton circles; its wanted velocity is kept when the body already has it.
  struct Case {
    std::string name;
    double x;
    double speed;
  };
  // The ring has a radius of 4 m. Near it the pace of 3.5 m/s drops to 0.55 of itself, 1.925 m/s;
  // at 9 m the skeleton still closes in at full pace.
  const std::vector<Case> cases{{"on the ring", 4.0, 3.5 * 0.55}, {"far off the ring", 9.0, 3.5}};
  for (const Case& c : cases) {
    SkeletonWorld w;
    w.tuning().skeleton_attackers = 0;  // no slots at all
    w.add_player(0.0, 0.0);
    const std::uint32_t skel = w.add_skeleton({.x = c.x});
    // The circling skeleton aims at the point of the ring half a radian further round than its own
    // bearing from the player. From x = 4 that point is about 1.98 m away, from x = 9 about 5.8 m.
    const double a = std::atan2(0.0, c.x) + 0.5;
    const double dx = 4.0 * std::cos(a) - c.x;
    const double dz = 4.0 * std::sin(a);
    const double l = std::hypot(dx, dz);
    // The aim slows the skeleton only within half a metre of its point; both cases are further
    // off, so the factor is 1 here.
    const double scale = c.speed * std::min(2.0 * l, 1.0) / l;
    w.body(skel).vx = dx * scale;
    w.body(skel).vz = dz * scale;
    w.tick();
    EXPECT_EQ(w.foe(skel).state, kFoeCircling) << c.name;
    EXPECT_NEAR(w.body(skel).vx, dx * scale, 1e-9) << c.name;
    EXPECT_NEAR(w.body(skel).vz, dz * scale, 1e-9) << c.name;
    EXPECT_NEAR(std::hypot(w.body(skel).vx, w.body(skel).vz), c.speed, 1e-9) << c.name;
  }
}

TEST(SkeletonActions, GoingHomeHealsAndArrivingMakesWhole) {
  SkeletonWorld w;
  const std::uint32_t far = w.add_skeleton({.x = 10.0, .home = home_at(0.0, 0.0), .alert = 2, .health = 60.0});
  const std::uint32_t near = w.add_skeleton({.x = 40.0, .home = home_at(41.0, 0.0), .alert = 2, .health = 60.0});
  w.health(far).current = 30.0;
  w.health(near).current = 30.0;
  w.tick();
  // Healing is a share of the full health per second: 0.15 * 60 = 9 a second, 0.3 in this tick.
  EXPECT_NEAR(w.health(far).current, 30.0 + 0.15 * 60.0 * kSkelTestTick, 1e-9);
  EXPECT_EQ(w.mind(far).alert, 2);
  EXPECT_LT(w.body(far).vx, 0.0);  // on its way home
  // One metre from home counts as arrived: the health jumps to full, the alert state returns to
  // calm and a new wait of 2 to 5 seconds is drawn before it wanders.
  EXPECT_EQ(w.health(near).current, 60.0);
  EXPECT_EQ(w.mind(near).alert, 0);
  EXPECT_GE(w.mind(near).wander_wait, 2.0);
  EXPECT_LT(w.mind(near).wander_wait, 5.0);
}

TEST(SkeletonActions, TimersStandStillWhileFrozenAndRunAtHalfSpeedWhenSlowed) {
  struct Case {
    std::string name;
    bool loaded;
    double hold;
    double slow;
    double advance;
    double chill_share = 0.5;  // the tuning's share of time a chilled foe keeps
  };
  // A stopped clock gains nothing, a chilled one gains its share of the tick: a sixtieth of a
  // second at 0.5, a 120th at 0.25. The last case shows that the share has no effect without a
  // chill.
  const std::vector<Case> cases{
      {"free", true, 0.0, 0.0, kSkelTestTick},
      {"area not loaded", false, 0.0, 0.0, 0.0},
      {"held", true, 1.0, 0.0, 0.0},
      {"slowed", true, 0.0, 1.0, 0.5 * kSkelTestTick},
      {"slowed, the tuning's chill share at a quarter", true, 0.0, 1.0, 0.25 * kSkelTestTick, 0.25},
      {"free, the tuning's chill share at a quarter", true, 0.0, 0.0, kSkelTestTick, 0.25},
  };
  for (const Case& c : cases) {
    SkeletonWorld w;
    w.tuning().draw_time = 0.9;  // not the skeletons' slow factor
    w.tuning().slowed_time_factor = c.chill_share;
    w.ground->loaded = c.loaded;
    const std::uint32_t skel = w.add_skeleton({.home = home_at(0.0, 0.0), .state = kFoeRecover});
    // Long enough that the recovery does not end and reset the state's clock.
    w.foe(skel).state_length = 10.0;
    w.foe(skel).engage_cooldown = 1.0;
    w.foe(skel).hold_time = c.hold;
    w.foe(skel).slow_time = c.slow;
    w.body(skel).vx = 1.0;
    w.tick();
    EXPECT_NEAR(w.foe(skel).state_time, c.advance, 1e-12) << c.name;
    // The cooldown runs on the same scaled clock as the state, so a chill also delays the next
    // slot.
    EXPECT_NEAR(w.foe(skel).engage_cooldown, 1.0 - c.advance, 1e-12) << c.name;
    // The body is at rest after one tick in each case, whether its clock ran or stood still.
    EXPECT_EQ(w.body(skel).vx, 0.0) << c.name;
  }
}

TEST(SkeletonActions, SkeletonsKeepTheirSpacing) {
  SkeletonWorld w;
  const std::uint32_t a = w.add_skeleton({.x = 0.0, .home = home_at(0.0, 0.0)});
  const std::uint32_t b = w.add_skeleton({.x = 0.6, .home = home_at(0.6, 0.0)});
  // Long waits, and wander points where the skeletons already stand, leave the spacing as the only
  // thing that moves them.
  w.mind(a).wander_wait = 100.0;
  w.mind(b).wander_wait = 100.0;
  w.mind(a).wander_x = 0.0;
  w.mind(b).wander_x = 0.6;
  w.tick();
  EXPECT_LT(w.body(a).vx, 0.0);
  EXPECT_GT(w.body(b).vx, 0.0);
  // The pushes must be equal and opposite, whichever of the two is stepped first.
  EXPECT_NEAR(w.body(a).vx, -w.body(b).vx, 1e-12);
}

TEST(SkeletonActions, AHunterInACaveFollowsTheWayAroundTheBend) {
  SkeletonWorld w;
  w.ways().ways.push_back(testing::straight_cave(0.0, 0.0, 0.0, 10));
  w.ground->cave_areas.push_back({-8.0, -8.0, 53.0, 8.0});
  // The straight line from (25, 3) to the player at (45, 1) meets x = 32 at z = 2.3, inside the
  // rock, while the middle of the cave at z = 0 stays open.
  w.ground->rock.push_back({32.0, -50.0, 0.5, 33.0, 50.0, 50.0});  // the bend hides the player's side
  w.add_player(45.0, 1.0);
  const std::uint32_t skel = w.add_skeleton({.x = 25.0, .z = 3.0, .home = home_at(25.0, 3.0), .alert = 1});
  w.tick();
  // Node 7 lies at (35, 0): the skeleton heads along +x and toward z = 0.
  EXPECT_GT(w.body(skel).vx, 0.0);
  EXPECT_LT(w.body(skel).vz, 0.0);
}

}  // namespace
}  // namespace ov_sim::systems::foes::skeletons
