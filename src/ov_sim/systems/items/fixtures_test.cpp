#include "ov_sim/systems/items/fixtures.hpp"

#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/people/hours.hpp"
#include "ov_rules/sample/people_realm.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/household_hours.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::items {
namespace {

namespace chunk = ov_world::chunk_data;

// Flat ground with the doors and chest props a test puts there, answered as the plain world answers: within
// the radius across the ground, within 1.6 m in height (of y + 0.8 for chests), by id.
class Fixtures : public EmptyWorld {
 public:
  std::vector<ground::DoorHit> doors;
  std::vector<ground::Chest> chests;

  // The result list is emptied first, so a caller may pass the same vector again without finding
  // old doors in it.
  void doors_near(double x, double y, double z, double r, std::vector<ground::DoorHit>& out) const override {
    out.clear();
    for (const ground::DoorHit& d : doors) {
      if (std::fabs(d.door.y - y) <= 1.6 && std::hypot(d.door.x - x, d.door.z - z) <= r) out.push_back(d);
    }
    // Tests push doors in any id order, so the sort is what gives the promised order; doors with
    // equal ids keep the order they were pushed in.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.door.id < b.door.id; });
  }
  void chests_near(double x, double y, double z, double r, std::vector<ground::Chest>& out) const override {
    out.clear();
    for (const ground::Chest& c : chests) {
      // The 0.8 shifts the height window: a chest counts from 0.8 m below y to 2.4 m above it. At
      // y = 0 a chest at height 0 gives 0.8 and passes.
      if (std::fabs(c.y - y - 0.8) <= 1.6 && std::hypot(c.x - x, c.z - z) <= r) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  }
};

// A door record at (x, z) whose outside lies towards +z.
struct DoorSpec {
  std::uint32_t id = 1;
  double x = 0.0;
  double z = 0.0;
  // As the tests below use it: 0 opens at 2:00 from outside, 1 follows the hours of the building,
  // 2 bars a player outside unless he holds a grant.
  std::uint8_t locking = 1;
  // Copied into the hit's `building_kind`: 0 a private house, 1 an inn, 2 the watch house, 3
  // another public building.
  std::uint8_t hours = 0;
  // Place times 2048 plus building, so 6 * 2048 + 17 is building 17 of place 6.
  std::uint32_t place_code = 0;
  // Together with `owner_number` this gives the text a grant must name; kind 1 with number 3 is
  // "household:3".
  std::uint8_t owner_kind = 0;
  std::int32_t owner_number = 0;
  // Separate from `owner_number`: this is the owner reported in door events, and leaving it empty
  // means the door has none.
  std::optional<std::uint32_t> owner{};
};

// The place code goes into both the door record and the hit's room key, so the two agree whichever
// one is read. The height is left at its default, level with the players.
ground::DoorHit door_hit(const DoorSpec& s) {
  ground::DoorHit hit;
  hit.owner = s.owner;
  hit.door.x = s.x;
  hit.door.z = s.z;
  hit.door.facing = {0.0, 1.0};
  hit.door.id = s.id;
  hit.door.lock = chunk::Lock{s.locking};
  hit.door.key_kind = chunk::DoorKeyKind{s.owner_kind};
  hit.door.q = s.owner_number;
  hit.door.r = s.place_code;
  hit.room_key = s.place_code;
  hit.building_kind = s.hours;
  return hit;
}

// A household container prop of kind `kind` at (x, z).
ground::Chest container_prop(std::uint32_t id, double x, double z, std::uint8_t kind) {
  ground::Chest c;
  c.x = x;
  c.z = z;
  c.id = id;
  // Source 0 marks a household's container, the sort a press can search; a prop of source 1 is
  // passed over.
  c.source = chunk::ChestSource{0};
  c.container = chunk::ContainerKind{kind};
  c.c = 5 * 2048 + 3;
  c.e = 2;
  c.g = 0xFFFFFFFFu;
  c.b = 77;
  return c;
}

// The clock phase at which the hour of the day is `hour` (to the phase's rounding).
double phase_at(double hour) { return std::fmod(0.73 + hour / 24.0 + 1.0, 1.0); }

// A world with just the resources the system is given here. Build it, add players, change
// resources if the case needs it, then call `run()` and look at the log or the open doors.
struct FixturesWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"fixtures"};

