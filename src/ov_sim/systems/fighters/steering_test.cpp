/*
 * Runs the steering functions for walkers and riders against small hand-built worlds of round
 * solids and compares the velocities, headings and gaits with figures worked out by hand. Most
 * tests walk a table of named cases and print the name on failure. Several of the functions write
 * into the body, reins, held heading or foe passed to them, so each table case begins with new
 * ones. Velocity changes by a limited step per tick, which is why some bodies start close to the
 * speed they are expected to reach.
 */
#include "ov_sim/systems/fighters/steering.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/systems/fighters/fighter.hpp"
#include "ov_sim/testing/solid_plain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace ov_sim::systems::fighters::steering {
namespace steering_cases {

using testing::SolidPlain;
using testing::SolidSpec;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Holds what a steering call needs and bundles it anew on each call to context(), so solids added
// to the world beforehand are part of the next call. The looped cases build a new one each time,
// which keeps one case's solids out of the next.
struct Steering {
  SolidPlain world;
  std::vector<ground::Solid> solids;
  Tuning tuning;
  // Because the start is not 0, a hold that ends 42 ticks from now (542) can be told from a bare
  // 42.
  std::int64_t tick = 500;

  SteerContext context() { return SteerContext{world, solids, tuning, tick}; }
};

TEST(SteerBody, ReachesTheWantedVelocityAtSixteenMetresPerSecondSquared) {
  Steering s;
  s.world.add({.x = 0.5, .z = 0.0, .radius = 0.3});  // right ahead: only tested for wanted speeds above 0.1
  components::Body body{.radius = 0.36};
  // One tick can change the speed by 16 / 30 ≈ 0.53 m/s, so 0.05 is reached at once, and the exact
  // result shows that the post added no sideways push.
  steer_body(s.context(), body, 0.05, 0.0);
  EXPECT_EQ(body.vx, 0.05);
  EXPECT_EQ(body.vz, 0.0);

  Steering open;
  components::Body runner{.radius = 0.36};
  // 5 / (16 / 30) = 9.375: nine ticks give 4.8 m/s, and the tenth must stop at exactly 5 instead
  // of overshooting.
  for (int tick = 1; tick <= 10; ++tick) {
    steer_body(open.context(), runner, 5.0, 0.0);
    EXPECT_EQ(runner.vx == 5.0, tick == 10) << tick;
  }
}

TEST(SteerBody, BendsAwayFromSolidsAheadOnItsFeet) {
  const double w = 0.3 + 0.36 + 0.2;
  // The push grows as the path runs nearer the post's centre. Here w = 0.86 m is both radii plus a
  // 0.2 m margin, and the post is 0.1 m off the path, so the push is 0.76 / 0.86 × 5 × 1.2 ≈ 5.30
  // m/s. At 0.9 m off, beyond w, there is none.
  const double push = (w - 0.1) / w * 5.0 * 1.2;
  const struct {
    const char* name;
    SolidSpec solid;
    double want_vz;
  } cases[] = {
      {"a post 1 m ahead, 0.1 m to the left: pushed right", {.x = 1.0, .z = 0.1, .radius = 0.3}, -push},
      {"the same post on the other side", {.x = 1.0, .z = -0.1, .radius = 0.3}, push},
      {"a post behind", {.x = -1.0, .z = 0.1, .radius = 0.3}, 0.0},
      {"a post 2.3 m ahead", {.x = 2.3, .z = 0.1, .radius = 0.3}, 0.0},
      {"a post wide of the path", {.x = 1.0, .z = 0.9, .radius = 0.3}, 0.0},
      {"a beam hanging 1 m above the feet", {.x = 1.0, .z = 0.1, .radius = 0.3, .base = 1.0, .top = 2.0, .base_kind = 1}, 0.0},
      {"a beam at waist height", {.x = 1.0, .z = 0.1, .radius = 0.3, .base = 0.5, .top = 2.0, .base_kind = 1}, -push},
  };
  for (const auto& c : cases) {
    Steering s;
    s.world.add(c.solid);
    // Already moving almost as wanted, so one tick shows the bent velocity itself.
    components::Body body{.vx = 5.0, .vz = c.want_vz * 0.95, .radius = 0.36};
    // Starting at 95% of 5.30 m/s leaves about 0.27 m/s to gain, less than the 0.53 m/s one tick
    // allows.
    steer_body(s.context(), body, 5.0, 0.0);
    EXPECT_NEAR(body.vz, c.want_vz, 1e-12) << c.name;
    // Bending adds sideways speed only; the forward part of the wanted velocity stays whole.
    EXPECT_EQ(body.vx, 5.0) << c.name;
  }
}

TEST(SteerHorse, TakesTheOpenHeadingNearestTheTargetAndKeepsTheSideItPasses) {
  // The rider faces −z; the point lies 10 m ahead, so t = 0. A post just ahead, a little left or right.
  const struct {
    const char* name;
    std::optional<double> post_x;
    double side;
    double want_heading;
    double want_side;
  } cases[] = {
      {"open ahead", std::nullopt, 1.0, 0.0, 1.0},
      {"open ahead, passing left", std::nullopt, -1.0, 0.0, -1.0},
      {"t blocked, t + 0.22 free", 0.15, 1.0, 0.22, 1.0},
      {"t blocked, only t - 0.22 free", -0.15, 1.0, -0.22, -1.0},
      {"no side yet counts as +1", 0.15, 0.0, 0.22, 1.0},
  };
  for (const auto& c : cases) {
    Steering s;
    // The two radii add up to 0.3 m. With the post at x = 0.15, the line straight ahead passes its
    // centre at 0.15 m, heading −0.22 at about 0.18 m and heading +0.22, which turns toward −x, at
    // about 0.47 m, so only the last is open. A post at −0.15 mirrors this, and the side then
    // flips to −1.
    if (c.post_x) s.world.add({.x = *c.post_x, .z = -1.5, .radius = 0.1, .top = kInf});
    components::Body rider{.heading = 0.0, .radius = 0.2};
    double side = c.side;
    std::optional<HeadingHold> hold;
    ReinCommand out;
    const auto [turn, heading] = steer_horse(out, s.context(), side, hold, rider, 0.0, 0.0, -10.0, 3);
    EXPECT_NEAR(heading, c.want_heading, 1e-12) << c.name;
    // The rider starts at heading 0, so the turn equals the new heading.
    EXPECT_NEAR(turn, c.want_heading, 1e-12) << c.name;
    EXPECT_EQ(side, c.want_side) << c.name;
    // A free heading inside the fan needs no way around, so no hold may be left behind.
    EXPECT_FALSE(hold) << c.name;
    EXPECT_EQ(out.reins.mode, riding::kReinsHeading) << c.name;
    EXPECT_EQ(out.reins.x, heading) << c.name;
    EXPECT_EQ(out.rider_heading, heading) << c.name;
    EXPECT_EQ(out.reins.y, 1.0) << c.name;
    EXPECT_TRUE(out.reins.canter) << c.name;
    EXPECT_FALSE(out.reins.gallop) << c.name;
  }
}

TEST(SteerHorse, AClosedFanHoldsAWayAroundFor42Ticks) {
  Steering s;
  for (int k = 0; k < 12; ++k) {
    const double a = k * ov_base::kTwoPi / 12.0;
    // Neighbouring centres lie 2 × 0.55 × sin 15° ≈ 0.28 m apart, less than the posts' 0.4 m
    // width, so the ring has no opening. Its inner radius of 0.35 m still leaves room for the
    // rider's 0.3 m.
    s.world.add({.x = 0.55 * ov_base::sin(a), .z = 0.55 * ov_base::cos(a), .radius = 0.2, .top = kInf});
  }
  components::Body rider{.radius = 0.3};
  double side = 1.0;
  std::optional<HeadingHold> hold;
  ReinCommand out;
  steer_horse(out, s.context(), side, hold, rider, 0.0, 0.0, -10.0, 1);
  ASSERT_TRUE(hold);
  EXPECT_EQ(hold->until, s.tick + 42);
  EXPECT_EQ(out.reins.y, 0.5);  // a walk

  // With a gap, the way around heads out through it.
  Steering gap;
  for (int k = 0; k < 12; ++k) {
    // Leaving out the posts at 60°, 90° and 120° opens about 1.33 m between the edges at 30° and
    // 150°, enough for a rider 0.6 m wide. The other gaps are only about 0.12 m.
    if (k >= 2 && k <= 4) continue;
    const double a = k * ov_base::kTwoPi / 12.0;
    gap.world.add({.x = 1.0 * ov_base::sin(a), .z = 1.0 * ov_base::cos(a), .radius = 0.2, .top = kInf});
  }
  std::optional<HeadingHold> way;
  find_way_around(gap.context(), way, rider, 0.0);
  ASSERT_TRUE(way);
  // Gap around bearing 3 × 30° from +z, that is the heading facing (sin 90°, cos 90°) = +x: heading −π/2.
  EXPECT_NEAR(ov_base::wrap_angle(way->heading - (-ov_base::kPi / 2.0)), 0.0, 0.4);
}

TEST(CornerGait, SlowsForACornerOnlyWhenBrakingWouldNotDo) {
  Tuning tuning;
  const struct {
    const char* name;
    double ahead;
    double speed;
    std::optional<std::pair<double, double>> turn;  // direction of the leg after the corner
    std::uint8_t want;
  } cases[] = {
      {"90 degrees 10 m ahead at 12 m/s", 10.0, 12.0, std::pair{0.0, 1.0}, 2},
      {"90 degrees 20 m ahead at 12 m/s", 20.0, 12.0, std::pair{0.0, 1.0}, 4},
      {"90 degrees 10 m ahead at a trot", 10.0, 5.0, std::pair{0.0, 1.0}, 4},
      {"a hairpin 3 m ahead", 3.0, 8.0, std::pair{-1.0, 0.1}, 1},
      {"a slight bend 3 m ahead at a gallop", 3.0, 12.0, std::pair{1.0, 0.7}, 3},
      {"straight on", 3.0, 12.0, std::pair{1.0, 0.0}, 4},
      {"no way point after the next", 3.0, 12.0, std::nullopt, 4},
  };
  for (const auto& c : cases) {
    std::optional<std::pair<double, double>> after;
    // The point after the corner is absolute: the corner itself plus ten times the direction. For
    // a right angle 10 m ahead that is (10, 10).
    if (c.turn) after = std::pair{c.ahead + c.turn->first * 10.0, c.turn->second * 10.0};
    // The approach runs along +x, so a positive first part of the direction goes on forward and a
    // negative one doubles back. 4 is the unrestricted result: at 12 m/s a right angle gives 2
    // from 10 m away, but 4 from 20 m.
    EXPECT_EQ(corner_gait(tuning, 0.0, 0.0, c.speed, c.ahead, 0.0, after), c.want) << c.name;
  }
}

TEST(ClearanceGait, GoesByTheNarrowestGapAlongTheWayAhead) {
  const struct {
    const char* name;
    double gap;  // from the rider's edge to the solid's
    double speed;
    double height;
    std::uint8_t want;
  } cases[] = {
      {"a wall 0.2 m beside a standing rider", 0.2, 0.0, kInf, 1},
      {"1 m beside", 1.0, 0.0, kInf, 2},
      {"2 m beside", 2.0, 0.0, kInf, 3},
      {"3 m beside", 3.0, 0.0, kInf, 4},
      {"a low kerb 0.2 m beside", 0.2, 0.0, 0.4, 4},
  };
  for (const auto& c : cases) {
    Steering s;
    // The centre is placed at rider radius + gap + solid radius, so that `gap` is measured edge to
    // edge: 0.2 m puts it at x = 1.7.
    s.world.add({.x = 0.5 + c.gap + 1.0, .z = 0.0, .radius = 1.0, .top = c.height});
    components::Body rider{.radius = 0.5};
    EXPECT_EQ(clearance_gait(s.context(), rider, c.speed), c.want) << c.name;
  }
  // Riding fast, a solid 10 m ahead on the way narrows it.
  Steering ahead;
  ahead.world.add({.x = 0.0, .z = -10.0, .radius = 0.5, .top = kInf});
  components::Body rider{.heading = 0.0, .radius = 0.5};
  // How far the check looks ahead depends on speed. The same post, 9 m away edge to edge, brings a
  // rider at 10 m/s down to 1 and leaves a standing one at 4.
  EXPECT_EQ(clearance_gait(ahead.context(), rider, 10.0), 1);
  EXPECT_EQ(clearance_gait(ahead.context(), rider, 0.0), 4);
}

TEST(SegmentBlocked, SeesOnlyTallSolidsAcrossTheLastStretchOfTheLine) {
  const struct {
    const char* name;
    SolidSpec solid;
    bool blocked;
  } cases[] = {
      {"a post on the line near the end", {.x = 8.0, .z = 0.2, .radius = 0.3, .top = 2.0}, true},
      {"a wall with no top", {.x = 8.0, .z = 0.0, .radius = 0.3, .top = kInf}, true},
      {"a low kerb", {.x = 8.0, .z = 0.0, .radius = 0.3, .top = 0.4}, false},
      {"a beam hanging over the line", {.x = 8.0, .z = 0.0, .radius = 0.3, .base = 2.0, .top = 2.5, .base_kind = 1}, true},
      {"beside the line", {.x = 8.0, .z = 1.0, .radius = 0.3, .top = 2.0}, false},
      {"more than 6 m before the end", {.x = 3.0, .z = 0.0, .radius = 0.3, .top = 2.0}, false},
      {"at the end itself", {.x = 9.9, .z = 0.0, .radius = 0.3, .top = 2.0}, false},
  };
  for (const auto& c : cases) {
    Steering s;
    s.world.add(c.solid);
    // The line runs from x = 0 to x = 10. A post at x = 3 is 7 m short of the end and one at 9.9
    // practically stands on it, so neither counts. Unlike in steer_body, a beam overhead blocks,
    // since its top is what matters here.
    EXPECT_EQ(segment_blocked(s.context(), 0.0, 0.0, 10.0, 0.0), c.blocked) << c.name;
  }
}

TEST(TakeRingPlace, KeepsAGuardOnItsRingCloserBesideAPlayerInCustody) {
  // The ring place lies a quarter radian on from the guard's own bearing: on the 1.8 m ring that is 0.45 m
  // away and the guard stands; on the 4.2 m ring it is 1.05 m away, so the guard walks round its target.
  const struct {
    const char* name;
    std::uint8_t mode;
    bool custody;
    double ring;
    bool stands;
  } cases[] = {
      {"standing off beside a player in custody", 0, true, 1.8, true},
      {"standing off beside a free player", 0, false, 4.2, false},
      {"fighting beside a player in custody", 1, true, 4.2, false},
  };
  for (const auto& c : cases) {
    Steering s;
    law::Law law;
    // The record's key must match the 7 passed to take_ring_place as the player.
    if (c.custody) law.records[7].custody = law::Custody{};
    components::Body body{.x = 0.0, .z = 5.0, .radius = 0.36};
    fighting::Foe foe{.state = 2};
    double top_speed = 0.0;
    // Ten seconds at 30 ticks per second, time enough to walk from 5 m out to either ring. The
    // call only sets velocity and heading, so the loop has to move the body itself.
    for (int tick = 0; tick < 300; ++tick) {
      take_ring_place(s.context(), law, RingFighter{.body = body, .foe = foe, .mode = c.mode, .resolve = 0, .flank = 1.0},
                      0.0, 0.0, 7);
      top_speed = std::max(top_speed, std::hypot(body.vx, body.vz));
      body.x += body.vx / 30.0;
      body.z += body.vz / 30.0;
    }
    EXPECT_EQ(foe.state, 3) << c.name;
    EXPECT_NEAR(std::hypot(body.x, body.z), c.ring, 0.5) << c.name;
    // Standing means exactly zero velocity, not merely a slow drift.
    EXPECT_EQ(body.vx == 0.0 && body.vz == 0.0, c.stands) << c.name;
    EXPECT_LE(top_speed, 2.2 + 1e-9) << c.name;  // never farther than 8.2 m, so it walks
    // It keeps turned toward the player.
    EXPECT_NEAR(ov_base::wrap_angle(body.heading - heading_to(body.x, body.z, 0.0, 0.0)), 0.0, 0.1) << c.name;
  }
  // Farther than 8.2 m from its target a guard runs.
  Steering s;
  law::Law law;
  // Only one call follows, so the guard already moves at nearly the expected 7.5 m/s.
  components::Body far{.x = 0.0, .z = 9.0, .vz = -7.4, .radius = 0.36};
  fighting::Foe running{.state = 2};
  take_ring_place(s.context(), law, RingFighter{.body = far, .foe = running}, 0.0, 0.0, 7);
  EXPECT_NEAR(std::hypot(far.vx, far.vz), 7.5, 0.6);
  // A flinching guard keeps its flinch.
  components::Body body{.x = 0.0, .z = 5.0, .radius = 0.36};
  fighting::Foe foe{.state = 6};
  take_ring_place(s.context(), law, RingFighter{.body = body, .foe = foe}, 0.0, 0.0, 7);
  EXPECT_EQ(foe.state, 6);
}

}  // namespace steering_cases
}  // namespace ov_sim::systems::fighters::steering
