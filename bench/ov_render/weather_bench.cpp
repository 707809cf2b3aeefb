// Costs of the sky and weather side of the renderer, each beside the plainest work of its kind in one run:
// - `sky::life_map` beside a plain loop over the same cell hashes and curves, target at most 1.5 times;
// - 1000 `TrailWindow::stamp` calls beside a plain append of 1000 records, target at most 1.5 times;
// - the "snow trails" and "cave haze" recordings, and the rain shafts', mist's and rain's, each beside the same
//   commands straight through `ov_gpu`, on lavapipe, target at most 1.3 times (timed up to the encoder's
//   finish; the submission and the wait for the GPU are left out of the timing);
// - the three weather passes (28 rain shafts, 4000 drops with a bolt, 256 mist sprites and 24 banks) drawn at
//   640 × 360 on lavapipe and waited for, beside a clear of the same targets waited for: the figure is the
//   difference, the weather's cost a frame on a software GPU;
// - `sky::build_tables`, for the note.
// The machine is shared: compare with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_base/random.hpp"
#include "ov_render/face/sky/tables.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/sky/sky_life.hpp"
#include "ov_render/passes/weather/cave_haze.hpp"
#include "ov_render/passes/weather/rain_passes.hpp"
#include "ov_render/passes/weather/trails.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace ov_render;

// The clock moves on by one each iteration, so no call repeats the previous one's time. `map` is
// set up once outside the loop and reused, which keeps its setup out of the timing.
void BM_LifeMap(benchmark::State& state) {
  sky::LifeMap map{};
  double clock = 1000.0;
  for (auto _ : state) {
    sky::life_map({100, 200, 30, 40}, {static_cast<float>(clock), 7, 3, 0}, 5000.0, -7000.0, map);
    benchmark::DoNotOptimize(map.data());
    clock += 1.0;
  }
}
BENCHMARK(BM_LifeMap)->Unit(benchmark::kMicrosecond);

// Clamps x to 0..1 before the cubic, so the curve is flat outside that range and callers can pass
// fractions below 0 or above 1. For example 0.25 gives 0.0625 * 2.5 = 0.15625, and -3 gives 0.
double plain_smooth(double x) {
  x = x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x;
  return x * x * (3.0 - 2.0 * x);
}

