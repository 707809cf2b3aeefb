/*
 * Checks the people system in two ways: whole ticks of a `TownSim`, read back through the live
 * `People` resource, and direct calls of the clock, rain, outlaw and busy helpers on state built
 * by hand. Most town tests first run 20 ticks, which is enough for all 15 set-up slices and for
 * the full pass that falls due 15 ticks after a player appears or leaps away. Two builders copy
 * the sample town and add walkable interiors or waystones, and the copy is handed to `TownSim` at
 * construction.
 */
#include "ov_sim/systems/people/system.hpp"

#include "ov_rules/sample/people_town.hpp"
#include "ov_rules/weather.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/save.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/systems/travel.hpp"
#include "ov_sim/testing/town_sim.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::people {
namespace {

using ov_sim::testing::TownSim;

// Returns the live resource, so a kept reference shows later ticks as well. A test that compares
// two moments has to copy it.
const People& people_of(TownSim& town) { return town.sim().world.resource<People>(); }

// Measures on the ground plane only. An empty list gives 0, which would satisfy any upper limit,
// so callers should check for persons first.
double farthest_from(const People& people, double x, double z) {
  double far = 0.0;
  for (const Person& p : people.persons) far = std::max(far, std::hypot(p.x - x, p.z - z));
  return far;
}

TEST(PeopleSystem, PersonsAppearRoundAPlayerAndGoWhenAllPlayersLeave) {
  TownSim town(10.0);
  town.step();
  EXPECT_TRUE(people_of(town).persons.empty()) << "nobody without players";
  const std::uint32_t player = town.add_player(0.0, 0.0);
  for (int i = 0; i < 20; ++i) town.step();
  const People& people = people_of(town);
  ASSERT_FALSE(people.persons.empty());
  EXPECT_LE(farthest_from(people, 0.0, 0.0), 320.0);
  // Strictly ascending indices show two things at once: the list is sorted and no person is in it
  // twice.
  for (std::size_t i = 1; i < people.persons.size(); ++i) {
    EXPECT_LT(people.persons[i - 1].realm_index, people.persons[i].realm_index);
  }
  // Far away, every person goes on the full pass that follows the move.
  town.move_player(player, 9000.0, 9000.0);
  // The move is far more than 20 m in one tick, so it asks for a full pass 15 ticks later, and 20
  // ticks reach past it.
  for (int i = 0; i < 20; ++i) town.step();
  EXPECT_TRUE(people_of(town).persons.empty());
  // And back: they come again.
  town.move_player(player, 0.0, 0.0);
  for (int i = 0; i < 20; ++i) town.step();
  EXPECT_FALSE(people_of(town).persons.empty());
}

TEST(PeopleSystem, WalkersMoveAlongTheirPaths) {
  TownSim town(7.9);
  town.add_player(0.0, 0.0);
  for (int i = 0; i < 20; ++i) town.step();
  double moved = 0.0;
  for (int hour_step = 0; hour_step < 20; ++hour_step) {
    // A copy, not a reference, so that the old positions survive the next 30 ticks.
    const People before = people_of(town);
    for (int i = 0; i < 30; ++i) town.step();
    for (const Person& p : people_of(town).persons) {
      // Persons are matched by realm index, because slots shift when others come or go. Someone
      // who was not there at the start of the second is left out.
      const auto slot = before.find(p.realm_index);
      if (slot) moved = std::max(moved, std::hypot(p.x - before.persons[*slot].x, p.z - before.persons[*slot].z));
    }
  }
  // `moved` is the longest straight distance within one of the 20 one-second rounds, not a sum
  // over them, so a single person covering half a metre in a second is enough.
  EXPECT_GT(moved, 0.5) << "someone walked within 20 seconds";
}

TEST(ClockJump, ComparesTheHourAcrossDays) {
  struct Case {
    const char* name;
    std::uint8_t started;
    double last_hour;
    std::int32_t last_day;
    double hour;
    std::uint32_t day;
    bool jumped;
  };
  // The second row runs past hour 24 without a new day, a difference of 0.15; the third row
  // crosses into the next day and comes to 0.15 as well. In the last row 10.0 and 10.25 are exact
  // in binary, so the difference is exactly 0.25 and tests that the limit itself is no jump.
  const Case cases[] = {
      {"first tick is never a jump", 0, 10.0, 0, 20.0, 0, false},
      {"23.9 to 24.05 on one day", 1, 23.9, 0, 24.05, 0, false},
      {"27.9 to 4.05 with the day +1", 1, 27.9, 0, 4.05, 1, false},
      {"10.0 to 10.3", 1, 10.0, 0, 10.3, 0, true},
      {"10.0 to 10.25 is not more than a quarter", 1, 10.0, 0, 10.25, 0, false},
  };
  for (const Case& c : cases) {
    People people;
    people.started = c.started;
    people.last_hour = c.last_hour;
    people.day = c.last_day;
    plans::Days days;
    EXPECT_EQ(follow_clock(people, days, DayClock{c.hour, c.day, true}), c.jumped) << c.name;
    // The day is taken over in every case, also on the first call, where no jump can be told.
    EXPECT_EQ(people.day, static_cast<std::int32_t>(c.day)) << c.name;
  }
}

TEST(PeopleSystem, AClockJumpRemovesCalmPersonsAndSetUpBringsThemBack) {
  TownSim town(10.0);
  town.add_player(0.0, 0.0);
  for (int i = 0; i < 20; ++i) town.step();
  ASSERT_FALSE(people_of(town).persons.empty());
  auto& people = town.sim().world.resource_mut<People>();
  // A marker under a made-up key. Set-up may refill the list of persons within the jump's own
  // tick, so counting them would prove little, whereas the marker disappears only if the parked
  // legs were cleared.
  people.parked_legs[12345] = ParkedLeg{};
  town.set_hour(15.0);
  town.step();
  // The jump removed everyone calm; the same tick's set-up may bring some back at their new places.
  EXPECT_FALSE(people_of(town).parked_legs.contains(12345));
  for (int i = 0; i < 20; ++i) town.step();
  EXPECT_FALSE(people_of(town).persons.empty());
}

// The test town with a walking graph in every interior: nodes every metre over local x -5..10, z -5..7 on
// one level floor, and a door node at (0, -5) with its entrance half a metre outside.
std::shared_ptr<const ov_realm::Realm> town_with_walkable_interiors() {
  // Changes a copy, so the shared sample realm stays as it is for the other tests.
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  ov_realm::IndoorGraph g;
  const int width = 16;
  const int depth = 13;
  // Nodes are numbered row by row along x: `node(5, 0)` is 5, at x = −5 + 5 = 0 and z = −5, and
  // the last, `node(15, 12)`, is 207.
  const auto node = [](int i, int j) { return static_cast<std::uint32_t>(i + j * width); };
  for (int j = 0; j < depth; ++j) {
    for (int i = 0; i < width; ++i) g.nodes.push_back({-5.0 + i, 0.0, -5.0 + j});
  }
  // Neighbours are stored in one flat list, in ascending node order within each node. After each
  // node the list's length is appended to `offsets`, which closes that node's run: corner node 0
  // has 2 neighbours and node 1 has 3, so the values appended are 2 and then 5.
  for (int j = 0; j < depth; ++j) {
    for (int i = 0; i < width; ++i) {
      if (j > 0) g.neighbours.push_back(node(i, j - 1));
      if (i > 0) g.neighbours.push_back(node(i - 1, j));
      if (i + 1 < width) g.neighbours.push_back(node(i + 1, j));
      if (j + 1 < depth) g.neighbours.push_back(node(i, j + 1));
      g.offsets.push_back(static_cast<std::uint32_t>(g.neighbours.size()));
    }
  }
  g.tagged = {{.node = node(5, 0), .tag = 2}};
  g.entries = {{.value = 0, .node = node(5, 0), .at = {0.0, -5.5}}};
  for (ov_realm::IndoorGraph& graph : realm->indoor_graphs) graph = g;
  // The floor's area has the same bounds as the grid, so every node lies on it, and equal start
  // and end heights make it level.
  for (ov_realm::RealmInterior& in : realm->interiors) {
    in.floors = {{.area = {-5.0, -5.0, 10.0, 7.0}, .height_start = 0.0, .height_end = 0.0, .axis = 0}};
  }
  return realm;
}

TEST(PeopleSystem, PersonsCreatedIndoorsWalkOutThroughTheirDoors) {
  TownSim town(5.0, town_with_walkable_interiors());
  town.add_player(0.0, 0.0);
  for (int i = 0; i < 20; ++i) town.step();
  // Only persons who were indoors at five are followed, so those who first appear outdoors later
  // cannot satisfy the test.
  std::set<std::uint32_t> indoors;
  for (const Person& p : people_of(town).persons) {
    if (p.indoors != 0) indoors.insert(p.realm_index);
  }
  ASSERT_FALSE(indoors.empty()) << "asleep at home at five";
  std::set<std::uint32_t> walked_out;  // left a room on a path through its door
  std::set<std::uint32_t> outside;     // and later stood outdoors
  // Steps of a tenth of an hour stay below the quarter hour that counts as a jump. Larger ones
  // would remove the calm persons and set them up again, and nobody would have to walk out.
  for (double hour = 5.0; hour < 11.0; hour += 0.1) {
    town.set_hour(hour);
    for (int i = 0; i < 20; ++i) {
      town.step();
      for (const Person& p : people_of(town).persons) {
        if (!indoors.contains(p.realm_index)) continue;
        // A path whose first room is 0 or more and whose last is negative starts in a room and
        // ends outdoors. Such a path must have at least one door stop.
        if (p.path && !p.path->path.rooms.empty() && p.path->path.rooms.front() >= 0 && p.path->path.rooms.back() < 0) {
          EXPECT_FALSE(p.path->path.door_stops.empty()) << p.realm_index;
          walked_out.insert(p.realm_index);
        }
        // Counts only after the person had a path out, so being placed outdoors by set-up is not
        // taken for walking out.
        if (walked_out.contains(p.realm_index) && p.indoors == 0 && !p.ground_y) outside.insert(p.realm_index);
      }
    }
  }
  EXPECT_FALSE(walked_out.empty());
  EXPECT_FALSE(outside.empty());
}

TEST(PeopleSystem, OrdersAreDrainedEveryTickAndApplied) {
  TownSim town(10.0);
  town.add_player(0.0, 0.0);
  for (int i = 0; i < 20; ++i) town.step();
  ASSERT_GE(people_of(town).persons.size(), 2u);
  // The indices are copied out now, since removing the first person shifts the slots of all the
  // others.
  const std::uint32_t gone = people_of(town).persons[0].realm_index;
  const std::uint32_t held = people_of(town).persons[1].realm_index;
  auto& orders = town.sim().world.resource_mut<PeopleOrders>().list;
  orders.push_back({0, gone, RemoveOrder{}});
  orders.push_back({0, held, HoldOrder{71}});
  orders.push_back({0, 4'000'000'000u, TalkOrder{1, 3.0}});  // nobody: dropped
  town.step();
  // One tick is enough to empty the list, because the system swaps it for its scratch list before
  // applying the orders.
  EXPECT_TRUE(town.sim().world.resource<PeopleOrders>().list.empty());
  const People& people = people_of(town);
  EXPECT_FALSE(people.find(gone).has_value());
  EXPECT_TRUE(people.removed.contains(gone));
  ASSERT_TRUE(people.find(held).has_value());
  const Person& h = people.persons[*people.find(held)];
  EXPECT_EQ(h.held, 71u);
  // Held persons are not removed and stay put.
  const double x = h.x;
  // In 40 ticks every one of the 15 slices comes round at least twice, so set-up has had its
  // chances to bring the removed person back. The held person's x is compared exactly, as even a
  // small drift would be wrong.
  for (int i = 0; i < 40; ++i) town.step();
  EXPECT_EQ(people_of(town).persons[*people_of(town).find(held)].x, x);
  EXPECT_FALSE(people_of(town).find(gone).has_value());
}

TEST(PeopleSystem, APlayerStandingOnAPersonIsPushedBack) {
  TownSim town(10.0);
  const std::uint32_t player = town.add_player(0.0, 0.0);
  for (int i = 0; i < 20; ++i) town.step();
  // Take over a standing person and put it right beside the player.
  const People& people = people_of(town);
  ASSERT_FALSE(people.persons.empty());
  const std::uint32_t index = people.persons[0].realm_index;
  auto& orders = town.sim().world.resource_mut<PeopleOrders>().list;
  // Both orders go into one list and so reach the same tick: the person is first held, then
  // released at x = 0.3, right beside the player at the origin.
  orders.push_back({0, index, HoldOrder{5}});
  orders.push_back({0, index, ReleaseOrder{0.3, 0.0, 0.0, 0.0, 2, 0}});  // stays held by mode, at 0.3 m
  town.step();
  const auto entity = find_entity(town.sim().world, player);
  ASSERT_TRUE(entity.has_value());
  const components::Body* body = entity->get<components::Body>();
  // The person stands on the +x side, so the push must lead towards negative x. It arrives within
  // the same tick, because the pushes are written to the bodies straight after the crowd pass.
  EXPECT_LT(body->x, 0.0) << "the player gave way along −x";
}

// The test town with two waystones: one in the village (2 km east of the town), one in the hamlet.
constexpr std::uint32_t kVillageStone = 0;
constexpr std::uint32_t kHamletStone = 1;
std::shared_ptr<const ov_realm::Realm> town_with_waystones() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  // A waystone's number is its position in this list, so the order must match `kVillageStone` (0)
  // and `kHamletStone` (1). Number 2 lies past the end, which one of the cases below uses.
  realm->discovery_sites = {{.position = {.x = 2030.0, .y = 0.0, .z = 20.0}},
                            {.position = {.x = 3480.0, .y = 0.0, .z = -10.0}}};
  return realm;
}

// The (place, day) pairs whose plans were asked for, in key order.
std::vector<ov_sim::plans::Key> requested(TownSim& town) {
  // The requests are walked in key order, so the result can be compared directly with a list
  // written by hand.
  std::vector<ov_sim::plans::Key> out;
  for (const auto& entry : town.sim().world.resource<ov_sim::plans::Plans>().requests) out.push_back(entry.first);
  return out;
}

TEST(PeopleSystem, AsksForThePlansRoundWhereAPlayerIsComingEvenOutOfSight) {
  using ov_rules::sample::kHamlet;
  using ov_rules::sample::kVillage;
  // What the player carries; each field left empty is not given.
  struct Case {
    std::string_view name;
    std::optional<std::uint32_t> journey;  // the destination waystone
    std::optional<save::Wake> wake;
    std::optional<belongings::DeathRecord> death;
    std::uint8_t combat_state;
    std::vector<std::uint32_t> places;  // whose plans are asked for
  };
  const save::Wake wake_in_hamlet{.x = 3520.0, .y = 0.0, .z = 15.0};
  const belongings::DeathRecord fell_to_hamlet{.x = 3460.0, .z = -30.0};
  // The cases also fix which source wins when a player carries several: a wake comes before a
  // fall, and both come before a journey. So a journey to the village beside a wake in the hamlet
  // asks for the hamlet alone.
  const std::vector<Case> cases = {
      {"nothing: none", {}, {}, {}, 0, {}},
      {"travelling to the village", kVillageStone, {}, {}, 0, {kVillage}},
      {"travelling past the waystones: none", 2, {}, {}, 0, {}},
      {"waking in the hamlet, the journey beside it", kVillageStone, wake_in_hamlet, {}, 0, {kHamlet}},
      {"fallen, carried to the hamlet", kVillageStone, {}, fell_to_hamlet, 0, {kHamlet}},
      {"a wake outranks a fall", {}, wake_in_hamlet, belongings::DeathRecord{.x = 2000.0, .z = 0.0}, 0, {kHamlet}},
      {"downed (state 11), travelling: unseen yet asked for", kVillageStone, {}, {}, 11, {kVillage}},
      {"dead (state 13), waking: unseen yet asked for", {}, wake_in_hamlet, {}, 13, {kHamlet}},
  };
  for (const Case& c : cases) {
    TownSim town(10.0, town_with_waystones());
    ov_ecs::World& world = town.sim().world;
    // Far from every place, so that day set-up asks for nothing round where the player stands.
    const std::uint32_t id = town.add_player(9000.0, 9000.0);
    const ov_ecs::Entity entity = world.resource<ids::Ids>().map.at(id);
    if (c.journey) world.insert(entity, travel::Journey{.waystone = *c.journey});
    if (c.wake) world.insert(entity, *c.wake);
    auto being = find_entity_mut(world, id);
    ASSERT_TRUE(being.has_value()) << c.name;
    being->get_mut<belongings::Mortal>()->death = c.death;
    being->get_mut<fighting::Combat>()->state = c.combat_state;
    // Only the people system runs, so no other system can end the journey or act on the wake or
    // the fall before the requests are made.
    ov_ecs::Schedule schedule{"people"};
    schedule.add_systems(ov_ecs::system<&people_system>());
    ASSERT_TRUE(schedule.initialize(world).has_value()) << c.name;
    schedule.run(world);
    const auto day = static_cast<std::uint32_t>(people_of(town).day);
    std::vector<ov_sim::plans::Key> expected;
    for (const std::uint32_t place : c.places) expected.emplace_back(place, day);
    // Comparing the whole list also shows that no further place was asked for.
    EXPECT_EQ(requested(town), expected) << c.name;
    // States 11 and 13 leave no sighting although their plans were requested, which shows that the
    // two do not depend on each other.
    EXPECT_EQ(people_of(town).sightings.size(), c.combat_state > 10 ? 0u : 1u) << c.name;
  }
}

TEST(PeopleSystem, ATravellersDestinationHasItsPlansAskedForBeforeItArrives) {
  TownSim town(10.0, town_with_waystones());
  const std::uint32_t id = town.add_player(0.0, 0.0);
  town.step();
  const auto day = static_cast<std::uint32_t>(people_of(town).day);
  const ov_sim::plans::Key village{ov_rules::sample::kVillage, day};
  // Without a journey there is no coming position, so this request stems from set-up round the
  // player's present place. It gives the baseline against which the village's request is new.
  EXPECT_EQ(requested(town), (std::vector<ov_sim::plans::Key>{{ov_rules::sample::kTown, day}}))
      << "only the town round the player";
  ov_ecs::World& world = town.sim().world;
  world.insert(world.resource<ids::Ids>().map.at(id), travel::Journey{.waystone = kVillageStone});
  town.step();
  // Had the player already arrived, set-up round its new position could have made the request, and
  // the next check would prove nothing about asking ahead.
  ASSERT_TRUE(find_entity(world, id)->has<travel::Journey>()) << "still on the way: the village is not loaded";
  EXPECT_TRUE(world.resource<ov_sim::plans::Plans>().requests.contains(village));
}

TEST(RainNow, FollowsTheTimelineWithoutTheFlutterAndKeepsThePeakWhileItEases) {
  using ov_rules::weather::WeatherKind;
  // The closing segment at 1e9 seconds lies far beyond every time asked for, so the lookups need
  // not append any, which the size check after the loop confirms.
  ov_rules::weather::WeatherTimeline timeline{
      .segments = {{.start = ov_rules::weather::kFirstSegmentStart, .blend = 1.0, .kind = WeatherKind::Clear},
                   {.start = 100.0, .blend = 50.0, .kind = WeatherKind::Rain},
                   {.start = 300.0, .blend = 40.0, .kind = WeatherKind::Clear},
                   {.start = 1e9, .blend = 1.0, .kind = WeatherKind::Clear}},
      .seed = 1,
      .climate = ov_rules::weather::Climate::Dynamic};
  struct Case {
    const char* name;
    double seconds;
    double rain;
    double peak;
    double since_eased;
  };
  const double dry = std::numeric_limits<double>::infinity();
  // The last row lies 60 seconds after the blend ended at 340: the rain is 0, yet the peak is
  // still 0.75, since the clear segment that eased it is still in force. Rows that never eased
  // expect infinity.
  const Case cases[] = {
      {"before the rain", 50.0, 0.0, 0.0, dry},
      {"halfway in: smoothstep of a half", 125.0, 0.375, 0.0, dry},
      {"raining", 200.0, 0.75, 0.0, dry},
      {"easing", 320.0, 0.375, 0.75, -20.0},
      {"eased a minute ago", 400.0, 0.0, 0.75, 60.0},
  };
  for (const Case& c : cases) {
    const RainNow now = rain_now(timeline, static_cast<std::int64_t>(c.seconds * 30.0), 60.0);
    EXPECT_DOUBLE_EQ(now.rain, c.rain) << c.name;
    EXPECT_DOUBLE_EQ(now.rain_peak, c.peak) << c.name;
    EXPECT_EQ(now.since_eased, c.since_eased) << c.name;
    EXPECT_EQ(now.hour_seconds, 60.0) << c.name;
  }
  EXPECT_EQ(timeline.segments.size(), 4u) << "the lookups grew nothing";
  timeline.climate = ov_rules::weather::Climate::Clear;
  // Second 200 gave rain 0.75 above, so the 0 here comes from the climate alone.
  EXPECT_EQ(rain_now(timeline, 200 * 30, 60.0).rain, 0.0) << "no weather at all";
}

TEST(OutlawPlaces, APlaceItselfItsTownOrTheWholeRealm) {
  law::Law law;
  // Places 0 and 1 form town 0, places 3 and 4 form town 1, and place 2 belongs to no town.
  law.town_of_place = {0u, 0u, std::nullopt, 1u, 1u};
  People people;
  for (const std::uint32_t body : {7u, 9u, 12u, 13u}) people.sightings.push_back({.body = body});
  // Place 4 stays out for body 7: 0.99 is below 1, and the 1.99 owed in town 1 is far below 30.
  law.records[7].wanted = {{3, 1.0}, {4, 0.99}};   // place 3 itself
  law.records[9].wanted = {{0, 15.0}, {1, 15.0}};  // 30 in town 0
  law.records[11].wanted = {{2, 50.0}};            // not sighted
  // Exactly 100 in all reaches the limit, so this body is an outlaw at all five places, also at 0,
  // 1 and 3, where it owes nothing.
  law.records[12].wanted = {{2, 60.0}, {4, 40.0}}; // 100 in all
  law.records[13].wanted = {{2, 0.9}, {0, 0.5}};   // nothing reaches a limit
  // Starts with a leftover pair, to show that the output is cleared and not added to.
  std::vector<std::pair<std::uint32_t, std::int32_t>> out{{1, 1}};
  outlaw_places(law, people, 5, out);
  const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {
      {7, 3}, {9, 0}, {9, 1}, {12, 0}, {12, 1}, {12, 2}, {12, 3}, {12, 4}};
  EXPECT_EQ(out, expected);
}

TEST(BusyPersons, TheFightsTheWatchAtWorkAndTheFuneralsInOneSortedList) {
  law::Law law;
  fighters::Fights fights;
  graves::Graves graves;
  // Person 5 appears here, among the avengers and at the funeral, yet must be listed once. The
  // values 1, 2 and 99 are not persons to report and must not appear.
  fights.fighters = {{40, 1}, {5, 2}};
  fights.fallen[8] = {};
  fights.avengers[5] = 99;
  fights.mourning[21] = {};
  law::Hunt hunt;
  hunt.hunters = {11, 12};
  hunt.others = {{13, 1}};
  law.records[3].hunt = hunt;
  law.records[4].follower = {.active = 1, .guard = 14};
  // The inactive follower's guard 15 and guard 16 under body 0 must both be missing from the
  // result, as must the record keys 3, 4 and 6.
  law.records[6].follower = {.active = 0, .guard = 15};  // no longer following
  law.records[0].follower = {.active = 1, .guard = 16};  // body 0 is no player
  graves::Funeral funeral;
  funeral.attendees = {{.person = 30}, {.person = 5}};
  graves.funerals.push_back(funeral);
  graves.pending = {33};
  // The stale 77 must vanish, as the list is cleared before it is filled.
  std::vector<std::uint32_t> out{77};
  busy_persons(law, fights, graves, out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{5, 8, 11, 12, 13, 14, 21, 30, 33, 40}));
}

}  // namespace
}  // namespace ov_sim::systems::people
