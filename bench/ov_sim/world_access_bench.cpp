// The plain world's solids near a point (r = 1 m) over nine town chunks of 300 colliders each, at 4096
// scattered points, in ns per query, beside a linear scan of the same 2700 colliders that collects the same
// overlaps: the per-chunk 8 m cell index should make the query at least 10× faster than the scan.
#include "ov_base/random.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_world/colliders.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using ov_world::chunk_data::Collider;

constexpr std::int32_t kReach = 1;  // chunks -1 to 1 each way
constexpr std::uint32_t kPerChunk = 300;
constexpr std::size_t kPoints = 4096;
constexpr double kRadius = 1.0;

struct Town {
  ov_sim::PlainWorld world;
  std::vector<Collider> all;
  std::vector<std::array<double, 2>> points;
};

const Town& town() {
  static const Town t = [] {
    Town out;
    ov_base::Mulberry32 rng(11);
    std::uint32_t id = 0;
    for (std::int32_t j = -kReach; j <= kReach; ++j) {
      for (std::int32_t i = -kReach; i <= kReach; ++i) {
        ov_world::chunk_data::ChunkData d;
        d.coord = {i, j};
        auto solids = std::make_shared<ov_world::chunk_data::ChunkSolids>();
        // Posts, walls and stalls of a town: small circles anywhere in the chunk.
        for (std::uint32_t k = 0; k < kPerChunk; ++k) {
          Collider c;
          c.x = d.coord.origin_x() + rng.jitter(32, 32);
          c.z = d.coord.origin_z() + rng.jitter(32, 32);
          c.radius = rng.jitter(0.9, 0.6);
          c.top = 3;
          c.id = ++id;
          solids->colliders.push_back(c);
        }
        auto grid = ov_world::colliders::build_collider_grid(solids->colliders);
        if (!grid) std::abort();
        solids->grid = std::move(*grid);
        out.all.insert(out.all.end(), solids->colliders.begin(), solids->colliders.end());
        d.solids = std::move(solids);
        out.world.insert_chunk(std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(d)));
      }
    }
    const double half = 64.0 * kReach + 32;
    for (std::size_t n = 0; n < kPoints; ++n) out.points.push_back({rng.jitter(32, half), rng.jitter(32, half)});
    return out;
  }();
  return t;
}

void BM_SolidsNear(benchmark::State& state) {
  const Town& t = town();
  std::vector<ov_sim::ground::Solid> out;
  out.reserve(64);
  for (auto _ : state) {
    std::size_t found = 0;
    for (const auto& [x, z] : t.points) {
      t.world.solids_near(x, z, kRadius, out);
      found += out.size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_SolidsNear);

// Every collider of the nine chunks tested in id order, the overlapping ones copied out.
void BM_LinearScan(benchmark::State& state) {
  const Town& t = town();
  std::vector<Collider> out;
  out.reserve(64);
  for (auto _ : state) {
    std::size_t found = 0;
    for (const auto& [x, z] : t.points) {
      out.clear();
      for (const Collider& c : t.all) {
        const double reach = kRadius + c.radius;
        const double dx = c.x - x;
        const double dz = c.z - z;
        if (reach * reach > dx * dx + dz * dz) out.push_back(c);
      }
      found += out.size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_LinearScan);

}  // namespace
