// The terrain presenter's costs on the sample world (ov_world/sample/sample_world.hpp):
//   BM_VertexPass / BM_PlainFill   the vertex pass (normals, bed shares, packing) of one chunk against a plain
//                                  fill of its 4,225 vertices: the ratio should stay at or below 3
//   BM_BuildGroundMesh             one whole ground-mesh job (both passes, the vertex pass, solids), per chunk
//   BM_Settle/1, BM_Settle/8       a presenter world settling 1 ring (9 chunks) and 8 rings (289 chunks)
//                                  around the sample world's centre; the time per chunk (counter
//                                  "per_chunk_ms") at 8 rings should stay within 1.2× of that at 1 ring
#include "ov_app/present/ground/terrain.hpp"
#include "ov_app/testing/presenter_world.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/passes/ground/terrain.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/cover/ground_layers.hpp"
#include "ov_world/ground_mesh.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/streaming.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

const std::filesystem::path& sample_world() {
  static const auto dir = [] {
    auto d = std::make_unique<ov_platform::testing::ScratchDir>();
    ov_world::sample::write_sample_world(d->path(), {.rings = 8});
    return d;
  }();
  return dir->path();
}

std::shared_ptr<const ov_world::chunk_data::ChunkData> sample_chunk() {
  static const auto chunk = std::make_shared<const ov_world::chunk_data::ChunkData>(
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(ov_world::sample::typical_chunk({0, 0})),
                                            {0, 0})
          .data);
  return chunk;
}

void BM_PlainFill(benchmark::State& state) {
  std::vector<ov_world::ground::GroundVertex> vertices(4225);
  std::uint8_t value = 0;
  for (auto _ : state) {
    for (auto& v : vertices) v.bytes.fill(++value);
    benchmark::DoNotOptimize(vertices.data());
  }
}
BENCHMARK(BM_PlainFill);

void BM_VertexPass(benchmark::State& state) {
  const auto chunk = sample_chunk();
  const auto layers = *ov_world::cover::ground_layers(chunk, nullptr);
  const ov_world::ground::GroundInputs in{*chunk, layers, nullptr, nullptr, {}, false, 0.0, 0.0};
  std::vector<ov_world::ground_paint::GroundPaint> paint;
  ov_world::ground_paint::paint_ground(in, paint);
  std::vector<ov_world::ground::ColourWord> colours;
  ov_world::ground::colour_ground(in, colours);
  std::vector<ov_world::ground::GroundVertex> vertices(4225);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ov_world::ground::vertex_pass(*chunk, paint, colours, &ov_render::terrain::pack_vertex, vertices));
  }
}
BENCHMARK(BM_VertexPass);

void BM_BuildGroundMesh(benchmark::State& state) {
  const auto chunk = sample_chunk();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ov_world::ground::build_ground_mesh(chunk, nullptr, {}, nullptr,
                                                                &ov_render::terrain::pack_vertex,
                                                                ov_render::terrain::grid_indices()));
  }
}
BENCHMARK(BM_BuildGroundMesh)->Unit(benchmark::kMillisecond);

void BM_Settle(benchmark::State& state) {
  const auto rings = static_cast<std::uint32_t>(state.range(0));
  const double chunks = (2.0 * rings + 1) * (2.0 * rings + 1);
  for (auto _ : state) {
    ov_app::testing::PresenterWorld w(sample_world(), {32.0, 10.0, 32.0},
                                      std::max(1u, ov_platform::jobs::processors() / 2), rings);
    const auto began = std::chrono::steady_clock::now();
    if (!w.play.settle()) state.SkipWithError("did not settle");
    state.counters["per_chunk_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / chunks;
  }
}
BENCHMARK(BM_Settle)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
