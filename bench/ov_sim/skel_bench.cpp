// The skeletons system over 120 skeletons in 20 caves (six to a cave, a third of them archers) around 16
// players, one tick per iteration through a schedule holding the rebuild of the nearby index and the skeletons
// system, beside the rebuild alone over the same world. The players stand at the caves' mouths with health
// enough to outlast the run, so the skeletons wake, hunt, circle, strike and shoot for the whole run. `allocs`
// counts the heap allocations per steady tick (none is the aim).
#include "common/counting_new.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/collision.hpp"
#include "ov_sim/systems/combat/status.hpp"
#include "ov_sim/systems/fighters/records.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/systems/foes/skeletons.hpp"
#include "ov_sim/testing/cave_ground.hpp"
#include "ov_sim/tuning.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace ov_sim;

constexpr int kCaves = 20;
constexpr int kPerCave = 6;
constexpr int kPlayers = 16;
constexpr int kPoints = 8;

ov_ecs::Entity enter(ov_ecs::World& world, ov_ecs::Entity entity) {
  ids::Ids& ids = world.resource_mut<ids::Ids>();
  const std::uint32_t id = ids::next_id(ids);
  world.insert(entity, components::Id{id});
  world.resource_mut<ids::Ids>().map.emplace(id, entity);
  return entity;
}

void build_skeleton_world(ov_ecs::World& world) {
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
  testing::CaveGround ground;
  systems::foes::cave_nav::CaveWays ways;
  for (int c = 0; c < kCaves; ++c) {
    const double x0 = 100.0 * (c % 5);
    const double z0 = 100.0 * (c / 5);
    ways.ways.push_back(testing::straight_cave(x0, 0.0, z0, kPoints));
    ground.cave_areas.push_back({x0 - 8.0, z0 - 8.0, x0 + 5.0 * kPoints + 3.0, z0 + 8.0});
    ground.rock.push_back({x0 + 17.0, -20.0, z0 + 0.5, x0 + 18.0, 20.0, z0 + 20.0});  // a bend in each cave
  }
  world.insert_resource(std::move(ways));
  ground::insert_ground(world, std::move(ground));
  for (int p = 0; p < kPlayers; ++p) {
    const double x0 = 100.0 * (p % 5);
    const double z0 = 100.0 * (p / 5);
    enter(world, world.spawn(components::Kind{components::kKindPlayer},
                             components::Body{.x = x0 + 2.0, .z = z0 + 1.0, .radius = 0.4, .on_ground = 1},
                             components::Health{1e12, 1e12}, components::Player{}, fighting::Combat{},
                             fighting::Vitals{}, fighting::Gear{}, systems::collision::Footing{}));
  }
  for (int c = 0; c < kCaves; ++c) {
    const double x0 = 100.0 * (c % 5);
    const double z0 = 100.0 * (c / 5);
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

// The bodies' own movement is not part of the run: a light stand-in moves every body by its velocity.
void move_bodies(ov_ecs::Query<components::Body&> bodies) {
  bodies.each([](components::Body& body) {
    body.x += body.vx / 30.0;
    body.z += body.vz / 30.0;
  });
}

void run_ticks(benchmark::State& state, ov_ecs::Schedule& schedule, ov_ecs::World& world) {
  for (int k = 0; k < 60; ++k) {
    schedule.run(world);
    world.resource_mut<events::Events>().log.clear();
    world.resource_mut<fighting::Projectiles>().list.clear();
  }
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    schedule.run(world);
    world.resource_mut<events::Events>().log.clear();
    world.resource_mut<fighting::Projectiles>().list.clear();
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(ov_bench::allocations() - before) /
                                                static_cast<double>(state.iterations()));
}

void BM_SkeletonsTick(benchmark::State& state) {
  ov_ecs::World world;
  build_skeleton_world(world);
  ov_ecs::Schedule schedule("skeletons");
  schedule.add_systems(ov_ecs::chain(ov_ecs::system<&spatial::rebuild_nearby>(),
                                     ov_ecs::system<&systems::foes::skeletons::skeletons_system>(),
                                     ov_ecs::system<&move_bodies>()));
  if (!schedule.initialize(world)) std::abort();
  run_ticks(state, schedule, world);
}
BENCHMARK(BM_SkeletonsTick)->Unit(benchmark::kMicrosecond);

void BM_NearbyRebuildOfTheSameWorld(benchmark::State& state) {
  ov_ecs::World world;
  build_skeleton_world(world);
  ov_ecs::Schedule schedule("nearby");
  schedule.add_systems(ov_ecs::chain(ov_ecs::system<&spatial::rebuild_nearby>(), ov_ecs::system<&move_bodies>()));
  if (!schedule.initialize(world)) std::abort();
  run_ticks(state, schedule, world);
}
BENCHMARK(BM_NearbyRebuildOfTheSameWorld)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
