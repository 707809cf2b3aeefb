// The far mesh builder's cost on a sample fine tile (ov_world/sample/far_writers.hpp's sample land):
//   BM_FarPlainFill / BM_FarFineMesh   one `Fine` mesh (33,153 vertices: the grid, its normals, the skirts)
//                                      against a plain fill of as many `FarVertex`: the ratio per vertex should
//                                      stay at or below 3
//   BM_FarCoarseMesh, BM_FarBeyondMesh the other two sources: a coarse block and a beyond map of 65 × 65
//   BM_FarTreePlain / BM_FarTreeGroups 4,096 trees of one far tile all within 320 m (none thinned) written as
//                                      the same instances (yaw, scales, place) by a plain loop, against the
//                                      planning job's groups: the ratio per tree should stay at or below 1.5
#include "ov_app/present/far/mesh.hpp"
#include "ov_app/present/far/trees.hpp"
#include "ov_world/far.hpp"
#include "ov_world/far_files.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

std::shared_ptr<const ov_world::far::FarTerrain> sample_map(std::string_view path) {
  for (const auto& [name, bytes] : ov_world::sample::sample_far_files()) {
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
  for (const auto& [name, bytes] : ov_world::sample::sample_far_files()) {
    if (name == "far/beyond.bin") beyond = bytes;
  }
  ov_app::far::FarMeshRequest request;
  request.beyond = std::make_shared<const std::vector<ov_world::far::FarTerrain>>(*ov_world::far::read_beyond(beyond));
  request.level = ov_app::far::FarLevel::Beyond;
  for (auto _ : state) benchmark::DoNotOptimize(ov_app::far::build_far_mesh(request));
}
BENCHMARK(BM_FarBeyondMesh);

}  // namespace

namespace {

// 4,096 trees on a 4 m lattice over the tile's first 256 × 256 m, all within 320 m of the focus at (128, 128).
ov_app::far_trees::PlanJob tree_job() {
  auto data = std::make_shared<ov_app::far_trees::FarTreesData>();
  data->model_names = {"tree/oak"};
  auto& trees = data->tiles[{0, 0}];
  for (int k = 0; k < 4096; ++k) {
    const float x = 4.0f * static_cast<float>(k % 64), z = 4.0f * static_cast<float>(k / 64);
    trees.push_back({.x = x, .y = 10, .z = z, .yaw = 0.01f * static_cast<float>(k), .width_scale = 1, .height_scale = 1});
  }
  ov_app::far_trees::PlanJob job;
  job.tiles = {{0, 0}};
  job.data = std::move(data);
  job.parts.resize(1);
  for (auto& part : job.parts[0]) part = ov_app::models::PartRef{3, 0};
  job.focus_x = job.focus_z = 128;
  return job;
}

void BM_FarTreePlain(benchmark::State& state) {
  const ov_app::far_trees::PlanJob job = tree_job();
  const auto& trees = job.data->tiles.at({0, 0});
  for (auto _ : state) {
    std::vector<ov_render::models::ModelInstance> out;
    for (const auto& t : trees) {
      // The same instance as the job's: the yaw's rotation, the scales, the place and the part.
      const float half_sin = std::sin(t.yaw * 0.5f), half_cos = std::cos(t.yaw * 0.5f);
      const float c = 1.0f - 2.0f * half_sin * half_sin, s = 2.0f * half_sin * half_cos;
      ov_render::models::ModelInstance& i = out.emplace_back();
      i.transform = {{{t.width_scale * c, 0, -t.width_scale * s, 0},
                      {0, t.height_scale, 0, 0},
                      {t.width_scale * s, 0, t.width_scale * c, 0},
                      {t.x, t.y, t.z, 1}}};
      i.outdoor_share = 1.0f;
      i.model_slot = 3;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(trees.size()));
}
BENCHMARK(BM_FarTreePlain);

void BM_FarTreeGroups(benchmark::State& state) {
  const ov_app::far_trees::PlanJob job = tree_job();
  for (auto _ : state) benchmark::DoNotOptimize(ov_app::far_trees::build_far_tree_groups(job));
  state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_FarTreeGroups);

}  // namespace
