/*
 * Pins the starting state of calm water and the box that WaterBody::from_outline draws around an
 * outline, down to one point and none.
 */
#include "ov_sim/boating.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ov_sim::boating {
namespace {

TEST(WaterWaves, StartsCalmAndWithoutWater) {
  const WaterWaves waves;
  EXPECT_TRUE(waves.bodies.empty());
  EXPECT_TRUE(waves.heights.empty());
  EXPECT_EQ(waves.direction, (Xz{1.0, 0.0}));
  EXPECT_EQ(waves.strength, 0.0);
  EXPECT_EQ(waves.stamp, 0.0);
}

TEST(WaterBody, TakesItsBoundsFromItsOutline) {
  // The box treats the axes separately: x runs from -2 (second point) to 3 (first), z from -1
  // (first) to 7.5 (third), so neither corner is an outline point.
  const WaterBody lake = WaterBody::from_outline({{3.0, -1.0}, {-2.0, 4.0}, {1.0, 7.5}}, 12.5);
  EXPECT_EQ(lake.min, (Xz{-2.0, -1.0}));
  EXPECT_EQ(lake.max, (Xz{3.0, 7.5}));
  EXPECT_EQ(lake.level, 12.5);
  EXPECT_EQ(lake.outline.size(), 3u);

  const WaterBody point = WaterBody::from_outline({{5.0, 6.0}}, 0.0);
  EXPECT_EQ(point.min, point.max);

  // An empty outline encloses no point: its minimum lies above its maximum on both axes.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const WaterBody empty = WaterBody::from_outline({}, 1.0);
  EXPECT_EQ(empty.min, (Xz{kInf, kInf}));
  EXPECT_EQ(empty.max, (Xz{-kInf, -kInf}));
}

}  // namespace
}  // namespace ov_sim::boating
