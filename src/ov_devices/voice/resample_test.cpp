/*
 * Tests the resampler through its output and through the state it carries between blocks (`pos`
 * and `last`). Where the arithmetic can be repeated step for step the samples must match exactly;
 * where the step or the carried position rounds differently, the tests allow one sample more or
 * less and a small difference in value.
 */
#include "ov_devices/voice/resample.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ov_platform::voice {
namespace {

// A sine on a slow slope, so neighbouring samples differ and an output taken from the wrong place
// shows.
std::vector<float> ramp(std::size_t n, float scale = 1.0f) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(0.37f * static_cast<float>(i)) * scale + 0.01f * static_cast<float>(i);
  return x;
}

// Collects one block's output on its own; the position and last sample stay in `r`, so successive
// calls continue one stream.
std::vector<float> run(Resampler& r, std::span<const float> block) {
  std::vector<float> out;
  r.process(block, out);
  return out;
}

TEST(Resampler, At48kHzEveryBlockComesOutUnchanged) {
  Resampler r(48000);
  for (const std::size_t n : {0U, 1U, 7U, 256U}) {
    const std::vector<float> x = ramp(n);
    EXPECT_EQ(run(r, x), x) << n;
  }
}

TEST(Resampler, RateZeroBehavesAsOneHertz) {
  Resampler zero(0);
  Resampler one(1);
  EXPECT_EQ(zero.step(), one.step());
  EXPECT_FALSE(zero.pass_through());
  // At 1 Hz each source sample makes 48 000 outputs: a few short blocks show it.
  const std::vector<float> x = ramp(2);
  for (int block = 0; block < 3; ++block) {
    EXPECT_EQ(run(zero, x), run(one, x));
    EXPECT_EQ(zero.pos(), one.pos());
  }
}

// The five samples leave the position at 5.59375 - 5 = 0.59375. An empty block ends at position 0,
// below that, so the loop never runs and nothing is subtracted.
TEST(Resampler, AnEmptyBlockAppendsNothingAndKeepsTheState) {
  Resampler r(44100);
  run(r, ramp(5));
  const double pos = r.pos();
  const float last = r.last();
  EXPECT_TRUE(run(r, {}).empty());
  EXPECT_EQ(r.pos(), pos);
  EXPECT_EQ(r.last(), last);
}

// The step is 2: positions 1, 3, ... 255 pick x[0], x[2], ... x[254], and 257 - 256 puts the next
// block back at 1.
TEST(Resampler, At96kHzEverySecondSampleIsTaken) {
  Resampler r(96000);
  const std::vector<float> x = ramp(256);
  const std::vector<float> out = run(r, x);
  ASSERT_EQ(out.size(), 128U);
  for (std::size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k], x[2 * k]) << k;
  EXPECT_EQ(r.pos(), 1.0);
}

// The outputs between x[76] and x[77] straddle the split and need the carried last sample.
// Subtracting 77 from the position changes its rounding, hence the tolerances.
TEST(Resampler, At16kHzTwoBlocksJoinLikeOne) {
  const std::vector<float> x = ramp(200);
  Resampler whole(16000);
  const std::vector<float> joined = run(whole, x);
  // Three outputs a source sample: positions 1, 4/3, ... up to 200 (the step 1/3 rounds, so give or take one).
  EXPECT_NEAR(static_cast<double>(joined.size()), 598.0, 1.0);
  Resampler split(16000);
  std::vector<float> parts;
  split.process(std::span<const float>(x).first(77), parts);
  split.process(std::span<const float>(x).subspan(77), parts);
  ASSERT_NEAR(static_cast<double>(parts.size()), static_cast<double>(joined.size()), 1.0);
  for (std::size_t k = 0; k < std::min(parts.size(), joined.size()); ++k) EXPECT_NEAR(parts[k], joined[k], 1e-5f) << k;
}

TEST(Resampler, TheWorkedExampleAt44100HzHoldsToTheBit) {
  Resampler r(44100);
  EXPECT_EQ(r.step(), 0.91875);
  const std::vector<float> x = {0.25f, -0.5f, 0.75f, 0.125f};
  const std::vector<float> out = run(r, x);
  // The same operations in the same order as in `process`; another arrangement of the formula
  // could round differently and break the exact comparison.
  auto lerp = [](float a, float b, double frac) { return (b - a) * static_cast<float>(frac) + a; };
  // The positions as the resampler forms them: 1.0 plus the step, added one at a time in doubles.
  const double p1 = 1.0 + 0.91875;
  const double p2 = p1 + 0.91875;
  const double p3 = p2 + 0.91875;
  const std::vector<float> want = {x[0], lerp(x[0], x[1], p1 - 1.0), lerp(x[1], x[2], p2 - 2.0), lerp(x[2], x[3], p3 - 3.0)};
  EXPECT_EQ(out, want);
  EXPECT_NEAR(p1 - 1.0, 0.91875, 1e-15);
  EXPECT_NEAR(p3 - 3.0, 0.75625, 1e-15);
  EXPECT_NEAR(r.pos(), 0.675, 1e-12);
  EXPECT_EQ(r.last(), x[3]);
  const std::vector<float> y = {1.0f};
  const double carried = r.pos();
  // The carried 0.675 lies within this one-sample block, the next position 1.59375 does not: one
  // output.
  const std::vector<float> next = run(r, y);
  ASSERT_EQ(next.size(), 1U);
  EXPECT_EQ(next[0], lerp(x[3], y[0], carried));
}

TEST(Resampler, OneSampleAfterANewResamplerComesOutAsItIs) {
  Resampler r(44100);
  const std::vector<float> one = {0.3f};
  EXPECT_EQ(run(r, one), one);
  const std::vector<float> two = {0.9f, 0.1f};
  const std::vector<float> out = run(r, two);
  ASSERT_FALSE(out.empty());
  // The first block left the position at 1.91875 - 1 = 0.91875, so this output lies between the
  // 0.3 kept from it and the new 0.9.
  EXPECT_EQ(out[0], (0.9f - 0.3f) * static_cast<float>(0.91875) + 0.3f);
}

TEST(Resampler, At44100HzASecondGives48000SamplesGiveOrTakeOne) {
  Resampler r(44100);
  std::vector<float> out;
  const std::vector<float> x = ramp(256);
  std::size_t fed = 0;
  while (fed + 256 <= 44100) {
    r.process(x, out);
    fed += 256;
  }
  // 172 blocks of 256 make 44 032 samples; the remaining 68 complete the second.
  r.process(std::span<const float>(x).first(44100 - fed), out);
  EXPECT_NEAR(static_cast<double>(out.size()), 48000.0, 1.0);
}

}  // namespace
}  // namespace ov_platform::voice
