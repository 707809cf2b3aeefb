// The frame sync's own cost on a frame with nothing to hand over (no chunks, settings unchanged, the world
// passes installed), without the renderer's frame call:
//   BM_SyncSteps   the frame start and the ten steps, each with its record, and the frame input
//   BM_Floor       ten clock reads with ten span appends and one copy of the knob record
// The ratio BM_SyncSteps / BM_Floor should stay at or below 3. BM_SyncSteps also gives each step's share in
// ns a frame (its counters; the first step's holds the frame start).
#include "ov_app/shell/app.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/frame/knobs.hpp"
#include "ov_app/game/sync_frame.hpp"
#include "ov_app/game/play_world.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "common/times_reporter.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace {

struct Scene {
  ov_platform::testing::ScratchDir data;
  ov_app::GameState game;
  std::unique_ptr<ov_render::Renderer> renderer;
};

// The first frames hand over what a steady frame does not (on lavapipe the water's and the figures' first
// builds took about 0.8 s in all): run off the clock, else the benchmark's first run, charged with them, was a
// single iteration and every repetition was cut as short (the second frame is already a steady one).
void settle(Scene& s) {
  ov_app::game::SpanList spans;
  ov_app::game::SyncInput input;
  for (int frame = 0; frame < 8; ++frame) {
    s.renderer->overlay_quads.reset();
    spans.spans.clear();
    spans.mark = std::chrono::steady_clock::now();
    ov_app::game::sync_steps(s.game, *s.renderer, spans, input);
    static_cast<void>(s.renderer->queue.submit({}));
    static_cast<void>(s.renderer->device.poll(ov_gpu::PollType::Wait));
  }
}

Scene& scene() {
  static Scene* made = [] {
    auto* s = new Scene;
    ov_app::build_play_world(s->game, (s->data.path() / "no such folder").string());
    ov_app::game::set_up_game(s->game);
    s->game.play_world.resource_mut<ov_world::MenusOnly>().value = false;
    s->renderer = ov_render::testing::offscreen_renderer(64, 64);
    ov_render::shots::ensure_world(*s->renderer);
    settle(*s);
    return s;
  }();
  return *made;
}

void BM_SyncSteps(benchmark::State& state) {
  Scene& s = scene();
  ov_app::game::SpanList spans;
  spans.spans.reserve(32);
  ov_app::game::SyncInput input;
  // Each step's own time over the run (the first also holds the frame start), to show where a frame goes.
  std::array<double, ov_app::game::kStepNames.size()> step_ms{};
  std::uint32_t since_submit = 0;
  for (auto _ : state) {
    // The frame call submits the staged buffer writes and empties the overlay's quads; without that the
    // writes and the loading banner's text piled up over the run, and their growth (fresh pages) was
    // charged to the steps. Submitted off the clock every 64 frames, as the frame call would each frame.
    if (++since_submit == 64) {
      state.PauseTiming();
      static_cast<void>(s.renderer->queue.submit({}));
      static_cast<void>(s.renderer->device.poll(ov_gpu::PollType::Wait));
      since_submit = 0;
      state.ResumeTiming();
    }
    s.renderer->overlay_quads.reset();
    spans.spans.clear();
    spans.mark = std::chrono::steady_clock::now();
    ov_app::game::sync_steps(s.game, *s.renderer, spans, input);
    for (std::size_t i = 0; i < spans.spans.size() && i < step_ms.size(); ++i) step_ms[i] += spans.spans[i].ms;
    benchmark::DoNotOptimize(spans.spans.data());
    benchmark::DoNotOptimize(&input);
  }
  for (std::size_t i = 0; i < step_ms.size(); ++i) {
    state.counters[std::string(ov_app::game::kStepNames[i])] =
        benchmark::Counter(step_ms[i] * 1e6 / static_cast<double>(state.iterations()));  // ns a frame
  }
}
BENCHMARK(BM_SyncSteps);

void BM_Floor(benchmark::State& state) {
  Scene& s = scene();
  ov_app::game::SpanList spans;
  spans.spans.reserve(32);
  for (auto _ : state) {
    spans.spans.clear();
    spans.mark = std::chrono::steady_clock::now();
    for (const std::string_view name : ov_app::game::kStepNames) {
      ov_app::game::record_span(spans, name, std::chrono::steady_clock::now());
    }
    ov_app::quality::QualityKnobs knobs = ov_app::game::quality_knobs(s.game.play_world);
    benchmark::DoNotOptimize(&knobs);
    benchmark::DoNotOptimize(spans.spans.data());
  }
}
BENCHMARK(BM_Floor);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool met = reporter.ratio("BM_SyncSteps", "BM_Floor", 3.0);
  if (const auto steps = reporter.times.find("BM_SyncSteps"); steps != reporter.times.end()) {
    fmt::print("{:.0f} ns a frame\n", steps->second);
  }
  ov_bench::TimesReporter::verdict(met);
  benchmark::Shutdown();
  return 0;
}