void BM_PlainLifeLoop(benchmark::State& state) {
  // 64 * 64 cells of 4 bytes. The loop writes bytes 0 and 1 of each cell; bytes 2 and 3 keep the
  // vector's initial 0.
  std::vector<std::uint8_t> map(16384);
  double clock = 1000.0;
  for (auto _ : state) {
    // The shift binds tighter than the `|`, so this is 0x30007, made from the same 7 and 3 that
    // BM_LifeMap passes. The three salted products below give each cell separate hashes for its
    // period, its phase and its strength.
    const std::uint32_t seed = 3u << 16 | 7u;
    const std::uint32_t s1 = (seed ^ 0x51F1u) * 0x9E3779B1u, s2 = (seed ^ 0x51F2u) * 0x9E3779B1u,
                        s3 = (seed ^ 0x51F3u) * 0x9E3779B1u;
    // 64 rows by 64 columns of signed cell coordinates. Any 64 consecutive values differ in their
    // low six bits, so the `& 63` below reaches each cell of the map exactly once.
    for (std::int32_t z = -35; z < 29; ++z) {
      for (std::int32_t x = -32; x < 32; ++x) {
        // The products are taken unsigned because they have to wrap modulo 2^32; in signed
        // arithmetic the overflow would be undefined.
        const auto ux = static_cast<std::uint32_t>(x), uz = static_cast<std::uint32_t>(z);
        const std::uint32_t base = ux * 0x27D4EB2Du ^ uz * 0x165667B1u;
        // A hash of 0.5 gives a period of 480, in the unit of `clock`.
        const double period = 300.0 + 360.0 * ov_base::fmix32_unit(base ^ s1);
        // Phase plus elapsed cycles: the whole part numbers the cycle and the fraction `f` is the
        // position within it. With period 480, phase 0.25 and clock 1000, u is about 2.333, so k =
        // 2 and f is about 0.333.
        const double u = ov_base::fmix32_unit(base ^ s2) + clock / period;
        const double k = std::floor(u);
        const double f = u - k;
        // Goes through a signed integer first: converting a negative double straight to an
        // unsigned type is undefined, while int64 to uint32 wraps.
        const auto kk = static_cast<std::uint32_t>(static_cast<std::int64_t>(k));
        // The cycle number shifts both coordinates in the hash, so a cell draws a new strength
        // each cycle. The change falls at f = 0, where both channels below are 0.
        const double r = ov_base::fmix32_unit(((uz - 104729u * kk) * 0x165667B1u) ^ ((ux * 0x27D4EB2Du + 592893187u * kk) ^ s3));
        // Hashes below 0.25 leave the cell empty for this cycle; the rest map linearly from 0.45
        // up towards 1. For example r = 0.625 gives 0.45 + 0.375 * 0.55 / 0.75 = 0.725.
        const double a = r < 0.25 ? 0.0 : 0.45 + (r - 0.25) * 0.55 / 0.75;
        // The mask also wraps negative coordinates: z = -35 lands in row 29 and x = -32 in column
        // 32, so at = 4 * (29 * 64 + 32) = 7552.
        const std::size_t at = 4 * (static_cast<std::size_t>(z & 63) * 64 + static_cast<std::size_t>(x & 63));
        // Rises until f = 0.38, holds until 0.62 and is back at 0 when the cycle ends. The added
        // 0.5 turns the cast's truncation into rounding: a = 0.725 at f = 0.5 gives 185.375,
        // stored as 185. The largest possible sum, 255.5, still fits a byte.
        map[at] = static_cast<std::uint8_t>(255.0 * a * plain_smooth(f / 0.38) * (1.0 - plain_smooth((f - 0.62) / 0.38)) + 0.5);
        // Starts later than the first channel, rising from f = 0.08 to 0.5, then sinks between 0.6
        // and 0.95 to a quarter of its peak rather than to 0. With a = 1 it ends the cycle at 64.
        map[at + 1] = static_cast<std::uint8_t>(255.0 * a * plain_smooth((f - 0.08) / 0.42) *
                                                    (1.0 - 0.75 * plain_smooth((f - 0.6) / 0.35)) + 0.5);
      }
    }
    benchmark::DoNotOptimize(map.data());
    clock += 1.0;
  }
}
BENCHMARK(BM_PlainLifeLoop)->Unit(benchmark::kMicrosecond);

// The window lives across iterations, and the `follow` call is timed along with the 1000 stamps.
// The marks run from x = 4.0 to 43.96 at z = 20, the same figures BM_PlainAppend works from.
void BM_Stamps(benchmark::State& state) {
  TrailWindow w;
  for (auto _ : state) {
    w.follow(24.0, 24.0, 0.0f, true);
    for (int i = 0; i < 1000; ++i) w.stamp({4.0 + 0.04 * i, 20.0, 0.2f, 0.1f, {1, 0}, 0.5f});
    benchmark::DoNotOptimize(w.quads.data());
  }
}
BENCHMARK(BM_Stamps)->Unit(benchmark::kMicrosecond);

void BM_PlainAppend(benchmark::State& state) {
  std::vector<TrailQuad> quads;
  // Room for all 1000 records is made before the timing, and `clear` keeps the capacity, so no
  // append in the loop reallocates.
  quads.reserve(1024);
  for (auto _ : state) {
    quads.clear();
    for (int i = 0; i < 1000; ++i) {
      // Positions and sizes become fractions of a 48-unit window: the first mark lies at x = 4 /
      // 48, about 0.083, and z = 20 / 48, about 0.417.
      const float x = static_cast<float>((4.0 + 0.04 * i) / 48.0);
      const float z = static_cast<float>(20.0 / 48.0);
      const float r = 0.2f / 48.0f;
      // The first four numbers are a square around the centre, with the larger size, 0.2, as half
      // side on both axes.
      quads.push_back({{x - r, z - r, x + r, z + r}, {x, z, 0.2f / 48.0f, 0.1f / 48.0f}, {1, 0.5f, 1, 0}});
    }
    benchmark::DoNotOptimize(quads.data());
  }
}
BENCHMARK(BM_PlainAppend)->Unit(benchmark::kMicrosecond);

