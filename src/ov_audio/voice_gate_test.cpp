#include "ov_audio/voice_gate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace ov_audio::voice_gate {
namespace {

TEST(VoiceGate, FourLinesASecondHoldTheFifthUntilTheFirstAges) {
  VoiceGate gate;
  // Four speakers (no pauses of their own in the way), chance high enough to pass every draw.
  for (std::uint32_t s = 0; s < 4; ++s) ASSERT_TRUE(gate.allow(s + 1, 1, 10.0 + 0.2 * s, 100.0));
  EXPECT_FALSE(gate.allow(9, 1, 10.9, 100.0));
  EXPECT_TRUE(gate.allow(9, 1, 11.0, 100.0)) << "10.0 is not strictly after 11.0 - 1.0";
}

TEST(VoiceGate, UngatedKindsPassAndTakeTheOldestSlot) {
  VoiceGate gate;
  for (std::uint32_t s = 0; s < 4; ++s) ASSERT_TRUE(gate.allow(s + 1, 0, 5.0 + 0.1 * s, 100.0));
  const std::uint32_t rng = gate.rng();
  EXPECT_TRUE(gate.allow(7, 8, 5.5, 0.0)) << "kind 8 is never held back, chance or not";
  EXPECT_EQ(gate.rng(), rng) << "an ungated line draws nothing";
  EXPECT_EQ(gate.pressure(7, 5.5), 0.0) << "and adds no pressure";
  // 5.5 took the slot of 5.0: the four-per-second test sees 5.1, 5.2, 5.3 and 5.5 until 5.1 ages out.
  EXPECT_FALSE(gate.allow(20, 1, 6.05, 100.0));
  EXPECT_TRUE(gate.allow(20, 1, 6.15, 100.0));
}

TEST(VoiceGate, PausesGrowWithPressure) {
  {
    VoiceGate gate;
    ASSERT_TRUE(gate.allow(1, 7, 0.0, 1.0));  // ungated: no pressure, but a last line
    EXPECT_FALSE(gate.allow(1, 1, 0.34, 100.0));
    EXPECT_TRUE(gate.allow(1, 1, 0.35, 100.0)) << "a pause equal to the limit passes";
  }
  {
    // A gated line stores pressure 1: the next needs d >= 0.35 + 0.4 * 2^(-d/8), about 0.726 s.
    VoiceGate gate;
    ASSERT_TRUE(gate.allow(1, 1, 0.0, 100.0));
    EXPECT_DOUBLE_EQ(gate.pressure(1, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(gate.pressure(1, 8.0), 0.5);
    EXPECT_DOUBLE_EQ(gate.pressure(1, 16.0), 0.25);
    const std::uint32_t rng = gate.rng();
    EXPECT_FALSE(gate.allow(1, 1, 0.72, 100.0));
    EXPECT_EQ(gate.rng(), rng) << "a refusal before the draw keeps the generator";
    EXPECT_TRUE(gate.allow(1, 1, 0.73, 100.0));
    EXPECT_NEAR(gate.pressure(1, 0.73), 1.0 + std::exp2(-0.73 / 8.0), 1e-12);
  }
  EXPECT_EQ(VoiceGate().pressure(42, 3.0), 0.0);
}

TEST(VoiceGate, KindFiveOncePerFourSecondsAndChanceZeroRefusesAfterDrawing) {
  VoiceGate gate;
  ASSERT_TRUE(gate.allow(1, 5, 0.0, 100.0));
  EXPECT_FALSE(gate.allow(1, 5, 3.9, 100.0));
  EXPECT_TRUE(gate.allow(1, 5, 4.0, 100.0));

  VoiceGate zero;
  const std::uint32_t rng = zero.rng();
  EXPECT_FALSE(zero.allow(1, 1, 0.0, 0.0));
  EXPECT_NE(zero.rng(), rng) << "the refusal came at the draw";
  ASSERT_EQ(zero.speakers().size(), 1u);
  EXPECT_EQ(zero.speakers()[0].last_bark, -INFINITY) << "a refusal records nothing";
}

TEST(VoiceGate, PickNeverRepeatsTheLastTake) {
  VoiceGate gate;
  std::set<std::uint8_t> seen;
  std::uint8_t last = gate.pick(1, 0, 3);
  for (int i = 0; i < 200; ++i) {
    const std::uint8_t v = gate.pick(1, 0, 3);
    EXPECT_NE(v, last);
    EXPECT_LT(v, 3);
    seen.insert(v);
    last = v;
  }
  EXPECT_EQ(seen.size(), 3u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(gate.pick(1, 1, 1), 0);
  // Two takes alternate after the first choice; another kind or speaker keeps its own memory.
  const std::uint8_t first = gate.pick(2, 3, 2);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(gate.pick(2, 3, 2), (first + i) % 2);
  // A remembered take of 1 among 3 leaves only 0 and 2 (two-take picks bring the memory back to 1).
  VoiceGate g3;
  g3.pick(5, 4, 2);
  while (g3.speakers()[0].last_variant[4] != 1) g3.pick(5, 4, 2);
  for (int i = 0; i < 20; ++i) {
    const std::uint8_t v = g3.pick(5, 4, 3);
    EXPECT_NE(v, 1);
    while (g3.speakers()[0].last_variant[4] != 1) g3.pick(5, 4, 2);
  }
}

}  // namespace
}  // namespace ov_audio::voice_gate
