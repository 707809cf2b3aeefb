/*
 * Runs the boat systems one at a time in a small test world and checks the boats, bodies and
 * events they leave. Apart from the hull grounding test, the motion tests go through `Rowing`,
 * which lays a `Lake` under a list of boats and runs `move_boats` alone, so oar inputs are written
 * straight into the boat. The seat and steering tests build a `RidingWorld` themselves and set
 * both the player's `Aboard` and the boat's `seats` by hand, because neither system seats a
 * player.
 */
#include "ov_sim/systems/boats/motion.hpp"

#include "ov_sim/empty_world.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/systems/boats/seats.hpp"
#include "ov_sim/testing/riding_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

namespace ov_sim::systems::boats {
namespace {

using boating::Boat;

// A lake: water at level 0 over ground 2 m deep west of x = 40, a beach rising 0.5 m per metre east of it.
// `loaded_below` cuts the loaded world at that x.
class Lake : public EmptyWorld {
 public:
  double loaded_below = 1e9;
  std::vector<ground::Solid> solids;
  // At x = 42 the ground lies at -1.0, and at x = 44 it reaches 0, where the open water ends.
  double height_at(double x, double) const override { return x < 40.0 ? -2.0 : -2.0 + 0.5 * (x - 40.0); }
  bool open_water(double x, double z) const override { return height_at(x, z) < 0.0; }
  std::optional<double> water_level_at(double x, double z) const override {
    return open_water(x, z) ? std::optional<double>(0.0) : std::nullopt;
  }
  // Only the far x edge of the box matters, and a box that ends exactly at `loaded_below` counts
  // as unloaded.
  bool area_loaded(double, double, double x1, double) const override { return x1 < loaded_below; }
  void solids_near(double, double, double, std::vector<ground::Solid>& out) const override { out = solids; }
};

struct Rowing {
  testing::RidingWorld w;
  Lake* lake = nullptr;

