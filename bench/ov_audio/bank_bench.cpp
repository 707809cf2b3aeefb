// The sound banks and the cue builds against their floors, measured in the same run:
// - `decode_bank` of a 60 s stereo bank at 48 kHz against Vorbis' own file reader (libvorbisfile's
//   `ov_read` to 16-bit samples) decoding the same bytes. Target: BM_DecodeBank within 1.1x of
//   BM_FileReader (the decoder adds the downmix, the comment search and the take check).
// - Building every cue 0 to 149 (`synthesise_cue` into a fresh voice's slots) against rendering the first
//   128 frames (one sub-block) of each built cue's partials and formant voices. Target: BM_BuildCues at
//   most 1x BM_FirstSubBlocks over the set: a cue costs its start no more than its first sub-block.
#include "ov_audio/bank.hpp"
#include "ov_audio/cues.hpp"
#include "ov_audio/sample/bank_writer.hpp"
#include "ov_audio/testing/bank_checks.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

const std::vector<std::uint8_t>& sixty_seconds() {
  static const std::vector<std::uint8_t> bytes = [] {
    ov_audio::sample::BankFile file;
    file.channels = 2;
    const std::size_t frames = 48000 * 60;
    file.samples.resize(2 * frames);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < frames; ++i) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const double t = static_cast<double>(i) / 48000.0;
      const double n = static_cast<double>(noise >> 8) / 16777216.0 - 0.5;
      file.samples[2 * i] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 220.0 * t) + 0.1 * n);
      file.samples[2 * i + 1] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 330.0 * t) - 0.1 * n);
    }
    file.comments = {"OV_TAKES=0:48000,48000:96000,1000000:1880000"};
    return ov_audio::sample::write_bank(file);
  }();
  return bytes;
}

void BM_FileReader(benchmark::State& state) {
  const auto& bytes = sixty_seconds();
  for (auto _ : state) {
    const auto read = ov_audio::testing::read_with_vorbisfile(bytes);
    if (read.samples.size() != 2u * 48000 * 60) state.SkipWithError("the reader lost frames");
    benchmark::DoNotOptimize(read.samples.data());
  }
}
BENCHMARK(BM_FileReader)->Unit(benchmark::kMillisecond);

void BM_DecodeBank(benchmark::State& state) {
  const auto& bytes = sixty_seconds();
  for (auto _ : state) {
    const auto bank = ov_audio::bank::decode_bank(bytes);
    if (!bank || bank->samples.size() != 48000u * 60) {
      state.SkipWithError(bank ? "the decoder lost frames" : bank.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(bank->samples.data());
  }
}
BENCHMARK(BM_DecodeBank)->Unit(benchmark::kMillisecond);

// One voice's slots and the context that builds into them.
struct Voice {
  std::array<ov_audio::partial::Partial, 64> partials{};
  std::array<ov_audio::voices::FormantVoice, 3> formants{};
  ov_audio::synth::SynthCtx ctx;
  void build(std::uint8_t cue, std::uint32_t seed) {
    ctx = {};
    ctx.partials = partials;
    ctx.formant_voices = formants;
    ctx.seed = seed;
    ov_audio::cues::synthesise_cue(cue, ctx, 0.0f);
  }
};

void BM_BuildCues(benchmark::State& state) {
  Voice voice;
  std::uint32_t seed = 1;
  for (auto _ : state) {
    for (int cue = 0; cue < 150; ++cue) {
      voice.build(static_cast<std::uint8_t>(cue), ++seed);
      benchmark::DoNotOptimize(voice.ctx.partials_used);
    }
  }
}
BENCHMARK(BM_BuildCues)->Unit(benchmark::kMicrosecond);

void BM_FirstSubBlocks(benchmark::State& state) {
  std::vector<Voice> built(150);
  for (int cue = 0; cue < 150; ++cue) built[static_cast<std::size_t>(cue)].build(static_cast<std::uint8_t>(cue), 7u + static_cast<std::uint32_t>(cue));
  Voice scratch;
  std::array<float, 128> out{};
  for (auto _ : state) {
    for (const Voice& v : built) {
      out.fill(0.0f);
      std::copy_n(v.partials.begin(), v.ctx.partials_used, scratch.partials.begin());
      std::copy_n(v.formants.begin(), v.ctx.formant_voices_used, scratch.formants.begin());
      for (std::size_t i = 0; i < v.ctx.partials_used; ++i) scratch.partials[i].render(out, 0, 128, 48000.0f);
      for (std::size_t i = 0; i < v.ctx.formant_voices_used; ++i) scratch.formants[i].render(out, 0, 48000.0f);
      benchmark::DoNotOptimize(out.data());
    }
  }
}
BENCHMARK(BM_FirstSubBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
