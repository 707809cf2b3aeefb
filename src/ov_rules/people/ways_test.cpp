#include "ov_rules/people/ways.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_rules::people::ways {
namespace {

// An L-shaped polyline: 10 m east, then 20 m south.
const std::vector<double> kPoints = {0.0, 0.0, 10.0, 0.0, 10.0, 20.0};
const std::vector<double> kLengths = {0.0, 10.0, 30.0};

TEST(PointAlong, FindsThePointAndItsSegment) {
  struct Case {
    double d;
    double x, z, dx, dz;
    std::uint64_t segment;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0, 1.0, 0.0, 0},    {-5.0, 0.0, 0.0, 1.0, 0.0, 0},   {4.0, 4.0, 0.0, 1.0, 0.0, 0},
      {10.0, 10.0, 0.0, 0.0, 1.0, 1},  {20.0, 10.0, 10.0, 0.0, 1.0, 1}, {30.0, 10.0, 20.0, 0.0, 1.0, 1},
      {99.0, 10.0, 20.0, 0.0, 1.0, 1},
  };
  for (const Case& c : cases) {
    const PointAlong p = point_along(kPoints, kLengths, c.d);
    EXPECT_DOUBLE_EQ(p.x, c.x) << c.d;
    EXPECT_DOUBLE_EQ(p.z, c.z) << c.d;
    EXPECT_DOUBLE_EQ(p.dx, c.dx) << c.d;
    EXPECT_DOUBLE_EQ(p.dz, c.dz) << c.d;
    EXPECT_EQ(p.segment, c.segment) << c.d;
  }
}

TEST(PointAlong, ShortPolylinesGiveTheirFirstPointFacingNorth) {
  const PointAlong none = point_along({}, {}, 3.0);
  EXPECT_EQ(none.x, 0.0);
  EXPECT_EQ(none.z, 0.0);
  EXPECT_EQ(none.dz, -1.0);
  const std::vector<double> one = {4.0, 5.0};
  const PointAlong single = point_along(one, std::vector<double>{0.0}, 3.0);
  EXPECT_EQ(single.x, 4.0);
  EXPECT_EQ(single.z, 5.0);
  EXPECT_EQ(single.dx, 0.0);
  EXPECT_EQ(single.dz, -1.0);
  const std::vector<double> half = {7.0};
  EXPECT_EQ(point_along(half, {}, 0.0).x, 7.0);
}

TEST(PointAlong, AZeroLengthSegmentGivesItsStartAndNoDirection) {
  const std::vector<double> points = {2.0, 3.0, 2.0, 3.0};
  const PointAlong p = point_along(points, std::vector<double>{0.0, 0.0}, 1.0);
  EXPECT_EQ(p.x, 2.0);
  EXPECT_EQ(p.z, 3.0);
  EXPECT_EQ(p.dx, 0.0);
  EXPECT_EQ(p.dz, 0.0);
  EXPECT_TRUE(std::isnan(point_along(kPoints, kLengths, NAN).x));
}

TEST(PointAlongDeathTest, StopsOnBrokenLengths) {
  EXPECT_DEATH(point_along(kPoints, std::vector<double>{0.0, 10.0}, 1.0), "the len is 2 but the index is 2");
  EXPECT_DEATH(point_along(kPoints, std::vector<double>{0.0, 10.0, -1.0}, 1.0), "total length -1");
  EXPECT_DEATH(point_along(kPoints, std::vector<double>{0.0, 10.0, NAN}, 1.0), "total length NaN");
}

}  // namespace
}  // namespace ov_rules::people::ways
