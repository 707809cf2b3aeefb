// Times the beasts and wildlife systems on plain values: `run_beasts` with 240 beasts in 24 herds and 16
// watchers, beside a plain loop of `beast_position_at` over the same beasts; and `run_wildlife` with animals
// spawned around the watchers over its remembered cells. Each benchmark runs 900 ticks per iteration and
// reports the mean and the worst tick.
#include "ov_base/fatal.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/rules/beast_motion.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/life/beasts.hpp"
#include "ov_sim/systems/life/wildlife.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace ov_sim;
using namespace ov_sim::systems::life;

// Both the loop bound of the timed runs and the divisor of the mean in `report`, so a loop of
// another length would need its own divisor.
constexpr int kTicks = 900;

std::shared_ptr<const ov_realm::Realm> herd_realm() {
  auto realm = std::make_shared<ov_realm::Realm>();
  // The single place, index 0 for every herd's `home_place`, reaches from x = -50 to 2350. The
  // herds' 30 m squares run from x = -15 to 2315, so all of them lie inside it.
  realm->places.push_back(ov_realm::RealmPlace{.centre = {1150, 0}, .radius = 1200});
  for (int h = 0; h < 24; ++h) {
    ov_realm::Herd herd{.kind = static_cast<std::uint8_t>(h % 3), .home_place = 0, .household = -1, .count = 6,
                        .second_count = 3, .extra = static_cast<std::uint32_t>(h), .flag0 = true};
    const double x = 100.0 * h;  // a herd every 100 m, so no watcher sees more than a few
    const double z = 0.0;
    herd.area = {{x - 15, z - 15}, {x + 15, z - 15}, {x + 15, z + 15}, {x - 15, z + 15}};
    herd.anchor = {x, z};
    herd.gather_point = {x, z};
    realm->herds.push_back(herd);
  }
  return realm;
}

world_data::Props loaded_props() {
  world_data::Props props;
  for (std::int32_t j = -6; j <= 5; ++j) {
    for (std::int32_t i = -6; i <= 40; ++i) {
      // Each chunk gets an entry with default-made solids, so a lookup in this range finds a chunk
      // that is present, which differs from finding no entry. The range is 47 by 12 chunks.
      props.props[ov_world::ChunkCoord{i, j}] = std::make_shared<const ov_world::chunk_data::ChunkSolids>();
    }
  }
  return props;
}

std::vector<residency::Watcher> watchers() {
  std::vector<residency::Watcher> list;
  for (std::uint32_t i = 0; i < 16; ++i) {
    // The line runs 20 m beside the herds' centres, facing them. Watcher 2 stands at x = 300,
    // level with a herd, and watcher 1 at x = 150, halfway between two. Ids start at 1.
    list.push_back({.x = 150.0 * i, .z = 20.0, .facing_x = 0, .facing_z = -1, .id = i + 1});
  }
  return list;
}

// Takes seconds and gives milliseconds: a total of 0.09 s over 900 ticks is a mean of 0.1 ms. The
// counters are assigned, not summed, so a further iteration would replace the earlier figures.
void report(benchmark::State& state, double total, double worst) {
  state.counters["mean_ms"] = total / kTicks * 1e3;
  state.counters["worst_ms"] = worst * 1e3;
}

