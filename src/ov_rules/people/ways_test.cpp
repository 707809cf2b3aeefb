/*
 * Checks the polyline functions on small shapes with lengths given by hand, and the way index on
 * small graphs written as flat offset, neighbour and flag lists. The cache tests look straight
 * into `index.cache` to count entries, so they depend on which questions are stored as well as on
 * the routes returned. The death tests expect the program to stop with a given message.
 */
#include "ov_rules/people/ways.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace ov_rules::people::ways {
namespace {

// An L-shaped polyline: 10 m east, then 20 m south.
const std::vector<double> kPoints = {0.0, 0.0, 10.0, 0.0, 10.0, 20.0};
// The last entry is the total length, 10 + 20 = 30, at which larger distances are cut off.
const std::vector<double> kLengths = {0.0, 10.0, 30.0};

TEST(PointAlong, FindsThePointAndItsSegment) {
  struct Case {
    double d;
    double x, z, dx, dz;
    std::uint64_t segment;
  };
  // Distance 10 lies on the corner and already faces south in segment 1. At 20, half of the second
  // leg is done: (20 - 10) / 20 = 0.5, which gives z = 10. The values -5 and 99 must match the two
  // ends.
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
  // A lone value still supplies x. Empty lengths are accepted here because they are not examined
  // below two points.
  EXPECT_EQ(point_along(half, {}, 0.0).x, 7.0);
}

TEST(PointAlong, AZeroLengthSegmentGivesItsStartAndNoDirection) {
  const std::vector<double> points = {2.0, 3.0, 2.0, 3.0};
  // The distance 1 is cut to the total of 0. The divisor 0 is replaced by 1, so the fraction is 0
  // and not NaN. The direction is (0, 0), unlike the default (0, -1) of a polyline that is too
  // short.
  const PointAlong p = point_along(points, std::vector<double>{0.0, 0.0}, 1.0);
  EXPECT_EQ(p.x, 2.0);
  EXPECT_EQ(p.z, 3.0);
  EXPECT_EQ(p.dx, 0.0);
  EXPECT_EQ(p.dz, 0.0);
  EXPECT_TRUE(std::isnan(point_along(kPoints, kLengths, NAN).x));
}

TEST(PointAlongDeathTest, StopsOnBrokenLengths) {
  // Three points need lengths up to index 2, so a list of two is refused even though distance 1
  // lies in the first segment.
  EXPECT_DEATH(point_along(kPoints, std::vector<double>{0.0, 10.0}, 1.0), "the len is 2 but the index is 2");
  EXPECT_DEATH(point_along(kPoints, std::vector<double>{0.0, 10.0, -1.0}, 1.0), "total length -1");
  EXPECT_DEATH(point_along(kPoints, std::vector<double>{0.0, 10.0, NAN}, 1.0), "total length NaN");
}

}  // namespace
}  // namespace ov_rules::people::ways

