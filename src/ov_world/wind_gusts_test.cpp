#include "ov_world/wind_gusts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ov_world::wind {
namespace {

TEST(Gusts, MatchValuesWorkedOutByHand) {
  // Seed 7 at t = 1234.5 s around (100, -250), worked out step by step from the hash and blend rules.
  const Gusts g = gusts_at(7, 1234.5, 100, -250, 0);
  EXPECT_NEAR(g.direction[0], -0.6609672244875949, 1e-6);
  EXPECT_NEAR(g.direction[1], 0.7504147707455959, 1e-6);
  EXPECT_EQ(g.base, 1240.0);
  EXPECT_EQ(g.time, -5.5f);
  EXPECT_NEAR(g.steady, 0.3220091355010244, 1e-6);
  const GustBand expected[5] = {{-64.11630918039009f, 6.352187265641987f, 0.41352626570733264f},
                                {-20.655425300356f, 4.266991056269035f, 0.44546226782258597f},
                                {26.887321316171438f, 5.936908720061183f, 0.4810468430281617f},
                                {54.899620895739645f, 4.715270461514592f, 0.7018616164918057f},
                                {86.89829967916012f, 5.219157196348533f, 0.5558324114535935f}};
  for (int n = 0; n < 5; ++n) {
    EXPECT_NEAR(g.bands[n].start, expected[n].start, 1e-4) << n;
    EXPECT_NEAR(g.bands[n].duration, expected[n].duration, 1e-5) << n;
    EXPECT_NEAR(g.bands[n].strength, expected[n].strength, 1e-6) << n;
  }
}

TEST(Gusts, RepeatExactlyForASeedAndTime) {
  for (const double t : {0.0, 599.999, 1e7 + 0.25, -3600.0}) {
    EXPECT_EQ(gusts_at(42, t, 1234, -99, 0.3), gusts_at(42, t, 1234, -99, 0.3)) << t;
  }
  EXPECT_NE(gusts_at(42, 100, 0, 0, 0), gusts_at(43, 100, 0, 0, 0));
}

TEST(Gusts, StayInTheirRangesAndStormRaisesThem) {
  for (double t = 0; t < 20000; t += 137.25) {
    const Gusts calm = gusts_at(9, t, 50, 50, 0);
    const Gusts storm = gusts_at(9, t, 50, 50, 1);
    EXPECT_GE(calm.steady, 0.2f);
    EXPECT_LT(calm.steady, 0.5f);
    EXPECT_NEAR(storm.steady, std::min(calm.steady + 0.35, 0.9), 1e-6) << t;
    for (int n = 0; n < 5; ++n) {
      const GustBand& b = calm.bands[n];
      EXPECT_GE(b.strength, 0.35f);
      EXPECT_LT(b.strength, 0.8f);
      EXPECT_GE(b.duration, 4.0f);
      EXPECT_LT(b.duration, 7.0f);
      // Band k − 2 + n starts 5 to 35 s into its own 40 s.
      EXPECT_GE(b.start - 40.0f * (n - 2), 5.0f - 1e-3f);
      EXPECT_LT(b.start - 40.0f * (n - 2), 35.0f + 1e-3f);
      EXPECT_NEAR(storm.bands[n].strength, std::min(1.8 * b.strength, 1.0), 1e-6) << t;
    }
  }
}

TEST(Gusts, MovingFourHundredEightyMetresDownwindShiftsTheBandByOne) {
  const double t = 1000020;  // mid-band, away from a band boundary
  const Gusts here = gusts_at(5, t, 0, 0, 0);
  const double x = 480.0 * here.direction[0];
  const double z = 480.0 * here.direction[1];
  const Gusts there = gusts_at(5, t, x, z, 0);
  EXPECT_EQ(there.base, here.base - 40.0);
  // The same band, one later in the list and 40 s later from the earlier base.
  EXPECT_EQ(there.bands[3].start, here.bands[2].start + 40.0f);
  EXPECT_EQ(there.bands[3].duration, here.bands[2].duration);
  EXPECT_EQ(there.bands[3].strength, here.bands[2].strength);
}

TEST(Gusts, DirectionTurnsSmoothlyAcrossTheTenMinuteEpoch) {
  for (const double edge : {600.0, 6000.0, 60000.0}) {
    const Gusts before = gusts_at(3, edge - 1e-6, 0, 0, 0);
    const Gusts after = gusts_at(3, edge + 1e-6, 0, 0, 0);
    EXPECT_NEAR(before.direction[0], after.direction[0], 1e-5) << edge;
    EXPECT_NEAR(before.direction[1], after.direction[1], 1e-5) << edge;
  }
}

// The kept answer stands only for its own question: each question follows one that differs from it in one
// argument (or only in the sign of a zero) and gets another answer; asked again, in turn or twice running,
// each gets its first answer back.
TEST(Gusts, TheKeptAnswerIsGivenOnlyForTheSameQuestion) {
  struct Question {
    std::uint32_t seed;
    double t, x, z, storm;
  };
  const std::vector<Question> questions{
      {7, 1234.5, 10.0, -20.0, 0.0}, {8, 1234.5, 10.0, -20.0, 0.0},   {7, 1234.75, 10.0, -20.0, 0.0},
      {7, 1234.5, 10.0, -20.0, 0.0}, {7, 1234.5, 1000.0, -20.0, 0.0}, {7, 1234.5, 10.0, -20.0, 0.0},
      {7, 1234.5, 10.0, -2000.0, 0.0}, {7, 1234.5, 10.0, -20.0, 0.5}, {7, 0.0, 0.0, 0.0, 0.0},
      {7, -0.0, 0.0, 0.0, 0.0},      {7, 0.0, 0.0, 0.0, 0.0},
  };
  std::vector<Gusts> first;
  for (std::size_t k = 0; k < questions.size(); ++k) {
    const Question& q = questions[k];
    first.push_back(gusts_at(q.seed, q.t, q.x, q.z, q.storm));
    if (k > 0) {
      EXPECT_TRUE(first[k] != first[k - 1] || std::signbit(first[k].time) != std::signbit(first[k - 1].time)) << k;
    }
  }
  EXPECT_TRUE(std::signbit(first[9].time)) << "-0 s gives a time of -0";
  EXPECT_FALSE(std::signbit(first[10].time));
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < questions.size(); ++k) {
      const Question& q = questions[k];
      for (int twice = 0; twice < 2; ++twice) {
        const Gusts g = gusts_at(q.seed, q.t, q.x, q.z, q.storm);
        EXPECT_EQ(g, first[k]) << k;
        EXPECT_EQ(std::signbit(g.time), std::signbit(first[k].time)) << k;
      }
    }
  }
}

}  // namespace
}  // namespace ov_world::wind
