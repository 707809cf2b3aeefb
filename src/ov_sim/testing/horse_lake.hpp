// This file defines `HorseLake`, the world of the riding benchmark and of the test that pins its results: 300
// ridden horses, 300 loose horses and 32 rowed boats on a test lake, with the horse and boat systems of one
// tick (horse call, riding, reins, boat steering, loose horses, thrown riders, boat motion, riders following,
// keeping aboard, trampling and the stalls) chained around a plain velocity step:
//
//   HorseLake lake(/*systems=*/true);
//   for (int i = 0; i < 100; ++i) lake.tick();  // clears the events after each run
//
// Without the systems only the velocity step runs: the floor the benchmark compares against.
#pragma once

#include "ov_base/random.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/boats/motion.hpp"
#include "ov_sim/systems/boats/seats.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/horse/call.hpp"
#include "ov_sim/systems/horse/dismount.hpp"
#include "ov_sim/systems/horse/loose.hpp"
#include "ov_sim/systems/horse/reins.hpp"
#include "ov_sim/systems/horse/stalls.hpp"
#include "ov_sim/systems/horse/thrown.hpp"
#include "ov_sim/systems/horse/trample.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace ov_sim::testing {

inline constexpr std::uint32_t kLakeRidden = 300;
inline constexpr std::uint32_t kLakeLoose = 300;
inline constexpr std::uint32_t kLakeBoats = 32;

namespace horse_lake_parts {

// Land west of x = 0, a lake 2 m deep east of it.
class TestLake : public EmptyWorld {
 public:
  double height_at(double x, double) const override { return x < 0.0 ? 0.0 : -2.0; }
  bool open_water(double x, double) const override { return x >= 0.0; }
  std::optional<double> water_level_at(double x, double) const override {
    return x >= 0.0 ? std::optional<double>(0.0) : std::nullopt;
  }
  double water_depth(double x, double, double) const override { return x >= 0.0 ? 2.0 : 0.0; }
};

// The floor: every body and boat moved by its velocity, nothing else.
inline void integrate_only(ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<boating::Boats> boats,
                    ov_ecs::Query<components::Body&> bodies) {
  for (const auto& [id, entity] : ids->map) {
    auto item = bodies.get(entity);
    if (!item) continue;
    components::Body& body = std::get<0>(*item);
    body.x += body.vx / 30.0;
    body.z += body.vz / 30.0;
  }
  for (boating::Boat& boat : boats->list) {
    boat.x += boat.vx / 30.0;
    boat.z += boat.vz / 30.0;
  }
}

}  // namespace horse_lake_parts

