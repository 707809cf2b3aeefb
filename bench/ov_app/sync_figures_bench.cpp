// The figure step's push of shown persons, 100, 1,000 and 10,000 of them with 24 bones and a dressed look each
// (the 16 tone tints and a part mask of its own): every frame the lists are cut back (`clear_figures`), then each person's transform is built from
// its heading and position (`figure_place`) and the persons pushed with their bones, looks and instance records
// in one batch (`push_figures`), as the townsfolk step pushes them. Beside it, a plain loop copying the same
// bone rows, instance records and look rows into the same lists. The aims: within 2× of the plain loop at each
// size, and the time a person at 10,000 within 1.25× of that at 100 (items per second are persons).
// `BM_SyncPeople` is the frame where every pose changed (pushed without a pose generation);
// `BM_SyncPeopleSteady` the frame of a far crowd, whose poses keep their generation from frame to frame, so
// that each person's bone rows stay where last frame left them. `BM_SyncPeopleOneByOne` pushes the same
// persons a `push_figure` call each, on the caller's thread alone.
//
// The batch writes a crowd's rows on the job threads too: its times are wall times, and its CPU column is the
// whole program's (every thread's) time an iteration.
#include "common/times_reporter.hpp"
#include "ov_anim/pose_generation.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_render/face/figures/figures_frame.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kBones = 24;
constexpr std::uint32_t kSheet = 7;

struct Person {
  ov_anim::Vec3 at;
  float heading = 0.0f;
  std::vector<ov_render::figures::Matrix> bones;
  ov_render::figures::FigureLook look;
  std::uint64_t parts = 0;  // the dressed parts shown
  std::uint64_t pose = 0;   // the bones' pose generation, drawn once: the bones never change
};

std::vector<Person> people(std::size_t n) {
  std::vector<Person> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    Person& p = out[k];
    const auto f = static_cast<float>(k);
    p.at = {0.37f * f, 0.0f, -0.21f * f};
    p.heading = 0.01f * f;
    p.bones.resize(kBones);
    for (std::size_t b = 0; b < kBones; ++b) {
      const auto g = static_cast<float>(b);
      p.bones[b] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.01f * g, 0.07f * g, 0.001f * f, 1};
    }
    p.look.tints.resize(16);
    for (std::size_t t = 0; t < 16; ++t) {
      const auto g = static_cast<float>(t);
      p.look.tints[t] = {0.8f - 0.03f * g, 0.6f - 0.02f * g, 0.5f - 0.01f * g + 0.0001f * f};
    }
    p.parts = 0x1C2u | (std::uint64_t{1} << (9 + k % 20)) | (std::uint64_t{1} << (30 + k % 7));
    p.pose = ov_anim::next_pose();
  }
  return out;
}

void reserve(ov_render::figures::FigureFrame& frame, std::size_t n) {
  frame.instances.reserve(n);
  frame.palette.reserve(2 + n * (3 * kBones + 17));
}

