#include "ov_world/lightning.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_world::sky {
namespace {

TEST(Strike, MatchesValuesWorkedOutByHand) {
  // Seed 7 at storm 1, worked out from the hash rules: slot 3 has none, slot -3 is a near strike.
  struct Case {
    std::int32_t slot;
    std::optional<Strike> strike;
  };
  const Case cases[] = {
      {-3, Strike{-29.25944585632533, 213.51903394396817, -98.95177241934714, 235.3334466693923}},
      {0, Strike{1.0701396204531193, 170.9183909320109, -933.8122287563142, 949.3252208456397}},
      {3, std::nullopt},
      {19, Strike{190.6530707096681, -759.1885398135412, -66.50959587012215, 762.0962966233492}},
  };
  for (const Case& c : cases) {
    const std::optional<Strike> s = strike_in_slot(7, 1.0f, c.slot);
    ASSERT_EQ(s.has_value(), c.strike.has_value()) << c.slot;
    if (!s) continue;
    EXPECT_DOUBLE_EQ(s->time, c.strike->time) << c.slot;
    EXPECT_NEAR(s->dx, c.strike->dx, 1e-9) << c.slot;
    EXPECT_NEAR(s->dz, c.strike->dz, 1e-9) << c.slot;
    EXPECT_DOUBLE_EQ(s->distance, c.strike->distance) << c.slot;
  }
}

TEST(Strike, KeepsItsChanceAndRangeForTheStorm) {
  struct Case {
    float storm;
    double nearest;  // no strike closer
    int least, most;  // strikes in 1000 slots
  };
  const Case cases[] = {{0.49f, 0, 0, 0}, {0.5f, 300, 50, 130}, {0.9f, 300, 380, 520}, {1.0f, 120, 470, 610}};
  for (const Case& c : cases) {
    int strikes = 0;
    for (std::int32_t slot = -500; slot < 500; ++slot) {
      const auto s = strike_in_slot(11, c.storm, slot);
      if (!s) continue;
      ++strikes;
      EXPECT_GE(s->distance, c.nearest) << c.storm;
      EXPECT_LT(s->distance, 1500.0);
      EXPECT_GE(s->time, 10.0 * slot);
      EXPECT_LT(s->time, 10.0 * slot + 2);
      EXPECT_NEAR(std::hypot(s->dx, s->dz), s->distance, 1e-9);
      EXPECT_EQ(s, strike_in_slot(11, c.storm, slot));
    }
    EXPECT_GE(strikes, c.least) << c.storm;
    EXPECT_LE(strikes, c.most) << c.storm;
  }
}

struct Bolt {
  std::array<double, 3> end;
  std::uint32_t rng;
  std::vector<BoltSegment> segments;
};

Bolt walk(std::uint32_t steps, std::uint32_t rng) {
  Bolt b{{10, 500, -20}, rng, {}};
  bolt_path(b.end, steps, 8, {1, 0, 0}, b.rng, b.segments);
  return b;
}

TEST(BoltPath, RepeatsExactlyAndJoinsItsSegments) {
  const Bolt a = walk(30, 12345);
  const Bolt b = walk(30, 12345);
  EXPECT_EQ(a.end, b.end);
  EXPECT_EQ(a.rng, b.rng);
  EXPECT_EQ(a.segments, b.segments);
  // The main walk's segments are the first one and each one that starts where an earlier one ended.
  EXPECT_EQ(a.segments.front().from, (std::array<double, 3>{10, 500, -20}));
  for (const BoltSegment& s : a.segments) {
    const double drop = s.from[1] - s.to[1];
    EXPECT_GE(drop, 0.7 * (0.7 * 0.7 * 8) - 1e-9);  // a branch's branch steps 0.49 as long
    EXPECT_LT(drop, 1.3 * 8);
    EXPECT_LE(std::fabs(s.to[0] - s.from[0]), 0.45 * 8);
    EXPECT_EQ(s.to[2], s.from[2]);  // jitter only along the side direction
  }
}

TEST(BoltPath, ShortBoltsNeverBranchAndLongOnesStopRecordingAtSixtyFour) {
  for (std::uint32_t rng = 0; rng < 200; ++rng) {
    const Bolt short_bolt = walk(4, rng);
    EXPECT_EQ(short_bolt.segments.size(), 4u);
    // Three draws a step, the branch draw included though a short bolt never branches.
    std::uint32_t after = rng;
    for (int d = 0; d < 12; ++d) after = after * 1664525u + 1013904223u;
    EXPECT_EQ(short_bolt.rng, after);
    const Bolt long_bolt = walk(200, rng);
    EXPECT_EQ(long_bolt.segments.size(), kMaxBoltSegments);
  }
}

TEST(BoltPath, AThirtyStepBoltBranchesIntoTenSteps) {
  // Find a generator state whose bolt of 30 steps branches exactly once: 30 + 10 segments recorded.
  int found = 0;
  for (std::uint32_t rng = 0; rng < 2000 && found < 3; ++rng) {
    const Bolt b = walk(30, rng);
    // Branches of 10 steps, each of which may branch into floor(1710 / 512) = 3 more: 30 + 10a + 3b.
    const std::size_t n = b.segments.size();
    EXPECT_GE(n, 30u);
    EXPECT_NE(n, 39u);  // a branch of 9 steps would give 39 with nothing else
    if (n == 40) ++found;
  }
  EXPECT_EQ(found, 3);
}

}  // namespace
}  // namespace ov_world::sky
