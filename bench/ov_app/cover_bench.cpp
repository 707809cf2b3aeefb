// The cover presenter's costs on the plants grown for the sample world's typical chunk at near detail
// (ov_world/sample/chunk_writer.hpp; no region map, so ground classes are guessed), each beside the plainest
// work of its kind in one run:
//   BM_PackInst / BM_PlainInstFill         packing each plant into its 28-byte `Inst` against a plain fill
//                                          of as many records: per plant ("per_plant_ns") at most 3 times
//   BM_PackCoverChunk / BM_PlainPlantLoop  the chunk's packing with its kind filter and three graves'
//                                          clearings in the chunk, against a plain loop over the same plants
//                                          making the same kind tests and a bare footprint test against the
//                                          same spots before the same packing: at most 1.5 times
//   BM_GrowJobs/1, BM_GrowJobs/8           the grow job over 9 and 289 chunks (near detail within one chunk of
//                                          the middle, as the presenter asks), run on the calling thread: the
//                                          time per chunk ("per_chunk_ms") at 289 within 1.2 times that at 9;
//                                          /AllNear: every chunk at near detail
#include "ov_app/present/ground/cover_grow.hpp"
#include "ov_app/present/ground/cover_pack.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/cover/clearing.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using ov_world::cover::CoverPlant;

std::shared_ptr<const ov_platform::LaneAttachment> chunk_at(ov_world::ChunkCoord coord) {
  auto data = ov_world::chunk_file::read_chunk_file(
                  ov_world::sample::write_chunk_file(ov_world::sample::typical_chunk(coord)), coord)
                  .data;
  return ov_world::chunk_data::ChunkContent::make(std::move(data)).attachment;
}

const std::vector<CoverPlant>& plants() {
  static const auto& out = *new std::vector<CoverPlant>(
      ov_app::cover::run_cover_grow_job({.content = chunk_at({0, 0}), .inputs = nullptr, .near = 1}));
  return out;
}

