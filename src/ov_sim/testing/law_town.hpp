// This file defines `LawTown`, the law's test town, and `LawBench`, every resource one law tick works on,
// held as plain values so that a test runs `run_law_tick` without the schedule.
//
// The town, place 0 "Ashford" around (0, 0), one town of the same name:
//
//   building  where       what
//   0         (50, 0)     watch house: room 0 "hall" (u −5..0), room 1 "cell" (u 0..5) with a pallet at (3, 2);
//                         front door (number 1) on the hall's −v wall, cell door (number 2, "cell") between them
//   1         (0, 150)    city gate (kind "gate", role "cityGate"), kept by household 2 (guard, person 6)
//   2         (−30, 0)    house of household 0 (members 2, 3; "plain"): room 0 "hall", room 1 "bedroom",
//                         front door (1) on the hall's +v wall, a leafless way (2) between the rooms
//   3         (−30, 40)   house of household 1 (members 4, 5; "poor"), furnished the same way
//
// Persons 0..19 live in place 0: 0 and 1 are watchmen, 6 a guard, the others bakers; all adults, named
// "Name{i} of Ashford", with speaker key 1000 + i. A person's People record stands at (200 + 10 i, 200)
// until a test moves it.
//
//   LawBench bench;                          // the town, no player
//   PlayerParts& p = bench.add_player(7, -30.0, 3.0);
//   bench.place_person(2, -30.0, 6.0);
//   bench.tick(30);                          // one law tick at tick 30
#pragma once

#include "ov_realm/sample/realm_text.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/realm_world.hpp"
#include "ov_sim/systems/law/law.hpp"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ov_sim::testing {

inline std::shared_ptr<const ov_realm::Realm> law_town() {
  ov_realm::Realm realm;
  auto word = [&realm](std::string_view text) { return ov_realm::sample::realm_text(realm, text); };
  word("");
  ov_realm::RealmPlace place;
  place.name = word("Ashford");
  place.kind = word("town");
  place.radius = 200.0;
  place.building_count = 4;
  place.outlines_a = {{{-40.0, -10.0}, {-20.0, -10.0}, {-20.0, 10.0}, {-40.0, 10.0}}};
  realm.places.push_back(place);
  realm.named_points.push_back({.x = 0.0, .z = 0.0, .name = word("Ashford")});

  auto building = [&](double x, double z, const char* kind, std::optional<std::uint32_t> interior) {
    ov_realm::RealmBuilding b;
    b.origin = {x, z};
    b.footprint_size = {10.0, 8.0};
    b.flag_2 = true;
    b.kind = word(kind);
    b.trade = word("");
    b.interior = interior;
    realm.buildings.push_back(b);
  };
  building(50.0, 0.0, "watchHouse", 0);
  building(0.0, 150.0, "gate", std::nullopt);
  realm.buildings[1].trade = word("cityGate");
  building(-30.0, 0.0, "house", 1);
  building(-30.0, 40.0, "house", 1);

  auto room = [&](double u0, double u1, const char* name) {
    ov_realm::InteriorRoom r;
    r.area = {u0, -4.0, u1, 4.0};
    r.top = 3.0;
    r.label = word(name);
    return r;
  };
  auto opening = [&](std::uint8_t number, double u, double v, std::uint8_t facing, bool outer, const char* kind,
                     std::int32_t a, std::int32_t b) {
    ov_realm::InteriorOpening o;
    o.code = number;
    o.at = {u, 1.0, v};
    o.facing = facing;
    o.width = 1.2;
    o.lit = outer;
    o.label = word(kind);
    o.name_c = word(kind);
    o.side_a = a;
    o.side_b = b;
    return o;
  };
  ov_realm::RealmInterior watch;
  watch.rooms = {room(-5.0, 0.0, "hall"), room(0.0, 5.0, "cell")};
  watch.openings = {opening(1, -2.5, -4.0, 2, true, "door", 0, -1), opening(2, 0.0, 0.0, 1, false, "cell", 0, 1)};
  ov_realm::InteriorFixture pallet;
  pallet.kind = word("pallet");
  pallet.at = {3.0, 0.0, 2.0};
  watch.fixtures = {pallet};
  ov_realm::RealmInterior house;
  house.rooms = {room(-5.0, 0.0, "hall"), room(0.0, 5.0, "bedroom")};
  house.openings = {opening(1, -2.5, 4.0, 0, true, "door", 0, -1), opening(2, 0.0, 0.0, 1, false, "none", 0, 1)};
  realm.interiors = {watch, house};
  realm.indoor_graphs.resize(realm.interiors.size());

  for (std::uint32_t i = 0; i < 20; ++i) {
    ov_realm::RealmPerson p;
    p.id = 1000 + i;
    p.name = word("Name" + std::to_string(i) + " of Ashford");
    p.flag_a = true;
    p.age = 1;
    p.role = word(i <= 1 ? "watchman" : i == 6 ? "guard" : "baker");
    p.name_d = word("plain");
    p.kin = word(i == 2 || i == 4 ? "head" : "kin");
    p.household = i == 2 || i == 3 ? 0 : i == 4 || i == 5 ? 1 : i == 6 ? 2 : 99;
    realm.persons.push_back(p);
  }
  auto household = [&](std::uint32_t home, std::uint32_t number, const char* role, const char* wealth,
                       std::vector<std::uint32_t> members) {
    ov_realm::Household h;
    h.value_a = home;
    h.value_b = number;
    h.name_a = word(role);
    h.name_b = word(wealth);
    h.value_c = static_cast<std::int32_t>(realm.households.size());  // its plot outline
    h.value_d = -1;                                                  // no second building
    h.members = std::move(members);
    realm.households.push_back(h);
  };
  household(2, 1, "family", "plain", {2, 3});
  household(3, 2, "family", "poor", {4, 5});
  household(1, 3, "guard", "plain", {6});
  realm.places_households = {{0, 1, 2}};
  realm.places_persons = {{}};
  for (std::uint32_t i = 0; i < 20; ++i) realm.places_persons[0].push_back(i);
  realm.header.seed = 0x5EED;
  return std::make_shared<const ov_realm::Realm>(std::move(realm));
}

