/*
 * Tries the projectile system on small fight worlds in which the bodies and shots are placed by
 * hand. The pure helpers cylinder_hit, seen_tick and rewind_slot are called directly. The rest
 * goes through shoot, which puts a shot in the world's list, and fly_for, which runs
 * step_projectiles tick by tick and gathers the hits it sends; damage is then read from the
 * bodies' components. A shot at 30 m/s moves 1 m a tick, and the distances in the flight tests are
 * built on that.
 */
#include "ov_sim/systems/combat/projectiles.hpp"

#include "ov_sim/history.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::combat {
namespace {

using ov_sim::fighting::Projectile;
using ov_sim::fighting::ProjectileKind;
using ov_sim::testing::FightWorld;

// Runs the projectiles system `ticks` times on the world (no terrain: the ground lies at 0) and answers every
// `ProjectileHit` with the tick it came in.
struct Flight {
  // The tick is counted from 1 within one call of fly_for, apart from the world's SimClock.
  std::vector<std::pair<int, ProjectileHit>> hits;
};

// Only step_projectiles is scheduled, so no other system moves bodies or advances SimClock between
// the runs: a shot is judged at whatever tick the test left there. A second call goes on with the
// shots still in the list.
Flight fly_for(FightWorld& w, int ticks) {
  ov_ecs::Schedule schedule("test");
  schedule.add_systems(ov_ecs::system<&step_projectiles>());
  if (!schedule.initialize(w.world())) ov_base::fatal("no schedule");
  Flight flight;
  for (int tick = 1; tick <= ticks; ++tick) {
    // Emptied before each run, or a hit of an earlier tick would be gathered again in every later
    // one.
    w.world().resource_mut<events::Events>().log.clear();
    schedule.run(w.world());
    for (const events::Event& e : w.world().resource<events::Events>().log) {
      if (const ProjectileHit* hit = e.get<ProjectileHit>()) flight.hits.push_back({tick, *hit});
    }
  }
  return flight;
}

// The shot goes straight into the list, past any drawing or casting; fields a test does not name
// keep the defaults of Projectile.
void shoot(FightWorld& w, const Projectile& p) { w.world().resource_mut<fighting::Projectiles>().list.push_back(p); }

TEST(CylinderHit, FindsTheEntryAndTheStartInside) {
  struct Case {
    std::string name;
    double x, y, z, dx, dy, dz;
    std::optional<double> t;
  };
  // A cylinder of radius 0.44 (0.5 with the margin) at the origin over [0, 2].
  const std::vector<Case> cases = {
      {"starts inside", 0.1, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0},
      {"enters halfway", -1.5, 1.0, 0.0, 2.0, 0.0, 0.0, 0.5},
      {"stops short", -3.0, 1.0, 0.0, 2.0, 0.0, 0.0, std::nullopt},
      {"passes above", -1.5, 2.5, 0.0, 2.0, 0.0, 0.0, std::nullopt},
      {"falls straight outside", 0.6, 1.0, 0.0, 0.0, -1.0, 0.0, std::nullopt},
      {"falls straight inside", 0.3, 1.0, 0.0, 0.0, -1.0, 0.0, 0.0},
      {"top of the band counts", -1.5, 2.0, 0.0, 2.0, 0.0, 0.0, 0.5},
  };
  // With the widened radius of 0.5, the step from x = -1.5 to 0.5 enters at x = -0.5, after 1 of
  // its 2 metres, so t = 0.5. A start already inside gives 0, whichever way the step goes.
  for (const Case& c : cases) {
    const auto t = cylinder_hit(c.x, c.y, c.z, c.dx, c.dy, c.dz, 0.0, 0.0, 0.44, 0.0, 2.0);
    // A mismatch ends the test here, so the expected value exists whenever t does.
    ASSERT_EQ(t.has_value(), c.t.has_value()) << c.name;
    if (t) {
      EXPECT_NEAR(*t, *c.t, 1e-12) << c.name;
    }
  }
}

TEST(CylinderHit, ABodyOrStepWithNoPlaceIsNeverMet) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    double x, y, dx, dy, cx, radius, bottom;
    std::optional<double> t;
  };
  // A step along x at the height of a cylinder over [bottom, 2] at (cx, 0).
  const std::vector<Case> cases = {
      {"centre not a number", -1.5, 1.0, 2.0, 0.0, kNaN, 0.44, 0.0, std::nullopt},
      {"centre far off", -1.5, 1.0, 2.0, 0.0, -kInf, 0.44, 0.0, std::nullopt},
      {"centre far off, a step across", -1.5, 1.0, 0.0, 0.0, kInf, 0.44, 0.0, std::nullopt},
      {"start not a number", kNaN, 1.0, 2.0, 0.0, 0.0, 0.44, 0.0, std::nullopt},
      {"step not a number", -1.5, 1.0, kNaN, 0.0, 0.0, 0.44, 0.0, std::nullopt},
      {"rise not a number", 0.1, 1.0, 1.0, kNaN, 0.0, 0.44, 0.0, std::nullopt},
      {"band not a number", 0.1, 1.0, 1.0, 0.0, 0.0, 0.44, kNaN, std::nullopt},
      {"endless radius holds the start", -1.5, 1.0, 2.0, 0.0, 0.0, kInf, 0.0, 0.0},
  };
  // Comparisons with NaN are false, so a check of the form "skip when too far" would let such a
  // body through; these cases hold the hit test to answering none. An infinite radius is
  // different: the finite start lies inside it, so the answer is exactly 0.
  for (const Case& c : cases) {
    const auto t = cylinder_hit(c.x, c.y, 0.0, c.dx, c.dy, 0.0, c.cx, 0.0, c.radius, c.bottom, 2.0);
    ASSERT_EQ(t.has_value(), c.t.has_value()) << c.name;
    if (t) {
      EXPECT_EQ(*t, *c.t) << c.name;
    }
  }
}

