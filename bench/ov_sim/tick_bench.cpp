// One tick of a simulation as `new_simulation` builds it, with the systems that exist: the tick schedule's run
// and the drain of the tick's events, on an empty world and with 10,000 beings.
#include "ov_base/random.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace ov_sim;

Simulation menu_simulation() {
  WorldOptions options = WorldOptions::menu_scene();
  options.type = GameType::Waves;
  return new_simulation(OptionsRecord{.seed = 0x5EED, .options = options});
}

void tick(Simulation& sim) {
  sim.tick_schedule.run(sim.world);
  sim.last_tick = sim.world.resource<SimClock>().ticks;
  events::drain_events(sim.world.resource_mut<events::Events>(), sim.last_events);
}

void BM_TickEmptyWorld(benchmark::State& state) {
  Simulation sim = menu_simulation();
  for (int i = 0; i < 10; ++i) tick(sim);
  for (auto _ : state) {
    tick(sim);
    benchmark::DoNotOptimize(sim.last_tick);
  }
  state.counters["systems"] = static_cast<double>(sim.tick_schedule.system_count());
}
BENCHMARK(BM_TickEmptyWorld)->Unit(benchmark::kNanosecond);

// 10,000 beings over a square of 2 km: one in fifty a player, a third of the rest foes (one in ten of them
// held), the others persons, horses and beasts.
void BM_TickTenThousandBeings(benchmark::State& state) {
  Simulation sim = menu_simulation();
  ov_base::Mulberry32 rng(0x7469636B);
  ids::Ids& ids = sim.world.resource_mut<ids::Ids>();
  for (std::uint32_t id = 1; id <= 10'000; ++id) {
    const components::Body body{
        .x = rng.jitter(0.0, 1000.0), .y = 50.0, .z = rng.jitter(0.0, 1000.0), .vx = 1.0, .vz = -0.5, .radius = 0.4};
    ov_ecs::Entity e;
    if (id % 50 == 0) {
      e = sim.world.spawn(components::Id{id}, components::Kind{0}, body, components::Player{}, fighting::Combat{});
    } else if (id % 3 == 0) {
      e = sim.world.spawn(components::Id{id}, components::Kind{7}, body, fighting::Combat{},
                          fighting::Foe{.state = 1, .hold_time = id % 30 == 0 ? 1e9 : 0.0});
    } else {
      e = sim.world.spawn(components::Id{id}, components::Kind{static_cast<std::uint8_t>(1 + id % 5)}, body);
    }
    ids.map[id] = e;
  }
  ids.next = 10'001;
  for (int i = 0; i < 10; ++i) tick(sim);
  for (auto _ : state) {
    tick(sim);
    benchmark::DoNotOptimize(sim.last_tick);
  }
  state.counters["beings"] = 10'000;
}
BENCHMARK(BM_TickTenThousandBeings)->Unit(benchmark::kMicrosecond);

void BM_NewSimulation(benchmark::State& state) {
  for (auto _ : state) {
    Simulation sim = menu_simulation();
    benchmark::DoNotOptimize(sim.world.entity_count());
  }
}
BENCHMARK(BM_NewSimulation)->Unit(benchmark::kMicrosecond);

}  // namespace
