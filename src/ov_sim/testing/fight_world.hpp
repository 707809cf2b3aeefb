// This file defines `FightWorld`, a test world for the blows, kills, awards and hits: a fresh simulation (all
// starting resources, no terrain) in which tests set down players and foes by hand and call the fighting
// operations inside a one-off system that fetches `FightParam`:
//
//   FightWorld w;
//   const ov_ecs::Entity knight = w.player(0, 0);
//   const ov_ecs::Entity bones = w.foe({.kind = 2, .x = 0, .z = -1.5});
//   w.fight([&](combat::FightParam& f) { combat::apply_blow(f, knight, bones, 20.0, 0.0, {}); });
//   w.sent<combat::BlowLanded>();  // the events of that call, in order
//
// A player starts as `spawn_player` makes it (starting gear worn, which changes the block and harm factors).
#pragma once

#include "ov_sim/builder.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ov_sim::testing {

// A foe as a test sets it down; the foe record beyond `guard` and the level starts as a new foe's.
struct FoeSpec {
  std::uint8_t kind = 2;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;
  double radius = 0.4;
  double health = 60.0;
  std::optional<std::uint32_t> level{};
  std::uint8_t guard = 0;
  std::uint8_t state = 2;
};

class FightWorld {
 public:
  explicit FightWorld(WorldOptions options = {}) : sim_(new_simulation(OptionsRecord{.seed = 0xF16, .options = options})) {}

  ov_ecs::World& world() { return sim_.world; }
  Simulation& sim() { return sim_; }

  // A player standing at (x, 0, z) facing `heading`.
  ov_ecs::Entity player(double x, double z, double heading = 0.0) {
    const std::uint32_t id = spawn_player(sim_.world, x, 0.0, z, heading);
    return entity(id);
  }

  ov_ecs::Entity foe(const FoeSpec& s) {
    const std::uint32_t id = ids::next_id(sim_.world.resource_mut<ids::Ids>());
    fighting::Foe foe{.state = s.state};
    foe.guard = s.guard;
    foe.engaged = 1;
    foe.stored_health = s.health;
    if (s.level) {
      foe.damage_factor = 1.0;
      foe.foe_level = *s.level;
    }
    const ov_ecs::Entity e = sim_.world.spawn(
        components::Id{id}, components::Kind{s.kind},
        components::Body{.x = s.x, .y = s.y, .z = s.z, .heading = s.heading, .radius = s.radius, .on_ground = 1},
        components::Health{.current = s.health, .maximum = s.health}, std::move(foe));
    sim_.world.resource_mut<ids::Ids>().map[id] = e;
    return e;
  }

  ov_ecs::Entity entity(std::uint32_t id) { return sim_.world.resource<ids::Ids>().map.at(id); }
  std::uint32_t id_of(ov_ecs::Entity e) { return sim_.world.get<components::Id>(e)->value; }

  template <class T>
  T& get(ov_ecs::Entity e) {
    return *sim_.world.get_mut<T>(e);
  }

  // Runs `body` once inside a system holding the fight parameter; the events it sends are kept for `sent`.
  void fight(std::function<void(systems::combat::FightParam&)> body) {
    sim_.world.resource_mut<events::Events>().log.clear();
    for (auto& [key, channel] : sim_.world.resource_mut<events::Events>().channels) channel->clear();
    ov_ecs::Schedule schedule("test");
    schedule.add_systems(ov_ecs::system("fight", [&body](systems::combat::FightParam f) { body(f); }));
    if (!schedule.initialize(sim_.world)) ov_base::fatal("the test schedule doesn't build");
    schedule.run(sim_.world);
  }

  // The events of type E the last `fight` sent, in order.
  template <class E>
  std::vector<E> sent() {
    std::vector<E> out;
    for (const events::Event& e : sim_.world.resource<events::Events>().log) {
      if (const E* v = e.get<E>()) out.push_back(*v);
    }
    return out;
  }

  std::size_t event_count() { return sim_.world.resource<events::Events>().log.size(); }

 private:
  Simulation sim_;
};

}  // namespace ov_sim::testing
