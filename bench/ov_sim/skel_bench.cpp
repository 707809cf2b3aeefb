// The skeletons system over 120 skeletons in 20 caves (six to a cave, a third of them archers) around 16
// players, one tick per iteration through a schedule holding the rebuild of the nearby index and the skeletons
// system, beside the rebuild alone over the same world. The players stand at the caves' mouths with health
// enough to outlast the run, so the skeletons wake, hunt, circle, strike and shoot for the whole run. `allocs`
// counts the heap allocations per steady tick (none is the aim).
#include "common/counting_new.hpp"
#include "foe_worlds.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/foes/skeletons.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace ov_sim;
namespace fw = ov_bench::foe_worlds;

void build_skeleton_world(ov_ecs::World& world) {
  fw::build_foe_world(world);
  fw::add_skeletons(world);
}

using fw::move_bodies;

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