TEST(StepProjectiles, AnEmptyListSendsNothing) {
  FightWorld w;
  EXPECT_TRUE(fly_for(w, 3).hits.empty());
}

TEST(StepProjectiles, ABoltThatMeetsNothingIsRemovedOnItsHundredAndTwentyFirstTick) {
  FightWorld w;
  // A lifetime of 4 s at 30 ticks a second gives 120 ticks of flight, and the bolt is taken out in
  // the one after. It starts 50 m up so that the ground does not stop it first.
  shoot(w, {.x = 0, .y = 50, .z = 0, .vx = 1.0, .lifetime = 4.0, .id = 90, .kind = ProjectileKind::FireBolt});
  const Flight flight = fly_for(w, 130);
  ASSERT_EQ(flight.hits.size(), 1u);
  EXPECT_EQ(flight.hits[0].first, 121);
  EXPECT_EQ(flight.hits[0].second.code, kHitGone);
  EXPECT_TRUE(w.world().resource<fighting::Projectiles>().list.empty());
}

TEST(StepProjectiles, AnArrowFallingStraightIsStoppedByTheGround) {
  FightWorld w;
  // At 20 m/s the arrow needs about 0.1 s, some three ticks, for its 2 m, well within the ten
  // allowed.
  shoot(w, {.x = 3, .y = 2, .z = 3, .vy = -20.0, .lifetime = 4.0, .kind = ProjectileKind::Arrow});
  const Flight flight = fly_for(w, 10);
  ASSERT_EQ(flight.hits.size(), 1u);
  EXPECT_EQ(flight.hits[0].second.code, 3);  // plain ground
  EXPECT_NEAR(flight.hits[0].second.y, 0.0, 0.01);
}

TEST(StepProjectiles, AnArrowStartingInAFoeHitsItAtOnceAndLands) {
  FightWorld w;
  const auto knight = w.player(0.0, 10.0);
  const auto bones = w.foe({.z = 0.0, .health = 100.0});
  // The start lies 0.1 m from the foe's axis, so the body is met at t = 0 although the arrow would
  // travel 1 m this tick; the hit is therefore reported at the starting z.
  shoot(w, {.x = 0.1, .y = 1.0, .z = 0.0, .vz = -30.0, .power = 1.0, .lifetime = 4.0, .owner = w.id_of(knight),
            .kind = ProjectileKind::Arrow});
  const Flight flight = fly_for(w, 1);
  ASSERT_EQ(flight.hits.size(), 1u);
  EXPECT_EQ(flight.hits[0].second.code, kHitBody);
  EXPECT_EQ(flight.hits[0].second.target, w.id_of(bones));
  EXPECT_DOUBLE_EQ(flight.hits[0].second.z, 0.0);  // stopped where it was
  // A full draw with no skill: 45 × the worn ranged gear.
  const double gear = gear_factor(w.get<fighting::Gear>(knight), ov_rules::items::EffectKind::ArrowDamage);
  EXPECT_DOUBLE_EQ(w.get<components::Health>(bones).current, 100.0 - 45.0 * gear);
}

