/*
 * Tests the recipes by what they leave in a context: partials, takes, the random seed and the
 * returned length. Each case starts from a fresh build, sets parameters or loads a bank row where
 * the recipe depends on them, and then calls synth_cue_high. Some cases go on to render samples,
 * and one sends its cue through the mixer so that the command's pitch factor is measured in the
 * output. Deterministic builds allow exact numbers; seeded ones are compared with each other or
 * held to bounds.
 */
#include "ov_audio/high_cues.hpp"

#include "ov_audio/bank.hpp"
#include "ov_audio/mixer.hpp"
#include "ov_audio/sample/cue_build.hpp"
#include "ov_audio/testing/fft.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ov_audio::high_cues {
namespace {

// The default seed 31 is also the value the silent-cue test expects to find unchanged, so the two
// must change together.
struct Build : sample::CueBuild {
  explicit Build(std::uint32_t seed = 31, bool deterministic = false) : CueBuild(seed, deterministic) {}
};

TEST(HighCues, CuesFrom150MakeNothing) {
  for (const int cue : {150, 200, 255}) {
    Build b;
    EXPECT_FLOAT_EQ(synth_cue_high(static_cast<std::uint8_t>(cue), b.ctx, 0.0f), 0.01f);
    EXPECT_EQ(b.ctx.partials_used, 0u);
    // An unmoved seed shows that a silent cue makes no random draw.
    EXPECT_EQ(b.ctx.seed, 31u);
  }
}

TEST(HighCues, EveryCueRendersFiniteSamplesAndTheSameBitsFromOneSeed) {
  for (int cue = 113; cue <= 147; ++cue) {
    // Both modes run because deterministic mode can take other counts and values than the seeded
    // one.
    for (const bool deterministic : {false, true}) {
      Build a(1000u + static_cast<std::uint32_t>(cue), deterministic);
      Build b(1000u + static_cast<std::uint32_t>(cue), deterministic);
      const float length = synth_cue_high(static_cast<std::uint8_t>(cue), a.ctx, 0.0f);
      EXPECT_EQ(length, synth_cue_high(static_cast<std::uint8_t>(cue), b.ctx, 0.0f)) << cue;
      EXPECT_GT(length, 0.0f) << cue;
      ASSERT_GT(a.ctx.partials_used, 0u) << cue;
      EXPECT_EQ(a.ctx.dropped, 0u) << cue;
      // The render is capped at 3.2 s to keep long cues cheap, so samples past that point are not
      // checked here.
      const std::vector<float> x = a.render(std::min(length, 3.0f) + 0.2f);
      const std::vector<float> y = b.render(std::min(length, 3.0f) + 0.2f);
      EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); })) << cue;
      EXPECT_EQ(x, y) << cue;
      // The nominal length covers every partial, and the last one ends near it.
      float last = 0.0f;
      for (std::size_t i = 0; i < a.ctx.partials_used; ++i) last = std::max(last, a.partials[i].end);
      // The 0.011 s margin lets a partial end slightly after the nominal length.
      EXPECT_LE(last, length + 0.011f) << cue;
    }
  }
}

