// The map's two heavy steps beside their floors.
//
// `BM_RenderFog` paints the 1024 × 1024 fog picture of a 512-cell grid; `BM_BilinearFloor` is a plain
// bilinear sampling of the same grid into the same picture (one grey byte per pixel spread to four), with no
// noise and no rim: `render_fog` should stay within 3× of it.
//
// `BM_DrawMap` draws a map with 200 places (its header and side trees, icons, names, circles, fog, pictures);
// `BM_ReplayPushes` pushes the same quads again one by one through the overlay's `push_quad`: `draw_map` should
// stay within 1.5× of it. `BM_DrawMovingMap` draws the same map moving, where no label or ring can be copied
// from the drawing before: the cost of laying every piece out.
#include "ov_app/screens/map/draw.hpp"
#include "ov_app/screens/map/fog.hpp"
#include "ov_app/screens/map/interaction.hpp"
#include "ov_app/screens/map/model.hpp"
#include "ov_render/face/overlay/atlas.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace sm = ov_app::ui::screens::map;

constexpr std::uint32_t kSide = 512;

// Explored: a few round clearings and a band, as a played world shows after an hour.
std::vector<std::uint8_t> explored_grid() {
  std::vector<std::uint8_t> grid(std::size_t{kSide} * kSide, 0);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const int dx = static_cast<int>(x) - 200, dy = static_cast<int>(y) - 260;
      const bool clearing = dx * dx + dy * dy < 90 * 90 || (x > 300 && x < 340) || (y + x / 3) % 97 < 6;
      grid[x + std::size_t{y} * kSide] = clearing ? 1 : 0;
    }
  }
  return grid;
}

void BM_RenderFog(benchmark::State& state) {
  const sm::fog::FogJob job{explored_grid(), kSide, {0, 0, kSide}};
  for (auto _ : state) {
    sm::fog::FogPicture picture = sm::fog::render_fog(job);
    benchmark::DoNotOptimize(picture.data());
  }
}
BENCHMARK(BM_RenderFog)->Unit(benchmark::kMillisecond);

void BM_BilinearFloor(benchmark::State& state) {
  const std::vector<std::uint8_t> grid = explored_grid();
  std::vector<std::uint8_t> picture(sm::fog::kFogBytes);
  const double step = static_cast<double>(kSide) / sm::fog::kFogPixels;
  for (auto _ : state) {
    for (std::uint32_t py = 0; py < sm::fog::kFogPixels; ++py) {
      const double gy = std::max((py + 0.5) * step - 0.5, 0.0);
      const auto y0 = std::min(static_cast<std::uint32_t>(gy), kSide - 1), y1 = std::min(y0 + 1, kSide - 1);
      const double fy = gy - y0;
      for (std::uint32_t px = 0; px < sm::fog::kFogPixels; ++px) {
        const double gx = std::max((px + 0.5) * step - 0.5, 0.0);
        const auto x0 = std::min(static_cast<std::uint32_t>(gx), kSide - 1), x1 = std::min(x0 + 1, kSide - 1);
        const double fx = gx - x0;
        auto at = [&](std::uint32_t x, std::uint32_t y) { return static_cast<double>(grid[x + std::size_t{y} * kSide]); };
        const double v = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
        const auto a = static_cast<std::uint8_t>(255 - v * 255);
        std::uint8_t* out = &picture[(px + std::size_t{py} * sm::fog::kFogPixels) * 4];
        out[0] = 214;
        out[1] = 196;
        out[2] = 152;
        out[3] = a;
      }
    }
    benchmark::DoNotOptimize(picture.data());
  }
}
BENCHMARK(BM_BilinearFloor)->Unit(benchmark::kMillisecond);

// A 4096 m realm with 200 places, all found, some heard of, two postings, at a zoom that shows them all.
sm::MapScreen busy_map() {
  sm::MapScreen map;
  map.realm = sm::MapRealm{0, 64};
  map.realm_name = "Bench Vale";
  static constexpr const char* kKinds[] = {"town", "village", "camp", "cave", "ruin", "shrine", "landmark", "waystone"};
  std::vector<sm::model::Site> sites;
  std::vector<sm::model::NamedPoint> waystones;
  std::uint32_t h = 2166136261u;
  for (std::uint32_t i = 0; i < 200; ++i) {
    h = (h ^ i) * 16777619u;
    const double x = 64 + (h % 3968), z = 64 + ((h >> 12) % 3968);
    const std::string kind = kKinds[i % 8];
    sites.push_back({x, z, "Place " + std::to_string(i), "", kind, 0});
    if (kind == "waystone") waystones.push_back({x, z, "Stone " + std::to_string(i)});
  }
  map.places = sm::model::build_places(sites, waystones);
  map.waystones = waystones;
  map.model.place_found.assign(map.places.size(), 1);
  map.model.found.assign(waystones.size(), 1);
  for (std::uint32_t i = 0; i < 200; i += 9) map.model.rumoured.push_back(i);
  sm::model::PostingView posting;
  posting.x = 1800;
  posting.z = 2100;
  posting.radius = 240;
  map.model.postings = {posting, posting};
  map.player = sm::MapPlayer{2048, 2048, 0.3};
  map.fog.side = kSide;
  map.fog.cells = explored_grid();
  map.fog.shown = sm::fog::FogWindow{0, 0, kSide};
  map.zoom = 0.2;
  sm::reset_for_opening(map, 0);
  const ov_platform::input::InputFrame nothing;
  sm::map_screen(map, {.input = &nothing, .screen_size = {1280, 800}, .dt = 1.0f / 60});
  return map;
}

void BM_DrawMap(benchmark::State& state) {
  const sm::MapScreen map = busy_map();
  ov_render::overlay::QuadList list;
  for (auto _ : state) {
    list.reset();
    sm::draw::draw_map(map, list, 1.25f);
    benchmark::DoNotOptimize(list.quads.data());
  }
  state.counters["quads"] = static_cast<double>(list.quads.size());
}
BENCHMARK(BM_DrawMap)->Unit(benchmark::kMicrosecond);

// The same map moving: two drawings in turn whose view lies a quarter unit apart, so that no label or ring is
// as the drawing before left it (what a still map keeps between drawings is laid out again every time).
void BM_DrawMovingMap(benchmark::State& state) {
  const sm::MapScreen map = busy_map();
  sm::MapScreen moved = map;
  moved.centre[0] -= 0.25 / moved.zoom;
  for (sm::math::MapMark& mark : moved.marks) mark.x += 0.25f;
  ov_render::overlay::QuadList list;
  bool odd = false;
  for (auto _ : state) {
    list.reset();
    sm::draw::draw_map(odd ? moved : map, list, 1.25f);
    odd = !odd;
    benchmark::DoNotOptimize(list.quads.data());
  }
}
BENCHMARK(BM_DrawMovingMap)->Unit(benchmark::kMicrosecond);

void BM_ReplayPushes(benchmark::State& state) {
  const sm::MapScreen map = busy_map();
  ov_render::overlay::QuadList drawn;
  sm::draw::draw_map(map, drawn, 1.25f);
  ov_render::overlay::QuadList list;
  for (auto _ : state) {
    list.reset();
    for (const ov_render::overlay::OverlayQuad& q : drawn.quads) ov_render::overlay::push_quad(list, q, true);
    benchmark::DoNotOptimize(list.quads.data());
  }
}
BENCHMARK(BM_ReplayPushes)->Unit(benchmark::kMicrosecond);

}  // namespace
