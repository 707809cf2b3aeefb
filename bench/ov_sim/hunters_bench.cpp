// The wolves and bears systems over 30 wolves in 6 packs and 6 bears around 16 players, one tick per iteration
// through a schedule holding the rebuild of the nearby index, the wolves and the bears, beside the rebuild
// alone over the same world. It is night: the packs notice their players from afar, chase, circle and lunge,
// the bears charge and bite, and the players' health outlasts the run. `allocs` counts the heap allocations
// per steady tick (none is the aim).
#include "common/counting_new.hpp"
#include "foe_worlds.hpp"
#include "ov_sim/systems/life/bears.hpp"
#include "ov_sim/systems/life/wolves.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace ov_sim;
namespace fw = ov_bench::foe_worlds;

void run_hunter_ticks(benchmark::State& state, ov_ecs::Schedule& schedule, ov_ecs::World& world) {
  for (int k = 0; k < 90; ++k) {
    schedule.run(world);
    world.resource_mut<events::Events>().log.clear();
  }
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    schedule.run(world);
    world.resource_mut<events::Events>().log.clear();
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(ov_bench::allocations() - before) /
                                                static_cast<double>(state.iterations()));
}

void BM_HuntersTick(benchmark::State& state) {
  ov_ecs::World world;
  fw::build_foe_world(world);
  fw::add_hunters(world);
  ov_ecs::Schedule schedule("hunters");
  schedule.add_systems(ov_ecs::chain(ov_ecs::system<&spatial::rebuild_nearby>(),
                                     ov_ecs::system<&systems::life::wolves::wolves_system>(),
                                     ov_ecs::system<&systems::life::bears::bear_system>(),
                                     ov_ecs::system<&fw::move_bodies>()));
  if (!schedule.initialize(world)) std::abort();
  run_hunter_ticks(state, schedule, world);
}
BENCHMARK(BM_HuntersTick)->Unit(benchmark::kMicrosecond);

void BM_NearbyRebuildOfTheHuntersWorld(benchmark::State& state) {
  ov_ecs::World world;
  fw::build_foe_world(world);
  fw::add_hunters(world);
  ov_ecs::Schedule schedule("nearby");
  schedule.add_systems(
      ov_ecs::chain(ov_ecs::system<&spatial::rebuild_nearby>(), ov_ecs::system<&fw::move_bodies>()));
  if (!schedule.initialize(world)) std::abort();
  run_hunter_ticks(state, schedule, world);
}
BENCHMARK(BM_NearbyRebuildOfTheHuntersWorld)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
