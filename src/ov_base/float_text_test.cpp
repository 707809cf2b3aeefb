/*
 * Pins the printed forms of floats and the strict parsers with tables of exact cases, then ties
 * the two together by round trips. Values are compared with ==, under which -0.0 equals 0.0 and
 * NaN equals nothing, so the sign of a zero is checked through its text and NaN through
 * `std::isnan` or its text.
 */
#include "ov_base/float_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace ov_base {
namespace {

TEST(FormatFloat, GivesTheShortestRoundTripTextInPlainDecimal) {
  struct Case {
    double value;
    const char* f64;
  };
  const Case cases[] = {
      {1.0, "1"},
      {0.1, "0.1"},
      {16.00390625, "16.00390625"},
      {-2.5, "-2.5"},
      {0.0, "0"},
      {-0.0, "-0"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {123456789.125, "123456789.125"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
};
  for (const Case& c : cases) EXPECT_EQ(format_f64(c.value), c.f64) << c.f64;
  // The smallest subnormal double has the single digit 5 and point -323, so 323 zeros are written
  // between the decimal point and the digit.
  EXPECT_EQ(format_f64(5e-324), "0." + std::string(323, '0') + "5");

  EXPECT_EQ(format_f32(0.1f), "0.1");
  EXPECT_EQ(format_f32(16.00390625f), "16.003906");  // shortest for a float, not the exact value
  EXPECT_EQ(format_f32(1e30f), "1000000000000000000000000000000");
  // The largest float has the eight digits 34028235 and point 39, so 31 zeros pad them to a whole
  // number.
  EXPECT_EQ(format_f32(3.4028235e38f), "340282350000000000000000000000000000000");
  EXPECT_EQ(format_f32(1.0f / 3.0f), "0.33333334");
}

TEST(FormatFloat, RoundTripsThroughParse) {
  const double values[] = {0.1, 1.0 / 3.0, 2.2250738585072014e-308, 1.7976931348623157e308, 6.02214076e23, -7e-10};
  for (double v : values) EXPECT_EQ(parse_f64(format_f64(v)), v) << format_f64(v);
  // 1e-45f reads as the smallest subnormal float; the next value below it is zero.
  const float floats[] = {0.1f, 1.0f / 3.0f, 1.17549435e-38f, 3.4028235e38f, 1e-45f};
  for (float v : floats) EXPECT_EQ(parse_f32(format_f32(v)), v) << format_f32(v);
}

TEST(DebugFloat, UsesAFractionOrAnExponentLikeRecordDebugTexts) {
  EXPECT_EQ(debug_f64(1.0), "1.0");
  EXPECT_EQ(debug_f64(0.5), "0.5");
  EXPECT_EQ(debug_f64(-0.0), "-0.0");
  EXPECT_EQ(debug_f64(1e16), "1e16");
  EXPECT_EQ(debug_f64(1.5e16), "1.5e16");
  // The largest double below 1e16, as neighbours are 2 apart here: still plain, while 1e16 itself
  // takes the exponent.
  EXPECT_EQ(debug_f64(9999999999999998.0), "9999999999999998.0");
  // The lower bound 1e-4 belongs to the plain form; 1e-5 is below it and takes the exponent.
  EXPECT_EQ(debug_f64(0.0001), "0.0001");
  EXPECT_EQ(debug_f64(0.00001), "1e-5");
  EXPECT_EQ(debug_f64(-1.25e-7), "-1.25e-7");
  EXPECT_EQ(debug_f64(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(debug_f32(3.0f), "3.0");
  EXPECT_EQ(debug_f32(0.1f), "0.1");
}

TEST(ParseFloat, AcceptsSignsSpecialValuesAndPlainForms) {
  struct Case {
    const char* text;
    double value;
  };
  // `std::from_chars` reports 1e400 and 1e-400 as out of range; `decimal_exponent` then gives 401
  // and -399, and its sign picks infinity or zero.
  const Case cases[] = {
      {"1", 1.0},       {"+1.5", 1.5},     {"-1.5", -1.5},   {".5", 0.5},      {"5.", 5.0},
      {"1e3", 1000.0},  {"1E+3", 1000.0},  {"2.5e-1", 0.25}, {"inf", INFINITY}, {"+Infinity", INFINITY},
      {"-INF", -INFINITY}, {"1e400", INFINITY}, {"-1e400", -INFINITY}, {"1e-400", 0.0}, {"0.0", 0.0},
      {"00012", 12.0},
  };
  for (const Case& c : cases) {
    const auto value = parse_f64(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
  }
  for (const char* nan : {"nan", "NaN", "+nan", "-NAN"}) {
    const auto value = parse_f64(nan);
    ASSERT_TRUE(value.has_value()) << nan;
    EXPECT_TRUE(std::isnan(*value)) << nan;
  }
  // 1e39 fits a double but is past the largest float, about 3.4e38.
  EXPECT_EQ(parse_f32("1e39"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_f32("0.1"), 0.1f);
}

TEST(ParseFloat, RefusesEverythingElse) {
  // Some fail on their first character, such as "e5" and " 1"; others because the number ends
  // before the text does, such as "0x10" after its 0 and "1,5" after its 1.
  const char* refused[] = {"",      "+",    "-",     ".",    "e5",     "1e",   " 1",        "1 ",  "0x10", "0X1p3",
                           "1,5",   "1_0",  "+-1",   "--1",  "nan(1)", "infi", "infinityy", "in",  "1.2.3", "١"};
  for (const char* text : refused) {
    EXPECT_FALSE(parse_f64(text).has_value()) << text;
    EXPECT_FALSE(parse_f32(text).has_value()) << text;
  }
}

TEST(ParseInt, AcceptsALeadingPlusAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(parse_int<std::int32_t>("+42"), 42);
  EXPECT_EQ(parse_int<std::int32_t>("-42"), -42);
  EXPECT_EQ(parse_int<std::uint32_t>("4294967295"), 4294967295u);
  EXPECT_EQ(parse_int<std::uint32_t>("4294967296"), std::nullopt);
  // An unsigned type takes no minus sign at all, even before a zero.
  EXPECT_EQ(parse_int<std::uint32_t>("-0"), std::nullopt);
  // -128 fits although 128 does not, so the sign has to be read together with the digits, not
  // applied afterwards.
  EXPECT_EQ(parse_int<std::int8_t>("-128"), std::int8_t{-128});
  EXPECT_EQ(parse_int<std::int8_t>("128"), std::nullopt);
  for (const char* text : {"", "+", "-", "+-1", "1 ", " 1", "0x1", "1.0", "1e3"}) {
    EXPECT_EQ(parse_int<std::int64_t>(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace ov_base