// `r` has to stay the first member: members are initialised in the order they are declared, and
// both passes are built from its device. Destruction runs in reverse, so the passes go before the
// renderer.
struct Gpu {
  std::unique_ptr<Renderer> r = testing::offscreen_renderer(64, 64);
  TrailsPass trails = trails_pass(r->device);
  cave_haze::CaveHazePass haze = cave_haze::cave_haze_pass(r->device);
  Gpu() {
    cave_haze::bind(haze, r->device, r->depth_view);
    haze.active = true;
  }
};

// Built on the first call and shared by both trails and haze benchmarks. They call it ahead of
// their loops, so making the renderer and the passes is not timed.
Gpu& gpu() {
  static Gpu g;
  return g;
}

// Submits the recorded work and waits for it outside the timing, so staged queue writes never pile up.
void settle(benchmark::State& state, Gpu& g, ov_gpu::CommandBuffer commands) {
  // `finish` has already run as the argument of this call, so it is inside the timing, while
  // submitting and waiting are not.
  state.PauseTiming();
  g.r->queue.submit({std::move(commands)});
  g.r->device.poll(ov_gpu::PollType::Wait);
  state.ResumeTiming();
}

// The order of the quads matters: 3 strips, then 1 fade, then 196 stamps up to the total of 200.
// BM_RawTrailsAndHazeRecording has these counts and offsets written into its draws, so a change
// here must be made there too.
TrailWindow busy_window() {
  TrailWindow w;
  w.reset = false;
  for (int i = 0; i < 3; ++i) w.quads.push_back(TrailQuad{{0, 0, 0.1f, 1}, {}, {0, 0, 0, 0}});
  w.quads.push_back(TrailQuad{{0, 0, 1, 1}, {}, {0, 1.0f / 255.0f, 0, 0}});
  while (w.quads.size() < 200) {
    w.quads.push_back(TrailQuad{{0.4f, 0.4f, 0.41f, 0.41f}, {0.405f, 0.405f, 0.004f, 0.002f}, {1, 0.5f, 1, 0}});
  }
  w.strips = 3;
  w.faded = 1;
  return w;
}

