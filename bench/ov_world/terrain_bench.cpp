// The terrain map's ground height over 289 loaded chunks (17 × 17 around the origin) at 4096 scattered
// points, in ns per query, beside a bare bilinear read of the same grids from a flat table indexed by chunk
// number: the map's chunk look-up and checks should cost no more than the read itself (target within 2×).
#include "ov_base/random.hpp"
#include "ov_world/terrain.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace ov_world;
using chunk_data::kGridCells;
using chunk_data::kGridSide;

constexpr std::int32_t kReach = 8;  // chunks -8 to 8 each way
constexpr std::int32_t kSide = 2 * kReach + 1;
constexpr std::size_t kPoints = 4096;

std::vector<float> heights_of(ChunkCoord c) {
  std::vector<float> h(kGridCells);
  for (std::size_t k = 0; k < kGridCells; ++k)
    h[k] = static_cast<float>((k * 2654435761u + static_cast<std::uint32_t>(c.i * 31 + c.j)) % 1000) * 0.01f;
  return h;
}

struct World {
  terrain::TerrainMap map;
  std::vector<std::vector<float>> grids;  // chunk (i, j) at (i + 8) + 17 (j + 8)
  std::vector<std::array<double, 2>> points;
};

const World& world() {
  static const World w = [] {
    World out;
    out.grids.resize(kSide * kSide);
    for (std::int32_t j = -kReach; j <= kReach; ++j) {
      for (std::int32_t i = -kReach; i <= kReach; ++i) {
        chunk_data::ChunkData d;
        d.coord = {i, j};
        d.heights = heights_of(d.coord);
        out.grids[static_cast<std::size_t>((i + kReach) + kSide * (j + kReach))] = d.heights;
        out.map.insert_chunk(std::make_shared<const chunk_data::ChunkData>(std::move(d)));
      }
    }
    ov_base::Mulberry32 rng(7);
    const double edge = 64.0 * kReach;
    for (std::size_t n = 0; n < kPoints; ++n)
      out.points.push_back({rng.jitter(32, edge + 32), rng.jitter(32, edge + 32)});
    return out;
  }();
  return w;
}

void BM_TerrainHeightAt(benchmark::State& state) {
  const World& w = world();
  for (auto _ : state) {
    double sum = 0;
    for (const auto& [x, z] : w.points) sum += w.map.height_at(x, z);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_TerrainHeightAt);

// The same sample without the map: chunk and cell by floor, one table read, four grid reads.
double bare_height(const World& w, double x, double z) {
  const double ci = std::floor(x / 64.0);
  const double cj = std::floor(z / 64.0);
  const auto& grid = w.grids[static_cast<std::size_t>((ci + kReach) + kSide * (cj + kReach))];
  const double lx = x - 64.0 * ci;
  const double lz = z - 64.0 * cj;
  const double c = std::fmin(std::floor(lx), 63.0);
  const double r = std::fmin(std::floor(lz), 63.0);
  const double fx = lx - c;
  const double fz = lz - r;
  const std::size_t k = static_cast<std::size_t>(c) + kGridSide * static_cast<std::size_t>(r);
  const double g00 = grid[k];
  const double g10 = grid[k + 1];
  const double g01 = grid[k + kGridSide];
  const double g11 = grid[k + kGridSide + 1];
  const double a = g00 + (g10 - g00) * fx;
  const double b = g01 + (g11 - g01) * fx;
  return a + (b - a) * fz;
}

void BM_BareBilinear(benchmark::State& state) {
  const World& w = world();
  for (auto _ : state) {
    double sum = 0;
    for (const auto& [x, z] : w.points) sum += bare_height(w, x, z);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_BareBilinear);

}  // namespace
