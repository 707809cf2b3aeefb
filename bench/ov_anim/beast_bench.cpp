// The beasts' costs beside floors measured in the same run:
// - `beast::pose` of a 16-joint model (two of them half-way joints) against a plain loop of its 16 matrix
//   products (target within 2×);
// - `Beast::solve` and `HorseRig::animate` per animal at 1,000 animals against the same at 10 (target within
//   1.25×: the per-animal cost must not grow with the herd).
#include "ov_anim/beast.hpp"
#include "ov_anim/beast_fit.hpp"
#include "ov_anim/horse_rig.hpp"

#include "common/times_reporter.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace ov_anim;

// The 16 here also sizes the output arrays and the plain loop below, so a joint added or removed
// must be changed there too.
constexpr std::array<std::string_view, 16> kJoints = {
    "trunk",   "neckBase", "neck",    "headBase", "head",    "earL",    "earR",    "tail",
    "upperFL", "upperFR",  "upperHL", "upperHR",  "lowerFL", "lowerFR", "lowerHL", "lowerHR"};

// A cow walked for a second, so its bones are a real pose.
beast::Beast walked_cow(float variation) {
  beast::Beast b(1, 1.0f, variation);
  beast::BeastInput in;
  in.walk_speed = 0.85f;
  in.trot_speed = 2.0f;
  in.speed = 1.0f;
  // Thirty steps of 1/30 s cover 1 m at speed 1.0, so the position handed in agrees with the
  // stated speed. The cow ends at z = -1.
  for (int i = 0; i < 30; ++i) {
    in.z -= 1.0f / 30.0f;
    beast::Beast::solve(b, 1.0f / 30.0f, in);
  }
  return b;
}

void BM_Pose(benchmark::State& state) {
  const beast::BeastFit fit = *beast::fit_for(1, kJoints);
  const beast::Beast cow = walked_cow(0.3f);
  std::array<Mat4, 16> out{};
  for (auto _ : state) {
    beast::pose(fit, cow.bones, {0.5f, 0.0f, 0.5f}, out, out.size());
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}

void BM_PlainProducts(benchmark::State& state) {
  const beast::BeastFit fit = *beast::fit_for(1, kJoints);
  const beast::Beast cow = walked_cow(0.3f);
  std::array<Mat4, 16> out{};
  for (auto _ : state) {
    // The indices wrap at 14: k = 14 and 15 multiply pairs 0 and 1 again, which brings the floor
    // to 16 products, one for each joint of the model.
    for (std::size_t k = 0; k < 16; ++k) out[k] = multiply(cow.bones[k % 14], fit.fit[k % 14]);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}

void BM_Solve(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<beast::Beast> herd;
  herd.reserve(n);
  // Variations run from 0 to 96/97 and repeat after 97 animals. The second's walk happens here,
  // outside the timed loop.
  for (std::size_t i = 0; i < n; ++i) herd.push_back(walked_cow(static_cast<float>(i % 97) / 97.0f));
  beast::BeastInput in;
  in.walk_speed = 0.85f;
  in.trot_speed = 2.0f;
  in.speed = 1.0f;
  // Starts where `walked_cow` left every animal, so the first timed step moves on by 1/30 m
  // instead of jumping back towards the origin.
  float z = -1.0f;
  for (auto _ : state) {
    z -= 1.0f / 30.0f;
    in.z = z;
    for (beast::Beast& b : herd) beast::Beast::solve(b, 1.0f / 30.0f, in);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Animate(benchmark::State& state) {
  // Made on the first call and shared by later runs at either herd size; held by reference and
  // never deleted, so no destructor runs at exit.
  static const horse_rig::HorseRig& rig = *new horse_rig::HorseRig(horse_rig::HorseRig::make());
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<horse_rig::HorseAnim> horses;
  horses.reserve(n);
  for (std::size_t i = 0; i < n; ++i) horses.emplace_back(static_cast<float>(i % 97) / 97.0f);
  horse_rig::HorseFrame frame;
  frame.speed = 4.0f;
  for (auto _ : state) {
    // Speed 4 over a 1/60 s step: the distance moved matches `frame.speed`.
    frame.position.z -= 4.0f / 60.0f;
    for (horse_rig::HorseAnim& h : horses) horse_rig::HorseRig::animate(h, rig.rig.bones, 1.0f / 60.0f, frame, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Pose);
BENCHMARK(BM_PlainProducts);
BENCHMARK(BM_Solve)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Animate)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Also true when either benchmark was filtered out, so a partial run isn't counted as a miss.
  bool met = reporter.ratio("BM_Pose", "BM_PlainProducts", 2.0);
  const auto& t = reporter.times;
  for (const char* name : {"BM_Solve", "BM_Animate"}) {
    const auto few = t.find(fmt::format("{}/10", name));
    const auto many = t.find(fmt::format("{}/1000", name));
    if (few == t.end() || many == t.end()) continue;
    // Each time is for the whole herd, hence the divisions: 2,000 ns for 10 and 240,000 ns for
    // 1,000 give 240 / 200 = 1.2, within the target.
    const double rise = (many->second / 1000.0) / (few->second / 10.0);
    // This check bypasses `ratio`, which does its own counting; without this line a run of only
    // these benchmarks would be reported as having measured no target.
    ++ov_bench::TimesReporter::compared;
    met = met && rise <= 1.25;
    fmt::print("{} per animal at 1,000 against 10: {:.2f} (target <= 1.25), {:.0f} ns an animal\n", name, rise,
               many->second / 1000.0);
  }
  ov_bench::TimesReporter::verdict(met);
  benchmark::Shutdown();
  // A missed target shows only in the printed verdict; the exit code stays 0.
  return 0;
}
