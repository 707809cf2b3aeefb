// The notice boards: `board_view` of a board with five notices (two of them taken by the party), as the take
// action and the interface's postings view make it; and a quiet run of `postings_system` with 16 players
// reading boards and no action asked (the visits already handed on). The targets are 40 µs a view and 10 µs a
// quiet run; `allocs` counts the heap allocations per quiet run (none is the aim).
#include "common/counting_new.hpp"
#include "ov_sim/systems/postings/board_view.hpp"
#include "ov_sim/systems/postings/system.hpp"
#include "ov_sim/testing/board_world.hpp"

#include <benchmark/benchmark.h>

namespace {

using ov_sim::testing::BoardWorld;

void BM_BoardView(benchmark::State& state) {
  BoardWorld w;
  const std::uint32_t knight = w.add_knight(10.0, 0.0);
  w.post(w.east, {w.camp(w.east, 0), w.beast(w.east, 1, 7), w.letter(w.east, 2), w.goods(w.east, 3, 20, 4),
                  w.letter(w.east, 4)});
  w.hold(w.letter(w.east, 2));
  w.hold(w.goods(w.east, 3, 20, 4));
  w.open_visit(knight, w.east);
  for (auto _ : state) {
    ov_sim::systems::postings::BoardView view = w.view(knight);
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_BoardView)->Unit(benchmark::kMicrosecond);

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
