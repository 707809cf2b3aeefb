// The far mesh builder's cost on a sample fine tile (ov_world/testing/far_writers.hpp's sample land):
//   BM_FarPlainFill / BM_FarFineMesh   one `Fine` mesh (33,153 vertices: the grid, its normals, the skirts)
//                                      against a plain fill of as many `FarVertex`: the ratio per vertex should
//                                      stay at or below 3
//   BM_FarCoarseMesh, BM_FarBeyondMesh the other two sources: a coarse block and a beyond map of 65 × 65
#include "ov_app/far_mesh.hpp"
#include "ov_world/far.hpp"
#include "ov_world/far_files.hpp"
#include "ov_world/testing/far_writers.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace {

std::shared_ptr<const ov_world::far::FarTerrain> sample_map(std::string_view path) {
  for (const auto& [name, bytes] : ov_world::testing::sample_far_files()) {
    if (name == path) return std::make_shared<const ov_world::far::FarTerrain>(*ov_world::far::read_far_terrain(bytes));
  }
  return nullptr;
}

void BM_FarPlainFill(benchmark::State& state) {
  std::vector<ov_app::far::FarVertex> vertices(33'153);
  float value = 0;
  for (auto _ : state) {
    for (auto& v : vertices) {
      value += 1.0f;
      v = {{value, value, value}, {0, 127, 0, 0}, {1, 2, 3, 4}, value};
    }
    benchmark::DoNotOptimize(vertices.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(vertices.size()));
}
BENCHMARK(BM_FarPlainFill);

// Builds the mesh of the sample map at `path`, at its own corner and `level`, once an iteration.
void run_tile_mesh(benchmark::State& state, std::string_view path, ov_app::far::FarLevel level, std::int64_t vertices) {
  ov_app::far::FarMeshRequest request;
  request.map = sample_map(path);
  request.x = request.map->origin[0];
  request.z = request.map->origin[1];
  request.level = level;
  request.canopy = level == ov_app::far::FarLevel::Fine ? 1 : 0;
  for (auto _ : state) benchmark::DoNotOptimize(ov_app::far::build_far_mesh(request));
  state.SetItemsProcessed(state.iterations() * vertices);
}

void BM_FarFineMesh(benchmark::State& state) {
  run_tile_mesh(state, "far/fine/2_2.bin", ov_app::far::FarLevel::Fine, 33'153);
}
BENCHMARK(BM_FarFineMesh);

void BM_FarCoarseMesh(benchmark::State& state) {
  run_tile_mesh(state, "far/coarse.bin", ov_app::far::FarLevel::Coarse, 20'769);
}
BENCHMARK(BM_FarCoarseMesh);

void BM_FarBeyondMesh(benchmark::State& state) {
  std::vector<std::uint8_t> beyond;
  for (const auto& [name, bytes] : ov_world::testing::sample_far_files()) {
    if (name == "far/beyond.bin") beyond = bytes;
  }
  ov_app::far::FarMeshRequest request;
  request.beyond = std::make_shared<const std::vector<ov_world::far::FarTerrain>>(*ov_world::far::read_beyond(beyond));
  request.level = ov_app::far::FarLevel::Beyond;
  for (auto _ : state) benchmark::DoNotOptimize(ov_app::far::build_far_mesh(request));
}
BENCHMARK(BM_FarBeyondMesh);

}  // namespace
