/*
 * Runs the travel systems one at a time in a small built world and checks the events they send and
 * the state they leave on players and horses. The request tests fill a `resources::PlayerInput`
 * and run `waystone_travel` once. The arrival tests put a `Journey` on the player by hand and step
 * `journeys_system` through `Trip`, so they do not depend on a request being granted. Harm enters
 * as `PlayerHurt` events sent before the run. Where a test is a table of cases, each row gets a
 * fresh world, so no event or entity carries over to the next.
 */
#include "ov_sim/systems/travel.hpp"

#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::travel {
namespace {

using testing::ActsWorld;

// A foe standing near the traveller's waystone.
struct NearFoe {
  std::uint8_t kind = components::kKindWolf;
  double distance = 29.0;  // along +x from the player
  bool camp = false;     // a camp foe, hostile only once provoked; other foes are hostile on sight
  bool provoked = false;  // a blow set it hunting
  // Goes straight into `Foe::state`; with `kFoeKilled` the foe no longer keeps the player from
  // setting out.
  std::uint8_t state = 0;
};

// A realm of three waystones: 0 at the origin, 1 far east, 2 far north. The player stands `distance` m east of
// waystone 0 and asks for `target`.
struct Request {
  // The defaults describe a request that is granted, so a row names only what it changes, and a
  // refusal can come only from those changes.
  const char* name;
  // Just inside `kAtWaystone` (8.0); the row with 8.1 holds the limit from the other side.
  double distance = 7.9;
  std::vector<std::uint32_t> found{0, 1, 2};
  std::uint32_t target = 1;
  std::uint8_t state = 0;
  // Copied to `Rider::horse`, where 0 means on foot. The 9 in the table needs no horse behind it:
  // none is spawned in this test.
  std::uint32_t horse = 0;
  std::optional<NearFoe> foe{};
  bool loaded = true;
  int waystones = 3;
  std::optional<TravelReason> want{};  // none: the player sets out
};

// Some rows break two rules at once to fix the order of judging. Index 3 is not in `found` either,
// yet the answer is `NoSuchWaystone`; state 11 on a horse gives `CannotTravelNow`, not `Mounted`;
// an empty realm gives `NoWaystones` although target 1 is also past its list. Swapping two checks
// fails here even when each still works alone.
TEST(WaystoneTravel, ARequestSetsOutOrIsRefusedByTheFirstRuleThatApplies) {
  const Request cases[] = {
      {.name = "7.9 m from a found waystone sets out"},
      {.name = "8.1 m is too far", .distance = 8.1, .want = TravelReason::NotAtWaystone},
      {.name = "the waystone one stands at is unfound", .found = {1, 2}, .want = TravelReason::NotAtWaystone},
      {.name = "an unfound target", .found = {0, 2}, .want = TravelReason::NotFound},
      {.name = "the waystone one stands at", .target = 0, .want = TravelReason::AlreadyThere},
      {.name = "already there is decided before enemies", .target = 0, .foe = NearFoe{},
       .want = TravelReason::AlreadyThere},
      {.name = "index 3 of 3", .target = 3, .want = TravelReason::NoSuchWaystone},
      {.name = "a realm without waystones", .waystones = 0, .want = TravelReason::NoWaystones},
      {.name = "downed, even riding", .state = 11, .horse = 9, .want = TravelReason::CannotTravelNow},
      {.name = "dead", .state = 13, .want = TravelReason::CannotTravelNow},
      {.name = "thrown (state 10) may travel", .state = 10},
      {.name = "on a horse", .horse = 9, .want = TravelReason::Mounted},
      {.name = "a wolf hostile on sight at 29 m", .foe = NearFoe{}, .want = TravelReason::EnemiesNear},
      {.name = "a skeleton at 30 m", .foe = NearFoe{.kind = components::kKindSkeleton, .distance = 30.0},
       .want = TravelReason::EnemiesNear},
      {.name = "a bear, provoked", .foe = NearFoe{.kind = components::kKindBear, .camp = true, .provoked = true},
       .want = TravelReason::EnemiesNear},
      {.name = "a calm wolf not provoked", .foe = NearFoe{.camp = true}},
      {.name = "a dead wolf", .foe = NearFoe{.state = fighting::kFoeKilled}},
      {.name = "a wolf at 31 m", .foe = NearFoe{.distance = 31.0}},
      {.name = "a wolf on unloaded ground", .foe = NearFoe{}, .loaded = false},
      {.name = "a training dummy", .foe = NearFoe{.kind = 1}},
      {.name = "a foe of kind 3", .foe = NearFoe{.kind = 3}},
  };
  for (const Request& c : cases) {
    SCOPED_TRACE(c.name);
    ActsWorld w;
    std::vector<ov_realm::Point> points{{0.0, 0.0}, {500.0, 0.0}, {0.0, -500.0}};
    // Cuts from the end, so a count of 0 leaves an empty realm while `found` still holds its
    // indices.
    points.resize(static_cast<std::size_t>(c.waystones));
    w.set_realm(ActsWorld::waystones(points));
    w.found().found = c.found;
    *w.loaded = c.loaded;
    const std::uint32_t knight = w.add_player(c.distance, 0.0, fighting::Combat{.state = c.state});
    // Both speeds start away from zero so that the run shows which one a departure clears.
    w.get<components::Body>(knight)->vx = 2.0;
    w.get<components::Body>(knight)->vy = -1.0;
    w.get<riding::Rider>(knight)->horse = c.horse;
    if (c.foe) {
      // The foe's place is measured from the player, not the waystone: the default wolf stands at
      // x 7.9 + 29 = 36.9, more than 30 m from waystone 0, and must still block the journey.
      const ov_ecs::Entity foe = w.world.spawn(
          components::Kind{c.foe->kind}, fighting::Foe{.state = c.foe->state},
          fighting::Mind{.home = c.foe->camp ? std::optional(fighting::Home{}) : std::nullopt,
                         .alert = static_cast<std::uint8_t>(c.foe->provoked ? 1 : 0)},
          components::Body{.x = c.distance + c.foe->distance});
      w.enter(foe);
    }
    // Movement, an attack and a yaw go in beside the request, because a refusal must keep them and
    // a departure must clear all but the yaw.
    resources::PlayerInput& input = w.input(knight);
    input.travel_to = static_cast<std::uint16_t>(c.target);
    input.move_x = 1.0;
    input.attack = true;
    input.yaw = 0.5;
    w.run<&waystone_travel>();

    const resources::PlayerInput& after = w.input(knight);
    const components::Body& body = *w.get<components::Body>(knight);
    if (c.want) {
      // The whole list is compared, so a second notice for the same request would fail too.
      EXPECT_EQ(w.sent<TravelFailed>(), (std::vector{TravelFailed{knight, *c.want}}));
      EXPECT_EQ(w.get<Journey>(knight), nullptr);
      EXPECT_EQ(after.travel_to, std::optional<std::uint16_t>(c.target)) << "a refusal leaves the record";
      EXPECT_TRUE(after.attack);
      EXPECT_EQ(body.vx, 2.0);
    } else {
      EXPECT_TRUE(w.sent<TravelFailed>().empty());
      const auto started = w.sent<JourneyStarted>();
      ASSERT_EQ(started.size(), 1u);
      // The fixed destination holds for each granted row, since none of them changes the default
      // target 1 at (500, 0).
      EXPECT_EQ(started[0], (JourneyStarted{.x = 500.0, .z = 0.0, .waystone = 1, .player = knight}));
      ASSERT_NE(w.get<Journey>(knight), nullptr);
      EXPECT_EQ(*w.get<Journey>(knight), (Journey{.elapsed = 0.0, .waystone = 1}));
      EXPECT_EQ(body.vx, 0.0);
      EXPECT_EQ(body.vy, -1.0) << "a player in the air still falls";
      EXPECT_EQ(after, (resources::PlayerInput{.player = knight, .yaw = 0.5})) << "the record is emptied";
    }
  }
}

// Both stones lie 5 m away, within reach. Asking for 1 is refused as `AlreadyThere` only if 1 is
// the one picked; had 0 won the tie, the player would have set out.
TEST(WaystoneTravel, OfTwoWaystonesEquallyNearTheHigherIndexIsTheOneStoodAt) {
  ActsWorld w;
  w.set_realm(ActsWorld::waystones({{-5.0, 0.0}, {5.0, 0.0}, {0.0, 400.0}}));
  w.found().found = {0, 1, 2};
  const std::uint32_t knight = w.add_player(0.0, 0.0);
  w.input(knight).travel_to = 1;
  w.run<&waystone_travel>();
  EXPECT_EQ(w.sent<TravelFailed>(), (std::vector{TravelFailed{knight, TravelReason::AlreadyThere}}));
}

// The player stands 50 m from both waystones, so a request that is judged at all must be refused.
// The missing notice therefore shows that a traveller's request is not judged.
TEST(WaystoneTravel, TravellersAndSleepersHaveTheirInputEmptied) {
  struct Case {
    const char* name;
    bool journey;
    bool asleep;
    std::vector<TravelFailed> want;
  };
  // The expected notice names player 1, the id that the first player added to a fresh world
  // receives.
  const Case cases[] = {
      {"a traveller asking again gets no notice", true, false, {}},
      {"a sleeper is judged, then emptied", false, true, {TravelFailed{1, TravelReason::NotAtWaystone}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActsWorld w;
    w.set_realm(ActsWorld::waystones({{0.0, 0.0}, {100.0, 0.0}}));
    w.found().found = {0, 1};
    const std::uint32_t knight = w.add_player(50.0, 0.0);
    if (c.journey) w.world.insert(w.entity(knight), Journey{.elapsed = 0.3, .waystone = 1});
    if (c.asleep) w.world.insert(w.entity(knight), save::Wake{});
    w.input(knight).travel_to = 1;
    w.input(knight).jump = true;
    w.run<&waystone_travel>();
    EXPECT_EQ(w.sent<TravelFailed>(), c.want);
    // A refusal by itself leaves the record alone, so for the sleeper the emptying comes from the
    // `save::Wake`.
    EXPECT_EQ(w.input(knight), (resources::PlayerInput{.player = knight}));
  }
}

TEST(WaystoneTravel, NoticesReadAsThePlayerSeesThem) {
  EXPECT_EQ(travel_notice(TravelReason::NotFound), "You haven\u2019t found that waystone yet");
  EXPECT_EQ(travel_notice(TravelReason::WayClouded), "The way is clouded: try again");
  EXPECT_EQ(travel_notice(static_cast<TravelReason>(10)), "");
}

// A traveller to waystone 1 at (200, 0), set out from the origin.
struct Trip {
  ActsWorld w;
  std::uint32_t knight = 0;
  // Must stay below `w`: members are built in the order they are declared, and the schedule is
  // made from `w`.
  ov_ecs::Schedule schedule;

  Trip() : schedule(w.schedule<&journeys_system>()) {
    w.set_realm(ActsWorld::waystones({{0.0, 0.0}, {200.0, 0.0}}));
    knight = w.add_player(0.0, 0.0);
    w.world.insert(w.entity(knight), Journey{.elapsed = 0.0, .waystone = 1});
  }
  // Runs ticks until the journey ends or `limit` ticks have run; returns the ticks run.
  int run_until_ended(int limit) {
    for (int tick = 1; tick <= limit; ++tick) {
      schedule.run(w.world);
      if (w.get<Journey>(knight) == nullptr) return tick;
    }
    // A journey that ends on the last tick and one still under way both give `limit`, so choose a
    // limit above the expected tick or check the events as well.
    return limit;
  }
};

// At 1/30 s a tick, 25 ticks are about 0.83 s and 600 are 20 s. The limit of 1000 lies beyond
// both, so the number returned is the tick that ended the journey. In the first trip the ground is
// loaded from the start and only the shortest travel time delays the arrival; in the second it
// never loads.
TEST(Journeys, TheEarliestArrivalIsTheTwentyFifthTickAndTheCloudedWayTheSixHundredth) {
  {
    Trip trip;
    EXPECT_EQ(trip.run_until_ended(1000), 25);
    const auto arrived = trip.w.sent<JourneyArrived>();
    ASSERT_EQ(arrived.size(), 1u);
    // The traveller stands 3 m from the waystone towards +z, so the heading of 0 checked below
    // looks towards -z.
    EXPECT_EQ(arrived[0], (JourneyArrived{.x = 200.0, .z = 3.0, .waystone = 1, .player = trip.knight}));
    const components::Body& body = *trip.w.get<components::Body>(trip.knight);
    EXPECT_EQ(body.heading, 0.0) << "facing the waystone";
    EXPECT_EQ(body.z, 3.0);
  }
  {
    Trip trip;
    *trip.w.loaded = false;
    EXPECT_EQ(trip.run_until_ended(1000), 600);
    EXPECT_EQ(trip.w.sent<TravelFailed>(), (std::vector{TravelFailed{trip.knight, TravelReason::WayClouded}}));
  }
}

TEST(Journeys, AJourneyEndsWithItsReasonAfterCountingTheTick) {
  struct Case {
    const char* name;
    std::uint8_t state = 0;
    std::uint32_t horse = 0;
    bool hurt = false;
    std::uint32_t waystone = 1;
    TravelReason want;
  };
  const Case cases[] = {
      {.name = "downed", .state = 11, .want = TravelReason::CannotTravelNow},
      {.name = "mounted during the journey is 5, not 6", .horse = 9, .want = TravelReason::CannotTravelNow},
      {.name = "harmed", .hurt = true, .want = TravelReason::JourneyBroken},
      {.name = "a waystone the realm lacks", .waystone = 2, .want = TravelReason::NoSuchWaystone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trip trip;
    trip.w.get<fighting::Combat>(trip.knight)->state = c.state;
    trip.w.get<riding::Rider>(trip.knight)->horse = c.horse;
    // A `Trip` has waystones 0 and 1, so index 2 is the first one past the list.
    trip.w.get<Journey>(trip.knight)->waystone = c.waystone;
    // Checked for each row: the sideways motion must stop even in the tick that ends the journey.
    trip.w.get<components::Body>(trip.knight)->vx = 3.0;
    if (c.hurt) events::send(trip.w.events(), combat::PlayerHurt{.damage = 5.0, .player = trip.knight});
    // Seen before the commands remove it: the journey counted this tick.
    EXPECT_EQ(trip.run_until_ended(1), 1);
    EXPECT_EQ(trip.w.sent<TravelFailed>(), (std::vector{TravelFailed{trip.knight, c.want}}));
    EXPECT_EQ(trip.w.get<components::Body>(trip.knight)->vx, 0.0);
  }
}

TEST(Journeys, TheOwnFreeHorseWithinThirtyMetresComesAlong) {
  struct Case {
    const char* name;
    double distance;
    std::uint32_t owner_offset;  // 0: the traveller's own
    std::uint32_t rider;
    bool comes;
    std::uint32_t passenger = 0;
  };
  // A passenger with nobody at the reins does not come about in play (a rider who gets off or is thrown hands
  // the reins to his passenger or takes him down too); a horse somebody sits on stays behind all the same.
  const Case cases[] = {
      {"at 30 m", 30.0, 0, 0, true},
      {"at 30.01 m", 30.01, 0, 0, false},
      {"ridden by someone", 5.0, 0, 77, false},
      {"carrying a passenger with nobody at the reins", 5.0, 0, 0, false, 78},
      {"another player's", 5.0, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trip trip;
    riding::Horse horse = riding::Horse::at(0.0, c.distance);
    horse.owner = trip.knight + c.owner_offset;
    horse.rider = c.rider;
    horse.passenger = c.passenger;
    // Shows that the arrival halts the horse. The speed does not carry it off meanwhile, because
    // the schedule runs `journeys_system` alone.
    horse.speed = 4.0;
    const ov_ecs::Entity entity =
        trip.w.world.spawn(components::Body{.z = c.distance, .radius = 0.7}, horse, collision::Footing{});
    trip.w.enter(entity);
    // Tick 25 is the arrival tick on loaded ground, so the traveller has been set down when the
    // horse is looked at.
    trip.run_until_ended(25);
    const components::Body& body = *trip.w.world.get<components::Body>(entity);
    if (c.comes) {
      // The traveller lands at (200, 3) and the horse 2 m to -x and 2 m to +z of him, at (198, 5).
      EXPECT_NEAR(body.x, 200.0 - 2.0, 1e-9);
      EXPECT_NEAR(body.z, 3.0 + 2.0, 1e-9);
      EXPECT_EQ(trip.w.world.get<riding::Horse>(entity)->speed, 0.0);
    } else {
      EXPECT_EQ(body.x, 0.0);  // beside the waystone it would stand at z 5 too
      EXPECT_EQ(body.z, c.distance);
    }
  }
}

TEST(Journeys, AHorseIsNeverPlacedInsideTheRiderKeepClearCircle) {
  ActsWorld w;
  std::vector<ground::Solid> solids;
  const KeepClear keep{.x = 0.0, .z = 0.0, .radius = 0.7};
  // Body and circle radii add up, 0.7 + 0.7 = 1.4 m, so the centre and the 16 points of the first
  // ring are passed over before the 2 m ring is tried.
  const auto spot = find_clear_spot(*w.world.resource<ground::Ground>().access, 0.0, 0.0, 0.7, keep, solids);
  ASSERT_TRUE(spot.has_value());
  EXPECT_EQ(*spot, (std::pair{0.0, 2.0})) << "the centre and the 1 m ring lie inside 1.4 m; +z comes first";
}

TEST(BrokenJourneys, EachHarmedTravellerIsToldOnceInTheOrderFirstHarmed) {
  ActsWorld w;
  std::vector<std::uint32_t> players;
  // The seven players get ids 1 to 7, which the ids below rely on.
  for (int k = 0; k < 7; ++k) players.push_back(w.add_player(0.0, 0.0));
  for (const std::uint32_t id : {3u, 7u}) w.world.insert(w.entity(id), Journey{});
  // 7 is told first and 3 second; the repeated 7 adds nothing, 5 is a player without a journey,
  // and 40 belongs to nobody.
  for (const std::uint32_t victim : {7u, 3u, 7u, 5u, 40u}) {
    events::send(w.events(), combat::PlayerHurt{.damage = 1.0, .player = victim});
  }
  w.run<&break_journeys>();
  EXPECT_EQ(w.sent<TravelFailed>(), (std::vector{TravelFailed{7, TravelReason::JourneyBroken},
                                                 TravelFailed{3, TravelReason::JourneyBroken}}));
  EXPECT_EQ(w.get<Journey>(7), nullptr);
  EXPECT_EQ(w.get<Journey>(3), nullptr);
}

}  // namespace
}  // namespace ov_sim::systems::travel
