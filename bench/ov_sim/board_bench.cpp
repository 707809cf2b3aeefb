// The notice boards: a quiet run of `postings_system` with 16 players reading boards and no action asked (the
// visits already handed on). The target is 10 µs a quiet run; `allocs` counts the heap allocations per quiet
// run (none is the aim). The board view of a five-notice board is measured with the other trade figures
// (trade_bench.cpp).
#include "common/counting_new.hpp"
#include "ov_sim/systems/postings/system.hpp"
#include "ov_sim/testing/board_world.hpp"

#include <benchmark/benchmark.h>

namespace {

using ov_sim::testing::BoardWorld;

void BM_PostingsQuietRun(benchmark::State& state) {
  BoardWorld w;
  for (int p = 0; p < 16; ++p) {
    const std::uint32_t knight = w.add_knight(10.0 * p, 0.0);
    w.open_visit(knight, p % 2 == 0 ? w.east : w.west);
    w.input(knight);
  }
  for (std::uint32_t n = 0; n < 4; ++n) w.hold(w.letter(w.east, n), {1, 2});
  ov_ecs::Schedule schedule = w.schedule<&ov_sim::systems::postings::postings_system>();
  for (int i = 0; i < 3; ++i) schedule.run(w.world);
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) schedule.run(w.world);
  state.counters["allocs"] =
      static_cast<double>(ov_bench::allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PostingsQuietRun)->Unit(benchmark::kMicrosecond);

}  // namespace
