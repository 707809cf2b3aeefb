/*
 * Checks `wave_block` alone, without a renderer or a simulation host. The cases cover a world
 * without lakes, the choice and order of lakes when there are more than fit, and the wave phases.
 * The last case rebuilds the wave sum from the block in the way the shader is meant to and
 * compares it with the sum taken directly from the wave trains in world coordinates.
 */
#include "ov_app/boats.hpp"

#include "ov_base/math.hpp"
#include "ov_world/waves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ov_app::boats {
namespace {

ov_sim::boating::WaterBody lake(double x0, double z0, double x1, double z1, double level) {
  ov_sim::boating::WaterBody body;
  body.min = {x0, z0};
  body.max = {x1, z1};
  body.level = level;
  return body;
}

TEST(WaveBlock, WithoutLakesOnlyTheTrainsSharesAndOpenWaterAmplitude) {
  ov_sim::boating::WaterWaves waves;
  waves.strength = 0.5;
  waves.direction = {0.6, 0.8};
  // `alpha` 1 removes the tick offset, so the wave time equals the stamp.
  const ov_render::water::WavesBlock block = wave_block(waves, {0.0, 0.0, 0.0}, 1.0);
  EXPECT_EQ(sizeof(block), 608u);
  EXPECT_FLOAT_EQ(block.misc[0], 0.1f * 0.5f + 0.02f);
  EXPECT_EQ(block.misc[1], 0.0f);
  EXPECT_EQ(block.shares, (ov_render::Vec4{0.42f, 0.3f, 0.18f, 0.1f}));
  const auto runs = ov_world::waves::wave_runs(waves.direction);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(block.runs[i][0], static_cast<float>(runs[i].dx));
    EXPECT_FLOAT_EQ(block.runs[i][2], static_cast<float>(runs[i].k));
    EXPECT_EQ(block.runs[i][3], 0.0f) << "time 0 at the origin";
  }
  // The first train turns the wind by atan 0.15 on the + side: (wx − 0.15 wz, wz + 0.15 wx), normalised.
  const double dx = 0.6 - 0.15 * 0.8, dz = 0.8 + 0.15 * 0.6, length = std::hypot(dx, dz);
  EXPECT_NEAR(block.runs[0][0], dx / length, 1e-6);
  EXPECT_NEAR(block.runs[0][1], dz / length, 1e-6);
  const ov_render::water::WavesBlock zero{};
  // Comparing bytes shows that the unused lake slots stay zero.
  EXPECT_EQ(0, std::memcmp(block.lakes.data(), zero.lakes.data(), sizeof(block.lakes)));
}

TEST(WaveBlock, TheSixteenNearestLakesInDistanceThenListOrder) {
  ov_sim::boating::WaterWaves waves;
  // Lake 0 lies farthest; lakes 1 and 2 both hold the origin; the rest stand 10 + n m away along x.
  waves.bodies.push_back(lake(500.0, 0.0, 510.0, 5.0, 1.0));
  waves.bodies.push_back(lake(-5.0, -5.0, 5.0, 5.0, 2.0));
  waves.bodies.push_back(lake(-1.0, -1.0, 1.0, 1.0, 3.0));
  // These 14 lakes start at x = 13 to 26, so the farthest has squared distance 676, well below
  // lake 0's 250000. With the two around the origin they fill the 16 slots exactly.
  for (int n = 3; n < 17; ++n) waves.bodies.push_back(lake(10.0 + n, 0.0, 20.0 + n, 1.0, 0.0));
  for (std::size_t n = 0; n < waves.bodies.size(); ++n) waves.heights.push_back(0.01 * static_cast<double>(n));
  ASSERT_EQ(waves.bodies.size(), 17u);
  // The origin's height of 1.5 turns lake 1's level of 2 into the 0.5 expected below.
  const ov_render::water::WavesBlock block = wave_block(waves, {0.0, 1.5, 0.0}, 1.0);
  EXPECT_EQ(block.misc[1], 16.0f);
  EXPECT_EQ(block.lakes[0], (ov_render::Vec4{-5.0f, -5.0f, 5.0f, 5.0f}));
  EXPECT_EQ(block.lakes[1], (ov_render::Vec4{0.5f, 0.01f, 0.0f, 0.0f}));
  EXPECT_EQ(block.lakes[2], (ov_render::Vec4{-1.0f, -1.0f, 1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(block.lakes[3][1], 0.02f);
  // Each lake takes two entries, so entry 4 is the rectangle of slot 2: lake 3, whose near edge is
  // at x = 13.
  EXPECT_EQ(block.lakes[4][0], 13.0f);
  EXPECT_EQ(block.lakes[31][1], static_cast<float>(0.16));  // lake 16; lake 0 is left out
}

TEST(WaveBlock, PhasesStayInATurnAndAnOriginMoveChangesNoWaveAtAPoint) {
  ov_sim::boating::WaterWaves waves;
  waves.direction = {1.0, 0.0};
  waves.strength = 1.0;
  // Stamp 0 with `alpha` 0.25 gives a wave time of −0.025 s, and the large stamps make phases of
  // many turns, so both the sign correction and the reduction are exercised.
  for (const double stamp : {0.0, 1.0, 9876.5, 1e6}) {
    waves.stamp = stamp;
    for (const double x : {-3.0, 0.0, 250.0}) {
      const ov_render::water::WavesBlock block = wave_block(waves, {x, 0.0, 0.0}, 0.25);
      for (const ov_render::Vec4& run : block.runs) {
        EXPECT_GE(run[3], 0.0f) << stamp << " " << x;
        EXPECT_LT(run[3], static_cast<float>(ov_base::kTwoPi)) << stamp << " " << x;
      }
    }
  }
  // The shader's sum at a world point, relative to two origins, against the simulation's own trains.
  waves.stamp = 37.25;
  const std::array<double, 2> point{812.3, -44.1};
  const auto sum_at = [&](const std::array<double, 3>& origin) {
    const ov_render::water::WavesBlock block = wave_block(waves, origin, 0.5);
    // Only the offset from the origin becomes a float: for the origin (800, 0, −40) it is about
    // (12.3, −4.1), small enough to keep its precision.
    const auto qx = static_cast<float>(point[0] - origin[0]), qz = static_cast<float>(point[1] - origin[2]);
    double sum = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
      const ov_render::Vec4& r = block.runs[i];
      sum += block.shares[i] * std::sin(r[3] + r[2] * (r[0] * qx + r[1] * qz));
    }
    return sum;
  };
  const auto runs = ov_world::waves::wave_runs(waves.direction);
  double want = 0.0;
  for (const auto& run : runs) {
    // The 0.5 / 30 matches the `alpha` of 0.5 passed in `sum_at`, so both sums are taken at the
    // same wave time.
    want += run.share * std::sin(run.k * (run.dx * point[0] + run.dz * point[1]) - run.w * (37.25 - 0.5 / 30.0));
  }
  // The tolerance allows for the block's float rounding. The second origin also differs in height,
  // which must not affect the waves.
  EXPECT_NEAR(sum_at({800.0, 0.0, -40.0}), want, 1e-4);
  EXPECT_NEAR(sum_at({780.0, 3.0, -60.0}), want, 1e-4);
}

}  // namespace
}  // namespace ov_app::boats
