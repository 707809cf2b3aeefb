// The cost of a frame's figures on the CPU: `push_figure` of n figures of 24 bones each (bone rows and a look
// of four tints) and the planning `prepare` runs before its upload (`plan_figures`: culling, levels, motion
// matching, batches and the instance records), beside a plain copy of the same palette rows and instance
// records (the floor, measured in the same run). Per figure at most 2.5 times the copy, flat from 1,000 to
// 10,000 figures. The machine is shared: compare with --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true.
#include "ov_render/face/figures/figures_frame.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"
#include "ov_render/testing/figure_twin.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace ov_render::figures;

constexpr std::size_t kBones = 24;

// The camera at the origin looking down −z, 1 rad of view, reversed depth. Casting: the near sun-shadow
// cascade, a box around the whole grid at a centimetre a texel, takes every figure as a caster too.
PlanView view(bool casting = false) {
  PlanView v;
  const float f = 1.0f / std::tan(0.5f);
  v.view_proj = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, 0, -1, 0, 0, 0.1f, 0};
  if (casting) {
    v.shadow_planes = {Row{1, 0, 0, 50},  Row{-1, 0, 0, 50}, Row{0, 1, 0, 50},
                       Row{0, -1, 0, 50}, Row{0, 0, 1, 60},  Row{0, 0, -1, 10}};
    v.shadow_unit = 0.01f;
    v.shadow_views = 3;
    v.shadow_mask = 1;
  }
  return v;
}

// n figures on a grid 8 to 40 m ahead, each with 24 bone matrices a little apart and its own look. The rows
// are 6 m wide, inside the view's 8.7 m at its nearest row, so that every figure is drawn.
struct Scene {
  std::vector<Columns> places;
  std::vector<std::array<Matrix, kBones>> bones;
  FigureLook look;
};

Scene scene(std::int64_t n) {
  Scene s;
  for (std::int64_t i = 0; i < n; ++i) {
    const auto column = static_cast<float>(i % 100);
    const auto row = static_cast<float>(i / 100);
    s.places.push_back({Row{1, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0},
                        Row{column * 0.06f - 3.0f, -1.0f, -8.0f - row * 0.3f, 1}});
    std::array<Matrix, kBones> b{};
    for (std::size_t k = 0; k < kBones; ++k) {
      b[k] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.01f * static_cast<float>(k), 0.05f * static_cast<float>(k), 0, 1};
    }
    s.bones.push_back(b);
  }
  s.look.tints = {{0.8f, 0.6f, 0.5f}, {0.3f, 0.3f, 0.6f}, {0.4f, 0.3f, 0.2f}, {0.2f, 0.15f, 0.1f}};
  return s;
}

FigureFrame frame_with_sheet() {
  FigureFrame frame;
  SheetShape shape = build_sheet_mesh(ov_render::testing::strip_model()).shape;
  shape.bone_count = kBones;
  frame.sheets[1] = shape;
  return frame;
}

void push_all(FigureFrame& frame, const Scene& s) {
  clear_figures(frame);
  for (std::size_t i = 0; i < s.places.size(); ++i) {
    push_figure(frame, 1, 1, s.places[i], s.bones[i], &s.look, static_cast<std::uint32_t>(i));
  }
}

// Each figure drawn once, and once more as a caster when `casting`.
void push_and_plan(benchmark::State& bench, bool casting) {
  const Scene s = scene(bench.range(0));
  FigureFrame frame = frame_with_sheet();
  const PlanView v = view(casting);
  for (int warm = 0; warm < 2; ++warm) {
    push_all(frame, s);
    plan_figures(frame, v);
  }
  if (frame.gpu_now.size() != static_cast<std::size_t>(bench.range(0)) * (casting ? 2 : 1)) {
    bench.SkipWithError("not every figure is drawn");
    return;
  }
  for (auto _ : bench) {
    push_all(frame, s);
    plan_figures(frame, v);
    benchmark::DoNotOptimize(frame.gpu_now.data());
    benchmark::DoNotOptimize(frame.palette.data());
  }
  bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

// The same bytes copied plainly: each figure's bone rows and look rows into one palette, and its two 64-byte
// instance records (two of each when `casting`).
void plain_copy(benchmark::State& bench, bool casting) {
  const Scene s = scene(bench.range(0));
  FigureFrame frame = frame_with_sheet();
  push_all(frame, s);
  plan_figures(frame, view(casting));
  const std::vector<Row> palette(frame.palette.begin(), frame.palette.end());
  const std::vector<GpuFigure> now = frame.gpu_now;
  const std::vector<GpuBefore> before = frame.gpu_before;
  std::vector<Row> palette_out(palette.size());
  std::vector<GpuFigure> now_out(now.size());
  std::vector<GpuBefore> before_out(before.size());
  for (auto _ : bench) {
    std::copy(palette.begin(), palette.end(), palette_out.begin());
    std::copy(now.begin(), now.end(), now_out.begin());
    std::copy(before.begin(), before.end(), before_out.begin());
    benchmark::DoNotOptimize(palette_out.data());
    benchmark::DoNotOptimize(now_out.data());
    benchmark::DoNotOptimize(before_out.data());
    benchmark::ClobberMemory();
  }
  bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

void BM_PushAndPlan(benchmark::State& bench) { push_and_plan(bench, false); }
void BM_PlainCopy(benchmark::State& bench) { plain_copy(bench, false); }
// The figures cast into the near cascade too: what the casters add to the planning, beside their own copy.
void BM_PushAndPlanCasting(benchmark::State& bench) { push_and_plan(bench, true); }
void BM_PlainCopyCasting(benchmark::State& bench) { plain_copy(bench, true); }

BENCHMARK(BM_PlainCopy)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PushAndPlan)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainCopyCasting)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PushAndPlanCasting)->Arg(1000)->Arg(10000);

}  // namespace
