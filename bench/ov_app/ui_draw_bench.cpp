// Drawing the interface kit screen (every node kind in every state, tools/ui_shot's "kit") onto a quad list,
// beside a floor that replays the same overlay calls (quads, texts, sprites, panels, clips) from a recording
// made of one drawing: what the walk, the kinds' rules and the text measuring add over the pushes themselves.
// `BM_DrawKit` should stay within 1.5× of `BM_ReplayFloor`; neither allocates once warm (allocs_per_frame).
#include "ov_app/testing/ui_shots.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_app/ui/tree.hpp"

#include "common/counting_new.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace {

namespace draw = ov_app::ui::draw;

void report(benchmark::State& state, std::uint64_t allocations, std::size_t quads) {
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["quads"] = static_cast<double>(quads);
}

void BM_ReplayFloor(benchmark::State& state) {
  ov_app::ui::tree::UiTree tree;
  ov_app::testing::build_kit(tree, 1280, 720);
  draw::PushRecording recording;
  ov_render::overlay::QuadList list;
  draw::set_recording(&recording);
  draw::draw_tree(tree, list, 1);
  draw::set_recording(nullptr);
  for (int i = 0; i < 3; ++i) {
    list.reset();
    draw::replay(recording, list);
  }
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    list.reset();
    draw::replay(recording, list);
    benchmark::DoNotOptimize(list.quads.data());
  }
  report(state, ov_bench::allocations() - before, list.quads.size());
}
BENCHMARK(BM_ReplayFloor);

void BM_DrawKit(benchmark::State& state) {
  ov_app::ui::tree::UiTree tree;
  ov_app::testing::build_kit(tree, 1280, 720);
  ov_render::overlay::QuadList list;
  for (int i = 0; i < 3; ++i) {
    list.reset();
    draw::draw_tree(tree, list, 1);
  }
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    list.reset();
    draw::draw_tree(tree, list, 1);
    benchmark::DoNotOptimize(list.quads.data());
  }
  report(state, ov_bench::allocations() - before, list.quads.size());
}
BENCHMARK(BM_DrawKit);

}  // namespace
