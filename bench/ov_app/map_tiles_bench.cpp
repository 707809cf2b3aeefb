// One map tile through the "png" lane as the play flow's frame takes it (queued, run on the calling thread
// within the frame budget, taken back and placed into a slot with its atlas upload) beside `decode_png` of the
// same 256 × 256 picture's bytes. The lane adds a copy of the bytes, a queue round trip and the upload's copy
// of the pixels, so `BM_TileThroughLane` should stay within 1.1× of `BM_DecodePng`.
#include "ov_app/files/image_decode.hpp"
#include "ov_app/screens/map/tiles_frame.hpp"
#include "ov_assets/image/png.hpp"
#include "ov_assets/sample/png_writer.hpp"
#include "ov_platform/jobs.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

namespace tiles = ov_app::ui::screens::map::tiles;

// A shaded 256 × 256 tile, as the map pictures tool writes them: smooth enough to compress like one.
std::vector<std::uint8_t> tile_png() {
  ov_assets::sample::PngWriter w{256, 256, 8, ov_assets::sample::kRgba};
  for (std::uint32_t y = 0; y < 256; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      w.samples.insert(w.samples.end(), {static_cast<std::uint16_t>((x + y) / 2), static_cast<std::uint16_t>(x),
                                         static_cast<std::uint16_t>(200 - y / 4), 255});
    }
  }
  return w.bytes();
}

void BM_TileThroughLane(benchmark::State& state) {
  const std::vector<std::uint8_t> png = tile_png();
  auto queue = std::make_shared<ov_app::files::image_decode::DecodeQueue>();
  tiles::MapTiles map;
  std::uint64_t job = 0;
  for (auto _ : state) {
    ov_platform::jobs::reset_frame_budget();
    queue->push_waiting(job, png);
    map.arrived.push_back({job, tiles::Tile{tiles::Key{0, static_cast<std::uint32_t>(job % 64), 0}}});
    std::uint64_t uncollected = 1;
    tiles::take_decoded(map, ov_app::files::image_decode::run_decode_jobs(*queue, uncollected));
    benchmark::DoNotOptimize(map.uploads.back().rgba.data());
    map.uploads.clear();
    ++job;
  }
}
BENCHMARK(BM_TileThroughLane)->Unit(benchmark::kMicrosecond);

void BM_DecodePng(benchmark::State& state) {
  const std::vector<std::uint8_t> png = tile_png();
  for (auto _ : state) {
    auto decoded = ov_assets::image::decode_png(png);
    benchmark::DoNotOptimize(decoded->pixels.bytes().data());
  }
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMicrosecond);

}  // namespace