  explicit FixturesWorld(Fixtures fixtures, double hour = 12.0) {
    ground::insert_ground(world, std::move(fixtures));
    world.insert_resource(resources::Inputs{});
    // Both clocks come from the same phase, so they cannot disagree about the hour. Noon gives
    // 0.73 + 0.5 + 1.0 = 2.23, hence phase 0.23; hour 0 gives 0.73.
    world.insert_resource(SimClock{.ticks = 0, .day_phase = phase_at(hour)});
    // Day 3 is also the day under which the house tests store their windows; another number here
    // would miss the window put into the cache.
    world.insert_resource(DayClock{.hour = day_hour(phase_at(hour)), .day = 3, .started = true});
    // These plans hold no realm, so a private house keeps the undecided hours, 6:00 to 22:30,
    // until a test puts other plans in.
    world.insert_resource(plans::Plans{});
    world.insert_resource(ground::OpenDoors{});
    world.insert_resource(events::Events{});
    world.insert_resource(UseTaken{});
    world.insert_resource(law::Law{});
    schedule.add_systems(ov_ecs::system<fixtures_system>());
    EXPECT_TRUE(schedule.initialize(world).has_value());
  }

  // A player at (x, z) facing `heading`, pressing interact.
  void add_player(std::uint32_t id, double x, double z, double heading = 0.0, std::uint8_t state = 0) {
    world.spawn(components::Id{id}, components::Body{.x = x, .z = z, .heading = heading},
                fighting::Combat{.state = state}, components::Player{});
    auto& inputs = world.resource_mut<resources::Inputs>().list;
    resources::PlayerInput in;
    in.player = id;
    in.interact_pressed = true;
    // The input list stays sorted by player id, which `lower_bound` itself relies on. Players may
    // therefore be added in any order: 12 and then 5 is stored as 5, 12.
    inputs.insert(std::lower_bound(inputs.begin(), inputs.end(), id,
                                   [](const resources::PlayerInput& a, std::uint32_t p) { return a.player < p; }),
                  in);
  }

  // Runs the system once; the logged events as (kind, player, door id or 0).
  std::vector<std::pair<std::uint8_t, std::uint32_t>> run() {
    // Only the log is cleared between runs. The presses stay in the inputs, so a second call would
    // press again for the same players.
    world.resource_mut<events::Events>().log.clear();
    schedule.run(world);
    std::vector<std::pair<std::uint8_t, std::uint32_t>> out;
    for (const events::Event& e : world.resource<events::Events>().log) {
      // An event matches at most one of these types and the others give null. Opened and closed
      // events carry the player inside their door part, the other two directly; an event of
      // another kind is listed with player 0.
      std::uint32_t who = 0;
      if (const auto* v = e.get<events::DoorOpened>()) who = v->door.player;
      if (const auto* v = e.get<events::DoorClosed>()) who = v->door.player;
      if (const auto* v = e.get<events::DoorBarred>()) who = v->player;
      if (const auto* v = e.get<events::ContainerSearched>()) who = v->player;
      out.emplace_back(e.kind(), who);
    }
    return out;
  }
  // Call it after a `run()` that logged something. The reference points into the log, which the
  // next `run()` clears.
  const events::Event& only_event() const {
    const auto& log = world.resource<events::Events>().log;
    EXPECT_EQ(log.size(), 1u);
    return log.front();
  }
  bool is_open(std::uint32_t door) const { return world.resource<ground::OpenDoors>().ids.contains(door); }
  // Writes the mark straight into the player's law record, creating the record if there is none.
  // The code and the text together form the key.
  void grant(std::uint32_t player, std::uint32_t code, std::string text) {
    world.resource_mut<law::Law>().records[player].marks[{code, std::move(text)}] = 0;
  }
};

using Log = std::vector<std::pair<std::uint8_t, std::uint32_t>>;
constexpr std::uint8_t kOpened = events::DoorOpened::kKind;
constexpr std::uint8_t kClosed = events::DoorClosed::kKind;
constexpr std::uint8_t kBarred = events::DoorBarred::kKind;
constexpr std::uint8_t kSearched = events::ContainerSearched::kKind;

Fixtures one_door(const DoorSpec& spec) {
  Fixtures f;
  f.doors.push_back(door_hit(spec));
  return f;
}

