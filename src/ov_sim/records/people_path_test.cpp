/*
 * Checks the path functions on small polylines whose lengths can be worked out by hand. The cases
 * concentrate on the edges: dropped points, repeated points, distances before the start and past
 * the end, and missing heights. Most expected numbers follow from the floor and stair divisors
 * 0.78, 0.55 and 0.3, so changing one of those means reworking the cases that use it.
 */
#include "ov_sim/records/people_path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ov_sim::systems::people::path {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

TEST(PathFromPoints, DropsNearPointsButKeepsDoorsAndMeasuresDoorStops) {
  // Outdoors, then a chain of 5 mm steps, then a door in room 2 and a door outdoors.
  const std::vector<PathPoint> input = {
      {0.0, 0.0, kNone, -1, 0, 0},   {0.005, 0.0, kNone, -1, 0, 0}, {0.010, 0.0, kNone, -1, 0, 0},
      {0.015, 0.0, kNone, -1, 1, 4}, {3.015, 0.0, 1.0, 2, 1, 7},    {3.015, 4.0, 1.0, -1, 1, 9},
  };
  const Path path = path_from_points(input);
  ASSERT_EQ(path.points.size(), 4u);  // the two 5 mm steps are dropped, the door point is not
  EXPECT_DOUBLE_EQ(path.points[1].x, 0.015);
  ASSERT_EQ(path.door_stops.size(), 1u);  // the outdoor door point gives no stop
  EXPECT_EQ(path.door_stops[0].room, 2);
  EXPECT_EQ(path.door_stops[0].door, 7);
  // Kept points add their distance to the input point before them: 0.005 (the dropped third to the door
  // point) plus 3.0.
  EXPECT_NEAR(path.door_stops[0].at, 3.005, 1e-12);
  // The two points at height 1.0 are enough to keep the whole list, in which the outdoor points
  // stay NaN so that it still has one entry per point.
  ASSERT_TRUE(path.heights.has_value());
  EXPECT_TRUE(std::isnan((*path.heights)[0]));
}

TEST(PathFromPoints, LeavesHeightsOutWhenNoPointHasOne) {
  const std::vector<PathPoint> input = {{0.0, 0.0, kNone, -1, 0, 0}, {1.0, 0.0, kNone, -1, 0, 0}};
  EXPECT_FALSE(path_from_points(input).heights.has_value());
}

TEST(PointAt, AnswersAlongEndsAndDegenerateSegments) {
  // The repeated first point makes segment 0 empty, so the expected segments start at 1. The real
  // ones are 3 m and 4 m long, which puts the end at 7.
  const std::vector<Point> line = {{0.0, 0.0}, {0.0, 0.0}, {3.0, 0.0}, {3.0, 4.0}};
  struct Case {
    const char* name;
    double s;
    Point at;
    Point direction;
    std::uint64_t segment;
    double fraction;
    bool at_end;
  };
  const Case cases[] = {
      {"start takes the first real segment's direction", 0.0, {0.0, 0.0}, {1.0, 0.0}, 1, 0.0, false},
      {"negative counts as zero", -5.0, {0.0, 0.0}, {1.0, 0.0}, 1, 0.0, false},
      {"corner stays on the first segment", 3.0, {3.0, 0.0}, {1.0, 0.0}, 1, 1.0, false},
      {"inside the last segment", 5.0, {3.0, 2.0}, {0.0, 1.0}, 2, 0.5, false},
      {"exact end", 7.0, {3.0, 4.0}, {0.0, 1.0}, 2, 1.0, true},
      {"beyond the end", 70.0, {3.0, 4.0}, {0.0, 1.0}, 2, 1.0, true},
  };
  for (const Case& c : cases) {
    const PathPosition p = point_at(line, c.s);
    EXPECT_NEAR(p.at.x, c.at.x, 1e-12) << c.name;
    EXPECT_NEAR(p.at.z, c.at.z, 1e-12) << c.name;
    // Exact comparison works because the segments run along the axes: 3 / 3 and 4 / 4 give exactly
    // 1.
    EXPECT_EQ(p.direction, c.direction) << c.name;
    EXPECT_EQ(p.segment, c.segment) << c.name;
    EXPECT_NEAR(p.fraction, c.fraction, 1e-12) << c.name;
    EXPECT_EQ(p.at_end, c.at_end) << c.name;
  }
}

