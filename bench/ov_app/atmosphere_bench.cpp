// The atmosphere's per-frame and per-light costs beside their floors: the air system's run over a world of
// one loaded chunk (`BM_AirSystem`) beside the sky computation alone (`BM_SkyCompute`): the gathering, easing
// and overrides should stay within 1.3× of it; and the land shadow sweep over a 512 × 512 far map
// (`BM_ShadowSweep`) beside a plain bilinear pass over the same map (`BM_BilinearPass`): within 3×; the cave
// haze field over a window with a cave tunnel (`BM_CaveHazeField`) beside the distance field of its classes
// alone (`BM_DistanceToOpen`): within 2×; and the mist placement per chunk over 289 chunks beside 9
// (`BM_MistPlacement/289`, `/9`, per item): within 1.2×.
#include "ov_app/frame/knobs.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/air/cave_haze.hpp"
#include "ov_app/present/air/mist.hpp"
#include "ov_app/present/ground/terrain_light.hpp"
#include "ov_world/cave_light.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

ov_render::sky::SkyInput stormy_input(double clock) {
  ov_render::sky::SkyInput in = ov_render::sky::default_input();
  in.weather = {0.7f, 0.5f, 0.8f, 0.2f, 0.4f};
  in.time_of_day = 0.2f;
  in.clock = static_cast<float>(clock);
  in.view_x = 30.0;
  in.view_z = 30.0;
  in.view_height = 12.0f;
  return in;
}

void BM_SkyCompute(benchmark::State& state) {
  double clock = 0.0;
  for (auto _ : state) {
    clock += 1.0 / 60.0;
    benchmark::DoNotOptimize(ov_render::sky::compute(stormy_input(clock)));
  }
}
BENCHMARK(BM_SkyCompute)->Unit(benchmark::kMicrosecond);

void BM_AirSystem(benchmark::State& state) {
  ov_ecs::World world;
  ov_app::air::init_air_resources(world);
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.insert_resource(ov_app::game::Clock{});
  world.insert_resource(ov_app::game::FrameTime{1.0 / 60.0});
  world.insert_resource(ov_world::sky::Weather{0.7f, 0.5f, 0.8f, 0.2f, 0.4f});
  world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{30.0, 12.0, 30.0});
  ov_world::chunk_data::ChunkData data;
  data.heights.assign(4225, 10.0f);
  data.water.assign(4225, NAN);
  ov_world::streaming::ChunkIndex index;
  index.chunks[{0, 0}] = world.spawn(ov_world::chunk_data::ChunkContent::make(std::move(data)));
  world.insert_resource(std::move(index));
  for (auto _ : state) {
    world.resource_mut<ov_app::game::Clock>().seconds += 1.0 / 60.0;
    ov_app::air::update_air(world);
    benchmark::DoNotOptimize(world.resource<ov_app::air::Air>().sky.data());
  }
}
BENCHMARK(BM_AirSystem)->Unit(benchmark::kMicrosecond);

constexpr std::uint32_t kSide = 512;

const std::vector<float>& far_heights() {
  static const auto& h = *new std::vector<float>([] {
    std::vector<float> v(std::size_t{kSide} * kSide);
    for (std::uint32_t z = 0; z < kSide; ++z) {
      for (std::uint32_t x = 0; x < kSide; ++x) {
        v[std::size_t{z} * kSide + x] = 300.0f * std::sin(0.02f * static_cast<float>(x)) * std::cos(0.03f * static_cast<float>(z));
      }
    }
    return v;
  }());
  return h;
}

ov_app::terrain_light::LandGrid far_grid() {
  ov_app::terrain_light::LandGrid g;
  g.nx = kSide;
  g.nz = kSide;
  g.cell = 64.0f;
  g.heights = far_heights();
  return g;
}

void BM_ShadowSweep(benchmark::State& state) {
  const auto grid = far_grid();
  for (auto _ : state) benchmark::DoNotOptimize(ov_app::terrain_light::shadow_heights(grid, {0.55f, 0.5f, 0.67f}));
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ShadowSweep)->Unit(benchmark::kMillisecond);

