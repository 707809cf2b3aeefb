/*
 * Pins down the results of the numeric helpers at the places where C++ arithmetic is open or
 * surprising: NaN, infinities, signed zeros, exact halves and the edges of integer ranges. Most
 * cases are single calls compared with a literal, so a failure points at one input. Helpers that
 * stop the program are run as death tests, which also match the printed message. Rounding is
 * covered twice, first by a table of expected values and then by a bitwise comparison of
 * `round_half_away` with std::round over edge cases and a wide spread of bit patterns.
 */
#include "ov_base/numeric.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace ov_base {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SaturatingCast, NanGivesZeroAndOutOfRangeGivesTheNearestBound) {
  EXPECT_EQ(saturating_cast<std::int32_t>(kNan), 0);
  EXPECT_EQ(saturating_cast<std::uint8_t>(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(saturating_cast<std::int32_t>(kInf), INT32_MAX);
  EXPECT_EQ(saturating_cast<std::int32_t>(-kInf), INT32_MIN);
  EXPECT_EQ(saturating_cast<std::int32_t>(2147483647.0), INT32_MAX);
  // 2^31 is the first value past the range and equals the bound inside the cast, so it must be
  // caught by `>=`. The line before it, 2^31 - 1, is exact in a double and takes the plain
  // conversion.
  EXPECT_EQ(saturating_cast<std::int32_t>(2147483648.0), INT32_MAX);
  EXPECT_EQ(saturating_cast<std::int32_t>(-2147483648.0), INT32_MIN);
  EXPECT_EQ(saturating_cast<std::int32_t>(-2147483649.0), INT32_MIN);
  EXPECT_EQ(saturating_cast<std::int32_t>(-2147483648.9), INT32_MIN);
  EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18), INT64_MAX);
  EXPECT_EQ(saturating_cast<std::int64_t>(-9.3e18), INT64_MIN);
  // This is 2^63 - 1024, the largest double below 2^63, so it must convert exactly instead of
  // saturating.
  EXPECT_EQ(saturating_cast<std::int64_t>(9223372036854774784.0), 9223372036854774784LL);
  EXPECT_EQ(saturating_cast<std::uint64_t>(1.9e19), UINT64_MAX);
  EXPECT_EQ(saturating_cast<std::uint64_t>(-1.0), 0u);
  EXPECT_EQ(saturating_cast<std::uint8_t>(255.9), 255);
  EXPECT_EQ(saturating_cast<std::uint8_t>(256.0), 255);
  // Values between -1 and 0 pass the unsigned lower check and truncate to 0, while -1.0 itself is
  // caught by that check.
  EXPECT_EQ(saturating_cast<std::uint8_t>(-0.9), 0);
  EXPECT_EQ(saturating_cast<std::int8_t>(-128.7), -128);
  EXPECT_EQ(saturating_cast<std::int16_t>(40000.0f), INT16_MAX);
  // A float cannot hold 2^32 - 1: the literal rounds to 2^32, so this exercises the upper bound
  // and not the plain conversion.
  EXPECT_EQ(saturating_cast<std::uint32_t>(4294967295.0f), UINT32_MAX);
}

TEST(SaturatingCast, TruncatesTowardZeroInsideTheRange) {
  EXPECT_EQ(saturating_cast<std::int32_t>(2.9), 2);
  EXPECT_EQ(saturating_cast<std::int32_t>(-2.9), -2);
  EXPECT_EQ(saturating_cast<std::int32_t>(-0.0), 0);
  EXPECT_EQ(saturating_cast<std::uint16_t>(65535.5f), 65535);
}

TEST(Narrow, GivesNothingOrStopsWhenTheValueDoesNotFit) {
  EXPECT_EQ(try_narrow<std::uint8_t>(255), std::optional<std::uint8_t>(255));
  EXPECT_EQ(try_narrow<std::uint8_t>(256), std::nullopt);
  // The range check compares mathematical values, so -1 is refused and does not wrap to the
  // largest unsigned value.
  EXPECT_EQ(try_narrow<std::uint32_t>(-1), std::nullopt);
  EXPECT_EQ(try_narrow<std::int8_t>(std::uint64_t{127}), std::optional<std::int8_t>(127));
  EXPECT_EQ(narrow<std::uint16_t>(std::int64_t{65535}), 65535);
  EXPECT_DEATH(narrow<std::uint16_t>(70000), "out of range integral type conversion attempted: 70000");
}

