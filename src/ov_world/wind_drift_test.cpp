/*
 * Checks `drift_at` and `drift_around` against separately worked numbers, against each other and
 * against the knots they leave in a `WindDrift` cache. An ask extends `cache.knots` to cover its
 * time, so tests that read knots ask for a drift first. Knots stand 20 s apart and hold a velocity
 * and the drift summed up to them. Repeated and mirrored asks are compared exactly, since a
 * cache's history must not change a result by even one rounding.
 */
#include "ov_world/wind_drift.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace ov_world::wind {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double speed(const WindKnot& k) { return std::hypot(k.velocity[0], k.velocity[1]); }

TEST(WindDrift, StartsAtRestAndIntegratesTheFirstKnots) {
  // Drifts at t = 20 and t = 30 worked out apart from this code from the lattice hash and the knot rule.
  struct Case {
    std::uint32_t seed;
    double t;
    std::array<double, 2> drift;
  };
  const Case cases[] = {
      {0, 0.0, {0.0, 0.0}},
      {0, 20.0, {-66.33817703394178, 213.20841550975103}},
      {12345, 20.0, {185.80221188945643, 104.18854410079922}},
      {0, 30.0, {-99.5642683214561, 319.6006194034094}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.seed << " at " << c.t);
    // A new cache for each case means its drift is built up from knot 0, untouched by the seed and
    // time of the case before.
    WindDrift cache;
    const auto d = drift_at(cache, c.seed, c.t);
    EXPECT_NEAR(d[0], c.drift[0], 1e-9);
    EXPECT_NEAR(d[1], c.drift[1], 1e-9);
  }
}

TEST(WindDrift, AtTwentySecondsIsTenTimesTheSumOfTheFirstTwoVelocities) {
  WindDrift cache;
  const auto d = drift_at(cache, 77, 20.0);
  // Stops the test when the ask left fewer than two knots, because the lines below index knot 1.
  ASSERT_GE(cache.knots.size(), 2u);
  // Over one 20 s gap the drift is the mean of the two end velocities times 20: 20 × (v0 + v1) / 2
  // = 10 × (v0 + v1).
  EXPECT_DOUBLE_EQ(d[0], 10.0 * (cache.knots[0].velocity[0] + cache.knots[1].velocity[0]));
  EXPECT_DOUBLE_EQ(d[1], 10.0 * (cache.knots[0].velocity[1] + cache.knots[1].velocity[1]));
}

TEST(WindDrift, RunsMirroredBeforeTimeZero) {
  WindDrift cache;
  for (const double t : {0.5, 19.99, 20.0, 333.3, 7200.0}) {
    SCOPED_TRACE(t);
    const auto ahead = drift_at(cache, 5, t);
    const auto behind = drift_at(cache, 5, -t);
    EXPECT_EQ(behind[0], -ahead[0]);
    EXPECT_EQ(behind[1], -ahead[1]);
  }
}

TEST(WindDrift, SpeedStaysWithinItsRangeSoKnotsStayClose) {
  WindDrift cache;
  (void)drift_at(cache, 99, 6.0 * 3600.0);
  // Six hours is 21600 s, or 1080 gaps of 20 s. Knot 1080 falls on the asked time and knot 1081
  // closes the gap after it, so counting from knot 0 there are 1082.
  EXPECT_EQ(cache.knots.size(), 6u * 180u + 2u);
  for (std::size_t n = 0; n < cache.knots.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_GE(speed(cache.knots[n]), 9.4 - 1e-9);
    EXPECT_LE(speed(cache.knots[n]), 13.0 + 1e-9);
    if (n > 0) {
      const double dx = cache.knots[n].drift[0] - cache.knots[n - 1].drift[0];
      const double dz = cache.knots[n].drift[1] - cache.knots[n - 1].drift[1];
      // At the top speed of 13, a 20 s gap covers at most 13 × 20 = 260.
      EXPECT_LE(std::hypot(dx, dz), 260.0);
    }
  }
}

