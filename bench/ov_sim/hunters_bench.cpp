// The wolves and bears systems over 30 wolves in 6 packs and 6 bears around 16 players, one tick per iteration
// through a schedule holding the rebuild of the nearby index, the wolves and the bears, beside the rebuild
// alone over the same world. It is night: the packs notice their players from afar, chase, circle and lunge,
// the bears charge and bite, and the players' health outlasts the run. `allocs` counts the heap allocations
// per steady tick (none is the aim); `strikes` the hunters' attacks released per tick, to show they fight.
#include "common/counting_new.hpp"
#include "foe_worlds.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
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
  std::uint64_t strikes = 0;
  for (auto _ : state) {
    schedule.run(world);
    events::Events& events = world.resource_mut<events::Events>();
    for (const events::Event& event : events.log)
      strikes += event.kind() == systems::fighters::AttackStrike::kKind ? 1 : 0;
    events.log.clear();
  }
  const auto per_tick = [&](std::uint64_t n) {
    return benchmark::Counter(static_cast<double>(n) / static_cast<double>(state.iterations()));
  };
  state.counters["allocs"] = per_tick(ov_bench::allocations() - before);
  state.counters["strikes"] = per_tick(strikes);
}

void BM_HuntersTick(benchmark::State& state) {
  ov_ecs::World world;
  fw::build_foe_world(world);
  fw::add_hunters(world);
  ov_ecs::Schedule schedule("hunters");
  schedule.add_systems(
      ov_ecs::chain(ov_ecs::system<&spatial::rebuild_nearby>(), ov_ecs::system<&systems::life::wolves::wolves_system>(),
                    ov_ecs::system<&systems::life::bears::bear_system>(), ov_ecs::system<&fw::move_bodies>()));
  if (!schedule.initialize(world)) std::abort();
  run_hunter_ticks(state, schedule, world);
}
BENCHMARK(BM_HuntersTick)->Unit(benchmark::kMicrosecond);

void BM_NearbyRebuildOfTheHuntersWorld(benchmark::State& state) {
  ov_ecs::World world;
  fw::build_foe_world(world);
  fw::add_hunters(world);
  ov_ecs::Schedule schedule("nearby");
  schedule.add_systems(ov_ecs::chain(ov_ecs::system<&spatial::rebuild_nearby>(), ov_ecs::system<&fw::move_bodies>()));
  if (!schedule.initialize(world)) std::abort();
  run_hunter_ticks(state, schedule, world);
}
BENCHMARK(BM_NearbyRebuildOfTheHuntersWorld)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
