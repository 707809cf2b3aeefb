// The soundscape's cost against floors measured in the same run.
// - A step: one `update_soundscape` frame with 300 sound places, 20 sized and 20 point sources and all 18
//   ambience layers running, against a plain loop that computes the same 340 audibilities and stable-sorts
//   them. Target: within 1.5x.
// - Beds: 32 emitter beds rendered for one sub-block of 128 frames, against a plain loop filtering 32 noise
//   buffers through two biquads each. Target: within 2x.
#include "ov_audio/dsp.hpp"
#include "ov_audio/emitters.hpp"
#include "ov_audio/mixer.hpp"
#include "ov_audio/places.hpp"
#include "ov_audio/scape/order.hpp"
#include "ov_audio/scape/soundscape.hpp"
#include "ov_base/random.hpp"

#include "common/times_reporter.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace ov_audio;

// Times a soundscape step and a set of noise beds, each beside a plain loop of similar work, and
// then checks the ratios. Both step benchmarks build their world from one fixed seed, so they see
// identical sources. Filter, noise and soundscape states live outside the timed loops and carry on
// from one iteration to the next. The reporter gathers the times as the benchmarks run, so main
// asks for ratios only afterwards.
struct World {
  std::vector<scape::SoundPlace> places;
  std::vector<scape::SizedSource> sized;
  std::vector<scape::Position> points;
};

World busy_world() {
  World w;
  std::uint32_t rng = 99;
  // Captures the generator by reference, so each call advances the one sequence and the order of
  // the calls below decides every value.
  const auto u = [&rng]() { return static_cast<double>(ov_base::xorshift32_unit(rng)); };
  for (std::uint64_t i = 0; i < 300; ++i) {
    scape::SoundPlace p;
    p.id = i;
    p.kind = static_cast<std::uint8_t>(i % 7);
    // Places spread from -80 to 80 on x and z around the listener's side of the origin, with gains
    // from 0.5 to 1.5.
    p.position = {160.0 * u() - 80.0, 0.0, 160.0 * u() - 80.0};
    p.gain = 0.5 + u();
    w.places.push_back(p);
  }
  for (int i = 0; i < 20; ++i) {
    // Braced lists evaluate left to right, so the draws land in the same fields with any compiler.
    w.sized.push_back({{200.0 * u() - 100.0, 0.0, 200.0 * u() - 100.0}, 2.0 + 10.0 * u(), 1.0 + 5.0 * u()});
    w.points.push_back({100.0 * u() - 50.0, 0.0, 100.0 * u() - 50.0});
  }
  return w;
}

void BM_SoundscapeStep(benchmark::State& state) {
  const World w = busy_world();
  auto [mixer, ends] = mixer::Mixer::create();
  mixer_client::MixerClient client(ends.ring, ends.shared);
  client.enabled = true;
  scape::SoundscapeState s = scape::SoundscapeState::make();
  scape::ListenerRecord l;
  l.daylight = 0.4f;
  l.dt = 1.0 / 60.0;
  l.wind = 0.4;
  l.gust = 0.2;
  scape::SceneRecord scene;
  scene.places = w.places;
  scene.sized = w.sized;
  scene.points = w.points;
  scene.has_mix = true;
  scene.mix = places::default_mix();
  // Raises the first 26 mix entries to at least 1, so a lower default cannot quieten them.
  for (std::size_t c = 0; c < 26; ++c) scene.mix[c] = std::max(scene.mix[c], 1.0f);
  scene.water_test = [](double x, double) { return x > 20.0; };
  scene.gust_test = [](double, double, bool) { return 0.3; };
  for (auto _ : state) {
    scape::update_soundscape(s, l, scene, client);
    // The mixer is never rendered here, so the loop empties the ring itself. Otherwise commands
    // would pile up from step to step. The draining counts towards the step's time.
    while (ends.ring->pop()) {
    }
    // Simulated time advances by one sixtieth of a second per step, however long the step really
    // took.
    l.now += l.dt;
  }
}
BENCHMARK(BM_SoundscapeStep);

