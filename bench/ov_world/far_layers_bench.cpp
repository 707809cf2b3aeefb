// Reading a far terrain tile of 1025 × 1025 points beside the bare inflate of its body, which the reader
// starts with (the target: the read within 1.5 times the inflate), and building the cliff pieces of one
// steep 64 m square at the near presenter's finest detail (12 m cells, 11 m segments, ledges) in ms.
#include "ov_platform/inflate.hpp"
#include "ov_world/cliffs.hpp"
#include "ov_world/far.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <span>

namespace {

using namespace ov_world;

constexpr std::size_t kFarHeaderBytes = 44;

const std::vector<std::uint8_t>& far_tile_file() {
  static const std::vector<std::uint8_t> file = sample::write_far_terrain(sample::sample_far_terrain(1025, 1025));
  return file;
}

void BM_ReadFarTerrain(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = far_tile_file();
  for (auto _ : state) {
    auto tile = far::read_far_terrain(file);
    if (!tile) std::abort();
    benchmark::DoNotOptimize(tile);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 9 * 1025 * 1025);
}
BENCHMARK(BM_ReadFarTerrain)->Unit(benchmark::kMillisecond);

void BM_InflateFarTerrainBody(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = far_tile_file();
  const auto stream = std::span(file).subspan(kFarHeaderBytes);
  for (auto _ : state) {
    auto body = ov_platform::inflate::inflate_raw(stream, 9 * 1025 * 1025);
    if (!body) std::abort();
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 9 * 1025 * 1025);
}
BENCHMARK(BM_InflateFarTerrainBody)->Unit(benchmark::kMillisecond);

// Ground rising 2.5 m a metre eastward with a swell along z, and a band of kind 7 (never pushing) across
// it: every cell pushes, and the ring search meets the band on part of the square.
void BM_BuildCliffPieces(benchmark::State& state) {
  const cliffs::CliffField field{
      [](double x, double z) { return 2.5 * x + 4 * std::sin(z / 9) + 3 * std::sin((x + z) / 13); },
      [](double x, double) { return static_cast<std::uint8_t>(x > 150 && x < 156 ? 7 : 4); }};
  std::size_t triangles = 0;
  for (auto _ : state) {
    cliffs::CliffPieces pieces = cliffs::build_cliff_pieces(field, 128, 64, 12, 11, true);
    triangles = pieces.positions.size() / 3;
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_BuildCliffPieces)->Unit(benchmark::kMillisecond);

}  // namespace
