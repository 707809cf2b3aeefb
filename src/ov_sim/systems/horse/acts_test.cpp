/*
 * Checks which horse, seat or landing place a player's act picks, when the act is refused, and
 * what it changes. The search tests call functions such as `faced_horse`, `horse_act` and
 * `find_seat` on hand-placed values and compare the returned choice. The act tests start from an
 * empty event log, run an act such as `take_reins` or `embark`, then check both ends of the link
 * (the person's seat and the horse or boat) along with the event raised. Most cases are table rows
 * whose name is printed on failure. Only the landing and getting-out tests need a world.
 */
#include "ov_sim/systems/horse/acts.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/systems/boats/seats.hpp"
#include "ov_sim/testing/lake_chunk.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace ov_sim::systems::horse::acts_cases {
namespace {

// Both gaps are well inside the 2.2 m reach, so the refusal at 0.6 m comes from the horse being
// behind, not from its distance. An id of 0 means that no horse was picked.
TEST(HorseActs, AHorseBehindThePlayerIsPickedOnlyWithinHalfAMetre) {
  struct Case {
    const char* name;
    double gap;
    std::uint32_t picked;
  };
  const Case cases[] = {{"0.4 m behind", 0.4, 7}, {"0.6 m behind", 0.6, 0}};
  for (const Case& c : cases) {
    // Yaw 0 faces -z; the horse stands behind, at +z.
    const std::vector<GatheredHorse> horses = {{.z = 0.7 + c.gap, .radius = 0.7, .id = 7}};
    EXPECT_EQ(pick_faced_horse(0.0, 0.0, 0.0, horses, 2.2), c.picked) << c.name;
  }
  // Two horses on the same spot have equal gaps, so only their order in the vector can decide
  // between 8 and 9.
  const std::vector<GatheredHorse> ahead = {{.z = -2.0, .radius = 0.7, .id = 8}, {.z = -2.0, .radius = 0.7, .id = 9}};
  EXPECT_EQ(pick_faced_horse(0.0, 0.0, 0.0, ahead, 2.2), 8u) << "the first of equal gaps";
}

// A `SeatChoice` here reads seat first, then the boat's index: with seat 0 held by player 3 the
// answer is {1, 0}, seat 1 of boat 0. A full boat gives no choice at all instead of a seat that is
// in use.
TEST(HorseActs, BoardingTakesSeatZeroThenOneThenPassesTheBoatOver) {
  struct Case {
    const char* name;
    std::array<std::uint32_t, 2> seats;
    std::optional<SeatChoice> want;
  };
  const Case cases[] = {
      {"both free", {0, 0}, SeatChoice{0, 0}},
      {"the rower's taken", {3, 0}, SeatChoice{1, 0}},
      {"both taken", {3, 4}, std::nullopt},
  };
  for (const Case& c : cases) {
    boating::Boats boats;
    boats.list.push_back(boating::Boat{.x = 2.0, .seats = c.seats});
    EXPECT_EQ(find_seat(0.0, 0.0, 0.0, boats), c.want) << c.name;
  }
  // The distance counts from the hull, not the boat's centre: 3.7 m less the hull's 0.6841 m
  // leaves 3.0159 m, which is too far even though both seats are free.
  boating::Boats far;
  far.list.push_back(boating::Boat{.x = 3.7});
  EXPECT_EQ(find_seat(0.0, 0.0, 0.0, far), std::nullopt) << "3.0159 m from the hull";
}

// A horse and the act searches' view of it, kept together so the entry's pointers stay valid.
struct ActsTestHorse {
  components::Body body;
  riding::Horse horse;
  // The entry points into this object, so the object must outlive the entry and must not be moved
  // while the entry is in use. Id, water and holder are passed in because neither the body nor the
  // horse stores them here.
  HorseEntry entry(std::uint32_t id, bool held_by_player = false, bool in_water = false) {
    return HorseEntry{&body, &horse, id, in_water, held_by_player};
  }
};

// An actor with id 1 and no horse, on the ground and in the default state. The tables measure
// their gaps from the origin, where it stands, and a horse whose rider is 1 is therefore held by
// this actor.
Actor standing_actor() { return Actor{.id = 1, .grounded = true}; }

// The defaults describe a standing horse ridden by player 5 with the place behind free, which
// allows `RideAlong`. Each row changes what its name says, so a failing row points at a single
// rule. A free horse (`rider` 0) leads to `TakeReins` instead.
TEST(HorseActs, ActsOnAChosenHorseFollowTheReachStateAndRideAlongLimits) {
  struct Case {
    const char* name;
    double gap = 1.0;             // from the actor to the horse's body
    std::uint32_t rider = 5;      // 0: the horse is free
    bool held_by_player = true;   // its rider is a player
    std::uint32_t passenger = 0;
    double speed = 0.0;
    bool horse_in_water = false;
    std::uint32_t actor_horse = 0;
    std::uint8_t state = 0;
    bool grounded = true;
    HorseAct want = HorseAct::RideAlong;
  };
  // Both limits are inclusive: a gap of 2.2 or a speed of 2.2 still passes, while 2.21 does not.
  // Speed counts by its size, so -2.2 is allowed and -2.3 refused. State 3 may still take the
  // reins, while states 1 and 9 block the act.
  const Case cases[] = {
      {.name = "free, within reach", .rider = 0, .want = HorseAct::TakeReins},
      {.name = "free, at the reach", .gap = 2.2, .rider = 0, .want = HorseAct::TakeReins},
      {.name = "free, past the reach", .gap = 2.21, .rider = 0, .want = HorseAct::NoHorseAct},
      {.name = "free, actor in the air", .rider = 0, .grounded = false, .want = HorseAct::NoHorseAct},
      {.name = "free, actor guarding (state 3)", .rider = 0, .state = 3, .want = HorseAct::TakeReins},
      {.name = "free, actor swinging (state 1)", .rider = 0, .state = 1, .want = HorseAct::NoHorseAct},
      {.name = "ridden, standing", .want = HorseAct::RideAlong},
      {.name = "ridden at the speed limit", .speed = 2.2, .want = HorseAct::RideAlong},
      {.name = "ridden backwards at the limit", .speed = -2.2, .want = HorseAct::RideAlong},
      {.name = "ridden past the speed limit", .speed = 2.21, .want = HorseAct::NoHorseAct},
      {.name = "ridden backwards past the limit", .speed = -2.3, .want = HorseAct::NoHorseAct},
      {.name = "a passenger sits behind already", .passenger = 6, .want = HorseAct::NoHorseAct},
      {.name = "held by someone not a player", .held_by_player = false, .want = HorseAct::NoHorseAct},
      {.name = "the horse swims", .horse_in_water = true, .want = HorseAct::NoHorseAct},
      {.name = "the actor has a horse", .actor_horse = 9, .want = HorseAct::NoHorseAct},
      {.name = "the actor holds these reins", .rider = 1, .want = HorseAct::NoHorseAct},
      {.name = "ridden, past the reach", .gap = 2.3, .want = HorseAct::NoHorseAct},
      {.name = "ridden, actor in the air", .grounded = false, .want = HorseAct::NoHorseAct},
      {.name = "ridden, actor dodging (state 9)", .state = 9, .want = HorseAct::NoHorseAct},
  };
  for (const Case& c : cases) {
    // The horse stands ahead of the actor along -z, its edge `gap` away: a gap of 1.0 puts the
    // centre at z = -1.7. Body and horse are given the same place.
    ActsTestHorse h{.body = {.z = -(0.7 + c.gap), .radius = 0.7}, .horse = riding::Horse::at(0.0, -(0.7 + c.gap))};
    h.horse.rider = c.rider;
    h.horse.passenger = c.passenger;
    h.horse.speed = c.speed;
    Actor actor = standing_actor();
    actor.horse = c.actor_horse;
    actor.state = c.state;
    actor.grounded = c.grounded;
    const std::vector<HorseEntry> horses = {h.entry(4, c.held_by_player, c.horse_in_water)};
    // The id comes back even when the act is refused, so a caller can tell which horse the refusal
    // was about.
    EXPECT_EQ(horse_act(2.2, 2.2, actor, horses, 4), (HorseChoice{c.want, 4})) << c.name;
  }
  // With no entry for id 4 the answer is a refusal that still carries the id, just as for a horse
  // that is present but out of bounds.
  const std::vector<HorseEntry> none;
  EXPECT_EQ(horse_act(2.2, 2.2, standing_actor(), none, 4), (HorseChoice{HorseAct::NoHorseAct, 4}))
      << "a horse that is gone";
}

// Compares two searches on the same scene. `faced_horse` looks for a free horse the actor faces or
// nearly touches. `horse_target` also finds horses behind the actor, stabled ones at any distance
// and ones held by others, and it answers `Release` when the actor already has a horse.
TEST(HorseActs, TheLastResortSearchFindsHorsesTheFacingPickMisses) {
  struct Case {
    const char* name;
    double behind;  // gap behind the actor, who faces -z
    bool stabled = false;
    std::uint32_t actor_horse = 0;
    std::uint8_t state = 0;
    std::uint32_t rider = 0;
    std::optional<HorseChoice> faced;
    std::optional<HorseChoice> last;
  };
  const HorseChoice take{HorseAct::TakeReins, 4};
  // Being found and being allowed are separate. At 2.5 m the edge lies exactly at reach + 0.3 =
  // 2.2 + 0.3, so the horse is found, but 2.5 is beyond the 2.2 reach and the act is `NoHorseAct`.
  // At 2.51 m nothing is found. In state 10 the facing pick still names the horse without an act,
  // while the last resort gives nothing, even though the actor has horse 9.
  const Case cases[] = {
      {"0.4 m behind: faced", 0.4, false, 0, 0, 0, take, take},
      {"0.6 m behind: only the last resort", 0.6, false, 0, 0, 0, std::nullopt, take},
      {"2.5 m behind: within radius + reach + 0.3", 2.5, false, 0, 0, 0, std::nullopt,
       HorseChoice{HorseAct::NoHorseAct, 4}},
      {"2.51 m behind: too far", 2.51, false, 0, 0, 0, std::nullopt, std::nullopt},
      {"50 m behind but stabled", 50.0, true, 0, 0, 0, std::nullopt, HorseChoice{HorseAct::NoHorseAct, 4}},
      {"a player with a horse lets go", 50.0, false, 9, 0, 0, std::nullopt, HorseChoice{HorseAct::Release, 0}},
      {"knocked down (state 10)", 0.4, false, 9, 10, 0, HorseChoice{HorseAct::NoHorseAct, 4}, std::nullopt},
      {"held by another: no facing pick", 0.4, false, 0, 0, 5, std::nullopt, HorseChoice{HorseAct::RideAlong, 4}},
  };
  // One buffer serves both searches and all rows, so what an earlier search left in it must not
  // affect a later result.
  std::vector<GatheredHorse> scratch;
  for (const Case& c : cases) {
    ActsTestHorse h{.body = {.z = 0.7 + c.behind, .radius = 0.7}, .horse = riding::Horse::at(0.0, 0.7 + c.behind)};
    // An empty stall is enough: its mere presence lifts the distance limit, as the row at 50 m
    // shows.
    if (c.stabled) h.horse.stall = riding::HorseStall{};
    h.horse.rider = c.rider;
    Actor actor = standing_actor();
    actor.horse = c.actor_horse;
    actor.state = c.state;
    // The holder counts as a player in every row, but only the last row has a rider. The other
    // rows show that the flag does not keep a free horse from being taken.
    const std::vector<HorseEntry> horses = {h.entry(4, true)};
    EXPECT_EQ(faced_horse(2.2, 2.2, actor, horses, scratch), c.faced) << c.name;
    EXPECT_EQ(horse_target(2.2, 2.2, actor, horses, scratch), c.last) << c.name;
  }
}

// The horse is straight ahead with a gap of 1.3 m (2.0 - 0.7), so only the height can rule it out.
// The band is open at its ends and the same both ways: 1.59 m passes, while 1.6 m up or down does
// not.
TEST(HorseActs, FreeHorsesAreGatheredOnlyWithinTheHeightBand) {
  struct Case {
    const char* name;
    double dy;
    bool picked;
  };
  const Case cases[] = {{"level", 0.0, true}, {"1.59 m up", 1.59, true}, {"1.6 m up", 1.6, false},
                        {"1.6 m down", -1.6, false}};
  std::vector<GatheredHorse> scratch;
  for (const Case& c : cases) {
    ActsTestHorse h{.body = {.y = c.dy, .z = -2.0, .radius = 0.7}, .horse = riding::Horse::at(0.0, -2.0)};
    const std::vector<HorseEntry> horses = {h.entry(4)};
    EXPECT_EQ(faced_horse(2.2, 2.2, standing_actor(), horses, scratch).has_value(), c.picked) << c.name;
  }
}

// Starts with a moving, climbing player and a horse that is coming to another owner (3), so each
// value left over from before would show. Taking the reins must clear the climb and the horse's
// gaits, and make the rider the new owner.
TEST(HorseActs, TakingTheReinsHandsTheHorseToThePlayer) {
  events::Events events;
  components::Body body{.x = 0.0, .vx = 3.0, .vy = 1.0, .vz = -2.0, .heading = 1.0, .radius = 0.3};
  riding::Rider rider;
  climb::Climber climber{.climb = climb::ClimbMove{.time = 0.5}, .wait = 0.2, .active = true};
  components::Body horse_body{.z = -1.5, .heading = 2.5, .radius = 0.7};
  riding::Horse horse = riding::Horse::at(0.0, -1.5);
  horse.mode = riding::kModeCome;
  horse.mode_time = 4.0;
  horse.gait = 2;
  horse.shown_gait = 2;
  horse.asked_gait = 2;
  horse.owner = 3;
  take_reins(events, RidingPerson{1, &body, &rider, nullptr, &climber}, RiddenHorse{4, &horse_body, &horse});
  // The link is kept twice, as the horse's id in the rider's seat and as the player's id in the
  // horse. Both ends must agree, or later acts would see a seat without a horse or a horse without
  // its rider.
  EXPECT_EQ(rider, (riding::Rider{.horse = 4, .passenger = false}));
  EXPECT_EQ(body.vx, 0.0);
  EXPECT_EQ(body.vz, 0.0);
  // The player turns to the horse's heading of 2.5; the horse does not turn to the player's 1.0.
  EXPECT_EQ(body.heading, 2.5);
  EXPECT_EQ(climber, climb::Climber{});
  EXPECT_EQ(horse.rider, 1u);
  EXPECT_EQ(horse.owner, 1u);
  EXPECT_EQ(horse.mode, riding::kModeRidden);
  EXPECT_EQ(horse.mode_time, 0.0);
  EXPECT_EQ(horse.gait + horse.shown_gait + horse.asked_gait, 0);
  ASSERT_EQ(events.log.size(), 1u);
  EXPECT_EQ(*events.log[0].get<ReinsTaken>(), (ReinsTaken{.player = 1, .horse = 4}));

  // A second player reaching for the same reins in the tick finds them taken.
  components::Body late_body{.radius = 0.3};
  riding::Rider late;
  // The refusal is silent: the first rider stays, the latecomer's seat remains empty and the log
  // still holds just the first event.
  take_reins(events, RidingPerson{2, &late_body, &late}, RiddenHorse{4, &horse_body, &horse});
  EXPECT_EQ(horse.rider, 1u);
  EXPECT_EQ(late.horse, 0u);
  EXPECT_EQ(events.log.size(), 1u);
}

// The 0.62 is the distance from the horse's centre back to the passenger. At heading π/2 the back
// direction (sin, cos) is (1, 0), so x goes from 10 to 10.62 and z stays 5.
TEST(HorseActs, RidingAlongSitsThePlayerBehindTheRider) {
  events::Events events;
  components::Body body{.x = 1.0, .radius = 0.3};
  riding::Rider rider;
  components::Body horse_body{.x = 10.0, .y = 2.0, .z = 5.0, .vx = 0.5, .vz = -1.0, .heading = ov_base::kPi / 2,
                              .radius = 0.7};
  riding::Horse horse = riding::Horse::at(10.0, 5.0);
  horse.rider = 7;
  ride_along(0.62, events, RidingPerson{1, &body, &rider}, RiddenHorse{4, &horse_body, &horse});
  EXPECT_EQ(rider, (riding::Rider{.horse = 4, .passenger = true}));
  EXPECT_EQ(horse.passenger, 1u);
  EXPECT_EQ(horse.rider, 7u);
  // Heading π/2 faces -x; the seat behind lies towards +x.
  EXPECT_NEAR(body.x, 10.62, 1e-12);
  EXPECT_EQ(body.y, 2.0);
  EXPECT_NEAR(body.z, 5.0, 1e-12);
  // The passenger takes on the horse's velocity and heading at once, so the two bodies move
  // together from the first tick.
  EXPECT_EQ(body.vx, 0.5);
  EXPECT_EQ(body.vz, -1.0);
  EXPECT_EQ(body.heading, horse_body.heading);
  EXPECT_EQ(body.on_ground, 1);
  ASSERT_EQ(events.log.size(), 1u);
  EXPECT_EQ(*events.log[0].get<RodeAlong>(), (RodeAlong{.player = 1, .horse = 4, .rider = 7}));

  // The passenger's place is emptied as well, so that the missing rider alone trips the check.
  // Riding along requires a horse that is already ridden; breaking this ends the process instead
  // of returning quietly.
  horse.rider = 0;
  horse.passenger = 0;
  riding::Rider again;
  EXPECT_DEATH(ride_along(0.62, events, RidingPerson{2, &body, &again}, RiddenHorse{4, &horse_body, &horse}),
               "ridden");
}

// The order of events matters: when the rider leaves a passenger behind, `Dismounted` must come
// before `Mounted`, so a listener sees the reins freed before they are taken again. When the
// passenger gets off, rider 1 stays and no `Mounted` is raised.
TEST(HorseActs, LettingGoHandsTheReinsToThePassengerOrLeavesTheHorseStanding) {
  struct Case {
    const char* name;
    bool with_passenger;
    bool passenger_lets_go;
    std::vector<std::uint8_t> kinds;
    std::uint32_t rider_after;
  };
  const Case cases[] = {
      {"a lone rider", false, false, {::ov_sim::systems::horse::Dismounted::kKind}, 0},
      {"the rider, with a passenger",
       true,
       false,
       {::ov_sim::systems::horse::Dismounted::kKind, ::ov_sim::systems::horse::Mounted::kKind},
       2},
      {"the passenger", true, true, {::ov_sim::systems::horse::Dismounted::kKind}, 1},
  };
  for (const Case& c : cases) {
    events::Events events;
    components::Body horse_body{.x = 5.0, .z = 5.0, .radius = 0.7};
    riding::Horse horse = riding::Horse::at(5.0, 5.0);
    horse.speed = 1.0;
    components::Body b1{.x = 5.0, .z = 5.0, .radius = 0.3};
    // At heading 0 the back points to +z, so the second person sits 0.62 m behind the horse's
    // centre, at z = 5.62.
    components::Body b2{.x = 5.0, .z = 5.62, .radius = 0.3};
    riding::Rider r1{.horse = 4};
    riding::Rider r2{.horse = c.with_passenger ? 4u : 0u, .passenger = c.with_passenger};
    horse.rider = 1;
    horse.mode = riding::kModeRidden;
    if (c.with_passenger) horse.passenger = 2;
    const RidingPerson first{1, &b1, &r1};
    const RidingPerson second{2, &b2, &r2};
    const RiddenHorse ridden{4, &horse_body, &horse};
    if (c.passenger_lets_go) {
      release_horse(0.62, 0.8, events, second, ridden, std::nullopt);
    } else {
      // The passenger is handed over only if there is one; it is the person who inherits the
      // reins.
      release_horse(0.62, 0.8, events, first, ridden, c.with_passenger ? std::optional(second) : std::nullopt);
    }
    std::vector<std::uint8_t> kinds;
    for (const events::Event& e : events.log) kinds.push_back(e.kind());
    EXPECT_EQ(kinds, c.kinds) << c.name;
    EXPECT_EQ(horse.rider, c.rider_after) << c.name;
    // Zero in every row, for different reasons: nobody sat there, the passenger moved to the
    // front, or the passenger got off.
    EXPECT_EQ(horse.passenger, 0u) << c.name;
    if (c.rider_after == 0) {
      EXPECT_EQ(horse.speed, 0.0) << c.name;
      EXPECT_EQ(r1.horse, 0u) << c.name;
    }
    if (c.rider_after == 2) {
      EXPECT_EQ(r2, (riding::Rider{.horse = 4, .passenger = false})) << c.name;
    }
    if (c.passenger_lets_go) {
      EXPECT_EQ(r2.horse, 0u) << c.name;
    }
  }
}

// Boarding ends an attack, a dodge or a switch to weapon 0 and sheathes. A switch from weapon 2 to
// 3 goes on unsheathed, and a knock-down goes on too, so boarding cannot cut it short.
TEST(BoatActs, BoardingTakesAFreeSeatAndCalmsTheFight) {
  struct Case {
    const char* name;
    std::uint8_t state;
    std::uint8_t weapon, next_weapon;
    std::uint8_t state_after;
    bool sheathed_after;
  };
  const Case cases[] = {
      {"swinging the sword", 1, 0, 0, 0, true},  {"dodging", 9, 0, 0, 0, true},
      {"knocked down", 10, 0, 0, 10, true},      {"switching pages", 5, 2, 3, 5, false},
      {"switching to the sword", 6, 2, 0, 0, true},
  };
  for (const Case& c : cases) {
    events::Events events;
    boating::Boats boats;
    boats.list.push_back(boating::Boat{.x = 2.0, .heading = 1.0, .vx = 0.5});
    components::Body body{.radius = 0.3};
    boating::Aboard aboard;
    fighting::Combat combat{.state = c.state, .weapon = c.weapon, .blocking = true, .crouching = true,
                            .state_time = 0.3, .state_duration = 0.6, .queued = true, .next_weapon = c.next_weapon};
    embark(events, boats, 7, body, &aboard, combat, 0, 1);
    EXPECT_EQ(boats.list[0].seats, (std::array<std::uint32_t, 2>{0, 7})) << c.name;
    EXPECT_EQ(aboard, (boating::Aboard{.boat = 0, .aboard = 1, .seat = 1})) << c.name;
    EXPECT_EQ(combat.state, c.state_after) << c.name;
    // The clock restarts only when the state changes. In state 10 the 0.3 s already served must
    // remain, or boarding would prolong the knock-down.
    EXPECT_EQ(combat.state_time == 0.0, c.state_after != c.state) << c.name;
    EXPECT_EQ(combat.sheathed, c.sheathed_after) << c.name;
    EXPECT_FALSE(combat.blocking || combat.crouching || combat.queued) << c.name;
    // The expected place comes from the boat's own seat function, so the test checks that the
    // player is put on the seat without fixing its coordinates here.
    const Point3 seat = ::ov_sim::systems::boats::seat_position(boats.list[0], 1);
    EXPECT_EQ((Point3{body.x, body.y, body.z}), seat) << c.name;
    EXPECT_EQ(body.vx, 0.5) << c.name;
    EXPECT_EQ(body.heading, 1.0) << c.name;
    ASSERT_EQ(events.log.size(), 1u) << c.name;
    EXPECT_EQ(*events.log[0].get<Embarked>(),
              (Embarked{.x = seat[0], .y = seat[1], .z = seat[2], .boat = 0, .player = 7, .seat = 1}))
        << c.name;
  }

  // A seat taken in the meantime, a boat that is gone or a player without `Aboard`: nothing happens.
  events::Events events;
  boating::Boats boats;
  boats.list.push_back(boating::Boat{.seats = {3, 0}});
  components::Body body{.x = 9.0};
  boating::Aboard aboard;
  fighting::Combat combat;
  // Each call breaks one condition: seat 0 is held by 3, index 1 is past the only boat, and the
  // last has no `Aboard` to write to although seat 1 is free. None may leave a half-made link, so
  // seats, body and log are all checked afterwards.
  embark(events, boats, 7, body, &aboard, combat, 0, 0);
  embark(events, boats, 7, body, &aboard, combat, 1, 1);
  embark(events, boats, 7, body, nullptr, combat, 0, 1);
  EXPECT_EQ(boats.list[0].seats, (std::array<std::uint32_t, 2>{3, 0}));
  EXPECT_EQ(aboard, boating::Aboard{});
  EXPECT_EQ(body.x, 9.0);
  EXPECT_TRUE(events.log.empty());
}

// The lake world: dry ground below x = 45, water 2 m deep from there to x = 64; nothing loaded beyond.
PlainWorld acts_lake_world() {
  PlainWorld world;
  world.insert_chunk(testing::lake_chunk(0));
  return world;
}

// The shore lies at x = 45. From 46.5 it is 1.5 m away and within the search, while from 55 it is
// 10 m away and out of range. At 63.5 the edge of the loaded world is only 0.5 m off, yet unloaded
// ground does not count as a place to land.
TEST(BoatActs, LandingFindsTheNearestDryLoadedPlaceOrNone) {
  const PlainWorld world = acts_lake_world();
  struct Case {
    const char* name;
    double boat_x;
    std::vector<boating::Boat> others;
    bool lands;
  };
  const Case cases[] = {
      {"1.5 m off the shore", 46.5, {}, true},
      {"10 m out on open water", 55.0, {}, false},
      {"beside the unloaded east edge", 63.5, {}, false},
      // A boat drawn up on the beach everywhere the player could step.
      {"the beach taken by a boat", 46.5, {boating::Boat{.x = 43.5, .z = 30.0}}, true},
  };
  std::vector<ground::Solid> scratch;
  for (const Case& c : cases) {
    boating::Boats boats;
    boats.list.push_back(boating::Boat{.x = c.boat_x, .z = 30.0, .number = 0});
    for (const boating::Boat& b : c.others) boats.list.push_back(b);
    const std::optional<Point3> at = find_landing(world, boats, 0, 0, 0.3, scratch);
    ASSERT_EQ(at.has_value(), c.lands) << c.name;
    if (!at) continue;
    EXPECT_LT((*at)[0], 45.0) << c.name;
    EXPECT_NEAR((*at)[1], 0.0, 0.05) << c.name;
    // The distance is taken from z = 29.9 rather than the boat's centre at z = 30, with a little
    // slack for rounding.
    EXPECT_LE(std::hypot((*at)[0] - c.boat_x, (*at)[2] - 29.9), 5.652500001) << c.name;
    for (const boating::Boat& other : c.others) {
      // The other boat's hull line runs along z, 1.2843 m each way; the player keeps a radius clear of it.
      const double along = std::fmax(std::fabs((*at)[2] - other.z) - 1.2843, 0.0);
      // The hull is treated as a line with a radius of 0.6841 m. For example, 2 m along and 0.5 m
      // across from the centre gives `along` = 0.7157, a distance of about 0.873 and a clearance
      // of about 0.189, which is too little for a player of radius 0.3.
      EXPECT_GE(std::hypot((*at)[0] - other.x, along) - 0.6841, 0.3 - 1e-9) << c.name;
    }
  }
  boating::Boats boats;
  EXPECT_EQ(find_landing(world, boats, 0, 0, 0.3, scratch), std::nullopt) << "no such boat";
}

// Getting out either succeeds wholly or changes nothing but the log. Stroke and steer both start
// at 0.5, so one expected value serves for both: 0 once the rower has left, 0.5 if the passenger
// leaves or the rower finds no landing.
TEST(BoatActs, GettingOutLeavesTheSeatAndStopsTheOarsOnlyForTheRower) {
  const PlainWorld world = acts_lake_world();
  struct Case {
    const char* name;
    double boat_x;
    std::uint8_t seat;
    bool lands;
    double steer_after;
  };
  const Case cases[] = {
      {"the rower lands", 46.5, 0, true, 0.0},
      {"the passenger lands", 46.5, 1, true, 0.5},
      {"the rower on open water stays", 55.0, 0, false, 0.5},
  };
  std::vector<ground::Solid> scratch;
  for (const Case& c : cases) {
    events::Events events;
    boating::Boats boats;
    boating::Boat boat{.x = c.boat_x, .z = 30.0, .stroke = 0.5, .steer = 0.5};
    boat.seats[c.seat] = 7;
    // Someone else fills the other seat, to show that only the leaver's own seat is emptied.
    boat.seats[1 - c.seat] = 8;
    boats.list.push_back(boat);
    components::Body body{.x = c.boat_x, .y = 0.2, .z = 30.0, .vx = 1.0, .radius = 0.3};
    boating::Aboard aboard{.boat = 0, .aboard = 1, .seat = c.seat};
    disembark(events, world, boats, 7, body, &aboard, scratch);
    EXPECT_EQ(boats.list[0].steer, c.steer_after) << c.name;
    EXPECT_EQ(boats.list[0].stroke, c.steer_after) << c.name;
    ASSERT_EQ(events.log.size(), 1u) << c.name;
    if (c.lands) {
      EXPECT_EQ(boats.list[0].seats[c.seat], 0u) << c.name;
      EXPECT_EQ(boats.list[0].seats[1 - c.seat], 8u) << c.name;
      EXPECT_EQ(aboard.aboard, 0u) << c.name;
      EXPECT_EQ(aboard.boat, 0u) << c.name;
      EXPECT_EQ(body.vx, 0.0) << c.name;
      EXPECT_LT(body.x, 45.0) << c.name;
      EXPECT_EQ(*events.log[0].get<Disembarked>(),
                (Disembarked{.x = body.x, .y = body.y, .z = body.z, .boat = 0, .player = 7}))
          << c.name;
    } else {
      // A refused landing keeps the player seated and in place, and `NoLanding` is the only trace
      // of the attempt.
      EXPECT_EQ(boats.list[0].seats[c.seat], 7u) << c.name;
      EXPECT_EQ(aboard, (boating::Aboard{.boat = 0, .aboard = 1, .seat = c.seat})) << c.name;
      EXPECT_EQ(body.x, c.boat_x) << c.name;
      EXPECT_EQ(*events.log[0].get<NoLanding>(), (NoLanding{.player = 7, .boat = 0})) << c.name;
    }
  }
}

}  // namespace
}  // namespace ov_sim::systems::horse::acts_cases
