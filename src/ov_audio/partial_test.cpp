/*
 * Checks a partial's timing, removal, envelopes, filter and sources by rendering it alone at 48
 * kHz, block by block as a voice would be. The helper stops at the first false return, so
 * `dropped_at` tells which block ended the partial and the rest of the output stays zero.
 */
#include "ov_audio/partial.hpp"

#include "ov_audio/synth.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace ov_audio::partial {
namespace {

constexpr float kRate = 48000.0f;

Partial steady_sine(float start, float end, float freq = 1000.0f) {
  Partial p;
  p.pitch.push(0.0f, freq);
  p.amp.push(0.0f, 1.0f);
  p.start = start;
  p.end = end;
  synth::reset_partial(p, 1);
  return p;
}

// Renders [from, to) in blocks of `block`; the output and the block at which render first said false.
struct Rendered {
  std::vector<float> out;
  std::optional<std::uint32_t> dropped_at;
};
// Takes the partial by value, so ramps, phases and `started` change in a copy and a test can
// render the same partial again from its initial state.
Rendered render(Partial p, std::uint32_t to, std::uint32_t block = 128) {
  Rendered r{std::vector<float>(to, 0.0f), std::nullopt};
  for (std::uint32_t at = 0; at < to; at += block) {
    const std::uint32_t end = std::min(to, at + block);
    if (!p.render(std::span<float>(r.out.data() + at, end - at), at, end, kRate)) {
      r.dropped_at = at;
      break;
    }
  }
  return r;
}

TEST(PartialRender, StartsAtItsExactSampleInsideABlock) {
  // 0.5 s at 48000 Hz is sample 24000, inside the block [23936, 24064).
  const Rendered r = render(steady_sine(0.5f, 1.0f), 24064);
  for (std::uint32_t i = 0; i < 24000; ++i) ASSERT_EQ(r.out[i], 0.0f) << i;
  EXPECT_EQ(r.out[24000], 0.0f);  // sin(0)
  EXPECT_NEAR(r.out[24012], 1.0f, 1e-3f);  // a quarter period of 1 kHz later
}

TEST(PartialRender, EndBeforeStartSpansAtMostOneSample) {
  // The start lies at about sample 24000.5, so float rounding decides whether the first sample is
  // 24000 or 24001. The end is 24001 either way, leaving one sample or none.
  const Rendered r = render(steady_sine(0.5f + 0.5f / kRate, 0.1f), 30000);
  int sounding = 0;
  for (float v : r.out) sounding += v != 0.0f;
  EXPECT_LE(sounding, 1);
  ASSERT_TRUE(r.dropped_at.has_value());
  EXPECT_EQ(*r.dropped_at, 23936u);  // the block that reaches s1 = 24001
}

TEST(PartialRender, DropsAfterItsAmplitudeEndsUnlessAnAdditiveLfoKeepsItAlive) {
  struct Case {
    const char* name;
    float lfo_depth;
    std::uint8_t multiply;
    bool kept;
  };
  for (const Case c : {Case{"no lfo", 0.0f, 0, false}, Case{"multiplying lfo", 0.5f, 1, false},
                       Case{"additive lfo", 0.1f, 0, true}}) {
    Partial p;
    p.pitch.push(0.0f, 200.0f);
    p.amp.push(0.0f, 1.0f);
    p.amp.push(0.01f, 0.0f, dsp::Shape::Linear);
    p.lfo_depth = c.lfo_depth;
    p.lfo_multiply = c.multiply;
    p.lfo_rate = 5.0f;
    p.end = 1.0f;
    const Rendered r = render(p, 24000);  // well before its end at 48000
    EXPECT_EQ(!r.dropped_at.has_value(), c.kept) << c.name;
    if (!c.kept) {
      EXPECT_EQ(*r.dropped_at, 384u) << c.name;  // the first block past 480 samples
    }
  }
}

TEST(PartialRender, ALinearAmplitudeReachesOneAtItsCorner) {
  Partial p;
  p.source = 3;
  p.pitch.push(0.0f, 0.0f);
  p.phase = 0.25f;  // a sine at phase 0.25 and no pitch stays at 1: the output is the amplitude itself
  p.amp.push(0.0f, 0.0f);
  // The amplitude climbs 0.1 per sample, giving 0.5 at sample 5. Sample 10 already belongs to the
  // flat segment; a ramp running on past its corner would reach 2 by sample 20.
  p.amp.push(10.0f / kRate, 1.0f, dsp::Shape::Linear);
  p.amp.push(1.0f, 1.0f, dsp::Shape::Linear);
  p.end = 1.0f;
  const Rendered r = render(p, 32);
  const float one = dsp::poly_sin(0.25f);
  EXPECT_NEAR(r.out[5], 0.5f * one, 1e-6f);
  EXPECT_NEAR(r.out[10], one, 1e-6f);
  EXPECT_NEAR(r.out[20], one, 1e-6f);
}

TEST(PartialRender, ABandPassAtNyquistIsSilentAndALowPassThereIsUnchanged) {
  Partial p = steady_sine(0.0f, 0.1f);
  p.cutoff.push(0.0f, 23990.0f);
  p.filter_mode = 3;
  const Rendered band = render(p, 1024);
  for (float v : band.out) ASSERT_EQ(v, 0.0f);
  // Only the mode changes, and the comparison is exact: the low-pass output must equal the
  // unfiltered sine sample for sample, not just come close.
  p.filter_mode = 1;
  EXPECT_EQ(render(p, 1024).out, render(steady_sine(0.0f, 0.1f), 1024).out);
}

TEST(PartialRender, EveryNoiseKindStaysBoundedAndFinite) {
  for (std::uint8_t source : {0, 1, 2}) {
    Partial p;
    p.source = source;
    p.amp.push(0.0f, 1.0f);
    p.end = 1.0f;
    synth::reset_partial(p, 77);
    const Rendered r = render(p, 48000);
    double energy = 0.0;
    for (float v : r.out) {
      ASSERT_TRUE(std::isfinite(v));
      ASSERT_LT(std::fabs(v), 4.0f);
      energy += v * v;
    }
    // The limits above would also pass for silence, so the mean square must exceed 0.001, an RMS
    // level of about 0.03.
    EXPECT_GT(energy / 48000.0, 0.001) << int(source);
  }
}

TEST(PartialRender, ASawtoothStartsAtZeroAndFrequencyModulationMovesItsPitch) {
  Partial saw = steady_sine(0.0f, 0.1f, 440.0f);
  saw.source = 4;
  synth::reset_partial(saw, 1);
  EXPECT_EQ(render(saw, 1).out[0], 0.0f);
  // The pitch swings between 240 and 640 Hz, 30 times a second, so 4800 samples cover three full
  // swings. The test asks only that the output differs from the plain sine.
  Partial fm = steady_sine(0.0f, 0.1f, 440.0f);
  fm.fm_depth.push(0.0f, 200.0f);
  fm.fm_rate = 30.0f;
  EXPECT_NE(render(fm, 4800).out, render(steady_sine(0.0f, 0.1f, 440.0f), 4800).out);
}

}  // namespace
}  // namespace ov_audio::partial
