/*
 * Checks the archer's aim as plain arithmetic first, then whole archers in a small skeleton world
 * stepped tick by tick. The world tests read back foe state, body velocity, projectiles and sent
 * events. Their tick counts rest on one timeline: the first tick starts the draw, and the 33rd
 * tick after it ends the draw.
 */
#include "ov_sim/systems/foes/archers.hpp"

#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/player/spells.hpp"
#include "ov_sim/testing/skeleton_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ov_sim::systems::foes::skeletons {
namespace {

using testing::SkeletonWorld;

// A draw of 1.1 s therefore takes 33 ticks.
constexpr double kArcherTestTick = 1.0 / 30.0;
constexpr double kArcherTestDegree = 3.141592653589793 / 180.0;

TEST(ArcherAim, ThePitchOfTheLowerArc) {
  struct Case {
    std::string name;
    double distance;
    double rise;
    double pitch;
  };
  // 200 m is beyond the roughly 92 m (30² / 9.8) a shot at 30 m/s covers on level ground, so the
  // fallback angle is expected.
  const double far_pitch = 3.141592653589793 / 4.0;
  const std::vector<Case> cases{
      {"20 m on level ground", 20.0, -0.3, std::atan((900.0 - std::sqrt(776876.0)) / 196.0)},
      {"out of range", 200.0, 0.0, far_pitch},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(launch_pitch(30.0, 9.8, c.distance, c.rise), c.pitch, 1e-12) << c.name;
  }
  // Pins the result as a plain number, about 5.4°, apart from the formula written out in the
  // table.
  EXPECT_NEAR(launch_pitch(30.0, 9.8, 20.0, -0.3), 0.0946, 5e-5);
}

TEST(ArcherAim, LeadsARunningPlayerTwice) {
  const Tuning tuning = Tuning::defaults();
  const components::Body archer{};
  const SkeletonTarget standing{.x = 0.0, .z = -20.0, .radius = 0.4};
  SkeletonTarget running = standing;
  running.vx = 5.0;
  const ArrowAim still = aim_arrow(tuning, archer, standing);
  EXPECT_NEAR(still.yaw, 0.0, 1e-12);
  EXPECT_NEAR(still.pitch, 0.0946, 5e-5);
  const ArrowAim led = aim_arrow(tuning, archer, running);
  // Repeats the two passes by hand: the first lead is 20 / 30 × 5 ≈ 3.33 m, which lengthens the
  // distance to about 20.28 m, and the second lead follows from that. A single pass would miss the
  // tolerance of the yaw check.
  const double d1 = std::hypot(20.0 / 30.0 * 5.0, 20.0);
  const double lead = 5.0 * d1 / 30.0;  // about 3.38 m along the run
  EXPECT_NEAR(lead, 3.38, 5e-3);
  EXPECT_NEAR(led.yaw, std::atan2(-lead, 20.0), 1e-12);
}

TEST(ArcherSteps, KeepsItsDistanceFromThePlayer) {
  // The archer's wanted velocity is kept when the body already moves with it.
  struct Case {
    std::string name;
    double distance;
    double vx;
    double vz;
  };
  // With the archer on the +x side of the player, away is +x and circling goes along z. Backing
  // off therefore gives 2.625 m/s in x and 0.3 of that in z.
  const double back = 3.5 * 0.75;
  const std::vector<Case> cases{
      {"5 m: backs off drifting sideways", 5.0, back, back * 0.3},
      {"10 m: circles", 10.0, 0.0, 3.5 * 0.55 * 0.6},
      {"15 m: still circles", 15.0, 0.0, 3.5 * 0.55 * 0.6},
      {"20 m: closes in", 20.0, -3.5, 0.0},
      {"30 m: closes in", 30.0, -3.5, 0.0},
  };
  for (const Case& c : cases) {
    SkeletonWorld w;
    w.add_player(0.0, 0.0);
    const std::uint32_t archer = w.add_skeleton({.x = c.distance, .role = kArcherRole});
    // Still reloading after the tick, so that an archer in range moves instead of drawing.
    w.foe(archer).reload_time = 5.0;
    w.body(archer).vx = c.vx;
    w.body(archer).vz = c.vz;
    w.tick();
    EXPECT_EQ(w.foe(archer).state, fighting::kFoeReady) << c.name;
    EXPECT_NEAR(w.body(archer).vx, c.vx, 1e-9) << c.name;
    EXPECT_NEAR(w.body(archer).vz, c.vz, 1e-9) << c.name;
  }
  EXPECT_NEAR(std::hypot(back, back * 0.3), 2.74, 5e-3);
}

// The pairs of cases stand on either side of a limit: 26 m still draws and 26.5 m does not, while
// a height difference of exactly 12 m is already too much.
TEST(ArcherSteps, DrawsOnlyInRangeLoadedAndAbleToAct) {
  struct Case {
    std::string name;
    double distance;
    double height;
    double reload;
    std::uint8_t can_act;
    bool draws;
  };
  const std::vector<Case> cases{
      {"26 m", 26.0, 0.0, 0.0, 1, true},
      {"26.5 m", 26.5, 0.0, 0.0, 1, false},
      {"11.9 m below", 10.0, -11.9, 0.0, 1, true},
      {"12 m above", 10.0, 12.0, 0.0, 1, false},
      {"still reloading", 10.0, 0.0, 0.1, 1, false},
      {"reloaded this tick", 10.0, 0.0, kArcherTestTick, 1, true},
      {"cannot act", 10.0, 0.0, 0.0, 0, false},
  };
  for (const Case& c : cases) {
    SkeletonWorld w;
    w.add_player(c.distance, 0.0, c.height);
    const std::uint32_t archer = w.add_skeleton({.role = kArcherRole});
    w.foe(archer).reload_time = c.reload;
    w.foe(archer).can_act = c.can_act;
    w.tick();
    EXPECT_EQ(w.foe(archer).state, c.draws ? fighting::kFoeWindUp : fighting::kFoeReady) << c.name;
    // The event must go out with the change of state, once per draw and not at all otherwise.
    EXPECT_EQ(w.acts.sent<fighters::AttackWindUp>().size(), c.draws ? 1u : 0u) << c.name;
    EXPECT_EQ(w.foe(archer).engaged, 0) << c.name;
  }
}

// Follows one shot from draw to recovery. The archer stands 2 m up and 20 m from a player who does
// not move, so no lead enters the yaw and any deviation is spread.
TEST(ArcherSteps, ShootsAnArrowAtThePlayer) {
  struct Case {
    std::string name;
    double phase;
    double damage;
  };
  // The same arrow does three quarters of its night damage by day.
  const std::vector<Case> cases{{"at night", 0.73, 8.0}, {"by day", 0.23, 6.0}};
  for (const Case& c : cases) {
    SkeletonWorld w;
    w.set_day_phase(c.phase);
    w.add_player(0.0, -20.0);
    const std::uint32_t archer =
        w.add_skeleton({.y = 2.0, .role = kArcherRole, .damage_factor = 1.0, .level = 4});
    w.tick();  // the draw
    ASSERT_EQ(w.foe(archer).state, fighting::kFoeWindUp) << c.name;
    // Noted before the shot, to show that the arrow takes the very next id.
    const std::uint32_t next = w.world.resource<ids::Ids>().next;
    // One tick short of the full draw: 32 / 30 ≈ 1.07 s of 1.1 s, so nothing may have flown yet.
    w.ticks(32);
    EXPECT_TRUE(w.projectiles().list.empty()) << c.name;
    w.tick();  // 1.1 s: the shot
    ASSERT_EQ(w.projectiles().list.size(), 1u) << c.name;
    const fighting::Projectile& arrow = w.projectiles().list.front();
    EXPECT_EQ(arrow.foe_shot, 1u);
    EXPECT_EQ(arrow.id, next);
    EXPECT_EQ(arrow.owner, archer);
    EXPECT_EQ(arrow.level, 4u);
    EXPECT_EQ(arrow.kind, fighting::ProjectileKind::Arrow);
    EXPECT_NEAR(arrow.damage, c.damage, 1e-12) << c.name;
    EXPECT_NEAR(arrow.lifetime, 4.0, 1e-12);
    EXPECT_NEAR(std::sqrt(arrow.vx * arrow.vx + arrow.vy * arrow.vy + arrow.vz * arrow.vz), 30.0, 1e-9);
    const double ox = arrow.x - w.body(archer).x;
    const double oy = arrow.y - (2.0 + 1.45);
    const double oz = arrow.z - w.body(archer).z;
    EXPECT_NEAR(std::sqrt(ox * ox + oy * oy + oz * oz), 0.5, 1e-9);
    // The start offset and the velocity must share one direction, so the arrow leaves along its
    // own path.
    EXPECT_NEAR(ox / 0.5, arrow.vx / 30.0, 1e-9);
    // Aimed at the player, within the spread, at the pitch of a 20 m shot 2.3 m down.
    const double pitch = std::asin(arrow.vy / 30.0);
    const double spread = 1.6 * kArcherTestDegree;
    // The rise is player height 0 + 1.15 less the bow's 2 + 1.45, that is −2.3 m. The pitch may
    // stray only 0.6 as far as the yaw.
    EXPECT_NEAR(pitch, launch_pitch(30.0, 9.8, 20.0, 1.15 - 3.45), 0.6 * spread + 1e-12);
    EXPECT_NEAR(std::atan2(-arrow.vx, -arrow.vz), 0.0, spread + 1e-12);
    EXPECT_EQ(w.foe(archer).state, kFoeRecover);
    // Still the full reload: it is set after this tick's countdown has run.
    EXPECT_NEAR(w.foe(archer).reload_time, 1.4, 1e-12);
    const auto launched = w.acts.sent<player::ProjectileLaunched>();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].owner, archer);
    EXPECT_EQ(launched[0].x, arrow.x);
    EXPECT_EQ(launched[0].vz, arrow.vz);
    EXPECT_EQ(launched[0].power, 1.0);
  }
}

