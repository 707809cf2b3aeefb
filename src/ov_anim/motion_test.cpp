/*
 * Checks the hash against fixed values, the noise at and between whole numbers, and the spring
 * against its formula and over a long run.
 */
#include "ov_anim/motion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov_anim {
namespace {

TEST(Motion, HashesAreTheMixOfNumberAndSalt) {
  const struct {
    std::int32_t n;
    std::uint32_t salt;
    // The mixed 32-bit integer before scaling: 1804330275 / 2^32 is about 0.4201.
    double bits;
  } cases[] = {{0, 0, 0}, {1, 7, 1804330275.0}, {-5, 0xABCDEF01u, 842607878.0}, {2147483647, 3, 2288890592.0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(hash(c.n, c.salt), static_cast<float>(c.bits / 4294967296.0)) << c.n;
}

TEST(Motion, NoiseEasesBetweenTheHashesOfWholeNumbers) {
  constexpr std::uint32_t kSalt = 0x51u;
  // -3 tests the floor below zero: -2.75 belongs to cell -3, where truncation would pick -2.
  for (const std::int32_t n : {-3, 0, 4, 1000}) {
    const auto t = static_cast<float>(n);
    EXPECT_FLOAT_EQ(noise(t, kSalt), 2.0f * hash(n, kSalt) - 1.0f) << n;
    const float a = 2.0f * hash(n, kSalt) - 1.0f, b = 2.0f * hash(n + 1, kSalt) - 1.0f;
    EXPECT_NEAR(noise(t + 0.5f, kSalt), (a + b) / 2.0f, 1e-6) << n;
    // The easing at 0.25 is 0.0625 × 2.5 = 0.15625; at 0.5 it is exactly one half, hence the mean
    // above.
    EXPECT_NEAR(noise(t + 0.25f, kSalt), a + (b - a) * 0.15625f, 1e-6) << n;
  }
  // A time without a usable floor reads as 0.
  for (const float t : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f}) {
    EXPECT_FLOAT_EQ(noise(t, kSalt), 2.0f * hash(0, kSalt) - 1.0f) << t;
  }
}

TEST(Motion, TheSpringFollowsItsTargetWithoutOvershoot) {
  // One step against the formula worked in f64.
  const SpringState s = spring_step({1.0f, 0.5f}, 3.0f, 8.0f, 0.1f);
  // d = 1 - 3 = -2, b = 0.5 - 16 = -15.5 and the exponent is -8 × 0.1, so x lands near 1.405.
  const double d = -2.0, b = 0.5 + 8.0 * d, e = std::exp(-0.8);
  EXPECT_NEAR(s.x, 3.0 + (d + b * 0.1) * e, 1e-5);
  EXPECT_NEAR(s.v, (0.5 - 8.0 * b * 0.1) * e, 1e-5);
  // From rest it rises to the target and never passes it; dt 0 changes nothing.
  SpringState r;
  for (int i = 0; i < 600; ++i) {
    r = spring_step(r, 1.0f, 6.0f, 1.0f / 60.0f);
    // Stops at the first overshoot, so a failure names the step where it began.
    ASSERT_LE(r.x, 1.0f) << i;
  }
  EXPECT_NEAR(r.x, 1.0f, 1e-4);
  const SpringState still = spring_step({0.3f, 0.2f}, 1.0f, 6.0f, 0.0f);
  EXPECT_FLOAT_EQ(still.x, 0.3f);
  EXPECT_FLOAT_EQ(still.v, 0.2f);
}

}  // namespace
}  // namespace ov_anim