void BM_TrailsAndHazeRecording(benchmark::State& state) {
  Gpu& g = gpu();
  const TrailWindow full = busy_window();
  const View view{};
  for (auto _ : state) {
    // A fresh copy each iteration, so that every recording starts from the same 200 quads whatever
    // the call does to its window. The copy is timed; the raw benchmark makes it as well, which
    // keeps the two comparable.
    TrailWindow w = full;
    ov_gpu::CommandEncoder encoder = g.r->device.create_command_encoder("bench");
    record_trails(g.trails, w, g.r->queue, encoder, nullptr);
    cave_haze::record_cave_haze(g.haze, g.r->queue, encoder, view, false, nullptr, g.r->hdr_scene_view, 64, 64);
    ov_gpu::CommandBuffer commands = encoder.finish();
    settle(state, g, std::move(commands));
    timing::take_frame_counts();
  }
}
// The count is fixed because the library would otherwise repeat until the timed part alone filled
// its minimum time, with an untimed GPU wait added to every iteration.
BENCHMARK(BM_TrailsAndHazeRecording)->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_RawTrailsAndHazeRecording(benchmark::State& state) {
  Gpu& g = gpu();
  const TrailWindow full = busy_window();
  const View view{};
  for (auto _ : state) {
    TrailWindow w = full;
    ov_gpu::CommandEncoder encoder = g.r->device.create_command_encoder("bench");
    g.r->queue.write_buffer(g.trails.quads, 0, std::as_bytes(std::span(w.quads)));
    {
      ov_gpu::RenderPass rp = encoder.begin_render_pass(
          {"snow trails", {{g.trails.view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}}});
      rp.set_bind_group(0, g.trails.group);
      rp.set_pipeline(g.trails.clear);
      // One instance per quad of `busy_window`, picked by first instance: strips from 0, the fade
      // from 3, stamps from 4. 3 + 1 + 196 covers the 200 quads written above.
      rp.draw(6, 3, 0, 0);
      rp.set_pipeline(g.trails.fill);
      rp.draw(6, 1, 0, 3);
      rp.set_pipeline(g.trails.stamp);
      rp.draw(6, 196, 0, 4);
      rp.end();
    }
    // Computed inside the loop because the block depends on the view and is part of the work being
    // compared.
    const cave_haze::Haze h = cave_haze::haze_block(view, g.haze.corner, 64, 64);
    g.r->queue.write_buffer(g.haze.haze, 0, std::as_bytes(std::span(&h, 1)));
    {
      ov_gpu::RenderPass rp = encoder.begin_render_pass(
          {"cave haze", {{g.r->hdr_scene_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {}}}});
      // The size must match the 64 × 64 renderer made in `Gpu`.
      rp.set_viewport(0.0f, 0.0f, 64.0f, 64.0f, 0.0f, 1.0f);
      rp.set_pipeline(g.haze.pipeline);
      rp.set_bind_group(0, g.haze.group);
      rp.draw(3);
      rp.end();
    }
    ov_gpu::CommandBuffer commands = encoder.finish();
    settle(state, g, std::move(commands));
  }
}
BENCHMARK(BM_RawTrailsAndHazeRecording)->Unit(benchmark::kMicrosecond)->Iterations(400);