// Shots grazing a foe on every side, a hair inside and a hair outside its widened radius, and ones passing just
// over its head: each hits the foe exactly when the hit test over its step says so, however the bodies are sorted.
TEST(StepProjectiles, AShotGrazingAFoeHitsItExactlyWhenTheHitTestSaysSo) {
  int hits = 0;
  int cases = 0;
  // Directions in radians, with pi/2 among them, where the x part of the step all but vanishes.
  for (const double angle : {0.3, 1.5707963267948966, 2.5, -2.0}) {
    // Sideways offsets around 0.46, the foe's radius of 0.4 plus the margin of 0.06. Of the two
    // heights, the second lies a billionth of a metre over its top.
    for (const double side : {0.46 - 1e-4, 0.46 - 1e-9, 0.46 + 1e-9, -0.46 - 1e-6}) {
      for (const double height : {1.0, 1.85 + 1e-9}) {
        FightWorld w;
        const auto knight = w.player(50.0, 50.0);
        for (int i = 0; i < 6; ++i) w.foe({.x = 2.0 * i - 5.0, .z = 7.0, .health = 1e9});  // a row behind it
        const auto bones = w.foe({.x = 0.0, .z = 0.0, .health = 1e9});
        const double ux = std::cos(angle);
        const double uz = std::sin(angle);
        // The start is half a metre back along the path and moved sideways by `side`, so the
        // one-metre step is closest to the foe's axis at its middle, at the distance |side|.
        const double x = -0.5 * ux - side * uz;
        const double z = -0.5 * uz + side * ux;
        // A step of (ux, uz) is what 30 m/s covers in one tick, so the direct call and the system
        // judge the same path.
        const auto expected = cylinder_hit(x, height, z, ux, 0.0, uz, 0.0, 0.0, 0.4, 0.0, 1.85);
        shoot(w, {.x = x, .y = height, .z = z, .vx = 30.0 * ux, .vz = 30.0 * uz, .lifetime = 4.0,
                  .owner = w.id_of(knight), .kind = ProjectileKind::IceShard});
        const Flight flight = fly_for(w, 1);
        const bool hit = !flight.hits.empty() && flight.hits[0].second.target == w.id_of(bones);
        EXPECT_EQ(hit, expected.has_value()) << "angle " << angle << " side " << side << " height " << height;
        hits += hit ? 1 : 0;
        ++cases;
      }
    }
  }
  // Keeps the comparison from passing on hits alone or misses alone: of the 32 cases, the 8 at
  // height 1.0 with `side` just under 0.46 should hit and the others miss.
  EXPECT_GT(hits, 5);
  EXPECT_LT(hits, cases);
}

TEST(StepProjectiles, APlayersShotNeverHitsItsShooterAndNoPlayerWithoutFriendlyFire) {
  for (const bool friendly : {false, true}) {
    WorldOptions options;
    options.friendlyFire = friendly;
    FightWorld w(options);
    const auto knight = w.player(0.0, 0.0);
    const auto other = w.player(0.0, -3.0);
    // The shot starts inside its own shooter and covers about 5 m in five ticks, so its path
    // crosses both the shooter and the player 3 m ahead. Only the second may stop it, and only
    // with friendly fire.
    shoot(w, {.x = 0.0, .y = 1.0, .z = 0.0, .vz = -30.0, .lifetime = 4.0, .owner = w.id_of(knight),
              .kind = ProjectileKind::IceShard});
    const Flight flight = fly_for(w, 5);
    EXPECT_EQ(flight.hits.size(), friendly ? 1u : 0u) << friendly;
    if (friendly) {
      ASSERT_EQ(flight.hits.size(), 1u);
      EXPECT_EQ(flight.hits[0].second.target, w.id_of(other));
    }
  }
}

