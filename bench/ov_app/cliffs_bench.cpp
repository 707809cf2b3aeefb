// The near cliffs' costs on the sample cliff chunk (ov_world/sample/cliff_chunk.hpp), each beside the plainest
// work of its kind in one run:
//   BM_ShadeCliffVertices / BM_BareHeightQueries   shading the chunk's cliff pieces against the ten ground
//                                                  height queries each vertex makes, run bare over the same
//                                                  positions: per vertex ("per_vertex_ns") the ratio should
//                                                  stay at or below 3
//   BM_LedgeInstances / BM_PlainLedgeLoop          the ledge bushes' model instances against a plain loop
//                                                  writing as many turned and scaled instances: at most 1.5
//   BM_NearCliffJobs/1, BM_NearCliffJobs/8         the near cliff job over 9 and 289 chunks of the cliff
//                                                  chunk's ground (each with its eight neighbours, at the level the
//                                                  presenter gives its distance; /near: every chunk at the
//                                                  near level), run on the calling thread: the processor time
//                                                  per chunk ("cpu_per_chunk_ms"; "per_chunk_ms" is the wall
//                                                  time) at 289 should stay within 1.2 times that at 9
#include "ov_app/present/ground/cliff_ledges.hpp"
#include "ov_app/present/ground/cliffs.hpp"
#include "ov_app/present/ground/cliffs_near.hpp"
#include "ov_app/present/water/falls.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/cliffs.hpp"
#include "ov_world/sample/cliff_chunk.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

using ov_app::cliffs::CliffNeighbourhood;

const ov_world::chunk_data::ChunkData& cliff_chunk() {
  static const auto& chunk = *new ov_world::chunk_data::ChunkData(ov_world::sample::cliff_chunk_data());
  return chunk;
}

// The chunk's ground as the near job reads it (no neighbours: each edge reads the chunk's own rim), and its
// cliff pieces and normals at the near level.
struct Shaded {
  CliffNeighbourhood around;
  ov_world::cliffs::CliffField field;
  ov_world::cliffs::CliffPieces pieces;
  std::vector<std::array<float, 3>> normals;
};

const Shaded& shaded() {
  static const auto& s = *[] {
    auto* out = new Shaded();
    out->around.terrain[4] = std::make_shared<const ov_world::chunk_data::ChunkData>(cliff_chunk());
    out->around.origin_x = cliff_chunk().coord.origin_x();
    out->around.origin_z = cliff_chunk().coord.origin_z();
    const CliffNeighbourhood* around = &out->around;
    out->field = {[around](double x, double z) { return ov_app::cliffs::height_at(*around, x, z); },
                  [around](double x, double z) { return ov_app::cliffs::kind_at(*around, x, z); }};
    const ov_app::cliffs::CliffSettings settings = ov_app::cliffs::cliff_settings(ov_app::cliffs::kNearLevel);
    out->pieces = ov_world::cliffs::build_cliff_pieces(out->field, out->around.origin_x, out->around.origin_z,
                                                       settings.spacing, settings.edge, settings.near);
    out->normals = ov_world::cliffs::cliff_normals(out->pieces.positions);
    return out;
  }();
  return s;
}