TEST(FixturesSystem, AClosedDoorOpensOrBarsByItsLockingHoursSideAndGrants) {
  struct Case {
    std::string_view name;
    std::uint8_t locking;
    std::uint8_t hours;
    double hour;     // hour of the day
    double player_z;  // the door stands at z = 0 with its outside towards +z
    bool granted;
    std::uint8_t expected;
  };
  // The player stands 1 m from the door, at +z outside and at -z inside. Hours that should fall
  // just after an edge are given as 7.01 or 1.01, because the trip through the clock phase rounds
  // and could land on the wrong side of a whole hour.
  const Case cases[] = {
      {"locking 0 at night from outside", 0, 0, 2.0, 1.0, false, kOpened},
      {"locking 2 from outside", 2, 3, 12.0, 1.0, false, kBarred},
      {"locking 2 from inside", 2, 3, 12.0, -1.0, false, kOpened},
      {"locking 2 from outside with a grant", 2, 3, 12.0, 1.0, true, kOpened},
      {"inn at 7:00", 1, 1, 7.01, 1.0, false, kOpened},
      {"inn at 0:30", 1, 1, 0.5, 1.0, false, kOpened},
      {"inn at 1:00", 1, 1, 1.01, 1.0, false, kBarred},
      {"inn at 3:00 from inside", 1, 1, 3.0, -1.0, false, kOpened},
      {"watch house at 3:00", 1, 2, 3.0, 1.0, false, kOpened},
      {"other public building at 6:30", 1, 3, 6.51, 1.0, false, kOpened},
      {"other public building at 21:00", 1, 3, 21.01, 1.0, false, kBarred},
      {"private house, plans without a realm, at noon", 1, 0, 12.0, 1.0, false, kOpened},
      {"private house, plans without a realm, at 23:00", 1, 0, 23.0, 1.0, false, kBarred},
      {"private house at 23:00 from inside", 1, 0, 23.0, -1.0, false, kOpened},
  };
  for (const Case& c : cases) {
    FixturesWorld w(one_door({.id = 4, .locking = c.locking, .hours = c.hours, .place_code = 9}), c.hour);
    w.add_player(7, 0.0, c.player_z);
    // The grant carries the door's own place code, 9.
    if (c.granted) w.grant(7, 9, "");
    EXPECT_EQ(w.run(), (Log{{c.expected, 7}})) << c.name;
    // A barred press must leave the door out of the open set, not merely log another event.
    EXPECT_EQ(w.is_open(4), c.expected == kOpened) << c.name;
  }
}

TEST(FixturesSystem, AnOpenDoorShutsOnAnyPressFromEitherSide) {
  for (const double z : {1.0, -1.0}) {
    // Locking 2 at 2:00 would bar a player outside if the door were closed, so the case shows that
    // shutting asks neither for a grant nor for the hour.
    FixturesWorld w(one_door({.id = 4, .locking = 2, .hours = 0}), 2.0);
    w.world.resource_mut<ground::OpenDoors>().ids.insert(4);
    w.add_player(7, 0.0, z);
    EXPECT_EQ(w.run(), (Log{{kClosed, 7}})) << z;
    EXPECT_FALSE(w.is_open(4));
  }
}

TEST(FixturesSystem, TwoPressersAtOneDoorActInIdOrderTheSecondShuttingIt) {
  FixturesWorld w(one_door({.id = 4, .locking = 0}));
  // The higher id is added first on purpose: the expected order comes from the ids, not from the
  // order of spawning. Player 5 opens the door and player 12 then finds it open and shuts it.
  w.add_player(12, 0.5, 1.0);
  w.add_player(5, -0.5, 1.0);
  EXPECT_EQ(w.run(), (Log{{kOpened, 5}, {kClosed, 12}}));
  EXPECT_FALSE(w.is_open(4));
}

TEST(FixturesSystem, PressesTakenEarlierOrByPlayersUnableToActChangeNothing) {
  {
    FixturesWorld w(one_door({.id = 4, .locking = 0}));
    w.add_player(7, 0.0, 1.0);
    // Stands for an act that has already used up this player's press in the same tick.
    w.world.resource_mut<UseTaken>().ids = {7};
    EXPECT_TRUE(w.run().empty());
  }
  {
    FixturesWorld w(one_door({.id = 4, .locking = 0}));
    // The press is still in the inputs; it is the downed combat state alone that makes it count
    // for nothing.
    w.add_player(7, 0.0, 1.0, 0.0, fighting::kCombatDown);
    EXPECT_TRUE(w.run().empty());
    EXPECT_FALSE(w.is_open(4));
  }
}

