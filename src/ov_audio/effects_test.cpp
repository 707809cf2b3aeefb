/*
 * Drives the reverb, echo, slap-back, muffle and limiter stages with synthetic signals and
 * compares what comes out with known delays, gains and peaks. Most cases build a fresh stage, set
 * its rate, feed it sub-blocks of at most 128 frames through a shared runner and join the results
 * into one signal to measure. The stages keep their delay lines and filter memory between calls,
 * so sub-blocks must be fed in order and sines carry their phase across them.
 */
#include "ov_audio/effects.hpp"
#include "ov_audio/reverb.hpp"

#include "ov_audio/testing/fft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace ov_audio::effects {
namespace {

constexpr float kRate = 48000.0f;

TEST(Reverb, LineLengthsFollowTheRate) {
  struct Case {
    float rate;
    std::array<std::size_t, 10> lengths;  // eight lines, then the two allpasses
  };
  const Case cases[] = {
      {48000.0f, {1426, 1589, 1790, 2011, 2126, 2299, 2558, 2770, 226, 77}},
      {192000.0f, {5702, 6355, 7162, 8045, 8506, 9197, 10234, 11078, 902, 307}},
      {44100.0f, {1310, 1460, 1645, 1848, 1954, 2112, 2351, 2545, 207, 71}},
  };
  // One reverberator goes through all three rates, up and then down, so a length left over from
  // the rate before would show.
  reverb::Reverb r;
  for (const Case& c : cases) {
    r.set_sample_rate(c.rate);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(r.line_length(i), c.lengths[i]) << c.rate << " line " << i;
    EXPECT_EQ(r.allpass_length(0), c.lengths[8]) << c.rate;
    EXPECT_EQ(r.allpass_length(1), c.lengths[9]) << c.rate;
  }
}

TEST(Reverb, TheImpulseResponseFalls60dBIn1Point9SecondsBelow1kHzAndDrainsToZero) {
  reverb::Reverb r;
  std::vector<float> left(5 * 48000);
  std::vector<float> right(left.size());
  for (std::size_t i = 0; i < left.size(); ++i) {
    float l = 0.0f;
    float rr = 0.0f;
    r.process(i == 0 ? 1.0f : 0.0f, l, rr);
    left[i] = l;
    right[i] = rr;
  }
  for (const std::vector<float>* channel : {&left, &right}) {
    // The 5 s response spans over two and a half decay times of 1.9 s. The tolerance of 0.19 is a
    // tenth of that time.
    const std::vector<double> energy = testing::band_energy(*channel, 20.0, 1000.0, kRate, 2048);
    const double t60 = testing::decay_time_60(energy, 2048.0 / kRate);
    EXPECT_NEAR(t60, 1.9, 0.19);
  }
  // A silent send leaves the return at exactly 0 once the lines have drained.
  float l = 0.0f;
  float rr = 0.0f;
  // Both outputs start at 0, so `i < 10` keeps the loop from ending before the reverberator has
  // run. It then stops at the first sample where both are exactly 0, or gives up after 120 s.
  for (int i = 0; i < 48000 * 120 && (l != 0.0f || rr != 0.0f || i < 10); ++i) {
    l = 0.0f;
    rr = 0.0f;
    r.process(0.0f, l, rr);
  }
  EXPECT_EQ(l, 0.0f);
  EXPECT_EQ(rr, 0.0f);
}

// Runs a stage over `seconds` in sub-blocks of 128 frames; `step` gets the sub-block's first frame.
template <class Step>
void run_blocks(double seconds, Step step) {
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  // The last call gets the remainder: 0.7 s is 33600 frames, which makes 262 full sub-blocks and
  // one of 64.
  for (std::size_t at = 0; at < frames; at += kBlock) step(at, std::min(kBlock, frames - at));
}

TEST(Echo, AnImpulseRepeatsAt0Point33And0Point61SecondsInTheMiddleOfTheAmbience) {
  Echo echo;
  echo.set_sample_rate(kRate);
  EXPECT_EQ(echo.length_a(), 15840u);
  EXPECT_EQ(echo.length_b(), 29280u);
  std::vector<float> left;
  std::vector<float> right;
  run_blocks(0.7, [&](std::size_t at, std::size_t n) {
    Mono e{};
    if (at == 0) e[0] = 1.0f;
    // The pair starts zeroed, so whatever the stage adds to it is the repeats alone.
    Pair ambience;
    echo.process(e, ambience, n);
    left.insert(left.end(), ambience.left.begin(), ambience.left.begin() + static_cast<std::ptrdiff_t>(n));
    right.insert(right.end(), ambience.right.begin(), ambience.right.begin() + static_cast<std::ptrdiff_t>(n));
  });
  EXPECT_EQ(left, right);
  std::size_t first = 0;
  while (first < left.size() && left[first] == 0.0f) ++first;
  // 0.33 x 48000 = 15840, which is 123.75 sub-blocks: the repeat begins at frame 96 of a
  // sub-block, so a delay rounded to whole sub-blocks would fail.
  EXPECT_EQ(first, 15840u);
  // The later tap rises out of the first one's faded tail.
  const auto energy = [&](std::size_t from, std::size_t count) {
    double e = 0.0;
    for (std::size_t i = from; i < from + count; ++i) e += static_cast<double>(left[i]) * left[i];
    return e;
  };
  // The second tap cannot be found as the first non-zero sample, because the first may still be
  // ringing. Its 64 frames must instead hold 100 times (20 dB) the energy of a window 128 frames
  // earlier.
  EXPECT_GT(energy(29280, 64), 100.0 * energy(29280 - 128, 64));
  EXPECT_GT(energy(15840, 64), 100.0 * energy(29280 - 128, 64));
}

TEST(SlapBack, ReflectsTheEffectsPairAfter190msAndDucksTheAmbience) {
  SlapBack slap;
  slap.set_sample_rate(kRate);
  EXPECT_EQ(slap.length(), 9120u);
  std::vector<float> out;
  float ambience_level = 0.0f;
  run_blocks(0.3, [&](std::size_t at, std::size_t n) {
    Pair effects;
    Pair ambience;
    Mono send{};
    if (at == 0) effects.left[0] = 1.0f;
    ambience.left.fill(1.0f);
    slap.process(effects, ambience, send, 1.0f, 1.0f, n);
    out.insert(out.end(), effects.left.begin(), effects.left.begin() + static_cast<std::ptrdiff_t>(n));
    ambience_level = ambience.left[0];
  });
  EXPECT_EQ(out[0], 1.0f);
  // Sample 0 is the direct sound, checked above to pass unchanged, so the search starts after it.
  // 0.19 x 48000 = 9120.
  std::size_t first = 1;
  while (first < out.size() && out[first] == 0.0f) ++first;
  EXPECT_EQ(first, 9120u);
  // The ambience went in at 1, so at full enclosure 0.2 of it is left.
  EXPECT_FLOAT_EQ(ambience_level, 0.2f);
}

// The muffle stage's gain for a sine of `freq` at cutoff `cutoff`, with world gains of 1.
double muffle_gain(double freq, float cutoff) {
  Muffle muffle;
  muffle.set_sample_rate(kRate);
  std::vector<float> out;
  std::size_t clock = 0;
  run_blocks(1.0, [&](std::size_t, std::size_t n) {
    Pair w0;
    Pair w1;
    Mono rw{};
    for (std::size_t k = 0; k < n; ++k) {
      w0.left[k] = static_cast<float>(std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(clock++) / kRate));
    }
    Pair p0;
    Pair p1;
    Mono r{};
    muffle.process(w0, w1, rw, p0, p1, r, cutoff, cutoff, 1.0f, 1.0f, 1.0f, 1.0f, n);
    out.insert(out.end(), p0.left.begin(), p0.left.begin() + static_cast<std::ptrdiff_t>(n));
  });
  // The first half second is dropped to let the filters settle. The 24000 frames left hold whole
  // cycles of both test tones: 60 at 120 Hz and 120 at 240 Hz.
  return testing::tone_amplitude(std::span<const float>(out).subspan(24000), freq, kRate);
}