TEST(ArcherSteps, ADrawWithoutATargetEndsWithoutAShot) {
  SkeletonWorld w;
  const std::uint32_t player = w.add_player(0.0, -20.0);
  const std::uint32_t archer = w.add_skeleton({.role = kArcherRole});
  w.tick();
  ASSERT_EQ(w.foe(archer).state, fighting::kFoeWindUp);
  // A fallen player is no longer a target, so the archer finishes its draw with nobody to aim at.
  w.combat(player).state = fighting::kCombatFallen;
  w.ticks(33);
  EXPECT_TRUE(w.projectiles().list.empty());
  // It recovers and reloads just as after a shot, so losing the target does not give it a quicker
  // next draw.
  EXPECT_EQ(w.foe(archer).state, kFoeRecover);
  EXPECT_NEAR(w.foe(archer).reload_time, 1.4, 1e-12);
}

TEST(ArcherSteps, TwoArchersShootingTogetherTakeConsecutiveIds) {
  SkeletonWorld w;
  w.add_player(0.0, -20.0);
  const std::uint32_t first = w.add_skeleton({.x = -3.0, .role = kArcherRole});
  const std::uint32_t second = w.add_skeleton({.x = 3.0, .role = kArcherRole});
  // One tick to start both draws and 33 to finish them, so both arrows leave in the same tick.
  w.ticks(34);
  ASSERT_EQ(w.projectiles().list.size(), 2u);
  EXPECT_EQ(w.projectiles().list[0].owner, first);
  EXPECT_EQ(w.projectiles().list[1].owner, second);
  // Each archer takes its id and appends its arrow in one go, so list order and id order agree.
  EXPECT_EQ(w.projectiles().list[1].id, w.projectiles().list[0].id + 1);
}

}  // namespace
}  // namespace ov_sim::systems::foes::skeletons