TEST(FixturesSystem, ADoorInReachGoesBeforeAnyContainerAndOtherwiseTheNearestContainerIsSearched) {
  struct Case {
    std::string_view name;
    double door_distance;  // across the ground from the player; the door is left out below 0
    Log expected;
  };
  // The two distances bracket the reach of a door, 1.8 m within it and 1.95 m beyond. In the first
  // case the door wins although a container is much nearer.
  const Case cases[] = {
      {"door at 1.8 m, container at 0.5 m", 1.8, {{kOpened, 7}}},
      {"door at 1.95 m, container at 0.5 m", 1.95, {{kSearched, 7}}},
      {"no door", -1.0, {{kSearched, 7}}},
  };
  for (const Case& c : cases) {
    Fixtures f;
    if (c.door_distance >= 0) f.doors.push_back(door_hit({.id = 4, .x = c.door_distance, .locking = 0}));
    // Both containers are within the 1.4 m reach, and the farther one is pushed first and has the
    // higher id.
    f.chests.push_back(container_prop(2, 0.0, -0.9, 3));
    f.chests.push_back(container_prop(1, 0.0, 0.5, 4));
    FixturesWorld w(std::move(f));
    w.add_player(7, 0.0, 0.0);
    EXPECT_EQ(w.run(), c.expected) << c.name;
  }
}

TEST(FixturesSystem, ASearchedContainerIsReportedWithItsKindNameAndNumbers) {
  Fixtures f;
  f.chests.push_back(container_prop(1, 0.0, 1.0, 4));
  // At 0.2 m this is the nearest prop, so a search that ignored the source would report it instead
  // of the cupboard at 1 m.
  ground::Chest loot_spot = container_prop(0, 0.0, 0.2, 0);
  loot_spot.source = chunk::ChestSource{1};  // a loot chest's spot is no household's container
  f.chests.push_back(loot_spot);
  ground::Chest unowned = container_prop(3, 1.45, 0.0, 1);  // out of reach (1.4 m)
  f.chests.push_back(unowned);
  FixturesWorld w(std::move(f));
  w.add_player(7, 0.0, 0.0);
  w.run();
  const events::ContainerSearched* searched = w.only_event().get<events::ContainerSearched>();
  ASSERT_NE(searched, nullptr);
  // The place code 5 * 2048 + 3 = 10243 is split again by 2048: 10243 / 2048 = 5 is the place and
  // the remainder 3 the building. Kind 4 is named "cupboard".
  EXPECT_EQ(*searched, (events::ContainerSearched{.kind = "cupboard",
                                                  .x = 0.0,
                                                  .y = 0.0,
                                                  .z = 1.0,
                                                  .has_owner = 1,
                                                  .owner = 2,
                                                  .place_code = 5 * 2048 + 3,
                                                  .place = 5,
                                                  .building = 3,
                                                  .player = 7,
                                                  .marker = 77,
                                                  .spot = 0}));
}

TEST(FixturesSystem, OfTwoDoorsInReachTheOneAheadOfThePlayerIsChosen) {
  // Doors 1 and 2 at the same distance on either side; heading 0 faces −z, so score favours door 1 at −z.
  Fixtures f;
  // A lower score wins, and being ahead takes 0.8 off the distance while being behind adds it: 1.0
  // + 0.8 for this door against 1.0 - 0.8 for door 1.
  f.doors.push_back(door_hit({.id = 2, .x = 0.0, .z = 1.0, .locking = 0}));
  f.doors.push_back(door_hit({.id = 1, .x = 0.0, .z = -1.0, .locking = 0}));
  FixturesWorld w(std::move(f));
  w.add_player(7, 0.0, 0.0, 0.0);
  w.run();
  EXPECT_TRUE(w.is_open(1));
  EXPECT_FALSE(w.is_open(2));

  // A nearer door behind still loses to one a little further ahead: 0.9 + 0.8 against 1.0 − 0.8.
  Fixtures g;
  // Here the door behind has both the shorter distance and the lower id, so only the heading can
  // make door 2 win, with 0.2 against 1.7.
  g.doors.push_back(door_hit({.id = 1, .x = 0.0, .z = 0.9, .locking = 0}));
  g.doors.push_back(door_hit({.id = 2, .x = 0.0, .z = -1.0, .locking = 0}));
  FixturesWorld v(std::move(g));
  v.add_player(7, 0.0, 0.0, 0.0);
  v.run();
  EXPECT_TRUE(v.is_open(2));
}

