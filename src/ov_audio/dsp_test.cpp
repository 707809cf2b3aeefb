/*
 * Checks envelopes, ramps, filter designs, the polynomial sine and the smoothed parameter against
 * hand-worked values. Two helpers carry much of the work: one builds a two-point curve, the other
 * measures a filter by running a sine through it.
 */
#include "ov_audio/dsp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ov_audio::dsp {
namespace {

// The shape goes with the second point, because it describes the segment that ends there.
Envelope line(float t0, float v0, float t1, float v1, Shape shape) {
  Envelope e;
  e.push(t0, v0);
  e.push(t1, v1, shape);
  return e;
}

TEST(Envelope, ValuesHoldOutsideThePointsAndFollowEachShapeBetween) {
  const Envelope lin = line(1.0f, 2.0f, 3.0f, 6.0f, Shape::Linear);
  EXPECT_EQ(Envelope{}.value_at(5.0f), 0.0f);
  EXPECT_EQ(lin.value_at(0.0f), 2.0f);
  EXPECT_EQ(lin.value_at(2.0f), 4.0f);
  EXPECT_EQ(lin.value_at(3.0f), 6.0f);
  EXPECT_EQ(lin.value_at(9.0f), 6.0f);
  // A step keeps the first value right up to the corner at 3 s.
  EXPECT_EQ(line(1.0f, 2.0f, 3.0f, 6.0f, Shape::Step).value_at(2.9f), 2.0f);
  EXPECT_NEAR(line(0.0f, 1.0f, 1.0f, 100.0f, Shape::Exponential).value_at(0.5f), 10.0f, 1e-4f);
  // A segment that would cross zero holds its first value.
  EXPECT_EQ(line(0.0f, 1.0f, 1.0f, 0.0f, Shape::Exponential).value_at(0.5f), 1.0f);
}

TEST(Envelope, ALinearRampReachesItsCornerExactlyWhereTheNextSegmentTakesOver) {
  // 0 to 1 over 10 samples at 48000 Hz, then held.
  Envelope e;
  e.push(0.0f, 0.0f);
  e.push(10.0f / 48000.0f, 1.0f, Shape::Linear);
  e.push(1.0f, 1.0f, Shape::Linear);
  Ramp r = e.ramp_at(0, 48000.0f);
  EXPECT_EQ(r.end, 10u);
  // Runs the recurrence as a renderer would: ten additions of 0.1 bring 0 to 1 at sample 10.
  for (int i = 0; i < 10; ++i) r.value = r.value * r.mul + r.add;
  EXPECT_NEAR(r.value, 1.0f, 1e-6f);
  const Ramp next = e.ramp_at(10, 48000.0f);
  EXPECT_NEAR(next.value, 1.0f, 1e-6f);
  EXPECT_NEAR(next.add, 0.0f, 1e-9f);
}

TEST(Envelope, RampsBeforeTheFirstPointHoldAndAfterTheLastNeverEnd) {
  const Envelope e = line(0.5f, 3.0f, 1.0f, 4.0f, Shape::Linear);
  const Ramp before = e.ramp_at(0, 100.0f);
  // The first point at 0.5 s lies at sample 50 at 100 Hz.
  EXPECT_EQ(before, (Ramp{3.0f, 1.0f, 0.0f, 50}));
  // Sample 100 is exactly the last point, 1 s, which already counts as past the curve.
  EXPECT_EQ(e.ramp_at(100, 100.0f), (Ramp{4.0f, 1.0f, 0.0f, kNever}));
  // An exponential segment from 1 to 0 holds at 1.
  const Ramp hold = line(0.0f, 1.0f, 1.0f, 0.0f, Shape::Exponential).ramp_at(0, 100.0f);
  EXPECT_EQ(hold, (Ramp{1.0f, 1.0f, 0.0f, 100}));
}

TEST(Envelope, ASeventhPointStopsTheProgram) {
  Envelope e;
  for (int i = 0; i < 6; ++i) e.push(static_cast<float>(i), 0.0f);
  EXPECT_DEATH(e.push(7.0f, 0.0f), "at most 6 points");
}

// The gain of a biquad at `freq`, measured on a steady sine.
double measured_gain(const Coeffs& k, double freq, double rate) {
  BiquadState s;
  double peak = 0.0;
  for (int i = 0; i < 48000; ++i) {
    const float y = s.step(k, static_cast<float>(std::sin(2.0 * std::numbers::pi * freq * i / rate)));
    // Ignores the first half of the run, while the filter still settles.
    if (i > 24000) peak = std::max(peak, std::fabs(static_cast<double>(y)));
  }
  return peak;
}

TEST(BiquadDesign, EdgesPassOrSilenceByModeAndTheCookbookFormsMeetTheirGains) {
  struct Case {
    std::uint8_t mode;
    float cutoff;
    Coeffs want;
  };
  // 23990 / 24000 is about 0.9996, above the 0.999 limit, so it counts as Nyquist; 30000 clamps to
  // 1.
  const Case cases[] = {
      {0, 1000.0f, kPass},     {1, 23990.0f, kPass},    {1, 0.0f, kSilence},     {2, 23990.0f, kSilence},
      {2, 0.0f, kPass},        {3, 23990.0f, kSilence}, {3, 0.0f, kSilence},     {7, 30000.0f, kSilence},
  };
  for (const Case& c : cases) EXPECT_EQ(biquad_design(c.mode, c.cutoff, 1.0f, 48000.0f), c.want) << int(c.mode);
  // A low-pass of resonance 0 dB (Q 1) has gain Q at its cutoff; a band-pass has gain 1 at its centre.
  EXPECT_NEAR(measured_gain(biquad_design(1, 1000.0f, 0.0f, 48000.0f), 1000.0, 48000.0), 1.0, 0.01);
  // 6.0206 dB is Q 2, hence a gain of 2 at the cutoff.
  EXPECT_NEAR(measured_gain(biquad_design(1, 1000.0f, 6.0206f, 48000.0f), 1000.0, 48000.0), 2.0, 0.02);
  EXPECT_NEAR(measured_gain(biquad_design(3, 2000.0f, 4.0f, 48000.0f), 2000.0, 48000.0), 1.0, 0.01);
  // A tenth of the cutoff passes a second-order high-pass at about 0.1 squared = 0.01.
  EXPECT_LT(measured_gain(biquad_design(2, 2000.0f, 0.0f, 48000.0f), 200.0, 48000.0), 0.02);
}

TEST(PolySin, StaysWithinTwoTenThousandthsOfTheSine) {
  double worst = 0.0;
  for (int i = 0; i < 10000; ++i) {
    const float p = static_cast<float>(i) / 10000.0f;
    worst = std::max(worst, std::fabs(poly_sin(p) - std::sin(2.0 * std::numbers::pi * p)));
  }
  EXPECT_LT(worst, 2e-4);  // its worst, 1.6e-4, is at the peaks
}

TEST(SmoothedParam, FollowsItsTimeConstantAndSnapsWhenClose) {
  SmoothedParam p{0.0f, 1.0f, 0.03f};
  EXPECT_EQ(p.update(0.03f), 0.0f);
  // One time constant leaves e^-1 of the distance, so the value is about 0.632.
  EXPECT_NEAR(p.value, 1.0f - std::exp(-1.0f), 1e-6f);
  for (int i = 0; i < 200; ++i) p.update(0.03f);
  // The snap makes exact equality testable: e^-14 is already below 1e-6, so about 14 steps
  // suffice.
  EXPECT_EQ(p.value, 1.0f);
}

}  // namespace
}  // namespace ov_audio::dsp
