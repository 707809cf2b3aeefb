/*
 * Checks the word inventory, the parameter handling and the records `formant_voice` builds, using
 * contexts backed by local slot arrays. Most tests run in deterministic mode, where jitter
 * vanishes and a field can be compared with the number worked out from its inventory row. The
 * seeded tests compare two builds with each other, or check that a drawn value stays within its
 * jitter.
 */
#include "ov_audio/speech.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace ov_audio::speech {
namespace {

// Holds the slots and a context whose spans point into this same object, so a copy would still
// write into the original's arrays. The zeros from p4 on select the builder's defaults, such as
// 120 Hz and a tract scale of 1.
struct Build {
  std::array<partial::Partial, 64> partials{};
  std::array<voices::FormantVoice, 3> voices{};
  synth::SynthCtx ctx;
  Build(float kind, float word, bool deterministic = true, std::uint32_t seed = 99) {
    ctx.partials = partials;
    ctx.formant_voices = voices;
    ctx.seed = seed;
    ctx.deterministic = deterministic;
    ctx.p = {1.0f, 1.0f, kind, word, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  }
};

TEST(FormantVoice, TheInventoryKeepsItsWordCountsAndSyllables) {
  std::size_t syllables = 0;
  for (std::size_t k = 0; k < kKinds; ++k) {
    for (std::size_t w = 0; w < kWordCounts[k]; ++w) {
      const auto word_syllables = word(k, w);
      ASSERT_FALSE(word_syllables.empty());
      syllables += word_syllables.size();
      for (const Syllable& s : word_syllables) {
        EXPECT_GT(s.duration, 0.0f);
        EXPECT_GE(s.formant_count, 1);
      }
    }
  }
  EXPECT_EQ(syllables, 36u);
  EXPECT_EQ(word(8, 2).size(), 2u);
  EXPECT_EQ(word(9, 0).size(), 2u);
  EXPECT_EQ(word(9, 1).size(), 2u);
  const auto whisper = word(9, 2);
  ASSERT_EQ(whisper.size(), 3u);
  EXPECT_FLOAT_EQ(whisper[1].offset, 0.2f);
  EXPECT_FLOAT_EQ(whisper[2].offset, 0.55f);
  EXPECT_TRUE(whisper[0].whisper && whisper[1].whisper && !whisper[2].whisper);
  EXPECT_FLOAT_EQ(word(0, 0)[0].formants[1].f[0], 730.0f);
}

TEST(FormantVoice, PicksTheKindAndWordFromTheParameters) {
  struct Case {
    float kind;
    float word;
    std::size_t voices;
  };
  // In turn: kind 12.7 clamps to 9, whose word 2 has three syllables; kind -3 clamps to 0; word 3
  // wraps to word 0 with two; word -4 becomes word 0; word 5 of kind 8 wraps to word 2 with two.
  const Case cases[] = {{12.7f, 2.0f, 3}, {-3.0f, 0.0f, 1}, {9.0f, 3.0f, 2}, {9.0f, -4.0f, 2}, {8.0f, 5.0f, 2}};
  for (const Case& c : cases) {
    Build b(c.kind, c.word);
    formant_voice(b.ctx, 0.0f);
    EXPECT_EQ(b.ctx.formant_voices_used, c.voices) << c.kind << " " << c.word;
  }
}

TEST(FormantVoice, BuildsKindZeroWordZeroFromItsRow) {
  Build b(0.0f, 0.0f);
  // The syllable's 0.22 s plus 0.12 s of breath tail. The start at 0.5 must not show up in the
  // length.
  EXPECT_FLOAT_EQ(formant_voice(b.ctx, 0.5f), 0.22f + 0.12f);
  ASSERT_EQ(b.ctx.formant_voices_used, 1u);
  const voices::FormantVoice& v = b.voices[0];
  EXPECT_FLOAT_EQ(v.start, 0.5f);
  EXPECT_FLOAT_EQ(v.voiced_end, 0.72f);
  EXPECT_FLOAT_EQ(v.release_end, 0.5f + 0.22f + 0.12f + 0.05f);
  EXPECT_FLOAT_EQ(v.pitch.values[0], 120.0f * 1.12f) << "p5 = 0 speaks at 120 Hz";
  EXPECT_FLOAT_EQ(v.pitch.values[1], 120.0f * 1.3f);
  EXPECT_FLOAT_EQ(v.lowpass.values[0], 640.0f);
  EXPECT_FLOAT_EQ(v.lowpass.values[1], 730.0f);
  EXPECT_FLOAT_EQ(v.formants[0].values[1], 1090.0f);
  EXPECT_FLOAT_EQ(v.formants[0].times[1], 0.5f + 0.25f * 0.22f);
  // F2 of the first vowel over its 120 Hz base bandwidth, with tract scale and clarity both at 1.
  EXPECT_FLOAT_EQ(v.widths[0], 1190.0f / 120.0f);
  EXPECT_FLOAT_EQ(v.lowpass_resonance, 20.0f * std::log10(640.0f / 90.0f));
  EXPECT_FLOAT_EQ(v.shelf_gain, 2.0f);
  EXPECT_FLOAT_EQ(v.shelf_corner, 2200.0f);
  EXPECT_FLOAT_EQ(v.shimmer, 0.22f);
  EXPECT_EQ(v.growl_start, 0.0f);
  EXPECT_EQ(v.deviation.count, 5) << "0.22 s: four segments after the first point";
  // Four points up to the end of the held breath and two more for the tail.
  EXPECT_EQ(v.breath.count, 6);
  EXPECT_FLOAT_EQ(v.breath.values[1], 0.22f * 0.5f);
  // The onset time is the row's cap of 0.04 s, because 40 % of 0.22 s is longer; the peak sits at
  // half of it.
  EXPECT_FLOAT_EQ(v.breath.times[1], 0.5f + 0.5f * 0.04f);
  // Only the noise-state draw moves the seed in deterministic mode.
  synth::SynthCtx probe;
  // Starts from the same seed and makes one draw, so an equal seed afterwards shows that the build
  // drew exactly once.
  probe.seed = 99;
  EXPECT_EQ(v.noise_state, synth::derive_seed(probe.next_u32()));
  EXPECT_EQ(b.ctx.seed, probe.seed);
  EXPECT_GT(v.gain, 0.0f);
}

TEST(FormantVoice, DeviationSegmentsAndTheLoudnessFloor) {
  EXPECT_EQ(deviation_segments(0.22f), 4);
  EXPECT_EQ(deviation_segments(0.26f), 5);
  EXPECT_EQ(deviation_segments(0.04f), 2);
  EXPECT_EQ(deviation_segments(2.0f), 5);
  EXPECT_NEAR(a_weight(1000.0f), 1.0f, 0.01f);

  // At 7000 Hz no harmonic lies below 6000 Hz: U is its floor 0.02.
  Build high(0.0f, 0.0f);
  // Even the row's lowest pitch ratio, 0.9, gives 6300 Hz here, so each of the six probes is
  // skipped.
  high.ctx.p[5] = 7000.0f;
  formant_voice(high.ctx, 0.0f);
  // Base gain without effort, times the level curve's peak of 1, over the floor: 6.125.
  EXPECT_FLOAT_EQ(high.voices[0].gain, 0.7f * 0.175f * 1.0f / 0.02f);
  EXPECT_FLOAT_EQ(loudness(word(0, 0)[0], 7000.0f, 1.0f, 17.0f, {10.0f, 14.0f, 13.0f}), 0.02f);
  // A pitch near 0 stays bounded in work and gives a finite gain.
  Build low(0.0f, 0.0f);
  // Without the limit on harmonics this pitch would keep the loop running practically without end.
  low.ctx.p[5] = 1e-20f;
  formant_voice(low.ctx, 0.0f);
  EXPECT_TRUE(std::isfinite(low.voices[0].gain));
}

TEST(FormantVoice, AWhisperedWordFillsTheSlotsAndAFourthSyllableIsDropped) {
  Build b(9.0f, 2.0f);
  // The third syllable ends last: offset 0.55, duration 0.3 and its breath tail, 0.97 s in all.
  // The two whispers have no tail.
  EXPECT_FLOAT_EQ(formant_voice(b.ctx, 0.0f), 0.55f + 0.3f + 0.12f);
  ASSERT_EQ(b.ctx.formant_voices_used, 3u);
  EXPECT_FLOAT_EQ(b.voices[0].pitch.values[0], 120.0f * 1.2f) << "a whisper lifts the pitch base by 1.2";
  // Exactly the base gain, since a whisper is not divided by a loudness estimate.
  EXPECT_FLOAT_EQ(b.voices[0].gain, 0.7f * 0.175f);
  EXPECT_FLOAT_EQ(b.voices[0].amplitude.values[1], 0.08f);
  EXPECT_FLOAT_EQ(b.voices[0].breath.values[1], 0.22f * 1.4f);

  Build full(9.0f, 2.0f, false);
  // One slot counts as taken beforehand, which leaves two for a word of three syllables.
  full.ctx.formant_voices_used = 1;
  Build free(9.0f, 2.0f, false);
  const float a = formant_voice(full.ctx, 0.0f);
  const float c = formant_voice(free.ctx, 0.0f);
  EXPECT_EQ(full.ctx.dropped, 1u);
  // The dropped syllable is the one that ends last, so equal lengths show that it still counts
  // towards the result.
  EXPECT_EQ(a, c);
  EXPECT_EQ(full.ctx.seed, free.ctx.seed) << "a dropped syllable still makes its draws";
  const float jittered = free.voices[2].voiced_end - free.voices[2].start;
  // A duration jitter of 0.12 on 0.3 s moves the length by at most 0.036 s.
  EXPECT_NEAR(jittered, 0.3f, 0.036f + 1e-6f);
  EXPECT_FLOAT_EQ(c, 0.55f + jittered + 0.12f);
}

TEST(FormantVoice, TheSameSeedGivesTheSameRecords) {
  Build a(3.0f, 1.0f, false, 4242);
  Build b(3.0f, 1.0f, false, 4242);
  // This word's own growl is 0, so the growl checked below comes from roughness alone.
  a.ctx.p[8] = 0.4f;
  b.ctx.p[8] = 0.4f;
  EXPECT_EQ(formant_voice(a.ctx, 0.1f), formant_voice(b.ctx, 0.1f));
  EXPECT_EQ(a.voices[0].pitch.values, b.voices[0].pitch.values);
  EXPECT_EQ(a.voices[0].deviation.values, b.voices[0].deviation.values);
  EXPECT_EQ(a.voices[0].gain, b.voices[0].gain);
  EXPECT_EQ(a.voices[0].noise_state, b.voices[0].noise_state);
  EXPECT_FLOAT_EQ(a.voices[0].shimmer, 0.22f + 0.2f);
  EXPECT_FLOAT_EQ(a.voices[0].growl_start, 0.5f * 0.4f) << "roughness adds to the growl";
}

}  // namespace
}  // namespace ov_audio::speech
