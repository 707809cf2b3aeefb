// The terrain step of the frame sync over 400 streamed chunks (20 × 20, their records already made), on a
// software GPU with the world passes installed:
//   BM_SyncTerrainUnchanged  "sync terrain" with nothing changed
//   BM_KeyWalk               a walk over the same 400 keys in a hash set
//   BM_SyncTerrainMoved      "sync terrain" after the origin moved by a chunk (400 place writes)
//   BM_RawPlaceWrites        400 plain 16-byte queue writes into the records' place buffers
// BM_SyncTerrainUnchanged / BM_KeyWalk and BM_SyncTerrainMoved / BM_RawPlaceWrites should each stay at or
// below 2. Every 64 iterations the staged writes are submitted, outside the timing.
#include "common/times_reporter.hpp"
#include "ov_app/game/sync_ground.hpp"
#include "ov_app/present/ground/terrain.hpp"
#include "ov_app/present/ground/terrain_hand_over.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/passes/ground/terrain.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kSide = 20;

struct Scene {
  ov_ecs::World world;
  std::unique_ptr<ov_render::Renderer> renderer;
  std::vector<std::uint64_t> keys;
};

Scene& scene() {
  static Scene* made = [] {
    auto* s = new Scene;
    s->renderer = ov_render::testing::offscreen_renderer(32, 32);
    ov_render::shots::ensure_world(*s->renderer);
    s->world.insert_resource(ov_world::origin::RenderOrigin{});
    auto mesh = std::make_shared<ov_world::ground::GroundMesh>();
    mesh->vertices.resize(ov_app::game::kChunkVertices);
    for (int i = 0; i < kSide; ++i) {
      for (int j = 0; j < kSide; ++j) {
        ov_world::streaming::Chunk chunk;
        chunk.coord = {i - kSide / 2, j - kSide / 2};
        const ov_ecs::Entity e = s->world.spawn(std::move(chunk), ov_app::terrain::TerrainMesh{mesh, 1});
        s->keys.push_back(e.to_bits());
      }
    }
    ov_app::game::sync_terrain_step(s->world, *s->renderer);
    s->renderer->queue.submit({});
    s->renderer->device.poll(ov_gpu::PollType::Wait);
    return s;
  }();
  return *made;
}

// Submits what the last 64 iterations staged, outside the timing.
void flush_every_64(benchmark::State& state, std::uint64_t& n, const Scene& s) {
  if (++n % 64 != 0) return;
  state.PauseTiming();
  s.renderer->queue.submit({});
  s.renderer->device.poll(ov_gpu::PollType::Wait);
  state.ResumeTiming();
}

void BM_SyncTerrainUnchanged(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    ov_app::game::sync_terrain_step(s.world, *s.renderer);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SyncTerrainUnchanged);

void BM_KeyWalk(benchmark::State& state) {
  Scene& s = scene();
  const std::unordered_set<std::uint64_t> set(s.keys.begin(), s.keys.end());
  for (auto _ : state) {
    std::size_t found = 0;
    for (const std::uint64_t key : s.keys) found += set.contains(key) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_KeyWalk);

void BM_SyncTerrainMoved(benchmark::State& state) {
  Scene& s = scene();
  std::uint64_t n = 0;
  for (auto _ : state) {
    auto& origin = s.world.resource_mut<ov_world::origin::RenderOrigin>().origin;
    origin[0] = origin[0] == 0.0 ? 64.0 : 0.0;
    ov_app::game::sync_terrain_step(s.world, *s.renderer);
    flush_every_64(state, n, s);
  }
}
BENCHMARK(BM_SyncTerrainMoved);

void BM_RawPlaceWrites(benchmark::State& state) {
  Scene& s = scene();
  std::vector<ov_gpu::Buffer> places;
  for (const auto& [key, record] : s.renderer->world.passes().terrain.chunks) places.push_back(record.place);
  std::array<float, 4> bytes{0.0f, 0.0f, 0.0f, 0.0f};
  std::uint64_t n = 0;
  for (auto _ : state) {
    bytes[0] = bytes[0] == 0.0f ? 64.0f : 0.0f;
    for (const ov_gpu::Buffer& place : places) s.renderer->queue.write_buffer(place, 0, std::as_bytes(std::span(bytes)));
    flush_every_64(state, n, s);
  }
}
BENCHMARK(BM_RawPlaceWrites);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool unchanged = reporter.ratio("BM_SyncTerrainUnchanged", "BM_KeyWalk", 2.0);
  const bool moved = reporter.ratio("BM_SyncTerrainMoved", "BM_RawPlaceWrites", 2.0);
  ov_bench::TimesReporter::verdict(unchanged && moved);
  benchmark::Shutdown();
  return 0;
}
