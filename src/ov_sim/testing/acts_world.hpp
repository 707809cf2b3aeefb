// This file defines `ActsWorld`, a small world for testing the knight's acts and travel one system at a time:
// the resources those systems fetch, a realm made with `RealmBuilder` (waystones and marks), a ground whose
// loading the test switches, and players spawned with the components the acts read.
//
//   ActsWorld w;
//   const std::uint32_t knight = w.add_player(0.0, 0.0);
//   w.found().found = {0, 1};
//   w.input(knight).travel_to = 1;
//   w.run<&travel::waystone_travel>();
//   EXPECT_EQ(w.sent<travel::TravelFailed>().size(), 0u);
//
// Each `run` builds a schedule holding the one system and runs it once, applying its commands after it;
// `Local` state therefore starts fresh each call unless `schedule` is used to keep one.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/coop.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov_sim::testing {

// The empty plain, with the loading of areas switched by the test: `loaded` answers every area query.
class SwitchedGround : public EmptyWorld {
 public:
  explicit SwitchedGround(std::shared_ptr<bool> loaded) : loaded_(std::move(loaded)) {}
  bool area_loaded(double, double, double, double) const override { return *loaded_; }

 private:
  std::shared_ptr<bool> loaded_;
};

class ActsWorld {
 public:
  ov_ecs::World world;
  std::shared_ptr<bool> loaded = std::make_shared<bool>(true);

  // A world without a realm; `set_realm` gives it one.
  ActsWorld() {
    world.insert_resource(Tuning::defaults());
    world.insert_resource(WorldOptions{});
    world.insert_resource(SimClock{});
    world.insert_resource(DayClock{});
    world.insert_resource(ids::Ids{});
    world.insert_resource(resources::Inputs{});
    world.insert_resource(world_data::Realm{});
    world.insert_resource(world_data::Found{});
    world.insert_resource(belongings::Loot{});
    world.insert_resource(belongings::Sacks{});
    world.insert_resource(boating::Boats{});
    world.insert_resource(systems::coop::Coop{});
    // The rest of what the fight parameter fetches.
    world.insert_resource(LevelCurve{ov_rules::progress::level_thresholds(progress_params(Tuning::defaults()))});
    world.insert_resource(starting_sim_rng(7));
    world.insert_resource(systems::foes::camps::Camps{});
    world.insert_resource(systems::fighters::PersonBlows{});
    events::Events events;
    events::listen<systems::combat::PlayerHurt>(events);
    world.insert_resource(std::move(events));
    ground::insert_ground(world, SwitchedGround(loaded));
  }

  void set_realm(const ov_realm::sample::RealmBuilder& builder) {
    world.resource_mut<world_data::Realm>().realm = builder.decode();
  }

  // A realm with a waystone at each point (y 0), in order.
  static ov_realm::sample::RealmBuilder waystones(std::vector<ov_realm::Point> points) {
    ov_realm::sample::RealmBuilder builder;
    const std::uint32_t name = builder.text("Stone");
    for (const ov_realm::Point& p : points) {
      builder.realm().discovery_sites.push_back({.position = {.x = p.x, .y = 0.0, .z = p.z}, .name = name});
    }
    return builder;
  }

  // A player standing at (x, z) with the components the acts and travel read; returns its id.
  std::uint32_t add_player(double x, double z, fighting::Combat combat = {}) {
    const std::uint32_t id = ids::next_id(world.resource_mut<ids::Ids>());
    const ov_ecs::Entity entity = world.spawn(
        components::Id{id}, components::Kind{components::kKindPlayer},
        components::Body{.x = x, .z = z, .radius = 0.4, .on_ground = 1}, components::Health{100.0, 100.0},
        components::Player{}, combat, riding::Rider{}, systems::collision::Footing{}, systems::climb::Climber{},
        belongings::Mortal{}, boating::Aboard{});
    world.resource_mut<ids::Ids>().map.emplace(id, entity);
    return id;
  }

  // Enters an entity spawned by the test under a fresh id.
  std::uint32_t enter(ov_ecs::Entity entity) {
    const std::uint32_t id = ids::next_id(world.resource_mut<ids::Ids>());
    world.insert(entity, components::Id{id});
    world.resource_mut<ids::Ids>().map.emplace(id, entity);
    return id;
  }

  ov_ecs::Entity entity(std::uint32_t id) { return world.resource<ids::Ids>().map.at(id); }

  template <class T>
  T* get(std::uint32_t id) {
    return world.get_mut<T>(entity(id));
  }

  // The player's input record of the coming run, made when missing; the list stays sorted.
  resources::PlayerInput& input(std::uint32_t player) {
    auto& list = world.resource_mut<resources::Inputs>().list;
    auto it = std::lower_bound(list.begin(), list.end(), player,
                               [](const resources::PlayerInput& in, std::uint32_t id) { return in.player < id; });
    if (it == list.end() || it->player != player) it = list.insert(it, resources::PlayerInput{.player = player});
    return *it;
  }
  void clear_inputs() { world.resource_mut<resources::Inputs>().list.clear(); }

  world_data::Found& found() { return world.resource_mut<world_data::Found>(); }
  events::Events& events() { return world.resource_mut<events::Events>(); }

  // Every value of E in the log since the last `clear_events`, in order.
  template <class E>
  std::vector<E> sent() {
    std::vector<E> out;
    for (const events::Event& event : world.resource<events::Events>().log) {
      if (const E* value = event.get<E>()) out.push_back(*value);
    }
    return out;
  }
  // Empties the log and the channels, as a step does between ticks.
  void clear_events() {
    std::vector<events::Event> drained;
    events::drain_events(events(), drained);
  }

  // Runs system F once in a schedule of its own.
  template <auto F>
  void run() {
    ov_ecs::Schedule schedule("acts");
    schedule.add_systems(ov_ecs::system<F>());
    schedule.set_apply_final_deferred(true);
    if (!schedule.initialize(world)) ov_base::fatal("the acts test schedule doesn't build");
    schedule.run(world);
  }

  // A schedule holding system F, for runs that keep the system's local state.
  template <auto F>
  ov_ecs::Schedule schedule() {
    ov_ecs::Schedule schedule("acts");
    schedule.add_systems(ov_ecs::system<F>());
    schedule.set_apply_final_deferred(true);
    if (!schedule.initialize(world)) ov_base::fatal("the acts test schedule doesn't build");
    return schedule;
  }
};

}  // namespace ov_sim::testing