TEST(MinMaxNum, IgnoreANanOperand) {
  EXPECT_EQ(min_num(1.0, kNan), 1.0);
  // NaN as the first operand is the case that needs the explicit check: `b < a ? b : a` alone is
  // false for NaN and would return it.
  EXPECT_EQ(min_num(kNan, 1.0), 1.0);
  EXPECT_EQ(max_num(kNan, -3.0), -3.0);
  EXPECT_EQ(max_num(-3.0, kNan), -3.0);
  EXPECT_TRUE(std::isnan(min_num(kNan, kNan)));
  EXPECT_EQ(min_num(-kInf, 0.0), -kInf);
  EXPECT_EQ(max_num(kInf, 0.0), kInf);
  EXPECT_EQ(min_num(2.0f, 1.0f), 1.0f);
  EXPECT_EQ(max_num(2.0f, 1.0f), 2.0f);
}

TEST(TotalCmp, OrdersEveryFloatIncludingNansAndSignedZeros) {
  // Negation flips the sign bit, giving the NaN that sorts below -inf.
  const double neg_nan = -kNan;
  std::vector<double> values = {kNan, 1.0, -0.0, kInf, neg_nan, 0.0, -kInf, -1.0,
                                std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min()};
  // Plain `<` is not a strict weak ordering once a NaN is present, and std::sort requires one.
  std::sort(values.begin(), values.end(), TotalLess{});
  EXPECT_TRUE(std::isnan(values[0]) && std::signbit(values[0]));
  EXPECT_EQ(values[1], -kInf);
  EXPECT_EQ(values[2], -1.0);
  EXPECT_EQ(values[3], -std::numeric_limits<double>::denorm_min());
  // -0.0 == 0.0 holds, so the sign bit is what tells places 4 and 5 apart.
  EXPECT_TRUE(values[4] == 0.0 && std::signbit(values[4]));
  EXPECT_TRUE(values[5] == 0.0 && !std::signbit(values[5]));
  EXPECT_EQ(values[6], std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(values[7], 1.0);
  EXPECT_EQ(values[8], kInf);
  EXPECT_TRUE(std::isnan(values[9]) && !std::signbit(values[9]));
  // The bits of -0.0f are 0x80000000; flipping the lower 31 gives 0xFFFFFFFF, which is -1 as a
  // signed integer and so less than the 0 of +0.0f.
  EXPECT_EQ(total_cmp(-0.0f, 0.0f), std::strong_ordering::less);
  EXPECT_EQ(total_cmp(2.5f, 2.5f), std::strong_ordering::equal);
}

TEST(Clamp, KeepsNanAndStopsOnABadRange) {
  EXPECT_EQ(clamp(5.0, 0.0, 1.0), 1.0);
  EXPECT_EQ(clamp(-5.0, 0.0, 1.0), 0.0);
  EXPECT_TRUE(std::isnan(clamp(kNan, 0.0, 1.0)));
  EXPECT_EQ(clamp(7, 0, 3), 3);
  EXPECT_DEATH(clamp(0.5, 1.0, 0.0), "min > max, or either was NaN. min = 1.0, max = 0.0");
  // A NaN bound makes `lo <= hi` false, so it stops the program through the same check as a
  // reversed range.
  EXPECT_DEATH(clamp(0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f), "min > max, or either was NaN. min = NaN, max = 1.0");
  EXPECT_DEATH(clamp(1, 2, 1), "assertion failed: min <= max");
}

TEST(Smoothstep, HoldsToTheUnitRangeAndKeepsNan) {
  EXPECT_EQ(smoothstep01(-2.0), 0.0);
  EXPECT_EQ(smoothstep01(0.5), 0.5);
  // 0.0625 × (3 - 0.5) = 0.15625, with every step exact in a float, so equality is fair to ask.
  EXPECT_EQ(smoothstep01(0.25f), 0.15625f);
  EXPECT_EQ(smoothstep01(7.0), 1.0);
  EXPECT_TRUE(std::isnan(smoothstep01(kNan)));
}

TEST(Rounding, EachModeTreatsHalvesItsOwnWay) {
  struct Case {
    double value, away, even, up;
  };
  // Columns are the input, then halves away from zero, to even, and up. For -2.5, up takes the
  // floor -3, finds a rest of 0.5 and gives -2. EXPECT_EQ treats both zeros as equal, so the sign
  // of a zero result is not checked here. The last row is 2^52 + 1, an odd whole number that
  // adding 0.5 and flooring would move to its neighbour.
  const Case cases[] = {
      {0.5, 1, 0, 1},     {1.5, 2, 2, 2},    {2.5, 3, 2, 3},    {-0.5, -1, -0.0, -0.0}, {-1.5, -2, -2, -1},
      {-2.5, -3, -2, -2}, {2.4999, 2, 2, 2}, {2.5001, 3, 3, 3}, {0.0, 0, 0, 0},         {17.5, 18, 18, 18},
      {4503599627370497.0, 4503599627370497.0, 4503599627370497.0, 4503599627370497.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(round_half_away(c.value), c.away) << c.value;
    EXPECT_EQ(round_half_even(c.value), c.even) << c.value;
    EXPECT_EQ(round_half_up(c.value), c.up) << c.value;
  }
  EXPECT_TRUE(std::isnan(round_half_even(kNan)));
  // Infinity minus its own truncation is NaN, which is not equal to 0.5, so the half branch is
  // skipped and infinity comes back.
  EXPECT_EQ(round_half_even(kInf), kInf);
  EXPECT_EQ(round_half_up(-kInf), -kInf);
  EXPECT_EQ(round_half_away(2.5f), 3.0f);
  EXPECT_EQ(round_half_even(2.5f), 2.0f);
}

// Compares bit patterns because == would accept 0.0 for -0.0. For a NaN result, any NaN passes,
// whatever its sign or payload. `Bits` cannot be deduced, so callers name it, and it must be as
// wide as `F` for the bit_cast to compile.
template <class F, class Bits>
void expect_same_bits_as_std_round(F value) {
  const F ours = round_half_away(value);
  const F theirs = std::round(value);
  if (std::isnan(theirs)) {
    EXPECT_TRUE(std::isnan(ours)) << value;
  } else {
    EXPECT_EQ(std::bit_cast<Bits>(ours), std::bit_cast<Bits>(theirs)) << value;
  }
}

TEST(Rounding, HalfAwayMatchesTheLibraryBitForBit) {
  // Near-halves, signed zeros, the edge of the whole floats, infinities and NaN.
  for (const float v : {0.49999997f, 0.5f, 0.50000006f, -0.49999997f, -0.5f, -0.0f, 0.0f, -0.3f, 8388607.5f,
                        -8388607.5f, 8388608.0f, 16777215.0f, 1e-45f, -1e-45f, 3e38f,
                        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()}) {
    expect_same_bits_as_std_round<float, std::uint32_t>(v);
  }
  // The same edges for doubles, where whole numbers begin at 2^52 = 4503599627370496.
  for (const double v : {0.49999999999999994, 0.5, -0.49999999999999994, -0.0, 4503599627370495.5,
                         -4503599627370495.5, 4503599627370496.0, 9007199254740991.0, 5e-324, 1e308, kInf, -kInf,
                         kNan}) {
    expect_same_bits_as_std_round<double, std::uint64_t>(v);
  }
  // A stride through every float bit pattern, and a spread of doubles.
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099) {
    // The loop counter is 64 bits wide because a 32-bit one could never exceed 0xFFFFFFFF and the
    // loop would not end.
    expect_same_bits_as_std_round<float, std::uint32_t>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  }
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 200000; ++i) {
    // Unsigned arithmetic wraps modulo 2^64, and the fixed start makes each run test the same
    // values.
    state = state * 6364136223846793005u + 1442695040888963407u;
    expect_same_bits_as_std_round<double, std::uint64_t>(std::bit_cast<double>(state));
    // The same spread squeezed into the range where the fraction matters.
    expect_same_bits_as_std_round<double, std::uint64_t>(static_cast<double>(static_cast<std::int64_t>(state)) /
                                                         static_cast<double>(std::uint64_t{1} << 40));
  }
}

TEST(WholePercent, RoundsHalfUp) {
  EXPECT_EQ(whole_percent(0.15), 15);
  EXPECT_EQ(whole_percent(0.125), 13);
  // -12.5 has the floor -13 and a rest of 0.5, so it goes up to -12, not away from zero to -13.
  EXPECT_EQ(whole_percent(-0.125), -12);
  EXPECT_EQ(whole_percent(1.0), 100);
  EXPECT_EQ(whole_percent(0.0), 0);
  // NaN passes through the rounding and becomes 0 in `saturating_cast`.
  EXPECT_EQ(whole_percent(kNan), 0);
}

}  // namespace
}  // namespace ov_base