namespace ov_rules::people::ways {
namespace {

// Five way nodes in a line 100 m apart (edges 0–1 and 1–2 flagged, 2–3 not), and node 4 on its own.
ov_realm::WayGraph line_graph() {
  ov_realm::WayGraph g;
  g.nodes = {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {5000, 5000}};
  // Edges both ways, ascending per node: 0:[1] 1:[0,2] 2:[1,3] 3:[2] 4:[].
  g.offsets = {0, 1, 3, 5, 6, 6};
  g.neighbours = {1, 0, 2, 1, 3, 2};
  g.flags = {1, 1, 1, 1, 0, 0};
  return g;
}

TEST(WayIndex, NearestWayNodeStaysInsideTheRadius) {
  ov_realm::WayGraph g;
  g.nodes = {{599, 0}, {0, 600}, {0, -700}};
  g.offsets = {0, 0, 0, 0};
  const WayIndex index = build_way_index(g.nodes);
  // The key has the z cell first: x = 599 falls in cell 9, as 599 / 64 is about 9.4.
  EXPECT_EQ(index.cells.at({0, 9}), std::vector<std::uint32_t>{0});
  EXPECT_EQ(nearest_way_node(index, g, 0, 0, 600, false), std::optional<std::uint32_t>(0));
  EXPECT_EQ(nearest_way_node(index, g, 0, 0, 599, false), std::nullopt);  // exactly at the radius
  // Cells are filled from the positions at build time while distances are read from the graph, so
  // a moved node calls for a new index.
  g.nodes[0] = {600, 0};
  const WayIndex at_radius = build_way_index(g.nodes);
  EXPECT_EQ(nearest_way_node(at_radius, g, 0, 0, 600, false), std::nullopt);
}

TEST(WayIndex, FlaggedOnlyPassesOverNodesWithoutAFlaggedEdge) {
  const ov_realm::WayGraph g = line_graph();
  const WayIndex index = build_way_index(g.nodes);
  EXPECT_EQ(nearest_way_node(index, g, 310, 0, 400, false), std::optional<std::uint32_t>(3));
  // Node 3 is 10 m away but its one edge is unflagged; node 2, at 110 m, qualifies through its
  // edge to node 1.
  EXPECT_EQ(nearest_way_node(index, g, 310, 0, 400, true), std::optional<std::uint32_t>(2));
  // Equal distances: the node met first (lower cell, then list order) wins.
  EXPECT_EQ(nearest_way_node(index, g, 50, 0, 400, false), std::optional<std::uint32_t>(0));
}

TEST(WayIndex, WayRouteCachesAnswersAndAbsences) {
  const ov_realm::WayGraph g = line_graph();
  const WayIndex index = build_way_index(g.nodes);
  const WayRoute all = way_route(index, g, 0, 3, false);
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(way_route(index, g, 0, 3, false), all);  // the same shared list
  EXPECT_EQ(way_route(index, g, 0, 3, true), nullptr);  // 2–3 is not flagged
  EXPECT_EQ(*way_route(index, g, 0, 2, true), (std::vector<std::uint32_t>{0, 1, 2}));
  // Node 4 has no edges, yet a route to itself exists, because equal ends are answered without a
  // search.
  const WayRoute self = way_route(index, g, 4, 4, false);
  EXPECT_EQ(*self, std::vector<std::uint32_t>{4});
  EXPECT_EQ(way_route(index, g, 0, 4, false), nullptr);
  // Six calls leave five entries: the repeated question adds none, while the two without a route
  // are stored as null.
  EXPECT_EQ(index.cache->routes.size(), 5u);
  EXPECT_TRUE(index.cache->routes.contains({0, 4, false}));
  EXPECT_EQ(index.cache->routes.at({4, 4, false}), self);
}

TEST(WayIndex, TheCacheEmptiesWhenFull) {
  ov_realm::WayGraph g;
  for (int i = 0; i < 70; ++i) g.nodes.push_back({i * 1.0, 0});
  g.offsets.assign(71, 0);
  const WayIndex index = build_way_index(g.nodes);
  // The quotient and remainder by 64 give 4096 different pairs, exactly the limit, all among nodes
  // 0 to 63.
  for (std::uint32_t i = 0; i < 4096; ++i) way_route(index, g, i % 64, i / 64, false);
  // The pair (1, 1) was stored at i = 65, so this is a hit and nothing is cleared. The pair (69,
  // 69) below is new, so it empties the cache and stays as its only entry.
  const WayRoute kept = way_route(index, g, 1, 1, false);
  EXPECT_EQ(index.cache->routes.size(), 4096u);
  way_route(index, g, 69, 69, false);
  EXPECT_EQ(index.cache->routes.size(), 1u);
  EXPECT_EQ(*kept, std::vector<std::uint32_t>{1});  // handed-out routes outlive the cache
}

TEST(WayIndex, ThreadsShareOneCache) {
  const ov_realm::WayGraph g = line_graph();
  const WayIndex index = build_way_index(g.nodes);
  std::vector<std::thread> threads;
  // The slots exist before the threads write, and each thread writes only its own, so the answers
  // need no lock. The thread number is captured by value because the loop goes on changing it.
  std::vector<WayRoute> answers(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] { answers[t] = way_route(index, g, 0, 3, t % 2 == 0); });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 8; ++t) {
    if (t % 2 == 0) {
      EXPECT_EQ(answers[t], nullptr);
    } else {
      EXPECT_EQ(*answers[t], (std::vector<std::uint32_t>{0, 1, 2, 3}));
    }
  }
}

TEST(OffsetPolyline, ShiftsLeftOfTheLocalDirection) {
  EXPECT_EQ(offset_polyline(std::vector<double>{0, 0, 10, 0}), (std::vector<double>{0, 0.7, 10, 0.7}));
  EXPECT_EQ(offset_polyline(std::vector<double>{3, 4}), (std::vector<double>{3, 4}));
  // Two equal points have no direction and stay where they are, and the odd trailing 9 is kept.
  EXPECT_EQ(offset_polyline(std::vector<double>{0, 0, 0, 0, 9}), (std::vector<double>{0, 0, 0, 0, 9}));
  // At the corner the direction runs from (0, 0) to (10, 10), so the 0.7 m shift splits evenly
  // into about -0.495 in x and +0.495 in z.
  const auto corner = offset_polyline(std::vector<double>{0, 0, 10, 0, 10, 10});
  EXPECT_DOUBLE_EQ(corner[2], 10 - 0.7 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(corner[3], 0.7 / std::sqrt(2.0));
}

}  // namespace
}  // namespace ov_rules::people::ways
