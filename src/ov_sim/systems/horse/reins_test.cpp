/*
 * Pins down the numbers of the ridden horse, pass by pass. The `HorseReins` tests call
 * `rein_horse` directly through `Ridden`, which never moves the body or applies gravity, so the
 * horse's state after a tick comes from that function alone. The `PlayerRiding` and `RidersFollow`
 * tests run the systems over a `RidingWorld`, where players, horses and seats are found through
 * their ids. Expected values are written for 30 ticks a second and the default `Tuning`.
 */
#include "ov_sim/systems/horse/reins.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/testing/riding_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace ov_sim::systems::horse {
namespace {

using ::ov_sim::riding::Horse;
using ::ov_sim::riding::Reins;
using ::ov_sim::riding::Rider;
using components::Body;

using ov_base::kPi;

// The empty plain with one solid of a chosen height, and a switch for steep ground.
class SolidWorld : public EmptyWorld {
 public:
  std::vector<ground::Solid> solids;
  bool steep = false;
  // The place and radius asked for are ignored, so it is the filter in `rein_horse`'s look-ahead
  // that decides whether a solid counts.
  void solids_near(double, double, double, std::vector<ground::Solid>& out) const override { out = solids; }
  std::pair<bool, double> too_steep(double, double, double) const override { return {steep, steep ? 2.0 : 0.0}; }
};

// One ridden horse driven by `rein_horse` directly.
struct Ridden {
  Tuning tuning{};
  SolidWorld world;
  events::Events events;
  // The body starts on the ground because a jump needs it. A take-off clears the flag and nothing
  // here sets it again, so a `Ridden` can leap only once.
  Body body{.radius = 0.7, .on_ground = 1};
  Horse horse = [] {
    Horse h = Horse::at(0.0, 0.0);
    // Nonzero and distinct, so the events can be checked for carrying this id.
    h.rider = 5;
    return h;
  }();
  collision::Footing footing{};
  std::vector<ground::Solid> scratch;

