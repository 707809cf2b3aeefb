// Costs of the terrain pass, each beside the plainest work of its kind in one run, on lavapipe:
// - `terrain::draw_chunks` of 400 chunks beside the same commands recorded straight through `ov_gpu`
//   (no counting, no map look-ups), target at most 1.3 times;
// - `terrain::visible_chunks` of 2000 chunks beside a plain five-plane loop over a vector plus a sort,
//   target at most 1.5 times;
// - `world::build_world_passes`, for the note (one build a run: the shader translation dominates).
// Recording is timed up to the encoder's finish; nothing is submitted. The machine is shared: compare with
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "scene_bench.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/passes/ground/terrain.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/frame/details/world.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

using namespace ov_render;

// One offscreen renderer holding a 20 × 20 block of grass chunks, with the chunk keys copied out
// once. At 64 m a chunk, starting at -640, the ground runs from -640 to 640 on both axes, centred
// on the origin.
struct Drawing {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(64, 64);
  std::vector<std::uint64_t> keys;
  Drawing() {
    shots::add_ground(*renderer, -640.0f, -640.0f, 20, 20, [](float, float) { return shots::plain_grass(); });
    // Keys follow the container's own iteration order, the order BM_RawRecording also walks, so
    // both benchmarks draw the chunks in the same sequence.
    for (const auto& [key, chunk] : renderer->world.passes().terrain.chunks) keys.push_back(key);
  }
};

// Built on the first call and shared from then on; each caller fetches it before its timed loop,
// so the set-up is not measured.
Drawing& drawing() {
  static Drawing d;
  return d;
}

void BM_DrawChunks(benchmark::State& state) {
  Drawing& d = drawing();
  Renderer& r = *d.renderer;
  const world::WorldPasses& w = r.world.passes();
  bench::record_each(state, r, [&](ov_gpu::RenderPass& pass) {
    terrain::draw_chunks(pass, w.terrain, w.terrain.depth_only, d.keys, w.cliffs.group);
  });
  state.counters["chunks"] = static_cast<double>(d.keys.size());
}
BENCHMARK(BM_DrawChunks)->Unit(benchmark::kMicrosecond);

void BM_RawRecording(benchmark::State& state) {
  Drawing& d = drawing();
  Renderer& r = *d.renderer;
  const world::WorldPasses& w = r.world.passes();
  // The look-ups are done here, ahead of timing. The pointers refer into the terrain's chunk
  // container, so no chunk may be added or removed while the loop runs.
  std::vector<const terrain::TerrainChunk*> chunks;
  for (const auto& [key, chunk] : w.terrain.chunks) chunks.push_back(&chunk);
  bench::record_each(state, r, [&](ov_gpu::RenderPass& pass) {
    // Group 0 is already bound by `record_each`. Pipeline, groups 2 and 3 and the index buffer are
    // set once; only group 1 and the vertex buffer change with the chunk.
    pass.set_pipeline(w.terrain.depth_only);
    pass.set_bind_group(2, w.terrain.pictures.group);
    pass.set_bind_group(3, w.cliffs.group);
    pass.set_index_buffer(w.terrain.shared_indices, ov_gpu::IndexFormat::Uint16);
    for (const terrain::TerrainChunk* c : chunks) {
      pass.set_bind_group(1, c->group);
      pass.set_vertex_buffer(0, c->vertices);
      pass.draw_indexed(static_cast<std::uint32_t>(terrain::kGridIndexCount));
    }
  });
}
BENCHMARK(BM_RawRecording)->Unit(benchmark::kMicrosecond);

