// Benchmarks of the vegetation's growth of a chunk, on the three test worlds (meadow, forest crossed by a
// path, farmland under a region map with fields).
//
// - BM_GrowChunkCover/<world>: ms per chunk of `grow_chunk_cover` on one thread.
// - BM_GroundLayers/<world> and BM_CalmGrid/<world>: the two steps before the tiles, to show the calm
//   grid's share of a chunk's time (the grid is 1089 final plant weights).
// - BM_GrowWorkers/<n>: chunks per second with n workers each growing the three worlds in turn, all
//   sharing the chunk data, the region map and the run-once tables. Target: 4 workers at least 3× one,
//   which holds only while nothing locks after the tables are built.
#include "ov_world/cover/grow.hpp"
#include "ov_world/testing/cover_chunks.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace ov_world;

const std::array<testing::CoverWorld, 3>& worlds() {
  static const std::array<testing::CoverWorld, 3> all{
      testing::CoverWorld{testing::meadow_chunk(), nullptr},
      testing::CoverWorld{testing::forest_chunk(), nullptr},
      testing::farmland_world(),
  };
  return all;
}

void BM_GrowChunkCover(benchmark::State& state) {
  const testing::CoverWorld& w = worlds()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(cover::grow_chunk_cover(w.chunk, w.regions.get(), true));
}
BENCHMARK(BM_GrowChunkCover)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_GroundLayers(benchmark::State& state) {
  const testing::CoverWorld& w = worlds()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(cover::ground_layers(w.chunk, w.regions.get()));
}
BENCHMARK(BM_GroundLayers)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_CalmGrid(benchmark::State& state) {
  const testing::CoverWorld& w = worlds()[static_cast<std::size_t>(state.range(0))];
  const auto layers = cover::ground_layers(w.chunk, w.regions.get());
  for (auto _ : state) benchmark::DoNotOptimize(cover::calm_grid(*layers));
}
BENCHMARK(BM_CalmGrid)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_GrowWorkers(benchmark::State& state) {
  const auto workers = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t kChunksPerWorker = 6;
  (void)cover::grow_chunk_cover(worlds()[0].chunk, nullptr, true);  // tables built before timing
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < workers; ++t) {
      threads.emplace_back([t] {
        for (std::size_t k = 0; k < kChunksPerWorker; ++k) {
          const testing::CoverWorld& w = worlds()[(k + t) % 3];
          benchmark::DoNotOptimize(cover::grow_chunk_cover(w.chunk, w.regions.get(), true));
        }
      });
    }
    for (std::thread& th : threads) th.join();
  }
  state.counters["chunks_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * workers * kChunksPerWorker), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GrowWorkers)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