// A plain pass over the same map: every point mixes two neighbours of the previous line bilinearly.
void BM_BilinearPass(benchmark::State& state) {
  const auto& h = far_heights();
  for (auto _ : state) {
    std::vector<float> out(h.size(), -1e6f);
    for (std::size_t line = 1; line < kSide; ++line) {
      for (std::size_t j = 0; j + 1 < kSide; ++j) {
        const float a = h[j * kSide + line - 1], b = h[(j + 1) * kSide + line - 1];
        out[j * kSide + line] = a + (b - a) * 0.37f;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_BilinearPass)->Unit(benchmark::kMillisecond);

// A chunk of rolling ground with a pond and, when `cave`, a tunnel under rock open at one end.
ov_world::chunk_data::ChunkData bench_chunk(std::int32_t i, std::int32_t j, bool cave) {
  ov_world::chunk_data::ChunkData d;
  d.coord = {i, j};
  d.heights.resize(4225);
  d.water.assign(4225, NAN);
  d.ground_a.assign(4225, 0);
  for (std::size_t z = 0; z < 65; ++z) {
    for (std::size_t x = 0; x < 65; ++x) {
      const double wx = 64.0 * i + static_cast<double>(x), wz = 64.0 * j + static_cast<double>(z);
      d.heights[z * 65 + x] = static_cast<float>(10.0 + 3.0 * std::sin(0.09 * wx) * std::cos(0.07 * wz));
      if (std::hypot(static_cast<double>(x) - 20.0, static_cast<double>(z) - 40.0) < 9.0) {
        d.water[z * 65 + x] = d.heights[z * 65 + x] + 0.5f;
      }
    }
  }
  if (cave) {
    ov_world::chunk_data::CaveLayer layer;
    layer.floor.assign(4225, NAN);
    layer.roof.assign(4225, NAN);
    for (std::size_t z = 20; z <= 24; ++z) {
      for (std::size_t x = 8; x <= 56; ++x) {
        const float h = d.heights[z * 65 + x];
        layer.floor[z * 65 + x] = h - 5.0f;
        layer.roof[z * 65 + x] = x == 8 ? h : h - 2.0f;
      }
    }
    d.cave = layer;
  }
  return d;
}

// The 5 × 5 chunks under a window at (0, 0): every other one with a tunnel.
const std::vector<ov_world::chunk_data::ChunkData>& window_chunks() {
  static const auto& chunks = *new std::vector<ov_world::chunk_data::ChunkData>([] {
    std::vector<ov_world::chunk_data::ChunkData> v;
    for (std::int32_t j = -1; j <= 3; ++j) {
      for (std::int32_t i = -1; i <= 3; ++i) v.push_back(bench_chunk(i, j, (i + j) % 2 == 0));
    }
    return v;
  }());
  return chunks;
}

void BM_CaveHazeField(benchmark::State& state) {
  std::vector<ov_app::cave_haze::FieldChunk> field;
  for (const auto& c : window_chunks()) field.push_back({c.coord.i, c.coord.j, &c});
  std::vector<ov_app::cave_haze::HazeCell> cells;
  for (auto _ : state) {
    cells.assign(ov_app::cave_haze::kCells, {});
    benchmark::DoNotOptimize(ov_app::cave_haze::build_field({0.0, 0.0}, field, cells));
  }
}
BENCHMARK(BM_CaveHazeField)->Unit(benchmark::kMillisecond);

// The distance field alone, over the classes of the same window.
void BM_DistanceToOpen(benchmark::State& state) {
  using ov_world::cave_light::PointClass;
  std::vector<PointClass> classes(ov_app::cave_haze::kCells, PointClass::None);
  for (const auto& c : window_chunks()) {
    if (!c.cave) continue;
    for (std::size_t z = 0; z < 65; ++z) {
      for (std::size_t x = 0; x < 65; ++x) {
        const std::int64_t col = 64 * c.coord.i + static_cast<std::int64_t>(x);
        const std::int64_t row = 64 * c.coord.j + static_cast<std::int64_t>(z);
        if (col < 0 || col > 255 || row < 0 || row > 255) continue;
        const std::size_t v = z * 65 + x;
        classes[static_cast<std::size_t>(row * 256 + col)] =
            ov_world::cave_light::classify(c.heights[v], c.cave->floor[v], c.cave->roof[v]);
      }
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(ov_world::cave_light::distance_to_open(classes, 256));
}
BENCHMARK(BM_DistanceToOpen)->Unit(benchmark::kMillisecond);

// Mist placement jobs for n chunks (a square of chunks around the world's zero), per chunk.
void BM_MistPlacement(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto side = static_cast<std::int32_t>(std::lround(std::sqrt(static_cast<double>(n))));
  const std::int32_t half = side / 2;
  std::vector<std::shared_ptr<const ov_world::chunk_data::ChunkData>> grid;
  for (std::int32_t j = -half - 1; j <= half + 1; ++j) {
    for (std::int32_t i = -half - 1; i <= half + 1; ++i) {
      grid.push_back(std::make_shared<const ov_world::chunk_data::ChunkData>(bench_chunk(i, j, (i * 7 + j) % 5 == 0)));
    }
  }
  const std::int32_t row = side + 2;
  std::vector<ov_app::mist::MistJob> jobs;
  for (std::int32_t j = -half; j <= half; ++j) {
    for (std::int32_t i = -half; i <= half; ++i) {
      ov_app::mist::MistJob job{{i, j}, {}};
      for (std::int32_t dz = -1; dz <= 1; ++dz) {
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
          job.around[static_cast<std::size_t>((dx + 1) + 3 * (dz + 1))] =
              grid[static_cast<std::size_t>((j + dz + half + 1) * row + (i + dx + half + 1))];
        }
      }
      jobs.push_back(std::move(job));
    }
  }
  for (auto _ : state) {
    for (const auto& job : jobs) benchmark::DoNotOptimize(ov_app::mist::place_spots(job));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(jobs.size()));
}
BENCHMARK(BM_MistPlacement)->Arg(9)->Arg(289)->Unit(benchmark::kMillisecond);

}  // namespace