// A storm frame's weather at 640 × 360, looking north from 10 m up.
struct WeatherGpu {
  // First for the same reason as in `Gpu`: `passes` takes the device and two layouts from it.
  std::unique_ptr<Renderer> r = testing::offscreen_renderer(640, 360);
  weather::WeatherPasses passes = weather::weather_passes(r->device, r->frame_view_layout, r->sky.layout);
  // Spelled as a full constructor call because a default member initialiser may not use plain
  // parentheses. Each entry starts as the pair 0 and `kNoHeight`.
  std::vector<std::array<float, 2>> heights = std::vector<std::array<float, 2>>(rain::kHeights, {0.0f, rain::kNoHeight});
  // Fills the state of all three passes once. The benchmarks then only record from it, so each
  // iteration works on the same frame.
  WeatherGpu() {
    FrameInput in;
    // The target is 0.25 up for 1 ahead, so the view tilts about 14 degrees above level.
    in.camera.view_proj = shots::look_at_perspective({0, 10, 0}, {0, 10.25f, -1}, 1.2f, 640.0f / 360.0f);
    in.camera.eye = {0, 10, 0};
    in.camera.width = 640;
    in.camera.height = 360;
    write_frame_views(*r, in, nullptr);
    rain_shafts::ShaftsState& sh = passes.shafts_state;
    sh.block.color = {0.4f, 0.4f, 0.45f, 10.0f};
    // The shafts spiral outwards around the eye, beginning 2500 m straight ahead. With 28 of them
    // the last is 24100 m away, after about one and a half turns.
    for (std::uint32_t k = 0; k < rain_shafts::kShafts; ++k) {
      const float angle = 0.35f * static_cast<float>(k);
      const float d = 2500.0f + 800.0f * static_cast<float>(k);
      sh.block.a[k] = {d * std::sin(angle), -d * std::cos(angle), 900.0f, 0.7f};
      sh.block.b[k] = {1450.0f, -50.0f, 0.3f, 0.1f * static_cast<float>(k % 10)};
    }
    rain_shafts::set_count(sh, rain_shafts::kShafts);
    rain::Weather w;
    w.strength = 0.8f;
    w.time = 12.0;
    w.eye = {0, 10, 0};
    w.slant = {0.8f, 0.0f, -24.0f, -24.0f};
    w.rain_color = {0.5f, 0.52f, 0.56f};
    w.heights = heights;
    rain::update(passes.rain_state, &w);
    // Taken in pairs, the points form two segments, which is why the joint at (2, 150, -250)
    // appears twice.
    const std::vector<Vec4> bolt = {{-3, 200, -250, 1}, {2, 150, -250, 1}, {2, 150, -250, 1}, {-1, 100, -250, 1}};
    rain::set_bolts(passes.rain_state, bolt);
    mist::MistState& m = passes.mist_state;
    m.block.color = {0.8f, 0.8f, 0.85f, 3.0f};
    for (std::uint32_t k = 0; k < mist::kBanks; ++k) {
      // Six banks to a row, x from -50 to 50 in steps of 20, each further row 10 m deeper. Bank 23
      // lies at x = 50, z = -60.
      m.block.banks[k] = {static_cast<float>(k % 6) * 20.0f - 50.0f, 0.0f, -30.0f - 10.0f * static_cast<float>(k / 6), 12.0f};
      // Alphas are packed four to a vector: bank 7 is element 3 of vector 1.
      m.block.alpha[k / 4][k % 4] = 0.5f;
    }
    for (std::uint32_t k = 0; k < mist::kParts; ++k) {
      // Sixteen sprites to a row, 6 m apart from x = -45 to 45, the rows 3 m apart starting at z =
      // -8.
      m.block.parts[k] = {static_cast<float>(k % 16) * 6.0f - 45.0f, 1.0f, -8.0f - 3.0f * static_cast<float>(k / 16), 6.0f};
      m.block.part_color[k] = {0.8f, 0.8f, 0.85f, 0.1f};
      m.block.part_ground[k] = {0.5f, 1.0f, 0.0f, 0.0f};
    }
    mist::set_counts(m, mist::kBanks, mist::kParts);
  }
  // The pass holds no draws: its load operations do the clearing, and the weather passes recorded
  // afterwards load what it stored.
  void clear(ov_gpu::CommandEncoder& encoder) {
    encoder
        .begin_render_pass({"scene",
                            {{r->hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0.05, 0.05, 0.05, 1}}},
                            ov_gpu::RenderPassDepthStencilAttachment{r->depth_view, ov_gpu::LoadOp::Clear,
                                                                     ov_gpu::StoreOp::Store, 0.0f}})
        .end();
  }
  // Takes the encoder by value, so callers move theirs in and are done with it. Nothing here
  // pauses the clock: in the two drawn benchmarks the submission and the GPU's work are what is
  // measured.
  void wait(ov_gpu::CommandEncoder encoder) {
    r->queue.submit({encoder.finish()});
    r->device.poll(ov_gpu::PollType::Wait);
    timing::take_frame_counts();
  }
};

WeatherGpu& weather_gpu() {
  static WeatherGpu g;
  return g;
}

void BM_WeatherPassesDrawn(benchmark::State& state) {
  WeatherGpu& g = weather_gpu();
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = g.r->device.create_command_encoder("bench");
    g.clear(encoder);
    weather::record_rain_shafts(scene_context(*g.r), g.r->sky.group, g.passes, encoder);
    weather::record_mist(scene_context(*g.r), g.passes, encoder);
    weather::record_rain(scene_context(*g.r), g.passes, encoder);
    g.wait(std::move(encoder));
  }
}
BENCHMARK(BM_WeatherPassesDrawn)->Unit(benchmark::kMillisecond)->Iterations(60);

// Does everything BM_WeatherPassesDrawn does except the three weather recordings, so subtracting
// its time leaves their cost.
void BM_WeatherClearDrawn(benchmark::State& state) {
  WeatherGpu& g = weather_gpu();
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = g.r->device.create_command_encoder("bench");
    g.clear(encoder);
    g.wait(std::move(encoder));
  }
}
BENCHMARK(BM_WeatherClearDrawn)->Unit(benchmark::kMillisecond)->Iterations(60);

