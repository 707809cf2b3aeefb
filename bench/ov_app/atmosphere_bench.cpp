// The atmosphere's per-frame and per-light costs beside their floors: the air system's run over a world of
// one loaded chunk (`BM_AirSystem`) beside the sky computation alone (`BM_SkyCompute`): the gathering, easing
// and overrides should stay within 1.3× of it; and the land shadow sweep over a 512 × 512 far map
// (`BM_ShadowSweep`) beside a plain bilinear pass over the same map (`BM_BilinearPass`): within 3×.
#include "ov_app/air.hpp"
#include "ov_app/game/quality.hpp"
#include "ov_app/terrain_light.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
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

}  // namespace
