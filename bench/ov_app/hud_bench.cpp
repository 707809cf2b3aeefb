// The HUD build over its fullest frame (testing/hud_fixture.hpp's "full": 8 foe plates, 16 name tags, 8 action
// slots, 4 skill rows, 8 party rows, the run line with its outcome, the region banner, the headline, the law's
// choice dialog and the call wheel) onto a quad list, beside a floor that replays the same overlay calls from a
// recording of one drawing: what the HUD's rules, layout and text measuring add over the pushes themselves.
// `BM_DrawHud` should stay within 1.6× of `BM_ReplayFloor`; neither allocates once warm (allocs_per_frame).
#include "ov_app/hud/draw_hud.hpp"
#include "ov_app/testing/hud_fixture.hpp"
#include "ov_app/ui/draw.hpp"

#include "common/counting_new.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace {

namespace draw = ov_app::ui::draw;
namespace hud = ov_app::play::hud;

void report(benchmark::State& state, std::uint64_t allocations, std::size_t quads) {
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["quads"] = static_cast<double>(quads);
}

// The full HUD on a 1280 × 720 screen at pixel scale 1.
struct FullHud {
  hud::HudState state;
  hud::HudFrame frame;
  hud::HudScratch scratch;
  ov_render::overlay::QuadList list;
  FullHud() { ov_app::testing::hud_fixture("full", state, frame); }
  void draw() {
    list.reset();
    hud::HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = list, .pixel_scale = 1}, 1280, 720};
    hud::draw_hud(ctx, state, frame, {1280, 720}, scratch);
  }
};

void BM_ReplayFloor(benchmark::State& state) {
  FullHud full;
  draw::PushRecording recording;
  draw::set_recording(&recording);
  full.draw();
  draw::set_recording(nullptr);
  const std::size_t drawn = full.list.quads.size();
  for (int i = 0; i < 3; ++i) {
    full.list.reset();
    draw::replay(recording, full.list);
  }
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    full.list.reset();
    draw::replay(recording, full.list);
    benchmark::DoNotOptimize(full.list.quads.data());
  }
  if (full.list.quads.size() != drawn) state.SkipWithError("the recording does not hold every quad drawn");
  report(state, ov_bench::allocations() - before, full.list.quads.size());
}
BENCHMARK(BM_ReplayFloor);

void BM_DrawHud(benchmark::State& state) {
  FullHud full;
  for (int i = 0; i < 3; ++i) full.draw();
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    full.draw();
    benchmark::DoNotOptimize(full.list.quads.data());
  }
  report(state, ov_bench::allocations() - before, full.list.quads.size());
}
BENCHMARK(BM_DrawHud);

}  // namespace
