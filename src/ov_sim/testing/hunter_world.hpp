// This file defines `HunterWorld`, a small world for testing the bears and wolves a tick at a time: the
// resources the nearby index and the two hunting systems fetch, a `CaveGround` the test shapes, players, and
// wolves and bears spawned with every component the systems read.
//
//   HunterWorld w;
//   const std::uint32_t player = w.add_player(10.0, 0.0);
//   const std::uint32_t bear = w.add_bear({.heading = HunterWorld::facing(0.0, 0.0, 10.0, 0.0)});
//   w.tick();
//   EXPECT_EQ(w.foe(bear).state, fighting::kFoeWindUp);
//
// `tick` runs the rebuild of the nearby index, the wolves and the bears, in that order, in one schedule kept
// for the world's life, so the systems' lists carry over as they do in a game. Nothing moves the bodies: a
// test that needs the hunters to run calls `move_hunters` (plain velocity × tick) between ticks.
#pragma once

#include "ov_sim/systems/life/bears.hpp"
#include "ov_sim/systems/life/hunters.hpp"
#include "ov_sim/systems/life/wolves.hpp"
#include "ov_sim/testing/foe_test_world.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ov_sim::testing {

// How a test wolf or bear starts.
struct HunterSpec {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;
  std::optional<fighting::Home> home{};
  std::uint8_t alert = 0;
  std::uint8_t state = fighting::kFoeReady;
  std::uint8_t in_cave = 0;
  double health = 0.0;  // 0: the species' full health
  double max_health = 0.0;
  double cooldown = 0.0;
};

class HunterWorld : public FoeTestWorld {
 public:
  std::vector<std::uint32_t> hunters{};

  HunterWorld()
      : FoeTestWorld("hunter", ov_ecs::chain(ov_ecs::system<&systems::life::wolves::wolves_system>(),
                                             ov_ecs::system<&systems::life::bears::bear_system>())) {}

  // The heading that faces (px, pz) from (x, z).
  static double facing(double x, double z, double px, double pz) {
    return systems::life::hunters::heading_toward(x, z, px, pz);
  }

  std::uint32_t add_wolf(const HunterSpec& s) { return add(components::kKindWolf, s, 0.4, 75.0); }
  std::uint32_t add_bear(const HunterSpec& s) { return add(components::kKindBear, s, 0.85, 300.0); }

  // Moves every hunter along its velocity for one tick, as the body movement would on flat open ground.
  void move_hunters() {
    for (const std::uint32_t id : hunters) {
      components::Body& b = body(id);
      b.x += b.vx / 30.0;
      b.z += b.vz / 30.0;
    }
  }

  systems::life::hunters::Hunter& hunter(std::uint32_t id) { return *acts.get<systems::life::hunters::Hunter>(id); }

  // A loaded chunk at (i, j) whose props are `lists`.
  void add_props(std::int32_t i, std::int32_t j, ov_world::chunk_data::PropLists lists) {
    auto record = std::make_shared<ov_world::chunk_data::ChunkSolids>();
    record->props = std::move(lists);
    props().props[ov_world::ChunkCoord{i, j}] = record;
  }

 private:
  std::uint32_t add(std::uint8_t kind, const HunterSpec& s, double radius, double full) {
    fighting::Foe foe{.state = s.state};
    foe.can_act = 1;
    fighting::Mind mind{.home = s.home};
    mind.alert = s.alert;
    mind.wander_wait = 100.0;  // stands until the test says otherwise
    mind.wander_x = s.x;
    mind.wander_z = s.z;
    systems::collision::Footing footing{};
    footing.in_cave = s.in_cave;
    const double max = s.max_health > 0.0 ? s.max_health : full;
    const double current = s.health > 0.0 ? s.health : max;
    const ov_ecs::Entity entity = world.spawn(
        components::Kind{kind},
        components::Body{.x = s.x, .y = s.y, .z = s.z, .heading = s.heading, .radius = radius, .on_ground = 1},
        components::Health{current, max}, foe, mind, footing,
        systems::life::hunters::Hunter{.last_x = s.x, .last_z = s.z, .cooldown = s.cooldown});
    const std::uint32_t id = acts.enter(entity);
    hunters.push_back(id);
    return id;
  }
};

}  // namespace ov_sim::testing