TEST(FixturesSystem, EventsCarryTheDoorSplitIntoPlaceAndBuilding) {
  // Locking 2 with the player outside and no grant bars the door at noon too, which gives the
  // event to inspect. The place code is 12305, that is place 6 and building 17.
  FixturesWorld w(one_door({.id = 4, .x = 0.5, .locking = 2, .hours = 0, .place_code = 6 * 2048 + 17,
                            .owner = 3u}));
  w.add_player(7, 0.0, 1.0);
  w.run();
  const events::DoorBarred* barred = w.only_event().get<events::DoorBarred>();
  ASSERT_NE(barred, nullptr);
  // Fields not named here are compared as well and must hold their defaults, the door's height and
  // z among them.
  EXPECT_EQ(*barred, (events::DoorBarred{.x = 0.5,
                                         .door_id = 4,
                                         .player = 7,
                                         .has_owner = 1,
                                         .owner = 3,
                                         .place_code = 6 * 2048 + 17,
                                         .place = 6,
                                         .building = 17,
                                         .locking = 2}));
}

TEST(FixturesSystem, AGrantNamesTheDoorsPlaceCodeAndOwnerTextAndTheLawsKeyFormCounts) {
  struct Case {
    std::string_view name;
    std::uint32_t code;
    std::string text;
    bool opens;
  };
  const std::uint32_t code = 2 * 2048 + 5;
  // Code and text must both match. The text counts as it is or with a line break before it, the
  // form the law uses for a taken key; a right text under the next building's code does not help.
  const Case cases[] = {
      {"the owner text", code, "household:3", true},
      {"a key taken from a household's container", code, "\nhousehold:3", true},
      {"another household's text", code, "household:4", false},
      {"another building's code", code + 1, "household:3", false},
      {"a room's text", code, "room:3", false},
  };
  for (const Case& c : cases) {
    // Locking 2 takes the hours out of the question, so from outside the grant alone decides.
    FixturesWorld w(one_door({.id = 4, .locking = 2, .place_code = code, .owner_kind = 1, .owner_number = 3}));
    w.add_player(7, 0.0, 1.0);
    w.grant(7, c.code, c.text);
    EXPECT_EQ(w.run(), (Log{{c.opens ? kOpened : kBarred, 7}})) << c.name;
  }
}

TEST(DoorOwnerText, EachOwnerKindHasItsText) {
  // Kinds 1 and 2 write the number after a prefix, while a cell's text is the same whatever the
  // number.
  const std::pair<std::uint8_t, std::string_view> cases[] = {
      {0, ""}, {1, "household:42"}, {2, "room:42"}, {3, "cell"}};
  for (const auto& [kind, text] : cases) {
    std::string out;
    door_owner_text(Door{.owner_number = 42, .owner_kind = kind}, out);
    EXPECT_EQ(out, text) << int{kind};
  }
}

TEST(HoursLetIn, TheEdgesOfEachKindsHours) {
  struct Case {
    std::uint8_t hours;
    HouseState house;
    double hour;
    bool opens;
  };
  // Opening hours include their first moment and exclude their last: an undecided house is open
  // from 6.0 up to but not including 22.5. The inn runs from 7.0 over midnight to 1.0, so 0.999 is
  // open and 1.0 shut. A house known to be awake or asleep ignores the hour altogether.
  const Case cases[] = {
      {0, HouseState::Undecided, 6.0, true},    {0, HouseState::Undecided, 5.999, false},
      {0, HouseState::Undecided, 22.5, false},  {0, HouseState::Undecided, 22.499, true},
      {0, HouseState::Awake, 3.0, true},        {0, HouseState::Asleep, 12.0, false},
      {1, HouseState::Undecided, 7.0, true},    {1, HouseState::Undecided, 6.999, false},
      {1, HouseState::Undecided, 1.0, false},   {1, HouseState::Undecided, 0.999, true},
      {2, HouseState::Undecided, 3.0, true},    {3, HouseState::Undecided, 6.5, true},
      {3, HouseState::Undecided, 6.499, false}, {3, HouseState::Undecided, 21.0, false},
      {3, HouseState::Undecided, 20.999, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hours_let_in(c.hours, c.house, c.hour), c.opens)
        << "hours " << int{c.hours} << " state " << int(c.house) << " at " << c.hour;
  }
}

