// The worlds of the foe benchmarks: the resources the nearby index and the foe systems fetch, 16 players with
// health enough to outlast any run, and the foes around them. `add_skeletons` puts 120 skeletons in 20 caves
// (six to a cave, a third of them archers) with a player at each cave's mouth; `add_hunters` puts 30 wolves in
// 6 packs and 6 bears beside the players. `move_bodies` stands in for the bodies' own movement, which is not
// part of the runs.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/hunter.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/testing/cave_ground.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <utility>

namespace ov_bench::foe_worlds {

using namespace ov_sim;

inline constexpr int kCaves = 20;
inline constexpr int kPerCave = 6;
inline constexpr int kPlayers = 16;
inline constexpr int kPoints = 8;
inline constexpr int kPacks = 6;
inline constexpr int kPerPack = 5;
inline constexpr int kBears = 6;

// The place of the c-th cave (and of the c-th player at its mouth): a 5 × 4 grid 100 m apart.
inline double site_x(int c) { return 100.0 * (c % 5); }
inline double site_z(int c) { return 100.0 * (c / 5); }

inline ov_ecs::Entity enter(ov_ecs::World& world, ov_ecs::Entity entity) {
  ids::Ids& ids = world.resource_mut<ids::Ids>();
  const std::uint32_t id = ids::next_id(ids);
  world.insert(entity, components::Id{id});
  world.resource_mut<ids::Ids>().map.emplace(id, entity);
  return entity;
}

// The resources, the caves' ground and ways, and the players. Night, clear weather.
inline void build_foe_world(ov_ecs::World& world) {
  world.insert_resource(Tuning::defaults());
  world.insert_resource(ids::Ids{});
  world.insert_resource(events::Events{});
  world.insert_resource(WorldOptions{});
  world.insert_resource(SimClock{.ticks = 0, .day_phase = 0.73});
  world.insert_resource(LevelCurve{ov_rules::progress::level_thresholds(progress_params(Tuning::defaults()))});
  world.insert_resource(starting_sim_rng(7));
  world.insert_resource(belongings::Loot{});
  world.insert_resource(systems::foes::camps::Camps{});
  world.insert_resource(systems::fighters::PersonBlows{});
  world.insert_resource(spatial::Nearby{});
  world.insert_resource(fighting::Projectiles{});
  world.insert_resource(systems::combat::status::PlayWeather{});
  world.insert_resource(world_data::Props{});
  testing::CaveGround ground;
  systems::foes::cave_nav::CaveWays ways;
  for (int c = 0; c < kCaves; ++c) {
    const double x0 = site_x(c);
    const double z0 = site_z(c);
    ways.ways.push_back(testing::straight_cave(x0, 0.0, z0, kPoints));
    ground.cave_areas.push_back({x0 - 8.0, z0 - 8.0, x0 + 5.0 * kPoints + 3.0, z0 + 8.0});
    ground.rock.push_back({x0 + 17.0, -20.0, z0 + 0.5, x0 + 18.0, 20.0, z0 + 20.0});  // a bend in each cave
  }
  world.insert_resource(std::move(ways));
  ground::insert_ground(world, std::move(ground));
  for (int p = 0; p < kPlayers; ++p) {
    enter(world,
          world.spawn(components::Kind{components::kKindPlayer},
                      components::Body{.x = site_x(p) + 2.0, .z = site_z(p) + 1.0, .radius = 0.4, .on_ground = 1},
                      components::Health{1e12, 1e12}, components::Player{}, fighting::Combat{}, fighting::Vitals{},
                      fighting::Gear{}, systems::collision::Footing{}, riding::Rider{}));
  }
}

inline void add_skeletons(ov_ecs::World& world) {
  for (int c = 0; c < kCaves; ++c) {
    const double x0 = site_x(c);
    const double z0 = site_z(c);
    for (int k = 0; k < kPerCave; ++k) {
      const double x = x0 + 5.0 * (k + 1);
      fighting::Foe foe{.state = fighting::kFoeReady, .damage_factor = 1.0, .foe_level = 3};
      foe.can_act = 1;
      fighting::Mind mind{.home = fighting::Home{.home_x = x, .home_z = z0, .camp = 0}};
      mind.role = k % 3 == 2 ? 2 : 0;
      mind.circle_sign = k % 2 == 0 ? 1.0 : -1.0;
      enter(world, world.spawn(components::Kind{components::kKindSkeleton},
                               components::Body{.x = x, .z = z0 + 0.3 * k, .radius = 0.4, .on_ground = 1},
                               components::Health{60.0, 60.0}, foe, mind, systems::collision::Footing{},
                               fighting::Skeleton{}));
    }
  }
}

// One hunter of `kind` at (x, z) with its den there, calm.
inline void add_hunter(ov_ecs::World& world, std::uint8_t kind, double x, double z, std::uint32_t camp, double radius,
                       double health, double circle_sign) {
  fighting::Foe foe{.state = fighting::kFoeReady, .damage_factor = 1.0, .foe_level = 3};
  foe.can_act = 1;
  fighting::Mind mind{.home = fighting::Home{.home_x = x, .home_z = z, .camp = camp}};
  mind.circle_sign = circle_sign;
  enter(world, world.spawn(components::Kind{kind}, components::Body{.x = x, .z = z, .radius = radius, .on_ground = 1},
                           components::Health{health, health}, foe, mind, systems::collision::Footing{},
                           systems::life::hunters::Hunter{.last_x = x, .last_z = z}));
}

// Each pack 12 m south of one of the first six players, each bear 10 m north of one of the next six.
inline void add_hunters(ov_ecs::World& world) {
  for (int p = 0; p < kPacks; ++p) {
    for (int k = 0; k < kPerPack; ++k) {
      add_hunter(world, components::kKindWolf, site_x(p) + 2.0 + 1.5 * (k - 2), site_z(p) - 12.0,
                 static_cast<std::uint32_t>(p), 0.4, 75.0, k % 2 == 0 ? 1.0 : -1.0);
    }
  }
  for (int b = 0; b < kBears; ++b) {
    const int p = kPacks + b;
    add_hunter(world, components::kKindBear, site_x(p) + 2.0, site_z(p) + 11.0, static_cast<std::uint32_t>(kPacks + b),
               0.85, 300.0, 1.0);
  }
}

// The bodies' own movement is not part of the runs: a light stand-in moves every body by its velocity.
inline void move_bodies(ov_ecs::Query<components::Body&> bodies) {
  bodies.each([](components::Body& body) {
    body.x += body.vx / 30.0;
    body.z += body.vz / 30.0;
  });
}

}  // namespace ov_bench::foe_worlds