  void tick(const Reins& reins, int n = 1) {
    for (int i = 0; i < n; ++i) rein_horse(tuning, world, events, body, horse, reins, footing, scratch);
  }
  std::size_t sent(std::uint8_t kind) const {
    std::size_t n = 0;
    for (const events::Event& e : events.log) n += e.kind() == kind ? 1 : 0;
    return n;
  }
};

Reins stick(double x, double y) { return Reins{.mode = ::ov_sim::riding::kReinsStick, .x = x, .y = y}; }

TEST(HorseReins, TheStickAndButtonsPickTheGaitAndItsSpeed) {
  struct Case {
    const char* name;
    Reins reins;
    int gait;
    double speed;
  };
  Reins canter = stick(0.0, 1.0);
  canter.canter = true;
  Reins gallop = stick(0.0, 1.0);
  gallop.gallop = true;
  Reins held = stick(0.0, 1.0);
  held.hold_walk = true;
  const Case cases[] = {
      {"stick forward 0.5 walks", stick(0.0, 0.5), 1, 2.0},  {"0.6 trots", stick(0.0, 0.6), 2, 5.5},
      {"sprint canters", canter, 3, 8.5},                    {"gallop gallops", gallop, 4, 12.0},
      {"crouch holds a walk", held, 1, 2.0},                 {"a dead zone stands", stick(0.0, 0.25), 0, 0.0},
  };
  for (const Case& c : cases) {
    Ridden r;
    // Ten seconds are enough for the gait delay to pass and for the speed to settle on its target,
    // whichever gait is asked for.
    r.tick(c.reins, 30 * 10);
    EXPECT_EQ(r.horse.gait, c.gait) << c.name;
    EXPECT_NEAR(r.horse.speed, c.speed, 1e-6) << c.name;
  }
}

// The first tick only records the request and sets the timer; the later ones count it down. A walk
// therefore needs five countdown ticks after the first, and backing needs eleven. The horse
// stands, so pulling back asks for -1 directly instead of for a stand.
TEST(HorseReins, ANewGaitTakesOnTheSixthTickAndBackingOnTheTwelfth) {
  struct Case {
    const char* name;
    double y;
    int gait;
    int ticks;
  };
  const Case cases[] = {{"walk", 0.5, 1, 6}, {"back", -1.0, -1, 12}};
  for (const Case& c : cases) {
    Ridden r;
    r.tick(stick(0.0, c.y), c.ticks - 1);
    EXPECT_EQ(r.horse.gait, 0) << c.name;
    r.tick(stick(0.0, c.y));
    EXPECT_EQ(r.horse.gait, c.gait) << c.name;
  }
}

TEST(HorseReins, PullingBackBrakesAtMostSevenMetresPerSecondSquared) {
  Ridden r;
  r.horse.speed = 8.0;
  // Setting both gaits keeps the horse in a canter from the first tick, with no request pending.
  r.horse.gait = r.horse.asked_gait = 3;
  r.tick(stick(0.0, -1.0), 6);  // the gait delay runs; the canter still sets the target
  const double before = r.horse.speed;
  // The delay has run out by now, so this tick measures one full braking step of 7 / 30, about
  // 0.233 m/s.
  r.tick(stick(0.0, -1.0));
  EXPECT_NEAR(before - r.horse.speed, 7.0 / 30.0, 1e-9);
  // Six seconds cover the whole sequence: braking to 0.4 m/s, the new request for backing with its
  // longer delay, and the speeding up backwards.
  r.tick(stick(0.0, -1.0), 180);
  EXPECT_NEAR(r.horse.speed, -1.4, 1e-9) << "backing tops out at 1.4 m/s";
}

// A full stick to the right wants minus the limit. Standing, the rate starts at -4.8 and the
// target is -2.4; one tick closes about 0.283 of the gap and leaves roughly -4.12. The cases at 12
// and 14 m/s share one limit, so it stops falling at high speed.
TEST(HorseReins, TurnLimitsFollowTheSpeed) {
  struct Case {
    const char* name;
    double speed;
    double limit;
  };
  const Case cases[] = {{"standing", 0.0, 2.4}, {"7 m/s", 7.0, 1.625}, {"12 m/s", 12.0, 0.9}, {"14 m/s", 14.0, 0.9}};
  for (const Case& c : cases) {
    Ridden r;
    r.horse.speed = c.speed;
    r.horse.turn_rate = -c.limit * 2.0;  // so one smoothing step lands on a known value
    const double start = r.horse.turn_rate;
    r.tick(stick(1.0, 0.0));
    const double k = 1.0 - std::exp(-(1.0 / 30.0) / 0.1);
    EXPECT_NEAR(r.horse.turn_rate, start + k * (-c.limit - start), 1e-6) << c.name;
  }
}

TEST(HorseReins, HeadingModeFadesOutBetweenOneHundredAndOneHundredTwentyFiveDegrees) {
  struct Case {
    const char* name;
    double error_degrees;
    double share;
  };
  const Case cases[] = {{"90 degrees: the full limit", 90.0, 1.0},
                        {"112.5 degrees: half", 112.5, 0.5},
                        {"125 degrees: none", 125.0, 0.0}};
  for (const Case& c : cases) {
    Ridden r;
    r.horse.speed = 5.5;
    r.horse.gait = r.horse.asked_gait = 2;
    // The horse's heading is 0, so `x` is the error itself. It is large enough that the gain
    // pushes the wanted rate past the limit of 1.9 in these cases, and only the fade makes them
    // differ.
    r.tick(Reins{.mode = ::ov_sim::riding::kReinsHeading, .x = c.error_degrees * kPi / 180.0, .y = 0.7});
    const double k = 1.0 - std::exp(-(1.0 / 30.0) / 0.1);
    // The speed may change this tick, but the limit is taken before.
    EXPECT_NEAR(r.horse.turn_rate, k * 1.9 * c.share, 1e-9) << c.name;
  }
  Ridden standing;
  // One radian is well below the fade, so the zero result comes from the standing rule alone.
  standing.tick(Reins{.mode = ::ov_sim::riding::kReinsHeading, .x = 1.0});
  EXPECT_EQ(standing.horse.turn_rate, 0.0) << "a standing horse in gait 0 does not turn";
}

// Water 1.3 m deep leaves 0.4 of the speed: 5.5 becomes 2.2 and 12 becomes 4.8. A swimming horse
// is held to the swimming speed instead, and mud leaves 0.75, which makes a trot 4.125.
TEST(HorseReins, WaterAndMudCapTheSpeed) {
  struct Case {
    const char* name;
    collision::Footing footing;
    Reins reins;
    double speed;
  };
  Reins gallop = stick(0.0, 1.0);
  gallop.gallop = true;
  const Case cases[] = {
      {"a trot in 1.3 m of water", {.water_depth = 1.3}, stick(0.0, 1.0), 2.2},
      {"a gallop in 1.3 m of water", {.water_depth = 1.3}, gallop, 4.8},
      {"a swimming horse asked to gallop trots at 2.6", {.water_depth = 2.0, .swimming = true}, gallop, 2.6},
      {"mud", {.in_mud = true}, stick(0.0, 1.0), 5.5 * 0.75},
  };
  for (const Case& c : cases) {
    Ridden r;
    r.footing = c.footing;
    r.tick(c.reins, 30 * 10);
    EXPECT_NEAR(r.horse.speed, c.speed, 1e-6) << c.name;
  }
}

// The button stays down throughout, so the spacing of the starts is the side-step plus its rest: 8
// ticks and then 18 more. Each start is recognised by the `Dodged` event that goes with it.
TEST(HorseReins, ASideStepRunsEightTicksAndRepeatsEveryTwentySixWhenHeld) {
  Ridden r;
  Reins dodge = stick(-1.0, 0.0);
  dodge.sidestep = true;
  std::vector<int> starts;
  for (int t = 0; t < 60; ++t) {
    const std::size_t before = r.sent(Dodged::kKind);
    r.tick(dodge);
    if (r.sent(Dodged::kKind) > before) starts.push_back(t);
  }
  EXPECT_EQ(starts, (std::vector<int>{0, 26, 52}));
  EXPECT_EQ(r.horse.sidestep_side, -1.0) << "a stick to the left steps left";
  ASSERT_FALSE(r.events.log.empty());
}

TEST(HorseReins, JumpsTakeOffAtTheirHeightsOrNotAtAll) {
  struct Case {
    const char* name;
    double speed;
    double solid_height;  // 0: none
    bool jump;
    bool steep;
    collision::Footing footing;
    double vy;
  };
  const Case cases[] = {
      {"from a standstill", 0.0, 0.0, true, false, {}, std::sqrt(0.9 * 60.0)},
      {"toward a 1 m solid", 5.0, 1.0, false, false, {}, std::sqrt(1.25 * 60.0)},
      {"a 1.7 m solid refuses the leap", 5.0, 1.7, false, false, {}, 0.0},
      {"a 1.7 m solid leaves the pressed jump", 5.0, 1.7, true, false, {}, std::sqrt(0.9 * 60.0)},
      {"steep ground", 0.0, 0.0, true, true, {}, 0.0},
      {"swimming", 0.0, 0.0, true, false, {.water_depth = 2.0, .swimming = true}, 0.0},
      {"deeper than 0.25 m", 0.0, 0.0, true, false, {.water_depth = 0.3}, 0.0},
  };
  for (const Case& c : cases) {
    Ridden r;
    r.footing = c.footing;
    r.world.steep = c.steep;
    r.horse.speed = c.speed;
    // Starting in the gait that the stick asks for avoids a delay in which a standing gait would
    // brake the horse.
    r.horse.gait = r.horse.asked_gait = c.speed > 0.0 ? 2 : 0;
    if (c.solid_height > 0.0) {
      // Straight ahead (heading 0 faces -z), its near side 1.5 m plus the radius away.
      ground::Solid solid{};
      // With the solid's centre 2.4 m ahead and a radius of 0.2, the look-ahead has to reach at
      // least 2.2 m for the solid to count.
      solid.z = -2.4;
      solid.radius = 0.2;
      solid.top = c.solid_height;
      r.world.solids.push_back(solid);
    }
    Reins reins = stick(0.0, c.speed > 0.0 ? 0.7 : 0.0);
    reins.jump = c.jump;
    r.tick(reins);
    EXPECT_NEAR(r.body.vy, c.vy, 1e-9) << c.name;
    // The event goes out with the take-off, so a refused jump must leave no `Jumped` behind.
    EXPECT_EQ(r.sent(Jumped::kKind), c.vy > 0.0 ? 1u : 0u) << c.name;
  }
}

TEST(HorseReins, JumpedAndDodgedCarryTheRidersId) {
  Ridden r;
  Reins both = stick(0.0, 0.0);
  both.jump = true;
  both.sidestep = true;
  r.tick(both);
  ASSERT_EQ(r.events.log.size(), 2u);
  // The side-step is handled before the jump within a tick, which fixes the order of the two
  // events.
  EXPECT_EQ(r.events.log[0].get<Dodged>()->player, 5);
  EXPECT_EQ(r.events.log[1].get<Jumped>()->player, 5);
}


// ---- Player riding ----

struct Mounted {
  // Declared first because the two entities below are created from it. The horse's heading of 0.5
  // makes a look measured from zero instead of from the horse show up as a wrong angle.
  testing::RidingWorld w;
  ov_ecs::Entity knight = w.player(4, {});
  ov_ecs::Entity horse = w.horse(9, {.heading = 0.5});
  Mounted() { w.mount(knight, horse); }
  void input(resources::PlayerInput in) {
    // Each call replaces the whole input list, and the id is filled in here so that the tests can
    // leave it out.
    in.player = 4;
    w.world.resource_mut<resources::Inputs>().list = {in};
  }
  void ride() { w.run<&player_riding>(); }
};

TEST(PlayerRiding, TheLookIsHeldWithinOneHundredFiftyDegreesOfTheHorse) {
  struct Case {
    const char* name;
    double offset;  // the yaw from the horse's heading
    double heading;  // the look heading from the horse's heading
  };
  const Case cases[] = {
      {"straight back comes out as +pi, held at +150 degrees", kPi, 150.0 * kPi / 180.0},
      {"100 degrees left is kept", 100.0 * kPi / 180.0, 100.0 * kPi / 180.0},
      {"170 degrees left is held at 150", 170.0 * kPi / 180.0, 150.0 * kPi / 180.0},
      {"170 degrees right is held at -150", -170.0 * kPi / 180.0, -150.0 * kPi / 180.0},
  };
  for (const Case& c : cases) {
    Mounted m;
    m.input({.yaw = 0.5 + c.offset, .pitch = 2.0});
    m.ride();
    EXPECT_NEAR(m.w.body(m.knight).heading - 0.5, c.heading, 1e-12) << c.name;
    EXPECT_EQ(m.w.world.get<components::Player>(m.knight)->pitch, 1.45) << c.name;
  }
}

// The look and the reins stop at different states: state 11 still turns the head but has lost the
// reins, and state 13 has lost both. Sprinting starts as true and must be false afterwards in each
// case, even without input.
TEST(PlayerRiding, TheReinsFollowTheStickOnlyForAnAbleRiderHoldingThem) {
  struct Case {
    const char* name;
    bool has_input;
    bool passenger;
    std::uint8_t state;
    std::uint64_t mode;  // of the reins afterwards
    bool look_moves;
  };
  const Case cases[] = {
      {"an able rider", true, false, 0, ::ov_sim::riding::kReinsStick, true},
      {"state 10", true, false, 10, ::ov_sim::riding::kReinsStick, true},
      {"state 11: look, slack reins", true, false, 11, ::ov_sim::riding::kReinsSlack, true},
      {"state 13: frozen look, slack reins", true, false, 13, ::ov_sim::riding::kReinsSlack, false},
      {"no input: slack reins", false, false, 0, ::ov_sim::riding::kReinsSlack, false},
      {"a passenger leaves the reins alone", true, true, 0, 7, true},
  };
  for (const Case& c : cases) {
    testing::RidingWorld w;
    const auto knight = w.player(4, {}, fighting::Combat{.state = c.state, .sprinting = true});
    const auto horse = w.horse(9, {});
    w.mount(knight, horse, c.passenger);
    // A mode that the pass never writes, so reins that were not touched can be told from reins
    // that were slackened.
    w.reins_of(horse).mode = 7;  // a marker
    if (c.has_input) {
      w.world.resource_mut<resources::Inputs>().list = {
          {.player = 4, .move_x = 0.3, .move_y = 0.8, .yaw = 1.0, .gallop = true}};
    }
    w.run<&player_riding>();
    const Reins& reins = w.reins_of(horse);
    EXPECT_EQ(reins.mode, c.mode) << c.name;
    if (c.mode == ::ov_sim::riding::kReinsStick) {
      // Comparing the whole struct also checks that the buttons not pressed are off.
      EXPECT_EQ(reins, (Reins{.mode = 0, .x = 0.3, .y = 0.8, .gallop = true})) << c.name;
    }
    if (c.mode == ::ov_sim::riding::kReinsSlack) {
      EXPECT_EQ(reins, Reins{}) << c.name;
    }
    // The horse faces 0 and a yaw of 1.0 is within the limit, so the look is taken over exactly;
    // where it is frozen, the heading stays 0.
    EXPECT_EQ(w.body(knight).heading, c.look_moves ? 1.0 : 0.0) << c.name;
    EXPECT_FALSE(w.world.get<fighting::Combat>(knight)->sprinting) << c.name;
  }
}

// The id resolves to an entity, but the horse query leaves out players. The pass gives up on the
// rider before it clears `sprinting` or reads the input, so both keep their starting values.
TEST(PlayerRiding, ARiderOfNoHorseIsLeftUntouched) {
  testing::RidingWorld w;
  const auto knight = w.player(4, {}, fighting::Combat{.sprinting = true});
  const auto other = w.player(5, {});
  w.rider_of(knight).horse = 5;  // a player, not a horse
  (void)other;
  w.world.resource_mut<resources::Inputs>().list = {{.player = 4, .yaw = 1.0}};
  w.run<&player_riding>();
  EXPECT_TRUE(w.world.get<fighting::Combat>(knight)->sprinting);
  EXPECT_EQ(w.body(knight).heading, 0.0);
}

// ---- Riders follow their horses ----

TEST(RidersFollow, RidersSitOnTheirHorsesAndTheHorseKeepsOnlyTheSpeedItMade) {
  struct Case {
    const char* name;
    double speed;      // the horse's `speed`
    double forward;    // its actual forward velocity
    double after;      // its `speed` afterwards
  };
  const Case cases[] = {
      {"blocked by a wall", 8.5, 0.0, 0.0},
      {"backing slower than asked", -1.4, -1.0, -1.0},
      {"faster than its speed", 5.5, 6.0, 5.5},
  };
  for (const Case& c : cases) {
    testing::RidingWorld w;
    const auto knight = w.player(4, {.x = 50.0, .vy = -2.0, .heading = 2.0});
    // The horse has heading 0 and faces -z, so a forward velocity is a negative `vz`.
    const auto horse = w.horse(9, {.x = 1.0, .y = 2.0, .z = 3.0, .vz = -c.forward});
    w.mount(knight, horse);
    w.horse_of(horse).speed = c.speed;
    w.run<&riders_follow>();
    const Body& body = w.body(knight);
    // The rider takes the horse's position and horizontal velocity and counts as grounded, but
    // keeps its own `vy` of -2 and its look of 2.0.
    EXPECT_EQ(body, (Body{.x = 1.0, .y = 2.0, .z = 3.0, .vy = -2.0, .vz = -c.forward, .heading = 2.0,
                          .radius = 0.3, .on_ground = 1}))
        << c.name;
    // Only a speed larger in size than the one made is replaced: -1.4 becomes -1.0, while 5.5
    // stays although the horse moved at 6.0.
    EXPECT_EQ(w.horse_of(horse).speed, c.after) << c.name;
  }
}

TEST(RidersFollow, APassengerSitsBehindAndARiderWithoutAHorseIsOnFoot) {
  testing::RidingWorld w;
  const auto front = w.player(4, {});
  const auto back = w.player(5, {});
  const auto stray = w.player(6, {.x = 7.0});
  const auto horse = w.horse(9, {.x = 10.0, .z = 20.0});
  w.mount(front, horse);
  w.mount(back, horse, true);
  // The seat is marked as a passenger's as well, so the check against `Rider{}` shows that both
  // fields are cleared.
  w.rider_of(stray) = Rider{.horse = 4, .passenger = true};  // names a rider, not a horse
  w.run<&riders_follow>();
  EXPECT_EQ(w.body(back).x, 10.0);
  // The horse faces -z, so behind it is +z: 20 plus the seat offset of 0.62.
  EXPECT_NEAR(w.body(back).z, 20.62, 1e-12);
  EXPECT_EQ(w.rider_of(stray), Rider{});
  // Losing the seat does not move the body; the rider stays where it stood.
  EXPECT_EQ(w.body(stray).x, 7.0);
}

}  // namespace
}  // namespace ov_sim::systems::horse