// A realm of one place with three buildings: 0 the house of households 0 (number 1) and 1 (number 2), 1 a
// house nobody lives in, 2 a building with the realm's open mark.
struct Town {
  plans::Plans plans;
  std::uint32_t first = 0;   // household number 1
  std::uint32_t second = 0;  // household number 2

  // Buildings are numbered in the order they are added, so the open one must come third to be
  // building 2. The plans are reset with the finished realm before a test writes windows into
  // them.
  Town() {
    ov_rules::sample::PeopleRealmBuilder b;
    const std::uint32_t place = b.add_place();
    b.add_building(place);
    b.add_building(place);
    ov_realm::RealmBuilding open;
    open.flag_1 = true;
    b.add_building(place, open);
    // The returned index keys the cached hours, whereas `value_b` is the household number a door's
    // owner refers to. The two are different numbers and must not be swapped.
    first = b.add_household(place, {.value_a = 0, .value_b = 1});
    second = b.add_household(place, {.value_a = 0, .value_b = 2});
    b.add_person(first, {.id = 11, .age = 1});
    b.add_person(second, {.id = 12, .age = 1});
    plans::reset_plans_for_realm(plans, b.build());
  }
};

// The town has a single place, 0, so the building number alone is the whole place code.
Door house_door(std::uint32_t building, std::uint32_t owner = 0, std::uint32_t has_owner = 0) {
  return Door{.has_owner = has_owner, .owner = owner, .place_code = building, .locking = 1, .hours = 0};
}

TEST(HouseState, TheHouseholdsWaitingWindowDecidesAndACachedWindowMayRunPastMidnight) {
  struct Case {
    std::string_view name;
    std::pair<double, double> window;  // the first household's window on day 3
    double hour;                       // 4-to-28 scale
    HouseState expected;
  };
  // The window includes its start and excludes its end, so 6.5 is awake and 22.0 asleep. Hours
  // after midnight go on counting from 24: 0:30 is 24.5 and lies inside a window ending at 25.0.
  const Case cases[] = {
      {"inside the window", {6.5, 22.0}, 12.0, HouseState::Awake},
      {"at 23:00, after bedtime", {6.5, 22.0}, 23.0, HouseState::Asleep},
      {"at the first hour", {6.5, 22.0}, 6.5, HouseState::Awake},
      {"at the last hour", {6.5, 22.0}, 22.0, HouseState::Asleep},
      {"past midnight in a late window", {6.5, 25.0}, 24.5, HouseState::Awake},
      {"past the end of a late window", {6.5, 25.0}, 25.5, HouseState::Asleep},
  };
  for (const Case& c : cases) {
    Town t;
    // With the window already in the cache the answer rests on these numbers and not on the
    // people's worked-out day.
    t.plans.household_hours[{t.first, 3}] = c.window;
    EXPECT_EQ(house_state(t.plans, 3, c.hour, house_door(0)), c.expected) << c.name;
  }
}

TEST(HouseState, TheDoorsOwnerPicksAmongHouseholdsOfOneBuildingAndEmptyOrOpenBuildingsKeepTheirOwnHours) {
  Town t;
  // At 21.0 the first household is abed and the second still up, so the result tells which of the
  // two was consulted.
  t.plans.household_hours[{t.first, 3}] = std::pair{6.0, 20.0};
  t.plans.household_hours[{t.second, 3}] = std::pair{6.0, 23.0};
  EXPECT_EQ(house_state(t.plans, 3, 21.0, house_door(0)), HouseState::Asleep) << "no owner: the first household";
  EXPECT_EQ(house_state(t.plans, 3, 21.0, house_door(0, 2, 1)), HouseState::Awake) << "the owner's household";
  // The owner number 2 is ignored while `has_owner` is 0, and the building's first household
  // decides again.
  EXPECT_EQ(house_state(t.plans, 3, 21.0, house_door(0, 2, 0)), HouseState::Asleep) << "an owner not set";
  // An empty house follows 6.0 to 22.5, the same edges as an undecided one, but the answer is a
  // definite awake or asleep.
  EXPECT_EQ(house_state(t.plans, 3, 22.49, house_door(1)), HouseState::Awake) << "nobody lives there";
  EXPECT_EQ(house_state(t.plans, 3, 22.5, house_door(1)), HouseState::Asleep) << "nobody lives there";
  EXPECT_EQ(house_state(t.plans, 3, 5.99, house_door(1)), HouseState::Asleep) << "nobody lives there";
  EXPECT_EQ(house_state(t.plans, 3, 27.0, house_door(2)), HouseState::Awake) << "the realm's open mark";
  // The place has buildings 0 to 2. Code 2048 on the next line means building 0 of place 1, which
  // the realm does not have. Both give undecided, not an error.
  EXPECT_EQ(house_state(t.plans, 3, 12.0, house_door(3)), HouseState::Undecided) << "past the place's buildings";
  EXPECT_EQ(house_state(t.plans, 3, 12.0, house_door(2048)), HouseState::Undecided) << "past the places";
  plans::Plans none;
  EXPECT_EQ(house_state(none, 3, 12.0, house_door(0)), HouseState::Undecided) << "no realm";
}