  explicit Rowing(std::vector<Boat> boats) {
    Lake world;
    ground::insert_ground(w.world, std::move(world));
    // The lake was moved into the world, so the pointer is taken back from the resource that owns
    // it. The cast holds because a `Lake` was put in just above.
    lake = static_cast<Lake*>(w.world.resource_mut<ground::Ground>().access.get());
    w.world.insert_resource(boating::WaterWaves{});
    // Numbers follow list positions, which lets a test compare the boat in an event with an index.
    for (std::uint32_t i = 0; i < boats.size(); ++i) boats[i].number = i;
    w.world.resource_mut<boating::Boats>().list = std::move(boats);
  }
  Boat& boat(std::size_t i = 0) { return w.world.resource_mut<boating::Boats>().list[i]; }
  void tick(int n = 1) { w.run<&move_boats>(n); }
  std::size_t sent(std::uint8_t kind) {
    std::size_t n = 0;
    for (const std::uint8_t k : w.kinds()) n += k == kind ? 1 : 0;
    return n;
  }
};

// A boat at rest on the water, facing -z.
Boat afloat(double x = 0.0, double z = 0.0) { return Boat{.x = x, .z = z}; }

TEST(BoatMotion, TheFirstStrokeStartsOnTheSeventhTickAndItsWrapGivesNoThrust) {
  Rowing r({afloat()});
  r.boat().stroke = 1.0;
  for (int t = 1; t <= 6; ++t) {
    r.tick();
    EXPECT_EQ(r.sent(horse::OarStroke::kKind), 0u) << t;
    EXPECT_NEAR(r.boat().vz, 0.0, 1e-12) << "no thrust while the phase is past 0.85: tick " << t;
  }
  r.tick();
  EXPECT_EQ(r.sent(horse::OarStroke::kKind), 1u);
  EXPECT_NEAR(r.boat().vz, 0.0, 1e-12) << "the tick of the wrap itself gives none";
  // Thrust first shows on the eighth tick, one after the event. At heading 0 forward is -z, hence
  // the negative speed.
  r.tick();
  EXPECT_LT(r.boat().vz, 0.0) << "then the boat moves forward (-z)";
}

TEST(BoatMotion, TheOarInputsRowAsTheirTableSays) {
  struct Case {
    const char* name;
    double stroke, steer;
    bool moves;
    double turn_sign;  // 0: none
  };
  const Case cases[] = {
      {"inside the dead zone", 0.04, 0.04, false, 0.0},
      {"steering right turns right and creeps forward", 0.0, 1.0, true, -1.0},
      {"straight ahead does not turn", 1.0, 0.0, true, 0.0},
  };
  for (const Case& c : cases) {
    Rowing r({afloat()});
    r.boat().stroke = c.stroke;
    r.boat().steer = c.steer;
    r.tick(20);
    EXPECT_EQ(r.boat().vz < -1e-9, c.moves) << c.name;
    if (c.turn_sign == 0.0) {
      EXPECT_EQ(r.boat().heading, 0.0) << c.name;
    } else {
      // For `turn_sign` -1 the product is heading * -1 * -1, so the check asks for a negative
      // heading, a turn to the right. For +1 it would ask for a positive one.
      EXPECT_LT(r.boat().heading * c.turn_sign * -1.0, 0.0) << c.name;
    }
  }
}

// The loop ends on the tick of the first stroke event, and `start` stays 0 if none comes within 60
// ticks. Expecting tick 47 means that 1.55 s ends between 46 and 47 ticks, so a tick lasts between
// 0.0330 s and 0.0337 s; another tick length moves this number.
TEST(BoatMotion, RowingBackwardStartsAStrokeBelowPointEightFiveAtThreeQuartersPull) {
  Rowing r({afloat()});
  r.boat().stroke = -1.0;
  int start = 0;
  for (int t = 1; t <= 60 && start == 0; ++t) {
    r.tick();
    if (r.sent(horse::OarStroke::kKind) == 1) start = t;
  }
  // From 2.4 backward, the phase falls below 0.85 after 1.55 s.
  EXPECT_EQ(start, 47);
  r.tick(25);
  EXPECT_GT(r.boat().vz, 0.0) << "the boat backs (+z)";
}

TEST(BoatMotion, ABoatDrivenAtTheBeachStopsOrSlides) {
  Rowing r({afloat(40.0, 0.0)});
  r.boat().heading = -std::numbers::pi / 2.0;  // facing +x, the beach
  r.boat().vx = 3.0;
  r.tick(60);
  // The limit is on the boat's middle, which stays behind the bow. The ground at x = 43.39 is at
  // -2.0 + 0.5 * 3.39 = -0.305.
  EXPECT_LT(r.boat().x, 42.0) << "the bow grounds where the water is 0.3049 m deep, at x = 43.39";
  EXPECT_GE(r.sent(horse::BoatBump::kKind), 1u);
  EXPECT_NEAR(r.boat().vx, 0.0, 1e-9);
}

TEST(BoatMotion, TwoBoatsMeetingHeadOnBumpOnceWithStrengthTwo) {
  // Boat 0 faces -z but moves towards +z, and boat 1, turned by pi, faces +z but moves towards -z.
  // They close stern to stern at 1 - (-1) = 2 m/s, which is the strength expected below.
  Rowing r({Boat{.x = 0.0, .z = 0.0, .vz = 1.0}, Boat{.x = 0.0, .z = 4.0, .heading = std::numbers::pi, .vz = -1.0}});
  // Stopping on the first tick with a bump keeps that bump at the end of the log, where the check
  // looks for it. One event rather than two shows that the pair is reported once.
  for (int t = 0; t < 30 && r.sent(horse::BoatBump::kKind) == 0; ++t) r.tick();
  ASSERT_EQ(r.sent(horse::BoatBump::kKind), 1u);
  const horse::BoatBump* bump = r.w.events().log.back().get<horse::BoatBump>();
  ASSERT_NE(bump, nullptr);
  EXPECT_NEAR(bump->strength, 2.0, 0.05);
  EXPECT_EQ(bump->boat, 0u);
}

TEST(BoatMotion, ABoatWhoseBoxesReachUnloadedGroundHoldsStill) {
  Rowing r({afloat(0.0, 0.0)});
  // With the boat at x = 0 the boxes end at 4, and 4 < 3.9 is false, so `area_loaded` refuses
  // them.
  r.lake->loaded_below = 3.9;  // the boxes reach x + 4
  r.boat().vz = -2.0;
  r.boat().stroke = 1.0;
  // The copy is taken after speed and stroke are set, so the boat has to hold still although it
  // was moving and being rowed.
  const Boat before = r.boat();
  r.tick(10);
  EXPECT_EQ(r.boat(), before);
}

TEST(BoatMotion, ASwimmerIsPushedOutOfTheHullButNotOneSeatedOrRiding) {
  struct Case {
    const char* name;
    bool aboard;
    bool riding;
    bool pushed;
  };
  const Case cases[] = {{"a swimmer", false, false, true}, {"seated", true, false, false}, {"riding", false, true, false}};
  for (const Case& c : cases) {
    Rowing r({afloat()});
    const auto swimmer = r.w.player(1, {.x = 0.3, .y = -1.0});
    if (c.aboard) r.w.world.get_mut<boating::Aboard>(swimmer)->aboard = 1;
    if (c.riding) r.w.rider_of(swimmer).horse = 40;
    r.tick();
    // The reach from a hull circle is 0.3 + 0.7 = 1.0 m, so a pushed swimmer ends near x = 1.0
    // while the others stay at 0.3.
    EXPECT_EQ(std::fabs(r.w.body(swimmer).x) > 0.99, c.pushed) << c.name;
  }
}

// Swimmers two millimetres inside and outside the reach of each hull circle of a turned boat, all round it: the
// ones inside are pushed out and the ones outside keep their place, wherever the box around the hull lies.
TEST(BoatMotion, OnlySwimmersWithinReachOfAHullCircleArePushed) {
  Rowing r({Boat{.x = 5.0, .z = 3.0, .heading = 0.7}});
  const double c = std::cos(0.7);
  const double n = std::sin(0.7);
  constexpr double kForward[3] = {-1.27, 0.0, 1.27};
  constexpr double kReach = 0.3 + 0.7;  // a player's radius and a hull circle's
  struct Swimmer {
    ov_ecs::Entity entity;
    double x;
    double z;
    bool inside;
  };
  std::vector<Swimmer> swimmers;
  std::uint32_t id = 1;
  for (const double forward : kForward) {
    // Forward is (-sin, -cos) of the heading, so the circle 1.27 m ahead of (5, 3) sits at about
    // (4.18, 2.03).
    const double cx = 5.0 - forward * n;
    const double cz = 3.0 - forward * c;
    for (int k = 0; k < 16; ++k) {
      const double angle = k * std::numbers::pi / 8.0;
      for (const double gap : {-0.002, 0.002}) {
        const double x = cx + (kReach + gap) * std::cos(angle);
        const double z = cz + (kReach + gap) * std::sin(angle);
        bool inside = false;
        // A point just outside one circle can lie within its neighbour, so each point is tested
        // against all three before it is called outside.
        for (const double f : kForward) inside = inside || std::hypot(x - (5.0 - f * n), z - (3.0 - f * c)) < kReach - 1e-6;
        swimmers.push_back({r.w.player(id++, {.x = x, .y = -1.0, .z = z}), x, z, inside});
      }
    }
  }
  r.tick();
  int pushed = 0;
  for (const Swimmer& s : swimmers) {
    const components::Body& body = r.w.body(s.entity);
    const bool moved = body.x != s.x || body.z != s.z;
    EXPECT_EQ(moved, s.inside) << "swimmer at " << s.x << ", " << s.z;
    pushed += moved ? 1 : 0;
  }
  // 3 circles times 16 angles give 48 swimmers on the inner gap. Some on the outer gap fall inside
  // a neighbouring circle, so the count may be higher.
  EXPECT_GE(pushed, 48) << "every swimmer two millimetres inside a circle";
}

TEST(BoatMotion, HullGroundingIsZeroAfloatAndGrowsOnDryGround) {
  Lake lake;
  EXPECT_EQ(hull_grounding(lake, {0.0, 0.0, 0.0, 0.0}), 0.0);
  // Far up the beach, at a y level with the ground: each point adds the margin but the gentle fore ones.
  EmptyWorld flat;
  EXPECT_NEAR(hull_grounding(flat, {0.0, 0.0, 0.0, 0.0}), 5 * 0.3049, 1e-12);
}

TEST(KeepAboard, ARowerSitsOnTheSeatOfAPitchedBoat) {
  testing::RidingWorld w;
  const auto rower = w.player(3, {.x = 99.0});
  *w.world.get_mut<boating::Aboard>(rower) = boating::Aboard{.boat = 0, .aboard = 1, .seat = 0};
  w.world.resource_mut<boating::Boats>().list = {Boat{.pitch = 0.3, .vx = 1.5, .seats = {3, 0}}};
  w.run<&keep_aboard>();
  const components::Body& body = w.body(rower);
  // The seat's height becomes 0.2018 * cos 0.3 + 0.1 * sin 0.3 = 0.2223, which is 0.0205 above the
  // level seat.
  EXPECT_NEAR(body.y - 0.2018, 0.1 * std::sin(0.3) + 0.2018 * (std::cos(0.3) - 1.0), 1e-12);
  // z comes to about -0.0359, against -0.1 in a level boat, because the raised seat swings back as
  // the bow goes up.
  EXPECT_GT(body.z, -0.1) << "slightly aft of the level seat";
  EXPECT_EQ(body.vx, 1.5);
  EXPECT_EQ(body.on_ground, 1);
}

TEST(KeepAboard, AStaleSeatEndsTheRide) {
  struct Case {
    const char* name;
    std::uint32_t boat;
    std::uint32_t seat_holder;
  };
  // The last row puts the player's own id 3 in the seat, so only the boat index 5 can end that
  // ride.
  const Case cases[] = {{"another id", 0, 8}, {"an empty seat", 0, 0}, {"a boat past the list", 5, 3}};
  for (const Case& c : cases) {
    testing::RidingWorld w;
    const auto rower = w.player(3, {.x = 99.0});
    *w.world.get_mut<boating::Aboard>(rower) = boating::Aboard{.boat = c.boat, .aboard = 1, .seat = 1};
    w.world.resource_mut<boating::Boats>().list = {Boat{.seats = {0, c.seat_holder}}};
    w.run<&keep_aboard>();
    EXPECT_EQ(w.world.get<boating::Aboard>(rower)->aboard, 0u) << c.name;
    EXPECT_EQ(w.body(rower).x, 99.0) << c.name;
    EXPECT_EQ(w.world.resource<boating::Boats>().list[0].seats[1], c.seat_holder) << c.name;
  }
}

TEST(SteerBoats, TheRowerRowsAndThePassengerOnlyLooks) {
  testing::RidingWorld w;
  const auto rower = w.player(3, {}, fighting::Combat{.sprinting = true, .sheathed = true});
  const auto passenger = w.player(4, {});
  *w.world.get_mut<boating::Aboard>(rower) = boating::Aboard{.aboard = 1, .seat = 0};
  *w.world.get_mut<boating::Aboard>(passenger) = boating::Aboard{.aboard = 1, .seat = 1};
  w.world.resource_mut<boating::Boats>().list = {Boat{.seats = {3, 4}}};
  // The rower's 2.0 is past full steer and is clamped to 1.0. The passenger's -1.0 inputs would
  // show in the oars if they were taken.
  w.world.resource_mut<resources::Inputs>().list = {{.player = 3, .move_x = 2.0, .move_y = 0.5, .yaw = 1.0},
                                                    {.player = 4, .move_x = -1.0, .move_y = -1.0, .yaw = 2.0,
                                                     .pitch = 2.0}};
  w.run<&steer_boats>();
  const Boat& boat = w.world.resource<boating::Boats>().list[0];
  EXPECT_EQ(boat.stroke, 0.5);
  EXPECT_EQ(boat.steer, 1.0);
  EXPECT_EQ(w.body(passenger).heading, 2.0);
  EXPECT_EQ(w.world.get<components::Player>(passenger)->pitch, 1.45);
  EXPECT_FALSE(w.world.get<fighting::Combat>(rower)->sprinting);

  w.world.resource_mut<resources::Inputs>().list.clear();
  w.run<&steer_boats>();
  EXPECT_EQ(w.world.resource<boating::Boats>().list[0].stroke, 0.0) << "no input stops the rowing";
  EXPECT_EQ(w.body(rower).heading, 1.0) << "and keeps the last view";
}

TEST(SteerBoats, ARowerRowsOnlyWithHisWeaponsPutAway) {
  using fighting::ActState;
  struct Case {
    const char* name;
    ActState state;
    bool sheathed;
    bool next_sheathed;
    bool idle;
  };
  // A weapon stops the rowing if it is out now or on its way out. Of the three `Switch` rows, only
  // the one that is away and stays away lets the player row.
  const Case cases[] = {
      {"weapon out", ActState::Idle, false, false, true},
      {"weapon away", ActState::Idle, true, true, false},
      {"drawing: still away, going out", ActState::Switch, true, false, true},
      {"putting away: already away", ActState::Switch, true, true, false},
      {"putting away: still out", ActState::Switch, false, true, true},
  };
  for (const Case& c : cases) {
    testing::RidingWorld w;
    const auto rower = w.player(3, {}, fighting::Combat{.state = fighting::code(c.state), .sheathed = c.sheathed,
                                                        .next_sheathed = c.next_sheathed});
    *w.world.get_mut<boating::Aboard>(rower) = boating::Aboard{.aboard = 1, .seat = 0};
    w.world.resource_mut<boating::Boats>().list = {Boat{.seats = {3, 0}}};
    w.world.resource_mut<resources::Inputs>().list = {{.player = 3, .move_x = 0.3, .move_y = 1.0}};
    w.run<&steer_boats>();
    const Boat& boat = w.world.resource<boating::Boats>().list[0];
    EXPECT_EQ(boat.oars_idle, c.idle) << c.name;
    EXPECT_EQ(boat.stroke, c.idle ? 0.0 : 1.0) << c.name;
    EXPECT_EQ(boat.steer, c.idle ? 0.0 : 0.3) << c.name;

    // Without an input the oars stop either way, idle as the hands are.
    w.world.resource_mut<resources::Inputs>().list.clear();
    w.run<&steer_boats>();
    EXPECT_EQ(w.world.resource<boating::Boats>().list[0].oars_idle, c.idle) << c.name << ", no input";
    EXPECT_EQ(w.world.resource<boating::Boats>().list[0].stroke, 0.0) << c.name << ", no input";
  }
}

}  // namespace
}  // namespace ov_sim::systems::boats