TEST(Muffle, AtOpennessZeroPasses120HzAtQSquaredAnd240HzNearMinus22dB) {
  const float cutoff = muffle_target(0.0f);
  EXPECT_EQ(cutoff, 120.0f);
  EXPECT_EQ(muffle_target(1.0f), 20000.0f);
  // 1.0715193 is 0.6 dB, so its square, about 1.148, is 1.2 dB of gain at the cutoff itself.
  EXPECT_NEAR(muffle_gain(120.0, cutoff), 1.0715193 * 1.0715193, 0.005);
  EXPECT_NEAR(20.0 * std::log10(muffle_gain(240.0, cutoff)), -21.9, 0.5);
}

TEST(Muffle, IsOffAt44100HzWhere20kHzLiesAbove0Point45TheRate) {
  Muffle muffle;
  muffle.set_sample_rate(44100.0f);
  Pair w0;
  Pair w1;
  Mono rw{};
  // Alternating 1 and -1 is the highest frequency the rate can carry, which a low-pass would
  // visibly reduce. The limit here is 0.45 x 44100 = 19845 Hz, below the 20000 Hz cutoff, so the
  // samples must come through bit for bit.
  for (std::size_t k = 0; k < kBlock; ++k) w0.left[k] = (k % 2 == 0) ? 1.0f : -1.0f;
  Pair p0;
  Pair p1;
  Mono r{};
  muffle.process(w0, w1, rw, p0, p1, r, 20000.0f, 20000.0f, 1.0f, 1.0f, 1.0f, 1.0f, kBlock);
  EXPECT_EQ(p0.left, w0.left);
}

