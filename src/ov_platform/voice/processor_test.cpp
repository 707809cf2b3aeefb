#include "ov_platform/voice/processor.hpp"

#include "ov_platform/voice/capture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_platform::voice {
namespace {

// One 10 ms block of a 300 Hz sine of peak `amplitude`, continuing from block number `n`.
std::vector<float> sine_block(float amplitude, std::size_t n) {
  std::vector<float> b(kBlock);
  for (std::size_t i = 0; i < kBlock; ++i) {
    b[i] = amplitude * std::sin(6.2831853f * 300.0f * static_cast<float>(n * kBlock + i) / 48000.0f);
  }
  return b;
}

float peak(const std::vector<float>& b) {
  float p = 0.0f;
  for (const float s : b) p = std::max(p, std::fabs(s));
  return p;
}

TEST(AdaptiveGain, StartsAt15dB) {
  AdaptiveGain gain;
  std::vector<float> b(kBlock, 0.0f);
  b[kBlock - 1] = 0.001f;
  std::vector<float> out = b;
  gain.process(out);
  // The block ramps from the initial gain to the next one: its last sample is within one step of 15 dB.
  EXPECT_NEAR(20.0f * std::log10(out[kBlock - 1] / 0.001f), 15.0f, 0.061f);
}

TEST(AdaptiveGain, MovesAtMost6dBASecondTowardTheHeadroom) {
  AdaptiveGain gain;
  // Speech bursts (a loud sine) between near-silent blocks: the noise floor stays low.
  std::size_t n = 0;
  float last = gain.gain_db();
  for (int second = 0; second < 3; ++second) {
    for (int block = 0; block < 100; ++block, ++n) {
      std::vector<float> b = block % 2 == 0 ? sine_block(0.5f, n) : std::vector<float>(kBlock, 1e-5f);
      gain.process(b);
      EXPECT_LE(std::fabs(gain.gain_db() - last), 0.0601f);
      last = gain.gain_db();
    }
  }
  // A peak of 0.5 (-6 dBFS) wants +1 dB for -5 dBFS: from 15 dB it falls 6 dB a second, so after 3 s it
  // stands at about 1 dB.
  EXPECT_NEAR(gain.gain_db(), 1.0f, 0.5f);
  std::vector<float> b = sine_block(0.5f, n);
  gain.process(b);
  EXPECT_NEAR(20.0f * std::log10(peak(b)), -5.0f, 0.5f);
}

TEST(AdaptiveGain, NeverPassesItsCeilingNorLiftsNoiseAboveMinus50dBFS) {
  AdaptiveGain quiet;
  std::size_t n = 0;
  // Faint speech (-80 dBFS peaks) over digital silence: the gain climbs to 50 dB and no further.
  for (int block = 0; block < 1200; ++block, ++n) {
    std::vector<float> b = block % 2 == 0 ? sine_block(1e-4f, n) : std::vector<float>(kBlock, 0.0f);
    quiet.process(b);
    EXPECT_LE(quiet.gain_db(), 50.0f);
  }
  EXPECT_NEAR(quiet.gain_db(), 50.0f, 0.01f);
  AdaptiveGain noisy;
  // Steady noise at -60 dBFS RMS under the same faint speech: the gain stays at or below 10 dB.
  std::uint32_t x = 12345;
  for (int block = 0; block < 1200; ++block, ++n) {
    std::vector<float> b = block % 2 == 0 ? sine_block(0.03f, n) : std::vector<float>(kBlock);
    for (float& s : b) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      s += (static_cast<float>(x >> 8) / 16777216.0f * 2.0f - 1.0f) * 0.001732f;
    }
    noisy.process(b);
  }
  EXPECT_LE(noisy.gain_db(), -50.0f - noisy.noise_db() + 0.07f);
  EXPECT_LT(noisy.gain_db(), 12.0f);
}

TEST(VoiceProcessor, ProcessesBlocksWithAndWithoutAnEchoReference) {
  VoiceProcessor processor;
  std::vector<float> out(kBlock);
  for (std::size_t n = 0; n < 50; ++n) {
    if (n % 2 == 0) processor.analyze_render(sine_block(0.2f, n));
    processor.process_capture(sine_block(0.2f, n), out);
    for (const float s : out) ASSERT_TRUE(std::isfinite(s) && std::fabs(s) <= 1.0f);
  }
}

}  // namespace
}  // namespace ov_platform::voice
