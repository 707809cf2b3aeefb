// The water presenter's processor work:
//   BM_WaterBuildGrid / BM_WaterChunkMesh   one stream chunk's mesh: the renderer's grid builder alone, and
//                                           the whole job (levels with the neighbours' border, flow, three
//                                           smoothing passes, river distances, the extended surface, then the
//                                           same builder): the job's own work (the difference) should stay at
//                                           or below 2 × the builder's
//   BM_WaterJobs/9 and /289                 the job over 9 and 289 distinct chunks: the time per chunk at 289
//                                           should stay at or below 1.2 × the time at 9
//   BM_WaterPlainFill / BM_WaterReflectionMap   a plain fill of 512 × 512 texels against one reflection map
//                                           over a window of 81 chunks with 40 trees each: the time per texel
//                                           should stay at or below 3 × the fill's
#include "ov_app/present/water/water.hpp"
#include "ov_app/present/water/map.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_world/chunk_data.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

using ov_world::chunk_data::ChunkData;

// A stream running down the chunk along z with a falling level and sloped banks, as in the sample block.
ChunkData stream_chunk(std::int32_t i, std::int32_t j) {
  ChunkData d;
  d.coord = {i, j};
  d.heights.resize(ov_world::chunk_data::kGridCells);
  d.water.assign(ov_world::chunk_data::kGridCells, std::numeric_limits<float>::quiet_NaN());
  d.ground_a.assign(ov_world::chunk_data::kGridCells, 0);
  for (int z = 0; z < 65; ++z) {
    for (int x = 0; x < 65; ++x) {
      const float across = std::abs(static_cast<float>(x) - 32.0f);
      const float fall = 10.0f - 0.05f * static_cast<float>(z + 64 * j);
      const std::size_t k = static_cast<std::size_t>(z * 65 + x);
      d.heights[k] = fall + 0.1f * across - 1.0f;
      if (across < 8.0f) d.water[k] = fall;
    }
  }
  return d;
}

std::shared_ptr<const ov_platform::LaneAttachment> attach(ChunkData d) {
  return ov_platform::LaneAttachment::make(std::make_shared<const ChunkData>(std::move(d)));
}

ov_app::water::WaterJob job_at(std::int32_t i, std::int32_t j) {
  ov_app::water::WaterJob job;
  job.rivers = ov_platform::LaneAttachment::make(std::make_shared<const ov_app::water::RiverList>());
  for (int k = 0; k < 9; ++k) job.slots[static_cast<std::size_t>(k)] = attach(stream_chunk(i - 1 + k % 3, j - 1 + k / 3));
  return job;
}

void BM_WaterBuildGrid(benchmark::State& state) {
  const ChunkData d = stream_chunk(0, 0);
  ov_render::water::WaterGridInput in;
  in.side = 65;
  in.surface = d.water;
  in.ground = d.heights;
  in.beds = d.ground_a;
  for (auto _ : state) benchmark::DoNotOptimize(ov_render::water::build_grid(in));
}
BENCHMARK(BM_WaterBuildGrid);

void BM_WaterChunkMesh(benchmark::State& state) {
  const ov_app::water::WaterJob job = job_at(0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(ov_app::water::chunk_water_mesh(job));
}
BENCHMARK(BM_WaterChunkMesh);

void BM_WaterJobs(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
  std::vector<ov_app::water::WaterJob> jobs;
  for (std::int32_t j = 0; j < side; ++j) {
    for (std::int32_t i = 0; i < side; ++i) jobs.push_back(job_at(i, j));
  }
  for (auto _ : state) {
    for (const auto& job : jobs) benchmark::DoNotOptimize(ov_app::water::chunk_water_mesh(job));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(jobs.size()));
}
BENCHMARK(BM_WaterJobs)->Arg(9)->Arg(289);

void BM_WaterPlainFill(benchmark::State& state) {
  std::vector<ov_render::Vec4> texels(512 * 512);
  float value = 0.0f;
  for (auto _ : state) {
    for (auto& t : texels) {
      value += 1.0f;
      t = {value, value, 0.0f, 0.0f};
    }
    benchmark::DoNotOptimize(texels.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texels.size()));
}
BENCHMARK(BM_WaterPlainFill);

void BM_WaterReflectionMap(benchmark::State& state) {
  ov_app::water::TreeModelTable table;
  table.emplace("baked/oak/tree.glb",
                ov_app::water::TreeModel{{}, {ov_app::models::PartBounds{-3.0f, 0.0f, -3.0f, 3.0f, 12.0f, 3.0f}}, 1});
  table.emplace("baked/spruce.glb",
                ov_app::water::TreeModel{{}, {ov_app::models::PartBounds{-2.0f, 0.0f, -2.0f, 2.0f, 16.0f, 2.0f}}, 1});
  ov_app::water::ReflectionMapJob job;
  job.trees = ov_platform::LaneAttachment::make(std::make_shared<const ov_app::water::TreeModelTable>(std::move(table)));
  job.centre_x = 256.0;
  job.centre_z = 256.0;
  for (std::int32_t j = -1; j < 9; ++j) {
    for (std::int32_t i = -1; i < 9; ++i) {
      ChunkData d = stream_chunk(i, j);
      d.model_names = {"oak/tree", "spruce"};
      for (int k = 0; k < 40; ++k) {
        ov_world::chunk_data::Placement p;
        p.model = static_cast<std::uint16_t>(k % 2);
        p.position = {static_cast<float>((k * 13) % 64), 5.0f, static_cast<float>((k * 29) % 64)};
        p.variation = static_cast<std::uint32_t>(k);
        d.placements.push_back(p);
      }
      job.slots.push_back(attach(std::move(d)));
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(ov_app::water::build_reflection_map(job));
  state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_WaterReflectionMap);

}  // namespace
