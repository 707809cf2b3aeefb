#include "ov_base/random.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ov_base {
namespace {

TEST(Mulberry32, MatchesTheReferenceSequence) {
  // Outputs of the reference Mulberry32 from state 0 and from state 1.
  std::uint32_t state = 0;
  EXPECT_EQ(mulberry32_next(state), 1144304738u);
  EXPECT_EQ(state, 0x6D2B79F5u);
  EXPECT_EQ(mulberry32_next(state), 1416247u);
  state = 1;
  EXPECT_EQ(mulberry32_next(state), 2693262067u);
}

TEST(Mulberry32, DrawIsOutputOverTwoToThe32) {
  std::uint32_t a = 12345;
  std::uint32_t b = 12345;
  const double draw = mulberry32_draw(a);
  EXPECT_EQ(draw, static_cast<double>(mulberry32_next(b)) / 4294967296.0);
  EXPECT_EQ(a, b);
  EXPECT_LT(4294967295.0 / 4294967296.0, 1.0);
}

TEST(Mulberry32, StreamHelpersUseOneDrawEach) {
  Mulberry32 stream(7);
  std::uint32_t state = 7;
  const double u1 = mulberry32_draw(state);
  const double u2 = mulberry32_draw(state);
  EXPECT_EQ(stream.jitter(5.5, 0.25), 5.5 + (2.0 * u1 - 1.0) * 0.25);
  EXPECT_EQ(stream.index(3), static_cast<std::uint32_t>(3.0 * u2));
  EXPECT_EQ(stream.state(), state);
  // The forms over a caller's raw state draw the same values and leave the state where the stream is.
  std::uint32_t raw = 7;
  EXPECT_EQ(mulberry32_jitter(raw, 5.5, 0.25), 5.5 + (2.0 * u1 - 1.0) * 0.25);
  EXPECT_EQ(mulberry32_index(raw, 3), static_cast<std::uint32_t>(3.0 * u2));
  EXPECT_EQ(raw, state);
  for (int i = 0; i < 1000; ++i) {
    const double u = stream.next();
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
}

}  // namespace
}  // namespace ov_base

namespace ov_base {
namespace {

TEST(Murmur3Fmix32, IsThePublishedFinaliser) {
  // The default partial of the audio engine is seeded from fmix32(1 ^ 0x9E3779B9).
  EXPECT_EQ(murmur3_fmix32(1u ^ 0x9E3779B9u), 0x36DEB503u);
  EXPECT_EQ(murmur3_fmix32(0u), 0u);
}

TEST(Xorshift32, StepsWithShifts13_17_5AndDrawsTheTop24Bits) {
  std::uint32_t state = 1;
  EXPECT_EQ(xorshift32_next(state), 270369u);
  EXPECT_EQ(state, 270369u);
  std::uint32_t zero = 0;
  EXPECT_EQ(xorshift32_next(zero), 0u);
  std::uint32_t top = 0xFFFFFFFFu;
  // The draw never reaches 1.
  const float u = xorshift32_unit(top);
  EXPECT_LT(u, 1.0f);
  EXPECT_EQ(u, static_cast<float>(top >> 8) / 16777216.0f);
}

}  // namespace
}  // namespace ov_base
