#include "ov_base/angle.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ov_base {
namespace {

// The steps the simulation's turning code took, each system with its own copy, before the copies became
// `wrap_angle`: kept here so that the helper is held to them bit for bit.
double steps_of_the_turning_code(double a) {
  double r = std::fmod(a + kPi, 2.0 * kPi);
  if (r < 0.0) r += 2.0 * kPi;
  r -= kPi;
  if (r <= -kPi) r += 2.0 * kPi;
  return r;
}

// The wild animals' form: a float taken through the double remainder, kept in (-pi, pi] by one test.
float steps_of_the_wild_animals(float a) {
  const double two_pi = 2.0 * kPi;
  double w = std::fmod(static_cast<double>(a) + kPi, two_pi);
  if (w <= 0.0) w += two_pi;
  return static_cast<float>(w - kPi);
}

// The beasts' form in f32.
float steps_of_the_beasts(float a) {
  constexpr float two_pi = static_cast<float>(kTwoPi);
  return a - two_pi * std::floor(a / two_pi + 0.5f);
}

std::uint64_t angle_bits(double x) { return std::bit_cast<std::uint64_t>(x); }
std::uint32_t angle_bits(float x) { return std::bit_cast<std::uint32_t>(x); }

struct AngleCase {
  std::string name;
  double in;
  double out;  // NaN: the result is NaN; infinity: any value in the range
};

TEST(WrapAngle, KeepsPiDropsMinusPiAndMatchesTheTurningCodeBitForBit) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double below_pi = std::nextafter(kPi, 0.0);
  const std::vector<AngleCase> cases{
      {"zero", 0.0, 0.0},
      {"minus zero becomes plus zero", -0.0, 0.0},
      {"pi stays", kPi, kPi},
      {"minus pi turns into pi", -kPi, kPi},
      {"three pi", 3.0 * kPi, kPi},
      {"minus three pi", -3.0 * kPi, kPi},
      // below_pi + pi is halfway between two doubles and rounds to a whole turn, whose remainder is 0.
      {"just below pi rounds up to pi", below_pi, kPi},
      {"just above minus pi stays", -below_pi, -below_pi},
      {"a turn and a half", 1.5 * kPi, -0.5 * kPi},
      {"minus a turn and a half", -1.5 * kPi, 0.5 * kPi},
      {"seven", 7.0, 7.0 - kTwoPi},
      {"a whole turn", kTwoPi, 0.0},
      {"large", 1e300, kInf},
      {"large negative", -1.234e17, kInf},
      {"infinity", kInf, kNaN},
      {"minus infinity", -kInf, kNaN},
      {"NaN", kNaN, kNaN},
  };
  for (const AngleCase& c : cases) {
    const double got = wrap_angle(c.in);
    EXPECT_EQ(angle_bits(got), angle_bits(steps_of_the_turning_code(c.in))) << c.name;
    if (std::isnan(c.out)) {
      EXPECT_TRUE(std::isnan(got)) << c.name;
    } else if (std::isinf(c.out)) {
      EXPECT_TRUE(got > -kPi && got <= kPi) << c.name << ": " << got;
    } else {
      EXPECT_EQ(angle_bits(got), angle_bits(c.out)) << c.name << ": " << got;
    }
  }
}

TEST(WrapAngle, EveryFloatTakenThroughItIsTheWildAnimalsTurn) {
  // A sweep over the float patterns (one in 4099, all signs and sizes), with the ends of the turn added.
  std::vector<float> inputs{0.0f,
                            -0.0f,
                            static_cast<float>(kPi),
                            -static_cast<float>(kPi),
                            3.0f * static_cast<float>(kPi),
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
  for (std::uint64_t u = 0; u < (std::uint64_t{1} << 32); u += 4099) {
    inputs.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(u)));
  }
  for (const float a : inputs) {
    const float got = static_cast<float>(wrap_angle(static_cast<double>(a)));
    const float want = steps_of_the_wild_animals(a);
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << a;
    } else {
      ASSERT_EQ(angle_bits(got), angle_bits(want)) << a;
    }
  }
}

TEST(WrapAngleF32, KeepsMinusPiDropsPiAndMatchesTheBeastsBitForBit) {
  const float pi = static_cast<float>(kPi);
  const float below_pi = std::nextafter(pi, 0.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct CaseF {
    std::string name;
    float in;
    float out;        // NaN: the result is NaN
    float tolerance;  // 0: exactly `out`; the f32 steps of a turn away from zero round
  };
  const std::vector<CaseF> cases{
      {"zero", 0.0f, 0.0f, 0.0f},
      {"minus zero stays minus zero", -0.0f, -0.0f, 0.0f},
      {"pi turns into minus pi", pi, -pi, 0.0f},
      {"minus pi stays", -pi, -pi, 0.0f},
      // below_pi / 2 pi + 0.5 rounds to 1 in f32, so the steps take a whole turn off and land just below -pi.
      {"just below pi comes out just below minus pi", below_pi, below_pi - 2.0f * pi, 0.0f},
      {"three pi", 3.0f * pi, -pi, 4e-7f},
      {"minus three pi", -3.0f * pi, -pi, 4e-7f},
      {"a turn and a half", 1.5f * pi, -0.5f * pi, 4e-7f},
      {"seven", 7.0f, 7.0f - 2.0f * pi, 4e-7f},
      {"infinity", std::numeric_limits<float>::infinity(), nan, 0.0f},
      {"NaN", nan, nan, 0.0f},
  };
  for (const CaseF& c : cases) {
    const float got = wrap_angle_f32(c.in);
    EXPECT_EQ(angle_bits(got), angle_bits(steps_of_the_beasts(c.in))) << c.name;
    if (std::isnan(c.out)) {
      EXPECT_TRUE(std::isnan(got)) << c.name;
    } else if (c.tolerance == 0.0f) {
      EXPECT_EQ(angle_bits(got), angle_bits(c.out)) << c.name << ": " << got;
    } else {
      EXPECT_NEAR(got, c.out, c.tolerance) << c.name;
    }
  }
  // Far from zero the f32 steps lose the turn altogether; the rule is still the beasts' to the bit.
  for (const float large : {1e30f, -3.5e12f, 123456.789f}) {
    EXPECT_EQ(angle_bits(wrap_angle_f32(large)), angle_bits(steps_of_the_beasts(large))) << large;
  }
}

}  // namespace
}  // namespace ov_base
