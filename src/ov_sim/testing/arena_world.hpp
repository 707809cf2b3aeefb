// This file defines `ArenaWorld`, a waves game on the empty plain with a small arena realm installed: the arena
// centre at the origin, radius 24 m, four spawn points 20 m out on the axes, and the frame's second point 10 m
// towards +z (so the travelling trader stands on the -z side). Tests run single systems of the director or whole
// steps:
//
//   ArenaWorld w;
//   const std::uint32_t knight = w.add_player(0.0, 0.0);
//   ov_ecs::Schedule waves = w.schedule<&waves::waves_system>();
//   for (int k = 0; k < 121; ++k) waves.run(w.world());
//   w.sent<waves::WaveStarted>();      // in the log since the last `clear_events`
//   w.fell_skeletons();                // every skeleton's foe record says killed
//
// The options are those of a new offline game made a waves game (night, growth normal, 20 alive at most,
// first wave after 4 s, 5 s between waves, no last wave); the constructor takes others.
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_realm/sample/sample_realm.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/install.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace ov_sim::testing {

class ArenaWorld {
 public:
  static constexpr double kArenaRadius = 24.0;
  static constexpr double kSpawnDistance = 20.0;

  // The options of a new offline game, as a waves game.
  static WorldOptions waves_options() {
    WorldOptions options;
    options.type = GameType::Waves;
    return options;
  }

  // The arena realm: spawn points (20, 0), (0, 20), (-20, 0), (0, -20) in that order.
  static std::shared_ptr<ov_realm::Realm> arena_realm() {
    return std::make_shared<ov_realm::Realm>(ov_realm::sample::arena_realm({0.0, 0.0}, kArenaRadius, kSpawnDistance));
  }

  explicit ArenaWorld(WorldOptions options = waves_options(), std::uint32_t seed = 0xA4E4A,
                      std::shared_ptr<const ov_realm::Realm> realm = arena_realm())
      : sim_(new_simulation(OptionsRecord{.seed = seed, .options = options})) {
    if (realm) install_realm(sim_.world, std::move(realm));
  }

  Simulation& sim() { return sim_; }
  ov_ecs::World& world() { return sim_.world; }

  // A player standing at (x, 0, z), as the application spawns one; returns its id.
  std::uint32_t add_player(double x, double z) { return spawn_player(sim_.world, x, 0.0, z, 0.0); }

  ov_ecs::Entity entity(std::uint32_t id) { return sim_.world.resource<ids::Ids>().map.at(id); }
  template <class T>
  T& get(std::uint32_t id) {
    return *sim_.world.get_mut<T>(entity(id));
  }

  // A schedule holding system F alone, applying its commands after it; keeps the system's local state.
  template <auto F>
  ov_ecs::Schedule schedule() {
    ov_ecs::Schedule schedule("arena");
    schedule.add_systems(ov_ecs::system<F>());
    schedule.set_apply_final_deferred(true);
    if (!schedule.initialize(sim_.world)) ov_base::fatal("the arena test schedule doesn't build");
    return schedule;
  }

  // One whole step with an empty input.
  StepOutput step() { return ov_sim::step(sim_, resources::PlayerInput{}); }

  // Every value of E in the log since the last `clear_events`, in order.
  template <class E>
  std::vector<E> sent() {
    std::vector<E> out;
    for (const events::Event& event : sim_.world.resource<events::Events>().log) {
      if (const E* value = event.get<E>()) out.push_back(*value);
    }
    return out;
  }
  // Empties the log and the channels, as a step does between ticks.
  void clear_events() {
    std::vector<events::Event> drained;
    events::drain_events(sim_.world.resource_mut<events::Events>(), drained);
  }

  // The ids of the skeletons in the id map, ascending.
  std::vector<std::uint32_t> skeletons() {
    std::vector<std::uint32_t> out;
    for (const auto& [id, entity] : sim_.world.resource<ids::Ids>().map) {
      const components::Kind* kind = sim_.world.get<components::Kind>(entity);
      if (kind != nullptr && kind->code == components::kKindSkeleton) out.push_back(id);
    }
    return out;
  }

  // Marks every skeleton killed, as a finishing blow does; the removal of the dead takes them away.
  void fell_skeletons() {
    for (const std::uint32_t id : skeletons()) get<fighting::Foe>(id).state = fighting::kFoeKilled;
  }

 private:
  Simulation sim_;
};

}  // namespace ov_sim::testing
