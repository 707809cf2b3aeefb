// The horse and boat systems of one tick (horse call, riding, reins, boat steering, loose horses, thrown
// riders, boat motion, riders following, keeping aboard, trampling and the stalls) over 300 ridden horses,
// 300 loose horses and 32 rowed boats on a test lake, against a loop that only integrates their velocities.
#include "ov_sim/testing/horse_lake.hpp"

#include <benchmark/benchmark.h>

namespace {

using ov_sim::testing::HorseLake;

void run_ticks(benchmark::State& state, bool systems, bool trampling = true) {
  HorseLake stable(systems, trampling);
  for (int i = 0; i < 30; ++i) stable.tick();  // the scratch lists grow and the gaits settle
  for (auto _ : state) stable.tick();
  state.counters["horses"] = ov_sim::testing::kLakeRidden + ov_sim::testing::kLakeLoose;
  state.counters["boats"] = ov_sim::testing::kLakeBoats;
}

void BM_HorsesAndBoats(benchmark::State& state) { run_ticks(state, true); }
void BM_IntegrateOnly(benchmark::State& state) { run_ticks(state, false); }
// Trampling walks every id for every horse at speed: the share of the tick it takes.
void BM_HorsesAndBoatsWithoutTrampling(benchmark::State& state) { run_ticks(state, true, false); }

BENCHMARK(BM_HorsesAndBoats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegrateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HorsesAndBoatsWithoutTrampling)->Unit(benchmark::kMillisecond);

}  // namespace
