// World streaming over the sample world (ov_world/sample/sample_world.hpp) with real reader threads and
// decode jobs on the job pool.
// - `BM_FramesToSettle`: frames from the first pass until a frame ends with the settle counter at 0, with 8
//   rings around a focus in the middle of the listed block (counter `frames`; the time is wall time of the
//   whole road, file reads and decodes included).
// - `BM_SettledFrame`: one frame of the world's chain once settled, focus still. The pass is skipped, so the
//   frame is the settle counter's 289 look-ups plus the chain's fixed cost; target within 2× of
//   `BM_PlainLookups`, a plain loop doing the same 289 hash look-ups.
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/testing/play_world.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace {

using namespace ov_world;

const std::filesystem::path& sample_world() {
  static const auto dir = [] {
    auto d = std::make_unique<ov_platform::testing::ScratchDir>();
    sample::write_sample_world(d->path());
    return d;
  }();
  return dir->path();
}

void BM_FramesToSettle(benchmark::State& state) {
  const auto& data = sample_world();
  std::uint64_t frames = 0;
  std::uint64_t runs = 0;
  for (auto _ : state) {
    testing::PlayWorld play(data, {.x = 32, .z = 32}, Heading{1, 0});
    std::uint64_t n = 0;
    if (!play.settle([&] { ++n; })) state.SkipWithError("did not settle");
    frames += n;
    ++runs;
  }
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(runs);
}
BENCHMARK(BM_FramesToSettle)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SettledFrame(benchmark::State& state) {
  testing::PlayWorld play(sample_world(), {.x = 32, .z = 32}, Heading{1, 0});
  if (!play.settle()) state.SkipWithError("did not settle");
  for (auto _ : state) {
    play.frame();
    benchmark::DoNotOptimize(play.pending());
  }
}
BENCHMARK(BM_SettledFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainLookups(benchmark::State& state) {
  std::unordered_map<ChunkCoord, ov_ecs::Entity, streaming::ChunkCoordHash> chunks;
  for (std::int32_t j = -8; j <= 8; ++j) {
    for (std::int32_t i = -8; i <= 8; ++i) chunks.emplace(ChunkCoord{i, j}, ov_ecs::Entity(static_cast<std::uint32_t>(i + 100), 0));
  }
  for (auto _ : state) {
    std::uint64_t missing = 0;
    for (std::int32_t j = -8; j <= 8; ++j) {
      for (std::int32_t i = -8; i <= 8; ++i) missing += chunks.contains({i, j}) ? 0 : 1;
    }
    benchmark::DoNotOptimize(missing);
  }
}
BENCHMARK(BM_PlainLookups)->Unit(benchmark::kMicrosecond);

}  // namespace
