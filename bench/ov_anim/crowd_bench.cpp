// The crowd's frame over 100, 1,000 and 10,000 near figures (the budget raised so every figure is due every
// frame), each on a rig of its own measures with its own fit, as the townsfolk are: `Crowd::plan` and the
// update on the caller's thread, beside a floor of the same figure steps called in a plain loop over the figure
// list, in the same run; and the same frame through the job threads. Targets,
// printed at the end: plan + update within 1.1× of the plain steps at each count, and the time per figure at
// 10,000 within 1.25× of that at 100 (the plain steps' own rise printed beside it). The job threads' speed-up
// is printed beside the machine's thread count.
#include "ov_anim/crowd.hpp"
#include "ov_anim/palette.hpp"
#include "ov_anim/testing/crowd_fixture.hpp"
#include "ov_platform/jobs.hpp"

#include "common/times_reporter.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace {

using namespace ov_anim;

constexpr float kFrame = 1.0f / 60.0f;

struct Flat final : GroundQuery {
  float height_at(float, float) const override { return 0.0f; }
};

// A person as the people presenter makes one: on a rig of its own height (1.5 to 1.9 m) and breadth, with the
// fit that carries the body model onto it and its girth, its tracks preferring the alternative variants one
// time in seven.
void add_person(Crowd& crowd, const clip::ClipSet& set, std::uint32_t seed, Vec3 at) {
  const float u = static_cast<float>((seed * 2654435761u) >> 8) / 16777216.0f;
  const float height = 1.5f + 0.4f * u;
  BodyProportions body = palette::reference_body(0);
  float* field = &body.height;
  for (int i = 0; i < 20; ++i) field[i] *= height / 1.72f;
  body.shoulder_x *= 0.9f + 0.2f * u;
  animator::Animator a = crowd::person_animator(set, seed * 31u + 1u, body, seed % 7 == 0 ? 1 : 0);
  std::vector<Mat4> fit = palette::fit_pose(palette::fit_body(a.rig, height, 4, {1.0f + 0.1f * u, 1.0f, 1.0f}),
                                            a.rig.rest, height, 0.3f * u);
  crowd.add(std::move(a), 0, at, 0.0f, at, std::move(fit), std::nullopt);
}

// `count` people on a disc of 20 m around the viewer, warmed up by a few frames.
Crowd make_crowd(std::int64_t count) {
  const clip::ClipSet& set = testing::crowd_set().set;
  Crowd crowd;
  crowd.budget = 1e9f;
  testing::add_people(crowd, set, 1, 1, {}, {});
  crowd.remove(0);
  for (std::int64_t i = 0; i < count; ++i) {
    const float a = 2.3999631f * static_cast<float>(i);
    const float r = 19.0f * std::sqrt(static_cast<float>(i) / static_cast<float>(count));
    add_person(crowd, set, static_cast<std::uint32_t>(i) + 1, {r * cos_f32(a), 0, r * sin_f32(a)});
    crowd.set_activity(set, static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(i % 5 == 4 ? 4 : 0));
  }
  const Flat flat;
  for (int i = 0; i < 3; ++i) {
    crowd.plan({}, kFrame);
    crowd::run(crowd, &flat, set, {});
  }
  return crowd;
}

void BM_PlanUpdate(benchmark::State& state) {
  const clip::ClipSet& set = testing::crowd_set().set;
  Crowd crowd = make_crowd(state.range(0));
  const Flat flat;
  for (auto _ : state) {
    crowd.plan({}, kFrame);
    crowd::run(crowd, &flat, set, {});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainSteps(benchmark::State& state) {
  const clip::ClipSet& set = testing::crowd_set().set;
  Crowd crowd = make_crowd(state.range(0));
  const Flat flat;
  const std::span<const palette::SkinModel> bodies(crowd.bodies);
  for (auto _ : state) {
    for (crowd::CrowdFigure& f : crowd.figures) {
      f.since = kFrame;
      crowd::step_figure(f, &flat, set, bodies);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlanUpdateSplit(benchmark::State& state) {
  const clip::ClipSet& set = testing::crowd_set().set;
  Crowd crowd = make_crowd(state.range(0));
  const Flat flat;
  for (auto _ : state) {
    crowd.plan({}, kFrame);
    crowd::run(crowd, &flat, set);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_PlanUpdate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSteps)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanUpdateSplit)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times;
  // A repetition's rise: its k-th time at 10,000 over its k-th at 100, a figure each. With repetitions, the
  // median with the lowest and the highest.
  const auto rise = [&](const char* name) {
    ov_bench::Spread s = reporter.ratio_spread(fmt::format("{}/10000", name), fmt::format("{}/100", name));
    s.median /= 100.0;
    s.lowest /= 100.0;
    s.highest /= 100.0;
    return s;
  };
  bool met = true;
  for (const int n : {100, 1000, 10000}) {
    const auto crowd = t.find(fmt::format("BM_PlanUpdate/{}", n)), floor = t.find(fmt::format("BM_PlainSteps/{}", n));
    const auto split = t.find(fmt::format("BM_PlanUpdateSplit/{}", n));
    if (crowd == t.end() || floor == t.end()) continue;
    const ov_bench::Spread ratio =
        reporter.ratio_spread(fmt::format("BM_PlanUpdate/{}", n), fmt::format("BM_PlainSteps/{}", n));
    met = met && ratio.median <= 1.1;
    fmt::print(
        "plan + update / plain steps at {:>5} figures: {:.3f} (lowest {:.3f}, highest {:.3f} of {}; target <= 1.1), "
        "{:.2f} us a figure\n",
        n, ratio.median, ratio.lowest, ratio.highest, ratio.count, crowd->second / n / 1000.0);
    if (split != t.end()) {
      fmt::print("  through the job threads: {:.2f}x faster ({} job threads)\n", crowd->second / split->second,
                 ov_platform::jobs::workers());
    }
  }
  const ov_bench::Spread crowd_rise = rise("BM_PlanUpdate"), floor_rise = rise("BM_PlainSteps");
  if (crowd_rise.count > 0 && floor_rise.count > 0) {
    met = met && crowd_rise.median <= 1.25;
    // The plain steps' own rise is the part of it that is the memory's (100 figures stay in cache), not the
    // plan's.
    fmt::print(
        "per-figure time at 10,000 against 100: {:.2f} (lowest {:.2f}, highest {:.2f} of {}; target <= 1.25), "
        "plain steps {:.2f} (lowest {:.2f}, highest {:.2f})\n",
        crowd_rise.median, crowd_rise.lowest, crowd_rise.highest, crowd_rise.count, floor_rise.median,
        floor_rise.lowest, floor_rise.highest);
  }
  fmt::print("{}\n", met ? "targets met" : "TARGETS MISSED");
  benchmark::Shutdown();
  return 0;
}