TEST(HouseState, AWindowOfNoneFallsBackOnTheHouseholdsDefaultHours) {
  Town t;
  // A stored none is not the same as a missing entry: the key is there, so the answer is known to
  // be "no window" and the household's default day is used instead.
  t.plans.household_hours[{t.first, 3}] = std::nullopt;
  const auto fallback = ov_rules::people::schedule::household_day(*t.plans.plan_context()->view, t.first);
  // The default day follows the same edge rule, awake at its first hour and asleep at its last.
  EXPECT_EQ(house_state(t.plans, 3, fallback.first, house_door(0)), HouseState::Awake);
  EXPECT_EQ(house_state(t.plans, 3, fallback.second, house_door(0)), HouseState::Asleep);
}

TEST(HouseholdHours, AMissIsWorkedOutOnceAndCachedAndAHouseholdPastTheRealmHasNoAnswer) {
  Town t;
  const auto hours = plans::household_hours(t.plans, t.first, 3);
  ASSERT_TRUE(hours.has_value());
  ASSERT_TRUE(t.plans.household_hours.contains({t.first, 3}));
  EXPECT_EQ(t.plans.household_hours.at({t.first, 3}), *hours);
  const auto people = plans::place_people_for(t.plans, 0, 3);
  const auto* context = t.plans.plan_context();
  // The expected value is worked out separately from the same realm, day and people, so the cached
  // window is compared with the rule itself.
  EXPECT_EQ(*hours, ov_rules::people::hours::hours_of(*context->view, *context->days.get(context->view, 3), *people,
                                                      t.first));
  // No calculation would be expected to give this window, so getting it back shows that the second
  // call reads the cache.
  t.plans.household_hours[{t.first, 3}] = std::pair{1.0, 2.0};
  EXPECT_EQ(plans::household_hours(t.plans, t.first, 3), plans::HoursWindow(std::pair{1.0, 2.0})) << "served";
  // The realm has two households, so index 99 is past its end; that and plans without a realm both
  // give none.
  EXPECT_EQ(plans::household_hours(t.plans, 99, 3), std::nullopt);
  plans::Plans none;
  EXPECT_EQ(plans::household_hours(none, 0, 3), std::nullopt);
}

TEST(FixturesSystem, APlayerOutsideAtNightIsBarredFromASleepingHouseAndLetInByItsHouseholdAfterMidnight) {
  struct Case {
    std::string_view name;
    std::pair<double, double> window;
    double hour;  // of the day
    std::uint8_t expected;
  };
  // The second case is the telling one: without the household's window an undecided house would be
  // shut at 0:30. With it, the hour counts as 24.5 and falls before 25.0.
  const Case cases[] = {
      {"23:00, household abed since 22:00", {6.5, 22.0}, 23.0, kBarred},
      {"0:30, household up until 1:00", {6.5, 25.0}, 0.5, kOpened},
      {"noon", {6.5, 22.0}, 12.0, kOpened},
  };
  for (const Case& c : cases) {
    // Place code 0 is the house both households share, and with no owner set the first household's
    // window applies.
    FixturesWorld w(one_door({.id = 4, .locking = 1, .hours = 0, .place_code = 0}), c.hour);
    Town t;
    t.plans.household_hours[{t.first, 3}] = c.window;
    // Takes the place of the plans without a realm that the constructor put in, so it has to come
    // before `run()`.
    w.world.insert_resource(std::move(t.plans));
    w.add_player(7, 0.0, 1.0);
    EXPECT_EQ(w.run(), (Log{{c.expected, 7}})) << c.name;
  }
}

}  // namespace
}  // namespace ov_sim::systems::items