// The grid's 2000 boxes as terrain chunks.
std::map<std::uint64_t, terrain::TerrainChunk> culling_chunks() {
  std::map<std::uint64_t, terrain::TerrainChunk> out;
  for (const bench::GridBox& b : bench::grid_boxes()) {
    terrain::TerrainChunk c;
    // The offset's height stays 0 and the box's vertical range goes into the two height fields:
    // the first box, with y from -5 to 15, gets height_min -5 and height_max 15.
    c.offset = {b.lo[0], 0.0f, b.lo[2]};
    c.height_min = b.lo[1];
    c.height_max = b.hi[1];
    out.emplace(b.key, std::move(c));
  }
  return out;
}

using bench::culling_view;

void BM_VisibleChunks(benchmark::State& state) {
  const auto chunks = culling_chunks();
  const Mat4 view = culling_view();
  std::vector<std::uint64_t> out;
  out.reserve(chunks.size());
  for (auto _ : state) {
    terrain::visible_chunks(chunks, view, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["visible"] = static_cast<double>(out.size());
}
BENCHMARK(BM_VisibleChunks)->Unit(benchmark::kMicrosecond);

void BM_PlainPlaneLoop(benchmark::State& state) {
  const auto map = culling_chunks();
  struct Box {
    std::uint64_t key;
    float lo[3], hi[3];
  };
  std::vector<Box> boxes;
  // Flattens the map before timing, so the loop reads contiguous boxes; the 64 m added in x and z
  // is a chunk's footprint.
  for (const auto& [key, c] : map) {
    boxes.push_back({key, {c.offset[0], c.offset[1] + c.height_min, c.offset[2]},
                     {c.offset[0] + 64.0f, c.offset[1] + c.height_max, c.offset[2] + 64.0f}});
  }
  const Mat4 m = culling_view();
  float planes[5][4];
  const int rows[5][2] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, -1}};
  for (int p = 0; p < 5; ++p) {
    // Element k * 4 + r is row r, column k. Each plane is the w row plus or minus another row: {0,
    // 1} gives w + x ≥ 0 and {2, -1} gives w - z ≥ 0. The z ≥ 0 side has no plane.
    for (int k = 0; k < 4; ++k) planes[p][k] = m[k * 4 + 3] + static_cast<float>(rows[p][1]) * m[k * 4 + rows[p][0]];
  }
  std::vector<std::uint64_t> out;
  out.reserve(boxes.size());
  for (auto _ : state) {
    out.clear();
    for (const Box& b : boxes) {
      bool inside = true;
      for (const auto& p : planes) {
        // Tests only the corner farthest along the plane's normal: if that one is outside, the
        // whole box is. For the plane x - 100 ≥ 0, a box from 0 to 64 gives -36 and is dropped,
        // while one from 64 to 128 gives 28 and stays. Only the sign matters, so the planes need
        // no normalising.
        const float d = p[3] + p[0] * (p[0] >= 0 ? b.hi[0] : b.lo[0]) + p[1] * (p[1] >= 0 ? b.hi[1] : b.lo[1]) +
                        p[2] * (p[2] >= 0 ? b.hi[2] : b.lo[2]);
        if (d < 0.0f) {
          inside = false;
          break;
        }
      }
      if (inside) out.push_back(b.key);
    }
    std::sort(out.begin(), out.end());
    benchmark::DoNotOptimize(out.data());
  }
  // Comparable with the counter of BM_VisibleChunks: differing numbers would mean the two loops
  // kept different sets.
  state.counters["visible"] = static_cast<double>(out.size());
}
BENCHMARK(BM_PlainPlaneLoop)->Unit(benchmark::kMicrosecond);

void BM_BuildWorldPasses(benchmark::State& state) {
  Renderer& r = *drawing().renderer;
  for (auto _ : state) {
    // The result is discarded and the renderer keeps its own passes, so the drawing benchmarks
    // sharing it are unaffected.
    benchmark::DoNotOptimize(world::build_world_passes(
        r.device, r.queue, {r.frame_view_layout, r.shadow_caster_view_layout, r.sky.layout, r.kit.layout}));
    r.device.poll(ov_gpu::PollType::Wait);
  }
}
BENCHMARK(BM_BuildWorldPasses)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