TEST(StepProjectiles, AFoesArrowIsStoppedByAGuardFacingTheArcher) {
  for (const bool guarding : {false, true}) {
    FightWorld w;
    const auto knight = w.player(0.0, 0.0);  // faces −z, towards the archer
    const auto archer = w.foe({.z = -20.0});
    fighting::Combat& combat = w.get<fighting::Combat>(knight);
    combat.blocking = guarding;
    combat.aux_time = 0.1;
    // From 1 m before the knight the arrow arrives in its first tick, flying towards +z and so
    // against the side he faces.
    shoot(w, {.foe_shot = 1, .damage = 12.0, .x = 0.0, .y = 1.0, .z = -1.0, .vz = 30.0, .lifetime = 4.0,
              .owner = w.id_of(archer), .kind = ProjectileKind::Arrow});
    fly_for(w, 2);
    // Health below 100 means the arrow got through; the two runs differ only in `blocking`.
    EXPECT_EQ(w.get<components::Health>(knight).current < 100.0, !guarding) << guarding;
  }
}

TEST(StepProjectiles, AFireBoltBurstsAroundItsLandingButNotOnTheFoeItStruck) {
  FightWorld w;
  const auto knight = w.player(0.0, 20.0);
  const auto first = w.foe({.z = 0.0, .health = 100.0});
  const auto near = w.foe({.x = 1.5, .z = 0.0, .health = 100.0});
  const auto far = w.foe({.x = 6.0, .z = 0.0, .health = 100.0});
  // The step runs from z = 1.2 to 0.2 and enters the first foe on the way. From there the
  // neighbour stands roughly 1.6 m off and the last foe about 6 m, one inside the burst and one
  // outside.
  shoot(w, {.x = 0.0, .y = 1.0, .z = 1.2, .vz = -30.0, .power = 1.0, .lifetime = 4.0, .owner = w.id_of(knight),
            .kind = ProjectileKind::FireBolt});
  const Flight flight = fly_for(w, 1);
  ASSERT_EQ(flight.hits.size(), 1u);
  EXPECT_EQ(flight.hits[0].second.target, w.id_of(first));
  EXPECT_LT(w.get<components::Health>(first).current, 100.0);
  EXPECT_LT(w.get<components::Health>(near).current, 100.0);
  EXPECT_GT(w.get<fighting::Foe>(near).burn_time, 0.0);
  EXPECT_EQ(w.get<components::Health>(far).current, 100.0);
}

TEST(StepProjectiles, AFireBoltStrikingAPlayerLeavesHimOutOfItsBurst) {
  WorldOptions options;
  options.friendlyFire = true;
  FightWorld w(options);
  const auto knight = w.player(0.0, 20.0);
  w.get<fighting::Gear>(knight).worn.fill(ov_rules::items::kNoItem);  // the base numbers, no spell gear
  const auto struck = w.player(0.0, 0.0);
  const auto beside = w.player(1.5, 0.0);
  shoot(w, {.x = 0.0, .y = 1.0, .z = 1.2, .vz = -30.0, .power = 1.0, .lifetime = 4.0, .owner = w.id_of(knight),
            .kind = ProjectileKind::FireBolt});
  // Had the burst reached the struck player too, he would have lost another 5 and stood at 85
  // instead of 90.
  const Flight flight = fly_for(w, 1);
  ASSERT_EQ(flight.hits.size(), 1u);
  EXPECT_EQ(flight.hits[0].second.target, w.id_of(struck));
  // Players deal each other half: the bolt's 20, and 0.5 of the burst's 10 to a bystander.
  EXPECT_EQ(w.get<components::Health>(struck).current, 100.0 - 0.5 * 20.0) << "the bolt alone, no burst on top";
  EXPECT_EQ(w.get<components::Health>(beside).current, 100.0 - 0.5 * 10.0);
}

// A foe walks across the line of fire: in line at tick 10, 2 m to the side by tick 14. The knight's shot
// leaves at tick 14 (the clock as the last tick left it) from 1 m short of the foe's line.
struct CrossingShot {
  // The world has to be declared first: the two members below are created in it, and members are
  // initialised in the order of their declaration.
  FightWorld w;
  ov_ecs::Entity knight = w.player(0.0, 0.0);
  ov_ecs::Entity bones = w.foe({.x = 0.0, .z = 5.0, .health = 1e9});