void per_vertex(benchmark::State& state, std::size_t count) {
  state.counters["per_vertex_ns"] = benchmark::Counter(static_cast<double>(count) * 1e-9,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_BareHeightQueries(benchmark::State& state) {
  const Shaded& s = shaded();
  const auto& positions = s.pieces.positions;
  for (auto _ : state) {
    double sum = 0.0;
    for (const auto& [x, y, z] : positions) {
      sum += s.field.height(x, z);
      sum += s.field.height(x + 12, z) + s.field.height(x - 12, z) + s.field.height(x, z + 12) +
             s.field.height(x, z - 12);
      sum += s.field.height(x + 1, z) + s.field.height(x - 1, z) + s.field.height(x, z + 1) + s.field.height(x, z - 1);
      sum += s.field.height(x + 0.5, z + 0.5);
    }
    benchmark::DoNotOptimize(sum);
  }
  per_vertex(state, positions.size());
}
BENCHMARK(BM_BareHeightQueries);

void BM_ShadeCliffVertices(benchmark::State& state) {
  const Shaded& s = shaded();
  ov_app::cliffs::CliffMesh mesh;
  mesh.vertices.reserve(s.pieces.positions.size());
  for (auto _ : state) {
    mesh.vertices.clear();
    ov_app::cliffs::shade_cliff_vertices(s.field, s.around.origin_x, s.around.origin_z, s.pieces, s.normals, 2048.0, {},
                                         mesh);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  if (mesh.vertices.empty()) state.SkipWithError("the cliff chunk has no cliff vertices");
  per_vertex(state, s.pieces.positions.size());
}
BENCHMARK(BM_ShadeCliffVertices);

// The chunk's ledge bushes, repeated to a thousand so that a run is long enough to time.
const std::vector<ov_app::cliffs::LedgeBush>& ledges() {
  static const auto& out = *new std::vector<ov_app::cliffs::LedgeBush>([] {
    const std::vector<ov_app::cliffs::LedgeBush> one = ov_app::cliffs::dress_ledges(shaded().pieces.ledges);
    std::vector<ov_app::cliffs::LedgeBush> many;
    while (!one.empty() && many.size() < 1000) many.insert(many.end(), one.begin(), one.end());
    return many;
  }());
  return out;
}

void BM_PlainLedgeLoop(benchmark::State& state) {
  const auto& bushes = ledges();
  std::vector<ov_render::models::ModelInstance> out;
  out.reserve(bushes.size());
  for (auto _ : state) {
    out.clear();
    for (const ov_app::cliffs::LedgeBush& b : bushes) {
      const auto k = static_cast<float>(b.scale);
      const float c = std::cos(static_cast<float>(b.yaw)), s = std::sin(static_cast<float>(b.yaw));
      ov_render::models::ModelInstance inst;
      inst.transform[0] = {k * c, 0.0f, -k * s, 0.0f};
      inst.transform[1] = {0.0f, k, 0.0f, 0.0f};
      inst.transform[2] = {k * s, 0.0f, k * c, 0.0f};
      inst.transform[3] = {static_cast<float>(b.x - 128.0), static_cast<float>(b.y), static_cast<float>(b.z - 128.0), 1.0f};
      inst.seed = static_cast<std::uint32_t>(b.pick * 4294967295.0);
      out.push_back(inst);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bushes"] = static_cast<double>(bushes.size());
}
BENCHMARK(BM_PlainLedgeLoop);

void BM_LedgeInstances(benchmark::State& state) {
  const auto& bushes = ledges();
  const ov_app::models::PartRef part{3, 1};
  std::vector<ov_render::models::ModelInstance> out;
  out.reserve(bushes.size());
  for (auto _ : state) {
    out.clear();
    for (const ov_app::cliffs::LedgeBush& b : bushes) {
      out.push_back(ov_app::cliffs::ledge_instance(b, 2, 2, part, ov_app::cliffs::ledge_seed(b.pick)));
    }
    benchmark::DoNotOptimize(out.data());
  }
  if (bushes.empty()) state.SkipWithError("the cliff chunk has no ledge bushes");
  state.counters["bushes"] = static_cast<double>(bushes.size());
}
BENCHMARK(BM_LedgeInstances);

// The near job over the (2 rings + 1)² chunks around (0, 0), each the cliff chunk's ground at its place with
// the neighbours of the block, at the presenter's level for its distance or, with `near`, at the near level.
void near_cliff_jobs(benchmark::State& state, bool near) {
  const auto rings = static_cast<std::int32_t>(state.range(0));
  const double chunks = (2.0 * rings + 1) * (2.0 * rings + 1);
  // One ring more of ground than of jobs: every job has its eight neighbours, as in play, so that the outer
  // jobs of the small block do not read their own rims where the large block's read a neighbour.
  std::map<ov_world::ChunkCoord, std::shared_ptr<const ov_platform::LaneAttachment>> contents;
  for (std::int32_t j = -rings - 1; j <= rings + 1; ++j) {
    for (std::int32_t i = -rings - 1; i <= rings + 1; ++i) {
      contents[{i, j}] =
          ov_world::chunk_data::ChunkContent::make(ov_world::sample::cliff_chunk_data({i, j})).attachment;
    }
  }
  const auto falls = ov_platform::LaneAttachment::make(std::make_shared<const ov_app::falls::FallList>());
  std::vector<ov_app::cliffs::CliffJob> jobs;
  for (const auto& [coord, content] : contents) {
    if (std::max(std::abs(coord.i), std::abs(coord.j)) > rings) continue;
    ov_app::cliffs::CliffJob job;
    job.falls = falls;
    job.half_world = 2048.0;
    job.level = near ? ov_app::cliffs::kNearLevel
                     : ov_app::cliffs::cliff_level(std::max(std::abs(coord.i), std::abs(coord.j)));
    for (std::size_t k = 0; k < 9; ++k) {
      const ov_world::ChunkCoord at{coord.i - 1 + static_cast<std::int32_t>(k % 3),
                                    coord.j - 1 + static_cast<std::int32_t>(k / 3)};
      if (const auto found = contents.find(at); found != contents.end()) job.neighbours[k] = found->second;
    }
    jobs.push_back(std::move(job));
  }
  std::size_t vertices = 0;
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    const std::clock_t began_cpu = std::clock();
    vertices = 0;
    for (const ov_app::cliffs::CliffJob& job : jobs) {
      const ov_app::cliffs::NearCliffResult result = ov_app::cliffs::build_cliff_mesh(job);
      if (result) vertices += result->mesh.vertices.size();
      benchmark::DoNotOptimize(result);
    }
    state.counters["per_chunk_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / chunks;
    // The processor time alone: on a loaded machine the wall time of the large block takes the waits too.
    state.counters["cpu_per_chunk_ms"] =
        1000.0 * static_cast<double>(std::clock() - began_cpu) / CLOCKS_PER_SEC / chunks;
  }
  if (vertices == 0) state.SkipWithError("no chunk got cliffs");
  state.counters["vertices_per_chunk"] = static_cast<double>(vertices) / chunks;
}
void BM_NearCliffJobs(benchmark::State& state) { near_cliff_jobs(state, false); }
void BM_NearCliffJobsAllNear(benchmark::State& state) { near_cliff_jobs(state, true); }
BENCHMARK(BM_NearCliffJobs)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NearCliffJobsAllNear)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