void per_plant(benchmark::State& state, std::size_t count) {
  state.counters["per_plant_ns"] = benchmark::Counter(static_cast<double>(count) * 1e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_PlainInstFill(benchmark::State& state) {
  const auto& all = plants();
  std::vector<ov_render::cover::Inst> out;
  out.reserve(all.size());
  for (auto _ : state) {
    out.clear();
    for (const CoverPlant& p : all) {
      ov_render::cover::Inst inst;
      inst.pos = {p.x, p.y, p.z};
      inst.size = {static_cast<std::uint16_t>(p.width * 8191.0f), static_cast<std::uint16_t>(p.height * 8191.0f)};
      inst.look = {static_cast<std::uint8_t>(p.yaw * 40.0f), p.variant, static_cast<std::uint8_t>(p.shade * 170.0f),
                   static_cast<std::uint8_t>(p.tilt * 255.0f + 128.0f)};
      inst.lean = {static_cast<std::int16_t>(p.lean[0] * 16383.0f), static_cast<std::int16_t>(p.lean[1] * 16383.0f)};
      inst.under = {static_cast<std::uint8_t>(p.wood_shade * 255.0f), 0, 0, 0};
      out.push_back(inst);
    }
    benchmark::DoNotOptimize(out.data());
  }
  per_plant(state, all.size());
}
BENCHMARK(BM_PlainInstFill);

void BM_PackInst(benchmark::State& state) {
  const auto& all = plants();
  std::vector<ov_render::cover::Inst> out;
  out.reserve(all.size());
  for (auto _ : state) {
    out.clear();
    for (const CoverPlant& p : all) out.push_back(ov_app::cover::pack_inst(p));
    benchmark::DoNotOptimize(out.data());
  }
  if (all.empty()) state.SkipWithError("the typical chunk grew no cover");
  per_plant(state, all.size());
}
BENCHMARK(BM_PackInst);

// Every kind uploaded, and three graves in the chunk, one of them new (its band still bare).
std::vector<std::uint8_t> uploaded_kinds() { return std::vector<std::uint8_t>(256, ov_app::cover::kKindUploaded); }
const std::vector<ov_world::cover::clearing::ClearSpot> kGraves{
    {.x = 20.0, .z = 30.0, .heading = 0.3, .id = 1, .age = 0},
    {.x = 41.0, .z = 12.0, .heading = 2.0, .id = 2, .age = 5},
    {.x = 50.0, .z = 50.0, .heading = -1.0, .id = 3, .age = 10}};

void BM_PlainPlantLoop(benchmark::State& state) {
  const auto& all = plants();
  const std::vector<std::uint8_t> kinds = uploaded_kinds();
  const auto& stones = ov_app::cover::stone_kind_ids();
  std::vector<ov_render::cover::Inst> out;
  out.reserve(all.size());
  for (auto _ : state) {
    out.clear();
    for (const CoverPlant& p : all) {
      if (kinds[p.draw_kind] != ov_app::cover::kKindUploaded) continue;
      if (p.draw_kind == stones[0] || p.draw_kind == stones[1] || p.draw_kind == stones[2]) continue;
      bool hidden = false;
      for (const auto& g : kGraves) {
        // The footprint's box along the heading with its band, in the spot's frame.
        const double dx = p.x - g.x, dz = p.z - g.z;
        const double c = std::cos(g.heading), s = std::sin(g.heading);
        const double along = dx * c + dz * s, across = -dx * s + dz * c;
        hidden = hidden || (along > -0.6 && along < 2.6 && std::abs(across) < 0.95);
      }
      if (hidden) continue;
      out.push_back(ov_app::cover::pack_inst(p));
    }
    benchmark::DoNotOptimize(out.data());
  }
  per_plant(state, all.size());
}
BENCHMARK(BM_PlainPlantLoop);

void BM_PackCoverChunk(benchmark::State& state) {
  const auto& all = plants();
  const std::vector<std::uint8_t> kinds = uploaded_kinds();
  std::size_t kept = 0;
  for (auto _ : state) {
    const ov_app::cover::PackedChunk packed = ov_app::cover::pack_cover_chunk(all, kinds, kGraves, {0, 0});
    kept = packed.instances.size();
    benchmark::DoNotOptimize(packed.instances.data());
  }
  state.counters["kept"] = static_cast<double>(kept);
  state.counters["plants"] = static_cast<double>(all.size());
  per_plant(state, all.size());
}
BENCHMARK(BM_PackCoverChunk);

void grow_jobs(benchmark::State& state, bool all_near) {
  const auto rings = static_cast<std::int32_t>(state.range(0));
  const double chunks = (2.0 * rings + 1) * (2.0 * rings + 1);
  std::vector<ov_app::cover::CoverGrowJob> jobs;
  for (std::int32_t j = -rings; j <= rings; ++j) {
    for (std::int32_t i = -rings; i <= rings; ++i) {
      const bool near = all_near || std::max(std::abs(i), std::abs(j)) <= 1;
      jobs.push_back({.content = chunk_at({i, j}), .inputs = nullptr, .near = static_cast<std::uint8_t>(near ? 1 : 0)});
    }
  }
  std::size_t grown = 0;
  for (auto _ : state) {
    grown = 0;
    const auto began = std::chrono::steady_clock::now();
    for (const auto& job : jobs) {
      const std::vector<CoverPlant> out = ov_app::cover::run_cover_grow_job(job);
      grown += out.size();
      benchmark::DoNotOptimize(out.data());
    }
    state.counters["per_chunk_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / chunks;
  }
  state.counters["plants_per_chunk"] = static_cast<double>(grown) / chunks;
}
void BM_GrowJobs(benchmark::State& state) { grow_jobs(state, false); }
void BM_GrowJobsAllNear(benchmark::State& state) { grow_jobs(state, true); }
BENCHMARK(BM_GrowJobs)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GrowJobsAllNear)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