// The components of one player, owned by the bench.
struct PlayerParts {
  std::uint32_t id = 0;
  components::Body body;
  fighting::Combat combat;
  fighting::Gear gear;
  components::Health health{.current = 100.0, .maximum = 100.0};
  std::optional<riding::Rider> rider;
  ov_ecs::Tick added = 0;
  std::array<ov_ecs::Tick, 3> changed{};
};

// A person's fighting body, owned by the bench.
struct FighterParts {
  std::uint32_t id = 0;
  components::Body body;
  systems::fighters::PersonFight fight;
  ov_ecs::Tick added = 0;
  ov_ecs::Tick changed = 0;
};

// Every resource of a law tick as plain values, over the law town (or another realm).
class LawBench {
 public:
  explicit LawBench(std::shared_ptr<const ov_realm::Realm> realm = law_town())
      : world_(realm ? std::unique_ptr<ground::WorldAccess>(std::make_unique<RealmWorld>(realm))
                     : std::unique_ptr<ground::WorldAccess>(std::make_unique<EmptyWorld>())) {
    realm_.realm = std::move(realm);
    events::listen<events::Offence>(events);
    events::listen<systems::doors::LeftRoom>(events);
    events::listen<systems::doors::EnteredRoom>(events);
    events::listen<systems::doors::ChangedFloor>(events);
    events::listen<events::DoorBarred>(events);
    events::listen<events::DoorOpened>(events);
    events::listen<events::ContainerSearched>(events);
    events::listen<systems::combat::BeastSlain>(events);
    events::listen<systems::combat::FoeSlain>(events);
    events::listen<events::LawNotice>(events);
    events::listen<events::PersonCall>(events);
    for (std::uint32_t i = 0; i < 20; ++i) {
      systems::people::Person p;
      p.realm_index = i;
      p.x = 200.0 + 10.0 * i;
      p.z = 200.0;
      people.persons.push_back(std::move(p));
    }
  }

  PlayerParts& add_player(std::uint32_t id, double x, double z) {
    PlayerParts& p = players_.emplace_back();
    p.id = id;
    p.body.x = x;
    p.body.z = z;
    ids.map.emplace(id, ov_ecs::Entity{});
    return p;
  }

  PlayerParts& player(std::uint32_t id) {
    for (PlayerParts& p : players_) {
      if (p.id == id) return p;
    }
    ov_base::fatal("no player {}", id);
  }

  // A fighting body `id` of `person` at (x, z); `fights` is left to the test.
  FighterParts& add_fighter(std::uint32_t id, std::uint32_t person, double x, double z) {
    FighterParts& f = fighters_.emplace_back();
    f.id = id;
    f.body.x = x;
    f.body.z = z;
    f.fight.person = person;
    ids.map.emplace(id, ov_ecs::Entity{});
    return f;
  }