  CrossingShot() {
    ov_ecs::Schedule recording("history");
    recording.add_systems(ov_ecs::system<&history::record_history>());
    if (!recording.initialize(w.world())) ov_base::fatal("no schedule");
    // The foe is moved before the tick is recorded, so the record of tick 13 holds it at x = 1.5
    // and that of tick 14 at x = 2.0, where its body then stays.
    for (std::uint64_t tick = 1; tick <= 14; ++tick) {
      w.get<components::Body>(bones).x = tick <= 10 ? 0.0 : 0.5 * static_cast<double>(tick - 10);
      w.world().resource_mut<SimClock>().ticks = tick;
      recording.run(w.world());
    }
  }

  // Whether the shot meets the foe, fired with the knight's input naming `seen`.
  bool hits(std::optional<std::uint64_t> seen) {
    set_inputs(w.world().resource_mut<resources::Inputs>(),
               resources::PlayerInput{.player = w.id_of(knight), .seen_tick = seen});
    // The lifetime of 0.2 s is about six ticks, so the eight runs below see the shot to its end
    // whether it hits or not. The clock stays at 14 meanwhile.
    shoot(w, {.x = 0.0, .y = 1.0, .z = 4.0, .vz = 30.0, .lifetime = 0.2, .owner = w.id_of(knight),
              .kind = ProjectileKind::IceShard});
    const Flight flight = fly_for(w, 8);
    return !flight.hits.empty() && flight.hits[0].second.target == w.id_of(bones);
  }
};

TEST(StepProjectiles, AShotIsJudgedAgainstTheTargetsWhereTheShooterSawThem) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> seen;
    bool hit;
  };
  // Every record up to tick 10 has the foe at x = 0; in that of tick 13 it stands 1.5 m aside,
  // well beyond its radius and the margin.
  const Case cases[] = {
      {"seen while the foe was in line", 10, true},
      {"seen before the ring reaches: the oldest record, foe in line", 0, true},
      {"seen after it left the line", 13, false},
      {"seen now", 14, false},
      {"no seen tick: present positions", std::nullopt, false},
  };
  for (const Case& c : cases) {
    CrossingShot shot;
    EXPECT_EQ(shot.hits(c.seen), c.hit) << c.name;
  }
}

TEST(StepProjectiles, AnotherPlayersSeenTickDoesNotRewindTheShooter) {
  CrossingShot shot;
  const std::uint32_t knight = shot.w.id_of(shot.knight);
  // The knight has a record without a seen tick, the next id has one with it, and the id after
  // that has no record. The higher id is given first, so the halving search also relies on
  // set_inputs bringing the list into ascending order.
  const resources::PlayerInput records[] = {{.player = knight + 1, .seen_tick = 10}, {.player = knight}};
  set_inputs(shot.w.world().resource_mut<resources::Inputs>(), records);
  EXPECT_EQ(seen_tick(shot.w.world().resource<resources::Inputs>(), knight), std::nullopt);
  EXPECT_EQ(seen_tick(shot.w.world().resource<resources::Inputs>(), knight + 1), 10u);
  EXPECT_EQ(seen_tick(shot.w.world().resource<resources::Inputs>(), knight + 2), std::nullopt);
}

TEST(RewindSlot, AViewOlderThanTheRingIsJudgedByTheOldestRecord) {
  history::History history;
  history.slots.resize(3);
  // The ring holds ticks 10 to 12 with the oldest in slot 0. A null answer means judging by
  // present positions: no seen tick, or one equal to now. Tick 2 falls back to the record of 10,
  // while 11 is found as itself.
  history.slots[0].tick = 10;
  history.slots[1].tick = 11;
  history.slots[2].tick = 12;
  history.head = 0;
  EXPECT_EQ(rewind_slot(history, std::nullopt, 12), nullptr);
  EXPECT_EQ(rewind_slot(history, 12, 12), nullptr);
  ASSERT_NE(rewind_slot(history, 2, 12), nullptr);
  EXPECT_EQ(rewind_slot(history, 2, 12)->tick, 10u);
  EXPECT_EQ(rewind_slot(history, 11, 12)->tick, 11u);
}

}  // namespace
}  // namespace ov_sim::systems::combat