// The storm frame's shafts, mist and rain recorded (block writes, passes, draws) up to the encoder's finish.
void BM_WeatherRecording(benchmark::State& state) {
  WeatherGpu& g = weather_gpu();
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = g.r->device.create_command_encoder("bench");
    weather::record_rain_shafts(scene_context(*g.r), g.r->sky.group, g.passes, encoder);
    weather::record_mist(scene_context(*g.r), g.passes, encoder);
    weather::record_rain(scene_context(*g.r), g.passes, encoder);
    ov_gpu::CommandBuffer commands = encoder.finish();
    // The same steps as `settle`, written out because that function takes a `Gpu` and not a
    // `WeatherGpu`.
    state.PauseTiming();
    g.r->queue.submit({std::move(commands)});
    g.r->device.poll(ov_gpu::PollType::Wait);
    timing::take_frame_counts();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WeatherRecording)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same writes, passes and draws straight through `ov_gpu`.
void BM_RawWeatherRecording(benchmark::State& state) {
  WeatherGpu& g = weather_gpu();
  Renderer& r = *g.r;
  weather::WeatherPasses& w = g.passes;
  // Opens a pass that loads colour and depth instead of clearing them, with the viewport and group
  // 0 that all three draws share. The pass is returned still open: the caller binds its own groups
  // from 1 up and has to end it before the next one begins.
  const auto scene_pass = [&](ov_gpu::CommandEncoder& encoder, const char* label) {
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = label,
         .color_attachments = {{r.hdr_scene_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}},
         .depth_stencil_attachment =
             ov_gpu::RenderPassDepthStencilAttachment{r.depth_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, 0.0f}});
    pass.set_viewport(0.0f, 0.0f, 640.0f, 360.0f, 0.0f, 1.0f);
    pass.set_bind_group(0, r.views.frame_view_group);
    return pass;
  };
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = r.device.create_command_encoder("bench");
    r.queue.write_buffer(w.shafts_buffer, 0, std::as_bytes(std::span(&w.shafts_state.block, 1)));
    {
      ov_gpu::RenderPass pass = scene_pass(encoder, "shafts");
      pass.set_pipeline(w.shafts);
      pass.set_bind_group(1, r.sky.group);
      pass.set_bind_group(2, w.shafts_group);
      // Six vertices a shaft, so 28 shafts make 168.
      pass.draw(6 * w.shafts_state.count, 1, 0, 0);
      pass.end();
    }
    r.queue.write_buffer(w.mist_buffer, 0, std::as_bytes(std::span(&w.mist_state.block, 1)));
    {
      ov_gpu::RenderPass pass = scene_pass(encoder, "mist");
      pass.set_pipeline(w.mist);
      pass.set_bind_group(1, w.mist_group);
      pass.draw(mist::mist_vertices(w.mist_state), 1, 0, 0);
      pass.end();
    }
    r.queue.write_buffer(w.rain_buffer, 0, std::as_bytes(std::span(&w.rain_state.block, 1)));
    {
      ov_gpu::RenderPass pass = scene_pass(encoder, "rain");
      pass.set_bind_group(1, w.rain_group);
      pass.set_pipeline(w.rain);
      // One draw covers both: two vertices for each drop, then the bolt's. 4000 drops take up the
      // first 8000 vertices.
      pass.draw(2 * w.rain_state.drops + w.rain_state.bolt_vertices, 1, 0, 0);
      pass.end();
    }
    ov_gpu::CommandBuffer commands = encoder.finish();
    state.PauseTiming();
    r.queue.submit({std::move(commands)});
    r.device.poll(ov_gpu::PollType::Wait);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RawWeatherRecording)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Stands alone, with no plain counterpart to compare against; passing the result to
// `DoNotOptimize` keeps the build from being dropped as unused.
void BM_SkyTables(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sky::build_tables());
}
BENCHMARK(BM_SkyTables)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Expands to `main`, which runs the benchmarks registered above, so a program can hold it only
// once.
BENCHMARK_MAIN();
