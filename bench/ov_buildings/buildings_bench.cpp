// The per-chunk work of the buildings library on a town chunk: 24 gable houses in rows, wall to wall in
// pairs, each with eight timber posts. Decoding, settling and mesh building run in the chunk-decode and
// walls jobs, once per chunk load.
#include "ov_buildings/build_meshes.hpp"
#include "ov_buildings/draws.hpp"
#include "ov_buildings/draws_wire.hpp"
#include "ov_buildings/sample/draws_writer.hpp"
#include "ov_buildings/sample/kit_fixtures.hpp"
#include "ov_buildings/settle.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace ov_buildings;

// Builds the same list on each call, since nothing in it is random, so the benchmarks below all
// work on equal input.
draws::KitDraws town_chunk() {
  draws::KitDraws list;
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; i < 6; ++i) {
      // Taken before the push, so it is the index of the frame about to be added: 0 for the first
      // house, 23 for the last.
      const auto frame = static_cast<std::uint32_t>(list.frames.size());
      // Integer division adds a gap of 2 after every second house: x runs 0, 8, 18, 26, 36, 44, so
      // houses of length 8 touch within a pair only.
      list.frames.push_back(
          sample::translation(static_cast<float>(i * 8 + (i / 2) * 2), 0, static_cast<float>(row * 14)));
      sample::House house;
      house.length = 8;
      // Heights cycle through 3.0, 3.5 and 4.0, so the two houses of a pair always differ in
      // height.
      house.wall_height = 3.0f + static_cast<float>(i % 3) * 0.5f;
      sample::add_house(list, frame, house);
      for (int post = 0; post < 8; ++post) {
        sample::add_box(list, frame,
                        {0.2f, house.wall_height, 0.2f, static_cast<float>(post), house.wall_height / 2, 0.1f}, 12);
      }
    }
  }
  return list;
}

void BM_ReadDraws(benchmark::State& state) {
  // Encoded once outside the loop, so only decoding is timed.
  const std::vector<std::uint8_t> body = sample::write_draws(town_chunk());
  for (auto _ : state) benchmark::DoNotOptimize(draws::read_draws(body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_ReadDraws);

void BM_WireRoundTrip(benchmark::State& state) {
  const draws::KitDraws list = town_chunk();
  ov_platform::wire::Writer out;
  for (auto _ : state) {
    // Without this, each round would append to the bytes of the last one.
    out.clear();
    draws::write_kit_draws(list, out);
    ov_platform::wire::Reader in(out.bytes());
    benchmark::DoNotOptimize(draws::read_kit_draws(in));
  }
}
BENCHMARK(BM_WireRoundTrip);

void BM_PlanSettling(benchmark::State& state) {
  const draws::KitDraws list = town_chunk();
  for (auto _ : state) benchmark::DoNotOptimize(settle::plan_settling(list));
}
BENCHMARK(BM_PlanSettling);

void BM_BuildMeshes(benchmark::State& state) {
  const draws::KitDraws list = town_chunk();
  // Planned before the loop to keep settling out of the mesh time.
  const settle::SettleSet set = settle::plan_settling(list);
  std::size_t vertices = 0;
  for (auto _ : state) {
    const auto out = build::build_meshes(list, set.records);
    // Overwritten each round, so the counter reports one build's size, not a sum.
    vertices = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_BuildMeshes)->Unit(benchmark::kMillisecond);

// With no settle records passed, the difference from BM_BuildMeshes shows what applying them
// costs.
void BM_BuildMeshesUnsettled(benchmark::State& state) {
  const draws::KitDraws list = town_chunk();
  for (auto _ : state) benchmark::DoNotOptimize(build::build_meshes(list, {}));
}
BENCHMARK(BM_BuildMeshesUnsettled)->Unit(benchmark::kMillisecond);

}  // namespace
