// The cost of `ov_render::models::prepare_lists` (culling, levels of detail, batching and merge) for a scene
// of 1,000 to 100,000 static instances in view, beside a plain copy of the same 80-byte instance records
// (the floor, measured in the same run): per instance at most 4 times the copy on one job, flat across
// sizes. BM_PrepareWorkers gives the 8-worker figure for the note. The machine is shared: compare with
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_platform/testing/job_workers.hpp"
#include "ov_render/passes/models/prepare.hpp"
#include "ov_render/testing/model_fixture.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace ov_render;

// n instances of a three-level cube on a grid in front of the camera, in groups of 500, all settled.
models::ModelState scene(std::int64_t n) {
  models::ModelState state;
  state.table.push_back(testing::cube_slot({.levels = 3, .radius = 0.5f}));
  std::vector<models::ModelInstance> group;
  for (std::int64_t i = 0; i < n; ++i) {
    const auto column = static_cast<float>(i % 200);
    const auto row = static_cast<float>(i / 200);
    group.push_back(testing::placed(0, {column * 0.05f - 5.0f, row * 0.01f - 2.0f, -8.0f}, 1.0f,
                                    static_cast<std::uint32_t>(i)));
    if (group.size() == 500 || i + 1 == n) {
      models::set_instance_group(state.groups, state.table, static_cast<std::uint64_t>(i), {}, group, 0);
      group.clear();
    }
  }
  return state;
}

void run_prepare(benchmark::State& bench, models::ModelState& state) {
  const models::PrepareView view = testing::camera({0, 0, 0});
  models::prepare_lists(state, view, {}, 0, nullptr);
  if (state.instance_records.size() != static_cast<std::size_t>(bench.range(0))) {
    bench.SkipWithError("not every instance is drawn");
    return;
  }
  for (auto _ : bench) {
    models::prepare_lists(state, view, {}, 0, nullptr);
    benchmark::DoNotOptimize(state.instance_records.data());
  }
  bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

void BM_PlainCopy(benchmark::State& bench) {
  const std::vector<models::GpuInstance> source(static_cast<std::size_t>(bench.range(0)));
  std::vector<models::GpuInstance> target(source.size());
  for (auto _ : bench) {
    std::copy(source.begin(), source.end(), target.begin());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

void BM_PrepareOneJob(benchmark::State& bench) {
  models::ModelState state = scene(bench.range(0));
  state.most_jobs = 1;
  run_prepare(bench, state);
}

void BM_PrepareWorkers(benchmark::State& bench) {
  ov_platform::testing::ScopedJobWorkers workers(8);
  models::ModelState state = scene(bench.range(0));
  state.processors = 10;  // 8 job threads
  run_prepare(bench, state);
}

BENCHMARK(BM_PlainCopy)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(BM_PrepareOneJob)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(BM_PrepareWorkers)->RangeMultiplier(10)->Range(1000, 100000)->UseRealTime();

}  // namespace