TEST(PointAt, ShortListsAndAllDegenerateSegments) {
  const PathPosition none = point_at({}, 3.0);
  EXPECT_EQ(none.at, (Point{0.0, 0.0}));
  EXPECT_TRUE(none.at_end);
  const std::vector<Point> one = {{2.0, 5.0}};
  EXPECT_EQ(point_at(one, 1.0).at, (Point{2.0, 5.0}));
  const std::vector<Point> same = {{1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}};
  // Every segment is skipped, so the direction keeps its default (0, -1) and the segment is the
  // last one, 3 points - 2 = 1.
  const PathPosition stuck = point_at(same, 1.0);
  EXPECT_EQ(stuck.at, (Point{1.0, 1.0}));
  EXPECT_EQ(stuck.direction, (Point{0.0, -1.0}));
  EXPECT_EQ(stuck.segment, 1u);
  EXPECT_TRUE(stuck.at_end);
}

TEST(LengthFrom, WeighsRoomFloorsAndSlopes) {
  const std::vector<Point> flat = {{0.0, 0.0}, {10.0, 0.0}};
  const std::vector<double> floor = {2.0, 2.0};
  const std::vector<Point> stair = {{0.0, 0.0}, {1.0, 0.0}};
  const std::vector<double> rise_1 = {0.0, 1.0};
  // One NaN end is enough to make the whole segment count at its plain length.
  const std::vector<double> half_outdoors = {kNone, 2.0};
  struct Case {
    const char* name;
    std::span<const Point> points;
    std::span<const double> heights;
    double progress;
    double expected;
  };
  const Case cases[] = {
      {"no heights: progress unchanged", flat, {}, 4.5, 4.5},
      {"no heights: negative unchanged", flat, {}, -2.0, -2.0},
      {"flat floor: 1 m covers 0.78 m", flat, floor, 1.0, 0.78},
      {"stair 1 over 1: sqrt(2)/0.55 covers it", stair, rise_1, std::sqrt(2.0) / 0.55, 1.0},
      {"a height missing: plain distance", flat, half_outdoors, 4.0, 4.0},
      {"past the end runs on", flat, floor, 10.0 / 0.78 + 2.0, 12.0},
      {"negative progress with heights is 0", flat, floor, -1.0, 0.0},
  };
  // In the case past the end, the 10 m floor uses up 10 / 0.78 of the progress and the remaining 2
  // is added unweighted, giving 12. The negative case differs from the one without heights because
  // clamping to 0 happens only once heights are present.
  for (const Case& c : cases) EXPECT_NEAR(length_from(c.points, c.heights, c.progress), c.expected, 1e-9) << c.name;
}

TEST(WalkLength, CountsIndoorFloorsAndSteepStairs) {
  const std::vector<Point> room = {{0.0, 0.0}, {7.8, 0.0}};
  const std::vector<double> level = {3.0, 3.0};
  // The floor is 7.8 m long so that the divisor gives a round number: 7.8 / 0.78 = 10. Without
  // heights the same points count at their plain 7.8 m.
  EXPECT_NEAR(walk_length(room, level), 10.0, 1e-12);
  EXPECT_NEAR(walk_length(room, {}), 7.8, 1e-12);
  const std::vector<Point> ladder = {{0.0, 0.0}, {1.0, 0.0}};
  // A rise of 2 over 1 m is steeper than 1.4, which selects the divisor 0.3; the slant is sqrt(1 +
  // 4), so the cost is about 7.45.
  const std::vector<double> rise_2 = {0.0, 2.0};
  EXPECT_NEAR(walk_length(ladder, rise_2), std::sqrt(5.0) / 0.3, 1e-12);
  // `length_from` inverts it: the walking length of a path reaches the path's end.
  EXPECT_NEAR(length_from(ladder, rise_2, std::sqrt(5.0) / 0.3), 1.0, 1e-12);
}

}  // namespace
}  // namespace ov_sim::systems::people::path