TEST(WindDrift, RepeatsExactlyForASeedAndTimeWhateverWasAskedBefore) {
  const std::vector<double> times = {3.0, 1234.5, -80.25, 99999.0, 0.0, 40.0};
  WindDrift forward;
  std::vector<std::array<double, 2>> first;
  for (const double t : times) first.push_back(drift_at(forward, 11, t));
  // Another cache grown far ahead first, then switched to another seed and back.
  WindDrift other;
  (void)drift_at(other, 11, 500000.0);
  (void)drift_at(other, 12, 10.0);
  // `k-- > 0` compares before it decrements, so the unsigned index runs 5 down to 0 and the loop
  // ends there. The first ask, at 40 s, finds the cache holding seed 12 and must get seed 11's
  // drift all the same.
  for (std::size_t k = times.size(); k-- > 0;) {
    SCOPED_TRACE(times[k]);
    const auto again = drift_at(other, 11, times[k]);
    EXPECT_EQ(again[0], first[k][0]);
    EXPECT_EQ(again[1], first[k][1]);
  }
}

TEST(WindDrift, IsContinuousWithContinuousRateAtTheKnots) {
  WindDrift cache;
  for (const double knot : {20.0, 40.0, 400.0}) {
    SCOPED_TRACE(knot);
    const double h = 1e-6;
    const auto before = drift_at(cache, 3, knot - h);
    const auto at = drift_at(cache, 3, knot);
    const auto after = drift_at(cache, 3, knot + h);
    for (std::size_t a = 0; a < 2; ++a) {
      // Knot speeds reach at most 13, so a step of h moves the drift by less than 20 h; a jump at
      // the knot would exceed that.
      EXPECT_NEAR(before[a], at[a], 20.0 * h);
      EXPECT_NEAR(after[a], at[a], 20.0 * h);
      // The rate on each side matches: the slopes before and after agree to the curvature's order.
      EXPECT_NEAR((at[a] - before[a]) / h, (after[a] - at[a]) / h, 1e-3);
    }
  }
}

TEST(WindDrift, TimesWithoutADriftGrowNothing) {
  WindDrift cache;
  (void)drift_at(cache, 1, 100.0);
  // Counted after an ordinary ask, so the cache already holds knots and the check below would show
  // both growth and a reset.
  const std::size_t knots = cache.knots.size();
  for (const double t : {kInf, -kInf, 1e12}) {
    SCOPED_TRACE(t);
    const auto d = drift_at(cache, 1, t);
    EXPECT_TRUE(std::isnan(d[0]) && std::isnan(d[1]));
    EXPECT_EQ(cache.knots.size(), knots);
  }
  EXPECT_TRUE(std::isnan(drift_at(cache, 1, std::numeric_limits<double>::quiet_NaN())[0]));
}

TEST(WindDrift, AroundATimeIsThreeSeparateAsksBitForBitAndGrowsTheSameKnots) {
  // Times within a knot, on knots, across zero, before it, a day on and without a drift; each asked
  // of a fresh cache and of one grown by the times before it.
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The 10 s offsets matter as much as the times: 10.0 looks ahead to the knot at 20 and back to
  // 0, while 3.25 looks back across zero to -6.75.
  const double times[] = {0.0,   3.25,  9.999,   10.0,     20.0, 1234.5678, -4.0,
                          -10.0, -25.5, 86400.0, -86399.9, 1e12, kInf,      kNaN};
  // Compares bit patterns because NaN never equals itself, which would fail the times without a
  // drift, and because == would let -0 pass for 0.
  const auto bits = [](const std::array<double, 2>& d) {
    return std::array<std::uint64_t, 2>{std::bit_cast<std::uint64_t>(d[0]), std::bit_cast<std::uint64_t>(d[1])};
  };
  for (const std::uint32_t seed : {1u, 0xBEEFu}) {
    WindDrift grown_once, grown_thrice;
    for (const double t : times) {
      SCOPED_TRACE(t);
      WindDrift fresh_once, fresh_thrice;
      // The pairs hold pointers, so the copies bound here still grow the caches declared above.
      for (auto [once, thrice] : {std::pair{&fresh_once, &fresh_thrice}, std::pair{&grown_once, &grown_thrice}}) {
        const DriftAround around = drift_around(*once, seed, t);
        const auto at = drift_at(*thrice, seed, t);
        const auto ahead = drift_at(*thrice, seed, t + 10.0);
        const auto behind = drift_at(*thrice, seed, t - 10.0);
        EXPECT_EQ(bits(around.at), bits(at));
        EXPECT_EQ(bits(around.ahead), bits(ahead));
        EXPECT_EQ(bits(around.behind), bits(behind));
        // One combined ask must leave as many knots as three single ones.
        ASSERT_EQ(once->knots.size(), thrice->knots.size());
        EXPECT_EQ(once->seed, thrice->seed);
      }
    }
  }
}

}  // namespace
}  // namespace ov_world::wind
