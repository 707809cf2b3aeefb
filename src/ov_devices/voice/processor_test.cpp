#include "ov_devices/voice/processor.hpp"

#include "ov_devices/testing/voice_clip.hpp"
#include "ov_devices/voice/capture.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace ov_platform::voice {
namespace {

using ov_platform::testing::ScratchDir;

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

// The far end (another player heard through the speakers) comes back into the microphone 40 ms later at
// -6 dB: 8 s of it alone, then the near end's own speech over it. Far-end-only audio after the canceller has
// settled comes out at least 15 dB lower with the echo reference than without; the near end's speech keeps its
// envelope.
TEST(VoiceProcessor, TheCancellerTakesTheFarEndOutOfTheMicrophoneAndKeepsTheNearEnd) {
  ScratchDir dir;
  std::vector<float> far;
  while (far.size() < 12 * 48000) {
    const std::vector<float> part = testing::speech_clip(dir.path(), "the horses are waiting by the old bridge", 48000);
    if (part.empty()) GTEST_SKIP() << "espeak-ng or sox is missing";
    far.insert(far.end(), part.begin(), part.end());
  }
  far.resize(12 * 48000);
  std::vector<float> near = testing::speech_clip(dir.path(), "keep your shield up and follow me", 48000);
  ASSERT_FALSE(near.empty());
  near.resize(std::min<std::size_t>(near.size(), 4 * 48000 - 9600));
  const std::size_t near_at = 8 * 48000;
  const std::size_t delay = 48000 * 40 / 1000;
  std::vector<float> mic(far.size(), 0.0f);
  for (std::size_t i = delay; i < mic.size(); ++i) mic[i] = 0.5f * far[i - delay];
  for (std::size_t i = 0; i < near.size(); ++i) mic[near_at + i] += near[i];
  const auto run = [&](bool reference) {
    VoiceProcessor processor;
    std::vector<float> out(mic.size());
    for (std::size_t at = 0; at + kBlock <= mic.size(); at += kBlock) {
      if (reference) processor.analyze_render(std::span<const float>(far).subspan(at, kBlock));
      processor.process_capture(std::span<const float>(mic).subspan(at, kBlock), std::span<float>(out).subspan(at, kBlock));
    }
    return out;
  };
  const std::vector<float> cancelled = run(true);
  const std::vector<float> plain = run(false);
  const double with = testing::mean_square(cancelled, 48000, 5.0, 8.0);
  const double without = testing::mean_square(plain, 48000, 5.0, 8.0);
  ASSERT_GT(without, 0.0);
  const double lower_db = 10.0 * std::log10(without / std::max(with, 1e-20));
  EXPECT_GE(lower_db, 15.0) << "with " << with << " without " << without;
  const std::span<const float> heard = std::span<const float>(cancelled).subspan(near_at, near.size());
  const double kept = testing::envelope_correlation(near, 48000, heard, 48000, 60);
  EXPECT_GE(kept, 0.8);
  RecordProperty("far_end_lower_db", std::to_string(lower_db));
  RecordProperty("near_end_correlation", std::to_string(kept));
}

}  // namespace
}  // namespace ov_platform::voice