TEST(HighCues, Cue113SoundsAt440TimesThePitchFactor) {
  for (const float factor : {1.0f, 0.5f}) {
    auto [mixer, ends] = mixer::Mixer::create([](std::uint8_t cue, synth::SynthCtx& ctx, float t) {
      return synth_cue_high(cue, ctx, t);
    });
    ring::PlayCommand c;
    c.cue = 113;
    c.pitch = factor;
    ASSERT_TRUE(ends.ring->push(c));
    std::vector<float> out(2 * 48000);
    // Each call renders 480 interleaved stereo frames (960 floats), so 100 calls fill the second
    // of output.
    for (std::size_t at = 0; at < 48000; at += 480) mixer->render(std::span<float>(out.data() + 2 * at, 960), 48000);
    std::vector<float> left(out.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = out[2 * i];
    // The first 0.1 s is skipped to leave out the onset. With 32768 samples a bin is about 1.46 Hz
    // wide, so the 3 Hz tolerance is about two bins.
    const auto spectrum = testing::magnitudes(std::span<const float>(left).subspan(4800, 32768));
    const auto peak = static_cast<std::size_t>(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
    EXPECT_NEAR(static_cast<double>(peak) * 48000.0 / 32768.0, 440.0 * factor, 3.0) << factor;
  }
}

TEST(HighCues, TheOwlsHootsGlideDown) {
  Build b;
  EXPECT_FLOAT_EQ(synth_cue_high(120, b.ctx, 0.0f), 1.11f);
  ASSERT_EQ(b.ctx.partials_used, 3u);
  EXPECT_FLOAT_EQ(b.partials[0].pitch.values[0], 380.0f);
  EXPECT_FLOAT_EQ(b.partials[0].pitch.values[1], 335.0f);
  EXPECT_FLOAT_EQ(b.partials[2].start, 0.85f);
  const std::vector<float> out = b.render(0.3f);
  // Early in the first hoot the tone is near 380 Hz, late in it near 335 Hz.
  const auto early = testing::tone_amplitude(std::span<const float>(out).subspan(2400, 2400), 375.0, 48000.0);
  // Both windows are probed at the same 375 Hz, so the amplitude drops once the pitch has glided
  // away from it.
  const auto late = testing::tone_amplitude(std::span<const float>(out).subspan(11000, 2400), 375.0, 48000.0);
  EXPECT_GT(early, 2.0 * late);
}

TEST(HighCues, CountsAndLengthsFromTheParameters) {
  Build wind;
  wind.ctx.p[0] = 1.0f;
  EXPECT_FLOAT_EQ(synth_cue_high(128, wind.ctx, 0.0f), 2.5f);
  Build calm;
  calm.ctx.p[0] = 0.0f;
  EXPECT_FLOAT_EQ(synth_cue_high(128, calm.ctx, 0.0f), 6.5f);
  // The envelope's fifth point falls on the returned length, so the longer calm gust stretches
  // with it.
  EXPECT_FLOAT_EQ(calm.partials[0].amp.times[4], 6.5f);

  struct Case {
    float p2;
    std::uint64_t takes;
  };
  // The count stays within 1 to 3: 0 and -5 give 1, 9 gives 3, and the fractions 1.5 and 2.6 come
  // out as 2 and 3.
  for (const Case c : {Case{2.6f, 3}, Case{0.0f, 1}, Case{-5.0f, 1}, Case{9.0f, 3}, Case{1.5f, 2}}) {
    Build birds;
    birds.load(19, 10);
    birds.ctx.p[2] = c.p2;
    synth_cue_high(140, birds.ctx, 0.0f);
    EXPECT_EQ(birds.ctx.take_count, c.takes) << c.p2;
    Build rattles(7, true);
    rattles.ctx.p[2] = c.p2;
    synth_cue_high(140, rattles.ctx, 0.0f);
    EXPECT_EQ(rattles.ctx.partials_used, 3 * c.takes) << c.p2 << ": three taps per rattle";
  }
}

TEST(HighCues, TheSongStopsWhenAnElementMightNotFit) {
  Build full;
  // 47 used partials are already too many to begin an element, while 46 still admit one.
  full.ctx.partials_used = 47;
  synth_cue_high(134, full.ctx, 0.0f);
  EXPECT_EQ(full.ctx.partials_used, 47u);
  Build room;
  room.ctx.partials_used = 46;
  synth_cue_high(134, room.ctx, 0.0f);
  EXPECT_GT(room.ctx.partials_used, 46u);
  Build song;
  song.ctx.p[5] = 100.0f;  // an end time far off: the slots end the song
  synth_cue_high(134, song.ctx, 0.0f);
  EXPECT_GT(song.ctx.partials_used, 46u);
  // Nothing dropped means the song stops before a push is refused, not because of one.
  EXPECT_EQ(song.ctx.dropped, 0u);
}

TEST(HighCues, MuffleAndTheFireCrackle) {
  EXPECT_EQ(muffle(0.0f, 1000.0f), 1.0f);
  EXPECT_EQ(muffle(20000.0f, 1000.0f), 1.0f);
  EXPECT_NEAR(muffle(8000.0f, 100.0f), 1.0f, 0.01f);
  EXPECT_LT(muffle(500.0f, 4000.0f), 0.05f);

  Build taken(3, true);
  taken.load(1, 8);
  const float len = synth_cue_high(121, taken.ctx, 0.0f);
  ASSERT_EQ(taken.ctx.take_count, 1u);
  EXPECT_LT(taken.ctx.takes[0].take, 6) << "the first three quarters of the takes";
  EXPECT_FLOAT_EQ(len, 0.1f);
  // Without row 1 the crackle is synthesised and lasts 0.012 s instead of the 0.1 s above.
  Build synthesized(3, true);
  EXPECT_FLOAT_EQ(synth_cue_high(121, synthesized.ctx, 0.0f), 0.012f);
  EXPECT_FLOAT_EQ(synthesized.partials[0].cutoff.values[0], 2950.0f);
}

}  // namespace
}  // namespace ov_audio::high_cues