// The limiter's output peak over the last 0.1 s of 2 s of a 1 kHz sine of amplitude `peak`.
float limited_peak(float peak) {
  Limiter limiter;
  limiter.set_sample_rate(kRate);
  float out_peak = 0.0f;
  std::size_t clock = 0;
  run_blocks(2.0, [&](std::size_t at, std::size_t n) {
    std::vector<float> frames(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
      // At 48 frames a cycle the sine's crest falls on a sample (the 12th), so the measured peak
      // is the true one and the tolerances can be tight.
      const float v = peak * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(clock++) / kRate));
      frames[2 * k] = v;
      frames[2 * k + 1] = v;
    }
    limiter.process(frames);
    if (at >= 1.9 * kRate) {
      for (float v : frames) out_peak = std::max(out_peak, std::fabs(v));
    }
  });
  return out_peak;
}

TEST(Limiter, MakesUpBelowMinus16dBFSAndSettlesOnItsKneeAbove) {
  EXPECT_NEAR(limited_peak(std::pow(10.0f, -16.0f / 20.0f)), std::pow(10.0f, -16.0f / 20.0f) * 1.2473835f, 1e-5f);
  EXPECT_NEAR(limited_peak(1.0f), 0.863f, 0.002f);
  // These inputs drive the stage past full scale, so the final clamp decides and the peak is
  // exactly 1.
  EXPECT_EQ(limited_peak(2.0f), 1.0f);
  EXPECT_EQ(limited_peak(1000.0f), 1.0f);
}

TEST(Limiter, MapsNaNToZeroAndSurvivesInfinity) {
  Limiter limiter;
  limiter.set_sample_rate(kRate);
  std::vector<float> frames{NAN, INFINITY, -INFINITY, 0.5f};
  limiter.process(frames);
  EXPECT_EQ(frames[0], 0.0f);
  // Both comparisons are false for NaN, so this rejects NaN as well as values out of range.
  for (float v : frames) EXPECT_TRUE(v >= -1.0f && v <= 1.0f);
  // Afterwards a plain signal comes back out.
  float last = 0.0f;
  // 8000 calls of 32 frames are 5.3 s, time for the gain to recover from the infinities. 0.1 is
  // -20 dBFS, under the knee, so only the make-up gain should remain.
  for (int i = 0; i < 8000; ++i) {
    std::vector<float> quiet(64, 0.1f);
    limiter.process(quiet);
    last = quiet.back();
  }
  EXPECT_NEAR(last, 0.1f * 1.2473835f, 1e-4f);
}

}  // namespace
}  // namespace ov_audio::effects
