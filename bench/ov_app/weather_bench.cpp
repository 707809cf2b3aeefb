// The frame sync's weather per frame beside its floor: the distant rain shafts, the bolt, the rain's height
// grid over nine chunks with 40 trees each and the mist sprites of both layers (`BM_WeatherFrame`), beside
// copying the same three GPU blocks (`BM_WeatherBlocksCopy`, 36 kB a frame). The figure is the main thread's
// time a frame.
#include "ov_app/present/air/mist.hpp"
#include "ov_app/present/air/rain.hpp"
#include "ov_render/face/weather/mist.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Builds one fixed scene and times two loops over it. The scene's constructor fills nine chunks
// and stores a pointer to each in its neighbour table, so a Scene must stay where it was built: a
// copy would still point into the old one. The first loop runs the fills in frame order and reuses
// its scratch and state objects, while the second only copies the blocks those states hold.
struct Scene {
  std::array<ov_world::chunk_data::ChunkData, 9> chunks;
  ov_app::neighbours::ChunkNeighbours around{2, 3, {}};
  Scene() {
    for (std::size_t k = 0; k < 9; ++k) {
      ov_world::chunk_data::ChunkData& c = chunks[k];
      // 4225 is 65 × 65 samples. The heights repeat every 65, rising from 20.0 to 23.2, and every
      // water sample is NaN.
      c.heights.resize(4225);
      c.water.assign(4225, std::numeric_limits<float>::quiet_NaN());
      for (std::size_t n = 0; n < 4225; ++n) c.heights[n] = 20.0f + 0.05f * static_cast<float>(n % 65);
      c.model_names = {"oak/tree"};
      for (int p = 0; p < 40; ++p) {
        ov_world::chunk_data::Placement placement;
        // Eight columns 8 apart and five rows 12 apart: p = 39 gives x = 7 × 8 + 2 = 58 and z = 4
        // × 12 + 3 = 51.
        placement.position = {static_cast<float>(p % 8) * 8.0f + 2.0f, 21.0f, static_cast<float>(p / 8) * 12.0f + 3.0f};
        placement.scale = {1.2f, 1.3f, 1.0f};
        c.placements.push_back(placement);
      }
      around.contents[k] = &c;
    }
  }
};

void BM_WeatherFrame(benchmark::State& state) {
  Scene scene;
  ov_app::rain::RainScratch scratch;
  std::vector<ov_app::mist::MistParticle> parts;
  auto shafts = std::make_unique<ov_render::rain_shafts::ShaftsState>();
  auto rain = std::make_unique<ov_render::rain::RainState>();
  auto mist = std::make_unique<ov_render::mist::MistState>();
  // The clock moves a sixtieth of a second per iteration, so no two frames are filled for the same
  // time.
  double t = 3600.0;
  for (auto _ : state) {
    t += 1.0 / 60.0;
    ov_app::rain::ShaftScene s;
    s.gate = 1.0f;
    s.cloud_base = 1200.0f;
    s.sky.threshold = 0.3f;
    s.weather = {0.7f, 0.6f, 0.9f, 0.2f};
    s.storm_strength = 0.6f;
    // The focus lies 32 beyond the origin on x and z, and the origin is 64 times the neighbours'
    // (2, 3).
    s.focus = {160.0, 25.0, 224.0};
    s.origin = {128.0, 0.0, 192.0};
    s.time = t;
    ov_app::rain::fill_shafts(s, *shafts, scratch.shafts);
    ov_app::rain::fill_bolt(s, 1234, scratch.bolt, scratch.segments);
    ov_app::rain::NearScene near;
    near.amount = 0.6f;
    near.focus = s.focus;
    near.origin = s.origin;
    near.time = t;
    // The heights must be filled first, since near_weather reads them from the scratch. It may
    // return no record, and update then gets a null pointer.
    ov_app::rain::fill_heights(near, scene.around, scratch.heights);
    const auto record = ov_app::rain::near_weather(near, scratch.heights);
    ov_render::rain::update(*rain, record ? &*record : nullptr);
    ov_app::mist::MistLayers layers;
    layers.layer1_amount = 1.0f;
    layers.layer1_height = 1.4f;
    layers.layer2_on = true;
    layers.layer2_alpha = 0.1f;
    ov_app::mist::fill_parts(*mist, layers, scene.around, s.focus.x, s.focus.z, s.origin, t, 1234, parts);
    benchmark::DoNotOptimize(shafts->count);
    benchmark::DoNotOptimize(mist->parts);
  }
}
BENCHMARK(BM_WeatherFrame)->Unit(benchmark::kMicrosecond);

void BM_WeatherBlocksCopy(benchmark::State& state) {
  auto shafts = std::make_unique<ov_render::rain_shafts::ShaftsState>();
  auto rain = std::make_unique<ov_render::rain::RainState>();
  auto mist = std::make_unique<ov_render::mist::MistState>();
  // sizeof does not evaluate its operand, so the total is a compile-time constant although it is
  // written through run-time pointers.
  auto into = std::make_unique<std::array<std::byte, sizeof(shafts->block) + sizeof(rain->block) + sizeof(mist->block)>>();
  for (auto _ : state) {
    std::memcpy(into->data(), &shafts->block, sizeof(shafts->block));
    std::memcpy(into->data() + sizeof(shafts->block), &rain->block, sizeof(rain->block));
    std::memcpy(into->data() + sizeof(shafts->block) + sizeof(rain->block), &mist->block, sizeof(mist->block));
    benchmark::DoNotOptimize(into->data());
    // Makes the compiler treat the copied bytes as read, so it cannot drop the copies.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WeatherBlocksCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
