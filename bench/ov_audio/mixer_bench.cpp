// The mixer's cost per voice, each against a floor measured in the same run; every case renders one device
// buffer of 480 frames (10 ms) per iteration.
// - Takes: N voices playing recorded takes (1, 8 and 32, the most that play at once) against a plain loop
//   summing N mono buffers into a stereo pair with pan gains. Targets: the mixer's cost above its empty
//   render, per voice, within 2x of the floor's per voice; per voice at 32 within 1.25x of per voice at 8.
// - Partials: N sine partials (16, 64, 128 and 256 = 4 voices of 64) against a naive loop per partial
//   (std::sin of the phase and one biquad per sample). Targets: per partial within 1x of the naive loop, and
//   flat from 16 to 256.
// The `per_item` counter is the time of one voice or partial per iteration (seconds); the empty mixer is
// BM_Mixer/0 in both families.
#include "ov_audio/mixer.hpp"
#include "ov_audio/testing/recipes.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using ov_audio::mixer::Mixer;

constexpr std::size_t kFrames = 480;

// A mixer whose bank row 6 holds one long take (two minutes at 48 kHz), enough for any run.
std::pair<std::unique_ptr<Mixer>, ov_audio::mixer::MixerEnds> mixer_with_bank() {
  auto made = Mixer::create(&ov_audio::testing::test_recipe);
  ov_audio::bank::SoundBank bank;
  bank.rate = 48000.0f;
  bank.samples.resize(48000 * 120);
  for (std::size_t i = 0; i < bank.samples.size(); ++i) bank.samples[i] = 0.1f * static_cast<float>((i * 7919) % 200) / 200.0f;
  bank.takes.push_back({0, static_cast<std::uint32_t>(bank.samples.size())});
  made.second.banks->set(6, std::move(bank));
  return made;
}

void set_items(benchmark::State& state, std::int64_t items) {
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(std::max<std::int64_t>(items, 1)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MixerTakes(benchmark::State& state) {
  auto [mixer, ends] = mixer_with_bank();
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    ov_audio::ring::PlayCommand c;
    c.cue = 19;  // a stone step: a take of row 6
    c.placement = ov_audio::ring::Placement::Positional;
    c.position = {static_cast<double>(i % 7) - 3.0, 0.0, -2.0 - static_cast<double>(i % 5)};
    c.seed = static_cast<std::uint32_t>(i);
    mixer->start_voice(c, 0.0f);
  }
  std::vector<float> out(2 * kFrames);
  for (auto _ : state) {
    mixer->render(out, 48000);
    benchmark::DoNotOptimize(out.data());
  }
  if (ends.shared->active_voices.load() != static_cast<std::uint32_t>(state.range(0))) state.SkipWithError("voices ended");
  set_items(state, state.range(0));
}
// 4000 buffers are 40 s of audio, well inside the two-minute take.
BENCHMARK(BM_MixerTakes)->Arg(0)->Arg(1)->Arg(8)->Arg(32)->Iterations(4000);

void BM_PlainSum(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<std::vector<float>> buffers(n, std::vector<float>(kFrames));
  for (std::size_t v = 0; v < n; ++v) {
    for (std::size_t k = 0; k < kFrames; ++k) buffers[v][k] = static_cast<float>((v + k) % 13) * 0.01f;
  }
  std::vector<float> left_gain(n, 0.6f);
  std::vector<float> right_gain(n, 0.8f);
  std::vector<float> out(2 * kFrames);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (std::size_t v = 0; v < n; ++v) {
      for (std::size_t k = 0; k < kFrames; ++k) {
        out[2 * k] += buffers[v][k] * left_gain[v];
        out[2 * k + 1] += buffers[v][k] * right_gain[v];
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_items(state, state.range(0));
}
BENCHMARK(BM_PlainSum)->Arg(1)->Arg(8)->Arg(32);

void BM_MixerPartials(benchmark::State& state) {
  auto [mixer, ends] = Mixer::create(&ov_audio::testing::test_recipe);
  std::int64_t left = state.range(0);
  for (int v = 0; left > 0; ++v) {
    ov_audio::ring::PlayCommand c;
    c.cue = 10;
    c.params = ov_audio::testing::tone(200.0f + 50.0f * static_cast<float>(v), 3600.0f, 0.001f, ov_audio::testing::kind_stack);
    c.params[4] = static_cast<float>(std::min<std::int64_t>(left, 64));
    left -= 64;
    mixer->start_voice(c, 0.0f);
  }
  std::vector<float> out(2 * kFrames);
  for (auto _ : state) {
    mixer->render(out, 48000);
    benchmark::DoNotOptimize(out.data());
  }
  if (ends.shared->active_partials.load() != static_cast<std::uint32_t>(state.range(0))) state.SkipWithError("partials ended");
  set_items(state, state.range(0));
}
BENCHMARK(BM_MixerPartials)->Arg(16)->Arg(64)->Arg(128)->Arg(256);

// The naive partial: std::sin of an advancing phase through one biquad, added into a mono block.
void BM_NaivePartials(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<double> phase(n, 0.0);
  std::vector<std::array<float, 2>> filter(n, {0.0f, 0.0f});
  const float b0 = 0.2f, b1 = 0.4f, b2 = 0.2f, a1 = -0.5f, a2 = 0.3f;
  std::vector<float> out(kFrames);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (std::size_t p = 0; p < n; ++p) {
      const double step = 2.0 * std::numbers::pi * (200.0 + static_cast<double>(p)) / 48000.0;
      for (std::size_t k = 0; k < kFrames; ++k) {
        const float x = static_cast<float>(std::sin(phase[p]));
        phase[p] += step;
        const float y = b0 * x + filter[p][0];
        filter[p][0] = b1 * x - a1 * y + filter[p][1];
        filter[p][1] = b2 * x - a2 * y;
        out[k] += y * 0.001f;
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_items(state, state.range(0));
}
BENCHMARK(BM_NaivePartials)->Arg(16)->Arg(256);

}  // namespace
