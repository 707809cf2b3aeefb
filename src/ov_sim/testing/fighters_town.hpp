// This file defines `FightersTown`, the fighters' test town: a fresh simulation holding a small realm built
// with `RealmBuilder`, its persons set down in `People`, and calls that run fighter code inside one-off
// systems holding the fighters' parameter and the fight parameter, or the main fighter system itself.
//
// The town, place 0 "Brackwater" (a town of radius 150 around (0, 0)); `fighters_town(n)` puts n empty
// hamlets far away before it, so that Brackwater is place n while its households stay 0 and 1:
//
//   building  where      what
//   0         (40, 0)    stable
//   1         (-40, 0)   inn, 12 × 10 m, indexed (it blocks sight)
//   2         (0, 120)   gate post (kind "gate")
//
//   person  household  role, standing, life stage     resolve  weapon class
//   0       0          smith, head, man, grown         1        3
//   1       0          goodwife, spouse, woman         2        5
//   2       0          farmer, kin, man, grown         1        4   (id 102: (102 >> 4) % 3 = 0 would flee;
//                                                                   the id is 119, (119 >> 4) % 3 = 1)
//   3       0          child                           2        6
//   4       0          elder (life stage 3)            2        6
//   5       1          guard, head                     0        1, shield
//   6       1          watchman, kin                   0        (6 + 0) % 3 = 0: class 0, no shield
//   7       1          baker, kin (id 144: flees)      2        6
//
// Each person's People record stands at (10 i, 20) outdoors until a test moves it.
//
//   FightersTown t;
//   const std::uint32_t knight = t.add_player(0, 25);
//   t.with([&](FightersParam& fp, combat::FightParam& f) { enlist_fighter(fp, f, 1, 0, kModeFight, knight, 0); });
//   t.run_fighters(1);   // one run of the main fighter system at tick 1 (commands applied after it)
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/fighters/enlist.hpp"
#include "ov_sim/systems/fighters/fighter.hpp"
#include "ov_sim/systems/fighters/param.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ov_sim::testing {

inline std::shared_ptr<const ov_realm::Realm> fighters_town(std::uint32_t hamlets_before = 0) {
  ov_realm::sample::RealmBuilder b;
  b.text("");
  for (std::uint32_t i = 0; i < hamlets_before; ++i) {
    b.add_place({.kind = b.text("hamlet"), .centre = {5000.0 + 500.0 * i, 5000.0}, .radius = 50.0});
  }
  const std::uint32_t town = b.add_place(
      {.name = b.text("Brackwater"), .kind = b.text("town"), .centre = {0.0, 0.0}, .radius = 150.0});
  b.add_building(town, {.kind = b.text("stable"), .origin = {40.0, 0.0}, .footprint_size = {10.0, 8.0}});
  b.add_building(town,
                 {.kind = b.text("inn"), .origin = {-40.0, 0.0}, .footprint_size = {12.0, 10.0}, .flag_2 = true});
  b.add_building(town, {.kind = b.text("gate"), .origin = {0.0, 120.0}, .footprint_size = {6.0, 4.0}});
  const std::uint32_t smiths = b.add_household(town);
  const std::uint32_t watch = b.add_household(town);
  const auto person = [&](std::uint32_t household, std::uint32_t id, const char* role, const char* kin,
                          std::uint8_t age, bool woman) {
    b.add_person(household, {.id = id, .flag_a = woman, .age = age, .role = b.text(role), .kin = b.text(kin)});
  };
  person(smiths, 100, "smith", "head", 2, false);
  person(smiths, 101, "goodwife", "spouse", 2, true);
  person(smiths, 119, "farmer", "kin", 1, false);
  person(smiths, 103, "child", "kin", 0, false);
  person(smiths, 104, "elder", "kin", 3, false);
  person(watch, 105, "guard", "head", 2, false);
  person(watch, 106, "watchman", "kin", 2, false);
  person(watch, 144, "baker", "kin", 2, false);
  return b.decode();
}

