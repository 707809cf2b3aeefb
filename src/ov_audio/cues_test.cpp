#include "ov_audio/cues.hpp"

#include "ov_audio/high_cues.hpp"
#include "ov_audio/mixer.hpp"
#include "ov_audio/testing/fft.hpp"
#include "ov_audio/speech.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ov_audio::cues {
namespace {

struct Build {
  std::array<partial::Partial, 64> partials{};
  std::array<voices::FormantVoice, 3> voices{};
  synth::SynthCtx ctx;
  Build() {
    ctx.partials = partials;
    ctx.formant_voices = voices;
    ctx.seed = 5150;
  }
};

TEST(SynthesiseCue, HandsEachRangeToItsRecipes) {
  Build word;
  word.ctx.p[2] = 9.0f;
  word.ctx.p[3] = 2.0f;
  Build same = word;
  same.ctx.partials = same.partials;
  same.ctx.formant_voices = same.voices;
  EXPECT_EQ(synthesise_cue(148, word.ctx, 0.0f), speech::formant_voice(same.ctx, 0.0f));
  EXPECT_EQ(word.ctx.formant_voices_used, 3u);

  for (const int cue : {113, 130, 147, 150, 255}) {
    Build a;
    Build b;
    EXPECT_EQ(synthesise_cue(static_cast<std::uint8_t>(cue), a.ctx, 0.0f),
              high_cues::synth_cue_high(static_cast<std::uint8_t>(cue), b.ctx, 0.0f))
        << cue;
    EXPECT_EQ(a.ctx.partials_used, b.ctx.partials_used) << cue;
    EXPECT_EQ(a.ctx.seed, b.ctx.seed) << cue;
  }
}

// Every bank row with 8 takes of 0.1 s of quiet noise at 48 kHz.
void load_banks(bank::BankTable& table) {
  for (std::uint8_t row = 0; row < bank::kRows; ++row) {
    bank::SoundBank bank;
    bank.rate = 48000.0f;
    bank.samples.resize(8 * 4800);
    for (std::size_t i = 0; i < bank.samples.size(); ++i) bank.samples[i] = 0.05f * static_cast<float>((i * 7919) % 200) / 200.0f - 0.025f;
    for (std::uint32_t t = 0; t < 8; ++t) bank.takes.push_back({4800 * t, 4800});
    table.set(row, std::move(bank));
  }
}

// A mixer playing the game's cues one after another.
struct Stage {
  std::unique_ptr<mixer::Mixer> mixer;
  mixer::MixerEnds ends;
  explicit Stage(bool banks) {
    auto made = mixer::Mixer::create(&synthesise_cue);
    mixer = std::move(made.first);
    ends = std::move(made.second);
    if (banks) load_banks(*ends.banks);
  }
  // Starts `cue` from seed 99; its length in samples (0 when dropped).
  std::uint32_t start(std::uint8_t cue) {
    ring::PlayCommand c;
    c.cue = cue;
    c.seed = 99;
    return mixer->start_voice(c, 0.0f).value_or(0);
  }
  std::vector<float> render(std::size_t frames) {
    frames = (frames + 127) / 128 * 128;
    std::vector<float> out(2 * frames);
    for (std::size_t at = 0; at < frames; at += 128) mixer->render(std::span<float>(out.data() + 2 * at, 256), 48000);
    return out;
  }
  std::uint32_t voices() const { return ends.shared->active_voices.load(); }
};

TEST(SynthesiseCue, EveryCueEndsWithinASubBlockOfItsLengthWithTheSameBitsFromOneSeed) {
  // Two stages play every cue in turn, with and without banks: the same seed gives the same bits. One more
  // plays each cue of at most 2 s to its end (the longer ones, bells and songs of up to 9 s, would take
  // minutes under the sanitizers): the voice is gone a sub-block after its length.
  for (const bool banks : {false, true}) {
    Stage a(banks);
    Stage b(banks);
    for (int cue = 0; cue < 150; ++cue) {
      ASSERT_GT(a.start(static_cast<std::uint8_t>(cue)), 0u) << cue;
      b.start(static_cast<std::uint8_t>(cue));
      const std::vector<float> x = a.render(4800);
      EXPECT_EQ(x, b.render(4800)) << cue << (banks ? " with banks" : "");
      EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); })) << cue;
    }
  }
  for (int cue = 0; cue < 150; ++cue) {
    Stage whole(false);
    const std::uint32_t length = whole.start(static_cast<std::uint8_t>(cue));
    if (length > 96000) continue;
    whole.render(length);
    whole.render(128);
    EXPECT_EQ(whole.voices(), 0u) << cue;
  }
}

TEST(SynthesiseCue, TheBellRingsInItsSevenModes) {
  std::array<partial::Partial, 64> partials{};
  std::array<voices::FormantVoice, 3> formants{};
  synth::SynthCtx ctx;
  ctx.partials = partials;
  ctx.formant_voices = formants;
  ctx.deterministic = true;
  synthesise_cue(90, ctx, 0.0f);
  std::vector<float> out(48000, 0.0f);
  for (std::size_t i = 0; i < ctx.partials_used; ++i) {
    partial::Partial p = partials[i];
    for (std::uint32_t at = 0; at < out.size(); at += 128) {
      if (!p.render(std::span<float>(out.data() + at, 128), at, at + 128, 48000.0f)) break;
    }
  }
  const auto spectrum = testing::magnitudes(std::span<const float>(out).subspan(2400, 32768));
  const double f = 233.0;
  for (const double ratio : {0.5, 1.0, 1.19, 1.5, 2.0, 2.5, 3.01}) {
    const std::size_t bin = testing::bin_of(f * ratio, spectrum.size(), 48000.0);
    double peak = 0.0;
    for (std::size_t k = bin - 2; k <= bin + 2; ++k) peak = std::max(peak, spectrum[k]);
    const std::size_t off = testing::bin_of(f * ratio * 1.1, spectrum.size(), 48000.0);
    EXPECT_GT(peak, 5.0 * spectrum[off]) << ratio;
  }
}

}  // namespace
}  // namespace ov_audio::cues