  void place_person(std::uint32_t person, double x, double z) {
    people.persons[person].x = x;
    people.persons[person].z = z;
  }

  // One law tick at `tick` (the clock's phase as set in `clock`).
  void tick(std::int64_t tick) {
    systems::law::LawParams params = prepare(tick);
    systems::law::run_law_tick(params, scratch);
  }

  // Sets the tick up to its step's context and calls `f` with it, as a law tick's steps are called.
  template <class F>
  void with_step(std::int64_t tick, F&& f) {
    systems::law::LawParams params = prepare(tick);
    std::optional<systems::law::LawStep> step = systems::law::set_up_tick(params, scratch);
    if (!step) ov_base::fatal("the bench has no realm");
    f(*step);
  }

 private:
  systems::law::LawParams prepare(std::int64_t tick) {
    clock.ticks = static_cast<std::uint64_t>(tick);
    bodies_.clear();
    for (PlayerParts& p : players_) {
      bodies_.push_back({.id = p.id,
                         .body = {&p.body, &p.added, &p.changed[0], 0, 1},
                         .combat = {&p.combat, &p.added, &p.changed[1], 0, 1},
                         .gear = {&p.gear, &p.added, &p.changed[2], 0, 1},
                         .health = &p.health,
                         .rider = p.rider ? &*p.rider : nullptr});
    }
    std::sort(bodies_.begin(), bodies_.end(),
              [](const systems::law::PlayerBody& a, const systems::law::PlayerBody& b) { return a.id < b.id; });
    fighter_bodies_.clear();
    for (FighterParts& f : fighters_) {
      fighter_bodies_.push_back({.id = f.id, .body = &f.body, .fight = {&f.fight, &f.added, &f.changed, 0, 1}});
    }
    std::sort(fighter_bodies_.begin(), fighter_bodies_.end(),
              [](const systems::law::FighterBody& a, const systems::law::FighterBody& b) { return a.id < b.id; });
    std::sort(horses.begin(), horses.end(),
              [](const systems::law::HorseBody& a, const systems::law::HorseBody& b) { return a.id < b.id; });
    systems::law::LawParams params{.law = law,
                                   .notes = notes,
                                   .clock = clock,
                                   .day_length = day_length,
                                   .inputs = inputs,
                                   .realm = realm_,
                                   .world = *world_,
                                   .doors = doors,
                                   .events = events,
                                   .people = people,
                                   .porders = porders,
                                   .fights = fights,
                                   .forders = forders,
                                   .gates = gates,
                                   .robs = robs,
                                   .word = word,
                                   .dismounts = dismounts,
                                   .tuning = tuning,
                                   .ids = ids,
                                   .players = bodies_,
                                   .fighters = fighter_bodies_,
                                   .horses = horses};
    return params;
  }

 public:
  // The notices of the tick so far, and the lines said.
  std::vector<events::LawNotice> notices() const {
    const auto sent = events::read<events::LawNotice>(events);
    return {sent.begin(), sent.end()};
  }
  std::vector<events::PersonCall> lines() const {
    const auto sent = events::read<events::PersonCall>(events);
    return {sent.begin(), sent.end()};
  }
  // Empties the channels and the log, as the step does after a tick.
  void drain() {
    std::vector<events::Event> out;
    events::drain_events(events, out);
  }

  const ov_realm::Realm& realm() const { return *realm_.realm; }
  const ground::WorldAccess& world() const { return *world_; }

  systems::law::Law law;
  systems::law::LawNotes notes;
  SimClock clock;
  ov_rules::options::DayLength day_length = ov_rules::options::DayLength::Short;  // 900 ticks an hour
  resources::Inputs inputs;
  ground::OpenDoors doors;
  events::Events events;
  systems::people::People people;
  systems::people::PeopleOrders porders;
  systems::fighters::Fights fights;
  systems::fighters::FightOrders forders;
  systems::law::Gatehouses gates;
  systems::law::Robs robs;
  law_word::LawWord word;
  systems::law::Dismounts dismounts;
  Tuning tuning = Tuning::defaults();
  ids::Ids ids;
  systems::law::LawScratch scratch;
  std::vector<systems::law::HorseBody> horses;  // sorted by id at each tick; list their ids in `ids`

 private:
  world_data::Realm realm_;
  std::unique_ptr<ground::WorldAccess> world_;
  std::deque<PlayerParts> players_;
  std::vector<systems::law::PlayerBody> bodies_;
  std::deque<FighterParts> fighters_;
  std::vector<systems::law::FighterBody> fighter_bodies_;
};

}  // namespace ov_sim::testing