// Each frame of the figure step: the lists cut back and every person pushed, with its pose generation when
// `steady` says so (else as a pose changed this frame), in one batch.
void sync_people(benchmark::State& state, bool steady) {
  const std::vector<Person> shown = people(static_cast<std::size_t>(state.range(0)));
  ov_render::figures::FigureFrame frame;
  reserve(frame, shown.size());
  for (auto _ : state) {
    ov_render::figures::clear_figures(frame);
    ov_render::figures::push_figures(frame, shown.size(), [&](std::size_t k, ov_render::figures::FigurePush& out) {
      const Person& p = shown[k];
      out = {.transform = ov_app::people::figure_place(p.at, p.heading),
             .bones = p.bones,
             .look = &p.look,
             .parts = p.parts,
             .pose = steady ? p.pose : ov_render::figures::kPoseChanged,
             .sheet = kSheet,
             .motion_key = static_cast<std::uint32_t>(k + 1)};
      return true;
    });
    benchmark::DoNotOptimize(frame.palette.data());
    benchmark::DoNotOptimize(frame.instances.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SyncPeople(benchmark::State& state) { sync_people(state, false); }
BENCHMARK(BM_SyncPeople)->Arg(100)->Arg(1000)->Arg(10000)->UseRealTime()->MeasureProcessCPUTime();

void BM_SyncPeopleSteady(benchmark::State& state) { sync_people(state, true); }
BENCHMARK(BM_SyncPeopleSteady)->Arg(100)->Arg(1000)->Arg(10000)->UseRealTime()->MeasureProcessCPUTime();

void BM_SyncPeopleOneByOne(benchmark::State& state) {
  const std::vector<Person> shown = people(static_cast<std::size_t>(state.range(0)));
  ov_render::figures::FigureFrame frame;
  reserve(frame, shown.size());
  for (auto _ : state) {
    ov_render::figures::clear_figures(frame);
    std::uint32_t key = 0;
    for (const Person& p : shown) {
      ov_render::figures::push_figure(frame, kSheet, p.parts, ov_app::people::figure_place(p.at, p.heading), p.bones,
                                      &p.look, ++key);
    }
    benchmark::DoNotOptimize(frame.palette.data());
    benchmark::DoNotOptimize(frame.instances.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SyncPeopleOneByOne)->Arg(100)->Arg(1000)->Arg(10000);

void BM_PlainCopy(benchmark::State& state) {
  const std::vector<Person> shown = people(static_cast<std::size_t>(state.range(0)));
  ov_render::figures::FigureFrame frame;
  reserve(frame, shown.size());
  for (auto _ : state) {
    frame.instances.clear();
    frame.palette.resize(2);
    std::uint32_t key = 0;
    for (const Person& p : shown) {
      ov_render::figures::FigureInstance f;
      f.transform = {ov_render::figures::Row{1, 0, 0, 0}, ov_render::figures::Row{0, 1, 0, 0},
                     ov_render::figures::Row{0, 0, 1, 0}, ov_render::figures::Row{p.at.x, p.at.y, p.at.z, 1}};
      f.sheet = kSheet;
      f.parts = p.parts;
      f.motion_key = ++key;
      f.bone_start = static_cast<std::int32_t>(frame.palette.size());
      for (const ov_render::figures::Matrix& b : p.bones) {
        for (std::size_t i = 0; i < 3; ++i) frame.palette.push_back({b[i], b[4 + i], b[8 + i], b[12 + i]});
      }
      f.look_start = static_cast<std::uint32_t>(frame.palette.size());
      frame.palette.push_back({std::bit_cast<float>(p.look.shows[0]), std::bit_cast<float>(p.look.shows[1]),
                               std::bit_cast<float>(p.look.shows[2]), std::bit_cast<float>(p.look.shows[3])});
      for (const auto& t : p.look.tints) frame.palette.push_back({t[0], t[1], t[2], 1.0f});
      f.look_word = static_cast<std::uint32_t>(p.look.tints.size());
      f.scale = 1.0f;
      frame.instances.push_back(f);
    }
    benchmark::DoNotOptimize(frame.palette.data());
    benchmark::DoNotOptimize(frame.instances.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainCopy)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool met = true;
  // The batch's names carry how it is timed.
  const auto named = [](std::string_view name, int n) {
    return name == "BM_SyncPeople" || name == "BM_SyncPeopleSteady"
               ? fmt::format("{}/{}/process_time/real_time", name, n)
               : fmt::format("{}/{}", name, n);
  };
  for (const char* name : {"BM_SyncPeople", "BM_SyncPeopleSteady", "BM_SyncPeopleOneByOne"}) {
    for (const int n : {100, 1000, 10000}) {
      const bool aim = std::string_view(name) != "BM_SyncPeopleOneByOne";
      const ov_bench::Spread s = reporter.ratio_spread(named(name, n), named("BM_PlainCopy", n));
      if (s.count == 0) continue;
      if (aim) {
        met = met && s.median <= 2.0;
        ++ov_bench::TimesReporter::compared;
      }
      fmt::print("{} / plain copy at {:>5} persons: {:.2f} (lowest {:.2f}, highest {:.2f}{})\n", name, n, s.median,
                 s.lowest, s.highest, aim ? "; target <= 2" : "");
    }
  }
  // A repetition's rise: its k-th time at 10,000 over its k-th at 100, a person each.
  for (const char* name : {"BM_SyncPeople", "BM_SyncPeopleSteady", "BM_SyncPeopleOneByOne", "BM_PlainCopy"}) {
    ov_bench::Spread s = reporter.ratio_spread(named(name, 10000), named(name, 100));
    if (s.count == 0) continue;
    s.median /= 100.0;
    s.lowest /= 100.0;
    s.highest /= 100.0;
    const bool aim = std::string_view(name) == "BM_SyncPeople";
    if (aim) {
      met = met && s.median <= 1.25;
      ++ov_bench::TimesReporter::compared;
    }
    fmt::print("{}: a person at 10,000 against one at 100: {:.2f} (lowest {:.2f}, highest {:.2f}{})\n", name, s.median,
               s.lowest, s.highest, aim ? "; target <= 1.25" : "");
  }
  fmt::print("{} job threads\n", ov_platform::jobs::workers());
  ov_bench::TimesReporter::verdict(met);
  benchmark::Shutdown();
  return 0;
}