class FightersTown {
 public:
  explicit FightersTown(WorldOptions options = {}, std::shared_ptr<const ov_realm::Realm> realm = fighters_town())
      : sim_(new_simulation(OptionsRecord{.seed = 0xF1E, .options = options})) {
    world().insert_resource(world_data::Realm{realm});
    auto& people = world().resource_mut<systems::people::People>();
    for (std::uint32_t i = 0; i < realm->persons.size(); ++i) {
      systems::people::Person p;
      p.realm_index = i;
      p.place = 0;
      p.x = 10.0 * i;
      p.z = 20.0;
      people.persons.push_back(std::move(p));
    }
    hook_.add_systems(ov_ecs::system("fighters test hook", [this](systems::fighters::FightersParam fp,
                                                                 systems::combat::FightParam f) {
      if (body_) body_(fp, f);
    }));
    if (!hook_.initialize(world())) ov_base::fatal("the test hook doesn't build");
    main_.add_systems(ov_ecs::system<&systems::fighters::run_fighters>());
    if (!main_.initialize(world())) ov_base::fatal("the fighter system doesn't build");
  }

  ov_ecs::World& world() { return sim_.world; }

  // Spawns a player at (x, 0, z) facing `heading` and returns its id.
  std::uint32_t add_player(double x, double z, double heading = 0.0) {
    return spawn_player(world(), x, 0.0, z, heading);
  }

  ov_ecs::Entity entity(std::uint32_t id) { return world().resource<ids::Ids>().map.at(id); }
  std::optional<ov_ecs::Entity> find(std::uint32_t id) {
    const ids::IdMap& map = world().resource<ids::Ids>().map;
    const auto it = map.find(id);
    if (it == map.end()) return std::nullopt;
    return it->second;
  }

  template <class T>
  T* get(std::uint32_t id) {
    const std::optional<ov_ecs::Entity> e = find(id);
    return e ? world().get_mut<T>(*e) : nullptr;
  }

  systems::people::Person& person(std::uint32_t i) {
    return world().resource_mut<systems::people::People>().persons.at(i);
  }
  systems::fighters::Fights& fights() { return world().resource_mut<systems::fighters::Fights>(); }
  std::uint32_t fighter_of(std::uint32_t person) { return fights().fighters.at(person); }

  void set_tick(std::uint64_t tick) { world().resource_mut<SimClock>().ticks = tick; }

  // Runs `body` once inside the hook system (its own pending map and commands); the events it sends are
  // kept for `sent`, and its commands are applied after it.
  void with(std::function<void(systems::fighters::FightersParam&, systems::combat::FightParam&)> body) {
    clear_events();
    body_ = std::move(body);
    hook_.run(world());
    body_ = nullptr;
  }

  // Enlists a person through the hook and spawns it at once.
  void enlist(std::uint32_t person, std::uint8_t mode, std::uint32_t target, std::uint64_t players = 1) {
    with([&](systems::fighters::FightersParam& fp, systems::combat::FightParam& f) {
      systems::fighters::enlist_fighter(fp, f, players, person, mode, target, f.clock->ticks);
      systems::fighters::spawn_pending_fighters(fp, f);
    });
  }

  // One run of the main fighter system at `tick`.
  void run_fighters(std::uint64_t tick) {
    set_tick(tick);
    clear_events();
    main_.run(world());
  }

  template <class E>
  std::vector<E> sent() {
    std::vector<E> out;
    for (const events::Event& e : world().resource<events::Events>().log) {
      if (const E* v = e.get<E>()) out.push_back(*v);
    }
    return out;
  }

 private:
  void clear_events() {
    world().resource_mut<events::Events>().log.clear();
    for (auto& [key, channel] : world().resource_mut<events::Events>().channels) channel->clear();
  }

  Simulation sim_;
  ov_ecs::Schedule hook_{"fighters test hook"};
  ov_ecs::Schedule main_{"fighters test"};
  std::function<void(systems::fighters::FightersParam&, systems::combat::FightParam&)> body_;
};

}  // namespace ov_sim::testing
