/*
 * Table tests that pin how rumble_params turns a duration and two strengths into ticks and motor
 * values, including NaN and out-of-range input.
 */
#include "ov_platform/haptics.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ov_platform::haptics {
namespace {

TEST(RumbleParams, DurationsBecomeTicksOfFiftyMilliseconds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // At fifty milliseconds a tick, 0.12 seconds is 2.4 ticks and becomes 3. The result stays within
  // 1 to 100, and 0.0501 still gives one tick where 0.051 gives two.
  const struct {
    float duration;
    std::uint32_t ticks;
  } cases[] = {{0.12f, 3}, {12.0f, 100}, {-1.0f, 1}, {0.0f, 1}, {nan, 1}, {0.05f, 1}, {0.051f, 2}, {0.0501f, 1}, {0.0004f, 1}};
  for (const auto& c : cases) EXPECT_EQ(rumble_params({c.duration, 0, 0}).ticks, c.ticks) << c.duration;
}

TEST(RumbleParams, StrengthsAreKeptInRangeAndTruncated) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float strength;
    std::uint16_t motor;
  } cases[] = {{0.5f, 32767}, {-1.0f, 0}, {2.0f, 65535}, {nan, 0}, {1.0f, 65535}};
  for (const auto& c : cases) {
    const RumbleParams p = rumble_params({1.0f, c.strength, c.strength});
    EXPECT_EQ(p.strong, c.motor) << c.strength;
    EXPECT_EQ(p.weak, c.motor) << c.strength;
  }
}

}  // namespace
}  // namespace ov_platform::haptics