void BM_StepFloor(benchmark::State& state) {
  const World w = busy_world();
  std::vector<scape::order::Score<double>> scores;
  // Room for all 340 scores, and clear keeps the capacity, so the timed loop never allocates for
  // them.
  scores.reserve(400);
  for (auto _ : state) {
    scores.clear();
    for (std::size_t i = 0; i < w.places.size(); ++i)
      scores.push_back({scape::order::audibility(w.places[i], 0, 0), i});
    for (std::size_t i = 0; i < w.sized.size(); ++i) {
      const scape::SizedSource& s = w.sized[i];
      const double d = std::hypot(s.position[0], s.position[2]);
      scores.push_back({std::sqrt(s.a * s.b) / (1.0 + d), i});
    }
    // Points are scored by distance alone. The index restarts at 0 in each group, so it does not
    // tell groups apart; only the cost of the sort matters.
    for (std::size_t i = 0; i < w.points.size(); ++i) scores.push_back({std::hypot(w.points[i][0], w.points[i][2]), i});
    std::stable_sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) { return a.value > b.value; });
    benchmark::DoNotOptimize(scores.data());
  }
}
BENCHMARK(BM_StepFloor);

void BM_Beds(benchmark::State& state) {
  std::array<emitters::EmitterState, 32> beds{};
  std::array<emitters::EmitterValues, 32> values{};
  // Each of the 16 presets appears twice among the 32 beds.
  for (std::size_t i = 0; i < 32; ++i) {
    beds[i] = emitters::EmitterState::for_slot(i);
    values[i].preset = static_cast<std::uint32_t>(i % 16);  // noise beds: the pads are oscillators
    values[i].level = 0.5f;
    values[i].drive_a = 0.5f;
    values[i].drive_b = 0.5f;
  }
  std::array<float, 128> x{};
  for (auto _ : state) {
    for (std::size_t i = 0; i < 32; ++i) {
      emitters::render_bed(beds[i], values[i], x, 48000.0f);
      benchmark::DoNotOptimize(x.data());
    }
  }
}
BENCHMARK(BM_Beds);

void BM_BedsFloor(benchmark::State& state) {
  // Both filters are designed before the loop, so the floor pays only for running them.
  const dsp::Coeffs low = dsp::lowpass(0.05f, 0.7f);
  const dsp::Coeffs band = dsp::biquad_design(3, 900.0f, 0.5f, 48000.0f);
  std::array<std::array<dsp::BiquadState, 2>, 32> filters{};
  std::array<std::uint32_t, 32> noise{};
  // Seeds start at 1 because a xorshift state of 0 stays 0 for ever and would give silence.
  for (std::size_t i = 0; i < 32; ++i) noise[i] = static_cast<std::uint32_t>(i + 1);
  std::array<float, 128> x{};
  for (auto _ : state) {
    for (std::size_t i = 0; i < 32; ++i) {
      for (float& v : x) {
        // Reads the random bits as a signed number and scales by about 1/2^31, giving -1 to 1:
        // 1073741824 becomes 0.5.
        const float w =
            static_cast<float>(static_cast<std::int32_t>(ov_base::xorshift32_next(noise[i]))) * 4.656613e-10f;
        // The inner low pass runs first and feeds the band filter, each with its own state per
        // bed.
        v = 0.5f * filters[i][1].step(band, filters[i][0].step(low, w));
      }
      benchmark::DoNotOptimize(x.data());
    }
  }
}
BENCHMARK(BM_BedsFloor);

}  // namespace

int main(int argc, char** argv) {
  // Initialize removes the flags it knows from argv, so whatever remains is reported as
  // unrecognised.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool met = reporter.ratio("BM_SoundscapeStep", "BM_StepFloor", 1.5);
  // The call stands before && so that this ratio is worked out even when the first target was
  // missed.
  met = reporter.ratio("BM_Beds", "BM_BedsFloor", 2.0) && met;
  ov_bench::TimesReporter::verdict(met);
  benchmark::Shutdown();
  // A missed target shows in the verdict, not in the exit code.
  return 0;
}