// The lake with its riders, horses and boats; `systems` false leaves only the velocity step, `trampling`
// false leaves out the trampling system.
struct HorseLake {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"riding"};

  explicit HorseLake(bool systems, bool trampling = true) {
    ground::insert_ground(world, horse_lake_parts::TestLake{});
    world.insert_resource(Tuning{});
    world.insert_resource(ids::Ids{});
    world.insert_resource(events::Events{});
    world.insert_resource(resources::Inputs{});
    world.insert_resource(SimRng{7});
    world.insert_resource(SimClock{});
    world.insert_resource(WorldOptions{});
    world.insert_resource(ground::OpenDoors{});
    world.insert_resource(world_data::Realm{});
    world.insert_resource(systems::horse::Stalls{});
    world.insert_resource(systems::law::Dismounts{});
    world.insert_resource(boating::WaterWaves{});
    world.insert_resource(boating::Boats{});
    // What the blows of trampling reach.
    world.insert_resource(LevelCurve{});
    world.insert_resource(belongings::Loot{});
    world.insert_resource(systems::foes::camps::Camps{});
    world.insert_resource(systems::fighters::PersonBlows{});
    world.insert_resource(Wildlife{});
    events::listen<systems::combat::PlayerHurt>(world.resource_mut<events::Events>());
    events::listen<systems::combat::PlayerDied>(world.resource_mut<events::Events>());
    events::listen<systems::combat::PlayerDowned>(world.resource_mut<events::Events>());
    ov_base::Mulberry32 rng(0x686f7273);
    ids::Ids& ids = world.resource_mut<ids::Ids>();
    auto& inputs = world.resource_mut<resources::Inputs>().list;
    for (std::uint32_t k = 0; k < kLakeRidden; ++k) {
      const std::uint32_t player = ids.next++;
      const std::uint32_t horse = ids.next++;
      const double x = rng.jitter(-300.0, 250.0);
      const double z = rng.jitter(0.0, 300.0);
      ids.map.emplace(player, world.spawn(components::Id{player}, components::Kind{0},
                                          components::Body{.x = x, .z = z, .radius = 0.3}, components::Player{},
                                          fighting::Combat{}, fighting::Vitals{}, fighting::Gear{},
                                          riding::Rider{.horse = horse}, boating::Aboard{},
                                          components::Health{100.0, 100.0}, systems::collision::Footing{}));
      riding::Horse h = riding::Horse::at(x, z);
      h.rider = player;
      ids.map.emplace(horse, world.spawn(components::Id{horse}, components::Kind{3},
                                         components::Body{.x = x, .z = z, .radius = 0.7, .on_ground = 1}, h,
                                         riding::Reins{}, components::Health{1.0, 1.0}, systems::collision::Footing{}));
      inputs.push_back({.player = player, .move_x = rng.jitter(0.0, 0.3), .move_y = 1.0, .yaw = 0.0,
                        .sprint = k % 2 == 0, .gallop = k % 3 == 0});
    }
    for (std::uint32_t k = 0; k < kLakeLoose; ++k) {
      const std::uint32_t horse = ids.next++;
      const double x = rng.jitter(-300.0, 250.0);
      const double z = rng.jitter(0.0, 300.0);
      ids.map.emplace(horse, world.spawn(components::Id{horse}, components::Kind{3},
                                         components::Body{.x = x, .z = z, .radius = 0.7, .on_ground = 1},
                                         riding::Horse::at(x, z), riding::Reins{}, components::Health{1.0, 1.0},
                                         systems::collision::Footing{}));
    }
    auto& boats = world.resource_mut<boating::Boats>().list;
    for (std::uint32_t k = 0; k < kLakeBoats; ++k) {
      const std::uint32_t rower = ids.next++;
      const double x = 20.0 + 12.0 * (k % 8);
      const double z = 12.0 * (k / 8);
      boats.push_back(boating::Boat{.x = x, .z = z, .seats = {rower, 0}, .stroke = 1.0, .steer = 0.2, .number = k});
      ids.map.emplace(rower, world.spawn(components::Id{rower}, components::Kind{0},
                                         components::Body{.x = x, .z = z, .radius = 0.3}, components::Player{},
                                         fighting::Combat{.sheathed = true, .next_sheathed = true},
                                         fighting::Vitals{}, fighting::Gear{}, riding::Rider{},
                                         boating::Aboard{.boat = k, .aboard = 1, .seat = 0},
                                         components::Health{100.0, 100.0}, systems::collision::Footing{}));
      inputs.push_back({.player = rower, .move_x = 0.2, .move_y = 1.0});
    }
    std::vector<ov_ecs::SystemConfigs> chain;
    if (systems) {
      chain.push_back(ov_ecs::system<systems::horse::horse_call_system>());
      chain.push_back(ov_ecs::system<systems::horse::player_riding>());
      chain.push_back(ov_ecs::system<systems::horse::horse_reins>());
      chain.push_back(ov_ecs::system<systems::boats::steer_boats>());
      chain.push_back(ov_ecs::system<systems::horse::loose_horses>());
      chain.push_back(ov_ecs::system<systems::horse::throw_riders>());
      chain.push_back(ov_ecs::system<systems::horse::remove_dead_from_boats>());
    }
    chain.push_back(ov_ecs::system<horse_lake_parts::integrate_only>());
    if (systems) {
      chain.push_back(ov_ecs::system<systems::boats::move_boats>());
      chain.push_back(ov_ecs::system<systems::horse::riders_follow>());
      chain.push_back(ov_ecs::system<systems::boats::keep_aboard>());
      if (trampling) chain.push_back(ov_ecs::system<systems::horse::trample>());
      chain.push_back(ov_ecs::system<systems::horse::horse_stalls>());
    }
    schedule.add_systems(ov_ecs::SystemConfigs::group(std::move(chain), /*chained=*/true));
    schedule.set_apply_final_deferred(true);
    if (!schedule.initialize(world)) std::abort();
  }

  // One tick: the systems, then the events dropped and the clock moved on.
  void tick() {
    run_systems();
    end_tick();
  }

  void run_systems() { schedule.run(world); }

  void end_tick() {
    world.resource_mut<events::Events>().log.clear();
    for (auto& [key, channel] : world.resource_mut<events::Events>().channels) channel->clear();
    ++world.resource_mut<SimClock>().ticks;
  }
};

}  // namespace ov_sim::testing
