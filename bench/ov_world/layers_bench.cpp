// Benchmarks of the world's layer files and the samplers built on them, one marked section per group of
// layers.
#include "ov_base/random.hpp"
#include "ov_platform/inflate.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/sample/layer_writers.hpp"
#include "ov_world/wood_shade.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace ov_world;

// ---- Wood shade file and the region blend -------------------------------------------------------------
// `WoodShade::parse` of a 2048 × 2048 grid beside a bare `inflate_raw` of the same body: the reader's
// header checks, count check and hand-over of the values should cost little over the inflate itself
// (target within 1.3×). `RegionMap::blend_at` over a 128 × 128 map of 32 m cells with 12 named regions at
// 4096 scattered points, in ns per call (the terrain presenter calls it once per point of an 8 m lattice).

constexpr std::uint32_t kShadeSide = 2048;

// A woodland shade grid: broad woods of a few shade levels, open ground between them, a grain inside them.
const std::vector<std::uint8_t>& shade_file() {
  static const std::vector<std::uint8_t> file = [] {
    std::vector<std::uint16_t> values(static_cast<std::size_t>(kShadeSide) * kShadeSide);
    for (std::uint32_t j = 0; j < kShadeSide; ++j) {
      for (std::uint32_t i = 0; i < kShadeSide; ++i) {
        const std::uint32_t wood = ((i / 160) * 7 + (j / 128) * 3) % 5;  // 0: open ground
        const std::uint32_t grain = (i * 13 + j * 7) % 9;
        values[static_cast<std::size_t>(j) * kShadeSide + i] =
            wood == 0 ? 0 : static_cast<std::uint16_t>(wood * 12000 + grain * 500);
      }
    }
    return sample::write_wood_shade(
        {.cell = 4, .origin_x = -4096, .origin_z = -4096, .side = kShadeSide, .values = values});
  }();
  return file;
}

void BM_WoodShadeParse(benchmark::State& state) {
  const auto& file = shade_file();
  for (auto _ : state) {
    auto shade = wood_shade::WoodShade::parse(file);
    benchmark::DoNotOptimize(shade);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kShadeSide * kShadeSide);
}
BENCHMARK(BM_WoodShadeParse)->Unit(benchmark::kMillisecond);

void BM_WoodShadeBareInflate(benchmark::State& state) {
  const auto body = std::span(shade_file()).subspan(20);
  for (auto _ : state) {
    auto bytes = ov_platform::inflate::inflate_raw(body, std::uint64_t{2} * kShadeSide * kShadeSide);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kShadeSide * kShadeSide);
}
BENCHMARK(BM_WoodShadeBareInflate)->Unit(benchmark::kMillisecond);

struct BlendWorld {
  regions::RegionMap map;
  std::vector<std::array<double, 3>> points;
};

const BlendWorld& blend_world() {
  static const BlendWorld w = [] {
    constexpr std::size_t kSide = 128;
    sample::RegionsText file{.size = "4096", .cell = "32", .seed = "5", .altitude_scale = "600", .snow_line = "900"};
    file.names = {"meadow", "fields", "forest", "pines", "dark", "moor", "fen", "rock", "snow", "lake", "autumn", "redrock"};
    // Patches of 6 to 11 cells, so that most points see two or three regions around them.
    ov_base::Mulberry32 rng(11);
    std::vector<std::uint32_t> patch(64);
    for (auto& p : patch) p = rng.index(12);
    for (std::size_t r = 0; r < kSide; ++r) {
      std::string row;
      for (std::size_t c = 0; c < kSide; ++c) {
        const std::size_t k = ((r / 9) * 5 + (c / 7) * 3) % patch.size();
        row += "0123456789ab"[patch[k]];
      }
      file.rows.push_back(std::move(row));
    }
    BlendWorld out;
    out.map = *regions::RegionMap::parse(sample::write_regions(file));
    for (std::size_t n = 0; n < 4096; ++n) out.points.push_back({rng.jitter(0, 2000), rng.jitter(450, 450), rng.jitter(0, 2000)});
    return out;
  }();
  return w;
}

void BM_RegionBlendAt(benchmark::State& state) {
  const BlendWorld& w = blend_world();
  for (auto _ : state) {
    float sum = 0;
    for (const auto& [x, y, z] : w.points) sum += w.map.blend_at(x, y, z).air.a1;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.points.size()));
}
BENCHMARK(BM_RegionBlendAt);

// ---- End of the wood shade file and the region blend ----------------------------------------------------

}  // namespace
