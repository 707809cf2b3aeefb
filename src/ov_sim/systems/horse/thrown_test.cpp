/*
 * Checks who leaves a horse or a boat after a harm event, and in what state horse, boat and body
 * are left. The riding tests start from `Hit`, a mounted knight on a horse of a given speed, send
 * one event and run `throw_riders` once; the boat test sets up its own world with two people
 * aboard.
 */
#include "ov_sim/systems/horse/thrown.hpp"

#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/testing/riding_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace ov_sim::systems::horse {
namespace {

struct Hit {
  testing::RidingWorld w;
  // Declared after `w`, because the initialisers of `knight` and `horse` use it and members are
  // initialised in order of declaration.
  ov_ecs::Entity knight = w.player(1, {});
  ov_ecs::Entity horse = w.horse(2, {});

  explicit Hit(double speed) {
    // `throw_riders` reads all three channels, so all three are listened to even though a test
    // sends on just one.
    events::listen<combat::PlayerHurt>(w.events());
    events::listen<combat::PlayerDied>(w.events());
    events::listen<combat::PlayerDowned>(w.events());
    w.mount(knight, horse);
    w.horse_of(horse).speed = speed;
  }
};

TEST(ThrowRiders, AHitThrowsOnlyFromASlowHorseAndDrawsOnlyThen) {
  struct Case {
    const char* name;
    double speed;
    bool draws;
  };
  const Case cases[] = {{"galloping at 6 m/s", 6.0, false}, {"at 2 m/s", 2.0, true}};
  for (const Case& c : cases) {
    Hit h(c.speed);
    const std::uint32_t before = h.w.world.resource<SimRng>().state;
    events::send(h.w.events(), combat::PlayerHurt{.damage = 1.0, .source = 0, .player = 1});
    h.w.run<&throw_riders>();
    // Compares the generator's state, not the outcome: at 2 m/s the draw happens whether or not it
    // throws the rider.
    EXPECT_EQ(h.w.world.resource<SimRng>().state != before, c.draws) << c.name;
  }
}

TEST(ThrowRiders, AboutAThirdOfSlowHitsThrowAwayFromTheAttacker) {
  int thrown = 0;
  // Each seed gets a fresh world and a single draw, so the count is the same on every run. A third
  // of 300 is 100, and the bounds allow 71 to 129.
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    Hit h(2.0);
    h.w.world.resource_mut<SimRng>().state = seed;
    const auto wolf = h.w.world.spawn(components::Id{3}, components::Body{.x = 5.0});
    // Without this entry the source id 3 would not resolve, and the horse would have no threat to
    // run from.
    h.w.enter(3, wolf);
    events::send(h.w.events(), combat::PlayerHurt{.damage = 1.0, .source = 3, .player = 1});
    h.w.run<&throw_riders>();
    if (h.w.rider_of(h.knight).horse != 0) continue;
    ++thrown;
    // The wolf stands at x = 5 and the horse at 0, so a target of -6 lies on the far side from the
    // wolf.
    EXPECT_NEAR(h.w.horse_of(h.horse).target_x, -6.0, 1e-9) << "away from the wolf at +x";
    EXPECT_EQ(h.w.horse_of(h.horse).mode, riding::kModeBolt);
  }
  EXPECT_GT(thrown, 70);
  EXPECT_LT(thrown, 130);
}

TEST(ThrowRiders, TheDeadAndDownedAreTakenOffNotThrown) {
  // At 10 m/s a hit would not even draw, so leaving the saddle here is due to the downed event
  // alone.
  Hit h(10.0);
  events::send(h.w.events(), combat::PlayerDowned{.player = 1});
  h.w.run<&throw_riders>();
  EXPECT_EQ(h.w.rider_of(h.knight).horse, 0u);
  // The horse walks rather than bolts, as it was given no threat and its rider was not thrown.
  EXPECT_EQ(h.w.horse_of(h.horse).mode, riding::kModeWalk);
  EXPECT_EQ(h.w.world.get<fighting::Combat>(h.knight)->state, 0) << "no stagger";
}

TEST(RemoveDeadFromBoats, ADeadRowerGoesOverTheLeftSideAndTheOarsStop) {
  testing::RidingWorld w;
  events::listen<combat::PlayerDied>(w.events());
  // Starts with a speed and on the ground, so that the zeros checked below can only come from the
  // system.
  const auto rower = w.player(3, {.vx = 1.0, .on_ground = 1});
  const auto passenger = w.player(4, {});
  *w.world.get_mut<boating::Aboard>(rower) = boating::Aboard{.boat = 0, .aboard = 1, .seat = 0};
  *w.world.get_mut<boating::Aboard>(passenger) = boating::Aboard{.boat = 0, .aboard = 1, .seat = 1};
  w.world.resource_mut<boating::Boats>().list = {
      boating::Boat{.x = 10.0, .y = 1.0, .z = 5.0, .seats = {3, 4}, .stroke = 1.0, .steer = 0.5}};
  events::send(w.events(), combat::PlayerDied{.player = 3});
  w.run<&remove_dead_from_boats>();
  const boating::Boat& boat = w.world.resource<boating::Boats>().list[0];
  // Only the dead player's seat is emptied; the passenger keeps seat 1.
  EXPECT_EQ(boat.seats, (std::array<std::uint32_t, 2>{0, 4}));
  EXPECT_EQ(boat.stroke, 0.0);
  const components::Body& body = w.body(rower);
  // The body radius 0.3 plus 0.8841 puts the rower 1.1841 from the boat's centre, at x = 8.8159.
  EXPECT_NEAR(body.x, 10.0 - (0.3 + 0.8841), 1e-12);
  EXPECT_EQ(body.y, 1.0);
  EXPECT_EQ(body.vx, 0.0);
  EXPECT_EQ(body.on_ground, 0);
  EXPECT_EQ(w.world.get<boating::Aboard>(rower)->aboard, 0u);
  EXPECT_EQ(w.world.get<boating::Aboard>(passenger)->aboard, 1u);
}

}  // namespace
}  // namespace ov_sim::systems::horse