void BM_Beasts(benchmark::State& state) {
  EmptyWorld ground;
  const auto realm = herd_realm();
  const world_data::Props props = loaded_props();
  const auto list = watchers();
  residency::LifeIds ids;
  ground::OpenDoors doors;
  Beasts beasts = starting_beasts(1);
  BeastsScratch scratch;
  std::int64_t tick = 0;
  const auto one = [&] {
    // `tick++` hands each call the next tick, while the phase stays at 0.2, so the time of day
    // doesn't shift during the run.
    run_beasts(BeastsTick{.ground = ground, .realm = realm.get(), .props = props, .watchers = list, .tick = tick++,
                          .phase = 0.2, .secs_per_hour = 60},
               ids, doors, beasts, scratch);
  };
  // Tick 0 runs untimed and fills `beasts`, which keeps the cost of the first spawning out of the
  // worst tick. The timed ticks are then 1 to 900.
  one();
  // Ten beasts for each of the 24 herds. With another count the figures wouldn't compare, and
  // after the skip the loop below runs no iteration.
  if (beasts.beasts.size() != 240) state.SkipWithError("not 240 beasts");
  for (auto _ : state) {
    double total = 0;
    double worst = 0;
    for (int k = 0; k < kTicks; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      one();
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      total += s;
      worst = std::max(worst, s);
    }
    report(state, total, worst);
  }
}
// One iteration already holds 900 ticks and carries the beasts' state from tick to tick, so the
// library mustn't pick a count of its own.
BENCHMARK(BM_Beasts)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BeastPositions(benchmark::State& state) {
  EmptyWorld ground;
  const auto realm = herd_realm();
  const world_data::Props props = loaded_props();
  const auto list = watchers();
  residency::LifeIds ids;
  ground::OpenDoors doors;
  Beasts beasts = starting_beasts(1);
  BeastsScratch scratch;
  // One run makes the beasts; after it their records stay as they are, and the loop only evaluates
  // their positions at ticks 0 to 899.
  run_beasts(BeastsTick{.ground = ground, .realm = realm.get(), .props = props, .watchers = list, .phase = 0.2},
             ids, doors, beasts, scratch);
  for (auto _ : state) {
    double total = 0;
    double worst = 0;
    for (std::int64_t k = 0; k < kTicks; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      double sum = 0;
      for (const auto& [id, b] : beasts.beasts) sum += beast_position_at(b, k).x;
      // Without a use of the sum the compiler could drop the position calls and time an empty
      // loop.
      benchmark::DoNotOptimize(sum);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      total += s;
      worst = std::max(worst, s);
    }
    report(state, total, worst);
  }
}
BENCHMARK(BM_BeastPositions)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Wildlife(benchmark::State& state) {
  Simulation sim = new_simulation(OptionsRecord{.seed = 5, .options = WorldOptions{}});
  const world_data::Props props = loaded_props();
  const std::vector<residency::Watcher> list = {{.x = 100, .z = 100, .facing_x = 0, .facing_z = -1, .id = 1}};
  Wildlife wildlife = starting_wildlife(5);
  residency::LifeIds ids;
  WildScratch scratch;
  // 64 remembered cells, each with rabbits and a song bird near the watcher's cells.
  for (std::int32_t cx = -2; cx < 6; ++cx) {
    for (std::int32_t cz = -2; cz < 6; ++cz) {
      std::vector<WildSlot> slots;
      for (int i = 0; i < 2; ++i) {
        // The positions take cells 40 m wide: cell (2, 2) gets rabbits at x = 90 and 105, z = 100,
        // right by the watcher at (100, 100).
        slots.push_back(WildSlot{.x = 40.0 * cx + 10 + 15 * i, .z = 40.0 * cz + 20, .kind = WildKind::Rabbit});
      }
      wildlife.rosters[CellKey{cx, cz}] = slots;
    }
  }
  // The fight parameter lives only inside a system: the whole measurement runs in one, on the new world's
  // empty ground.
  auto measure = [&](systems::combat::FightParam fight) {
    WildlifeTick in{.fight = fight, .watchers = list, .props = props, .realm = nullptr, .seed = 5, .phase = 0.2};
    run_wildlife(in, wildlife, ids, scratch);
    // Counted after the untimed first tick, so it tells how many animals the timed ticks begin
    // with, not how many they end with.
    state.counters["animals"] = static_cast<double>(wildlife.animals.size());
    for (auto _ : state) {
      double total = 0;
      double worst = 0;
      for (int k = 0; k < kTicks; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        run_wildlife(in, wildlife, ids, scratch);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += s;
        worst = std::max(worst, s);
      }
      report(state, total, worst);
    }
  };
  ov_ecs::Schedule schedule("bench");
  schedule.add_systems(ov_ecs::system("wildlife", measure));
  if (!schedule.initialize(sim.world)) ov_base::fatal("the bench schedule doesn't build");
  // A single run, since the loop over `state` inside `measure` can be walked only once. The lambda
  // holds references to this function's locals, so the schedule must not run after they are gone.
  schedule.run(sim.world);
}
BENCHMARK(BM_Wildlife)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CellSurvey(benchmark::State& state) {
  EmptyWorld ground;
  const world_data::Props props = loaded_props();
  std::int32_t k = 0;
  for (auto _ : state) {
    // Cycles through eight cells of one row, so the time is a mean over them: k = 10 surveys cell
    // (2, 1).
    benchmark::DoNotOptimize(survey_cell(CellKey{k % 8, 1}, 5, ground, props, nullptr));
    ++k;
  }
}
BENCHMARK(BM_CellSurvey)->Unit(benchmark::kMicrosecond);

}  // namespace
