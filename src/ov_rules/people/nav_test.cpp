#include "ov_rules/people/nav.hpp"

#include "ov_rules/people/realm.hpp"
#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_rules::people::nav {
namespace {

using ov_rules::sample::square;
using ov_rules::sample::walk_record;

TEST(WalkGraph, IndexesPolygonsInEveryCellTheirRectangleOverlaps) {
  // A square from x 20 to 28 straddles the border of cells 0 and 1 at x = 24.
  const WalkGraph g = build_walk_graph(walk_record({{1, 1}, {30, 1}}, {{0, 1}}, {square(24, 10, 4), {}}));
  ASSERT_EQ(g.bounds.size(), 2u);
  EXPECT_EQ(g.polygon_cells.at({0, 0}), std::vector<std::uint32_t>{0});
  EXPECT_EQ(g.polygon_cells.at({0, 1}), std::vector<std::uint32_t>{0});
  EXPECT_EQ(g.polygon_cells.size(), 2u);  // the empty polygon is listed nowhere
  EXPECT_TRUE(std::isinf(g.bounds[1].min_x) && g.bounds[1].min_x > 0);
  EXPECT_EQ(g.node_cells.at({0, 0}), std::vector<std::uint32_t>{0});
  EXPECT_EQ(g.node_cells.at({0, 1}), std::vector<std::uint32_t>{1});
  EXPECT_TRUE(inside_obstacle(g, {21, 10}));
  EXPECT_TRUE(inside_obstacle(g, {27, 10}));
  EXPECT_FALSE(inside_obstacle(g, {29, 10}));
  EXPECT_FALSE(inside_obstacle(g, {-100, -100}));
  EXPECT_EQ(cell_of(NAN, -1e300, 24.0), (CellKey{INT64_MIN, 0}));
}

TEST(WalkGraph, ClearLineBlocksOnCrossingsAndEndsInside) {
  // Polygon 0 blocks the middle; polygon 1 (exempt) is a box around (100, 0).
  const WalkGraph g = build_walk_graph(walk_record({}, {}, {square(50, 0, 5), square(100, 0, 5)}, 1, 2));
  struct Case {
    const char* name;
    Point a, b;
    std::uint32_t first;
    bool skip_exempt;
    bool clear;
  };
  const Case cases[] = {
      {"through the middle", {30, 0}, {70, 0}, 0, false, false},
      {"beside it", {30, 10}, {70, 10}, 0, false, true},
      {"touching a corner", {40, 0}, {50, 10}, 0, false, true},  // meets the square only at (45, 5)
      {"along an edge", {40, 5}, {60, 5}, 0, false, true},
      {"first past every polygon", {30, 0}, {110, 0}, 2, false, true},
      {"first skips polygon 0", {30, 0}, {70, 0}, 1, false, true},
      {"end inside the exempt box", {100, 0}, {130, 0}, 0, false, false},
      {"exempt box skipped", {100, 0}, {130, 0}, 0, true, true},
  };
  for (const Case& c : cases) EXPECT_EQ(clear_line(g, c.a, c.b, c.first, c.skip_exempt), c.clear) << c.name;
  EXPECT_TRUE(clear_line(build_walk_graph(walk_record({}, {})), {0, 0}, {1000, 1000}, 0, false));
}

TEST(WalkGraph, NearestNodePrefersNodesInSightAndSkipsNodesWithoutEdges) {
  // Node 0 at (5, 0) is nearest to (0, 0) but behind the wall around x = 3; node 1 is farther and visible.
  // Node 3 has no edges and is the nearest of all.
  const WalkGraph g = build_walk_graph(walk_record({{5, 0}, {-8, 0}, {-9, 0}, {0.5, 0}}, {{0, 1}, {1, 2}},
                                                   {{{3, -10}, {4, -10}, {4, 10}, {3, 10}}}));
  EXPECT_EQ(nearest_node(g, {0, 0}), std::optional<std::uint32_t>(1));

  // Every candidate behind a wall: the nearest one is the answer.
  const WalkGraph walled = build_walk_graph(walk_record({{5, 0}, {7, 0}}, {{0, 1}}, {square(0, 0, 3), square(0, 0, 1)}));
  EXPECT_EQ(nearest_node(walled, {-10, -10}), std::optional<std::uint32_t>(0));
  // With the inner box exempt the second pass still sees nothing through the outer one.
  const WalkGraph exempt = build_walk_graph(walk_record({{5, 0}, {7, 0}}, {{0, 1}}, {square(0, 0, 1), square(0, 0, 2)}, 0, 1));
  EXPECT_EQ(nearest_node(exempt, {0, 0}), std::optional<std::uint32_t>(0));

  // A node with edges four cells away is out of reach.
  const WalkGraph far = build_walk_graph(walk_record({{100, 0}, {101, 0}}, {{0, 1}}));
  EXPECT_EQ(nearest_node(far, {0, 0}), std::nullopt);
  EXPECT_EQ(nearest_node(far, {30, 0}), std::optional<std::uint32_t>(0));
}

TEST(WalkGraph, NearestNodeKeepsVisitOrderAmongEqualDistances) {
  // Nodes 0 (cell z 0) and 1 (cell z −1) are equally far; cell z −1 is visited first.
  const WalkGraph g = build_walk_graph(walk_record({{0, 5}, {0, -5}}, {{0, 1}}));
  EXPECT_EQ(nearest_node(g, {0, 0}), std::optional<std::uint32_t>(1));
  // Within one cell, list order: the lower index.
  const WalkGraph same = build_walk_graph(walk_record({{1, 5}, {1, 1}, {5, 1}}, {{0, 1}, {1, 2}}));
  EXPECT_EQ(nearest_node(same, {3, 3}), std::optional<std::uint32_t>(0));
}

TEST(RouteSearch, NodeRouteFindsTheShortestChain) {
  //   0 — 1 — 2     the top row is shorter than the detour through 3
  //    \     /
  //       3
  const WalkGraph g = build_walk_graph(
      walk_record({{0, 0}, {10, 0}, {20, 0}, {10, 30}, {50, 50}}, {{0, 1}, {1, 2}, {0, 3}, {3, 2}}));
  EXPECT_EQ(node_route(g, 0, 2), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(node_route(g, 2, 0), (std::vector<std::uint32_t>{2, 1, 0}));
  EXPECT_EQ(node_route(g, 3, 3), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(node_route(g, 0, 4), std::nullopt);
  // Two routes of equal length: the smaller node is expanded first and wins.
  const WalkGraph diamond = build_walk_graph(walk_record({{0, 0}, {10, 10}, {10, -10}, {20, 0}}, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}));
  EXPECT_EQ(node_route(diamond, 0, 3), (std::vector<std::uint32_t>{0, 1, 3}));
}

TEST(RouteSearch, NodeRouteStopsOnABadNode) {
  const WalkGraph g = build_walk_graph(walk_record({{0, 0}, {1, 0}}, {{0, 1}}));
  EXPECT_DEATH(node_route(g, 0, 5), "the len is 2 but the index is 5");
}

TEST(RouteSearch, RouteBetweenGoesStraightWhenCloseAndClear) {
  // A wall across x = 50 from z −20 to 20, and a path of nodes around its southern end.
  const WalkGraph g = build_walk_graph(walk_record({{40, 0}, {45, -30}, {55, -30}, {60, 0}}, {{0, 1}, {1, 2}, {2, 3}},
                                                   {{{49, -20}, {51, -20}, {51, 20}, {49, 20}}}));
  EXPECT_EQ(route_between(g, {0, 0}, {29, 0}), (std::vector<Point>{{0, 0}, {29, 0}}));
  const std::vector<Point> around = route_between(g, {40, 0}, {60, 0});
  ASSERT_GE(around.size(), 3u);
  EXPECT_EQ(around.front(), (Point{40, 0}));
  EXPECT_EQ(around.back(), (Point{60, 0}));
  for (std::size_t i = 0; i + 1 < around.size(); ++i) EXPECT_TRUE(clear_line(g, around[i], around[i + 1], 0, false)) << i;
  // 30 m apart with nothing between: the graph is used, and the corner cutting takes the straight line.
  const WalkGraph open = build_walk_graph(walk_record({{0, 5}, {30, 5}}, {{0, 1}}));
  EXPECT_EQ(route_between(open, {0, 0}, {30, 0}), (std::vector<Point>{{0, 0}, {30, 0}}));
  // No nodes, or no chain between the end nodes: the straight pair.
  EXPECT_EQ(route_between(build_walk_graph(walk_record({}, {})), {0, 0}, {100, 0}), (std::vector<Point>{{0, 0}, {100, 0}}));
  const WalkGraph split = build_walk_graph(walk_record({{0, 1}, {1, 1}, {100, 1}, {101, 1}}, {{0, 1}, {2, 3}}));
  EXPECT_EQ(route_between(split, {0, 0}, {100, 0}), (std::vector<Point>{{0, 0}, {100, 0}}));
}

TEST(RouteSearch, RouteBetweenDropsPointsWithinATenthOfAMetre) {
  // The route a, node (0.05 m from a), b: the node is dropped; a node 0.05 m from b drops b.
  const WalkGraph g = build_walk_graph(walk_record({{0.05, 0}, {100, 0}, {200, 0}}, {{0, 1}, {1, 2}},
                                                   {{{50, -1}, {51, -1}, {51, 1}, {50, 1}}}));
  const std::vector<Point> r = route_between(g, {0, 0}, {100.05, 0});
  EXPECT_EQ(r.front(), (Point{0, 0}));
  for (std::size_t i = 1; i < r.size(); ++i) {
    const double dx = r[i].x - r[i - 1].x;
    EXPECT_GT(std::abs(dx), 0.1) << i;
  }
  EXPECT_EQ(r.back().x, 100.0);  // b lies within 0.1 m of node 1 and is dropped
}

class OpenSpotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ov_rules::sample::PeopleRealmBuilder b;
    ov_realm::RealmPlace place;
    place.fields = {{b.text("pasture"), 0, square(100, 0, 10)}, {b.text("flax"), 0, square(200, 0, 10)},
                    {4000, 0, square(300, 0, 10)}};
    b.add_place(place);
    b.walk(0) = walk_record({}, {}, {square(0, 100, 3)});
    view_ = std::make_unique<realm::PeopleRealm>(b.build());
  }
  std::vector<schedule::OpenSpot> add(std::vector<schedule::OpenSpot> spots, Point p, double radius = 1.0) {
    add_open_spot(view_->realm().places[0], *view_, 0, spots, p, 3, radius);
    return spots;
  }
  std::unique_ptr<realm::PeopleRealm> view_;
};

TEST_F(OpenSpotTest, KeepsSpotsFourteenMetresApartAndOutOfCropFields) {
  const auto one = add({}, {0, 0}, 4.5);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].loc.kind, 8);
  EXPECT_EQ(one[0].loc.building, -1);
  EXPECT_EQ(one[0].radius, 4.5);
  EXPECT_EQ(one[0].kind, 3);
  EXPECT_EQ(add(one, {13.9, 0}).size(), 1u);
  EXPECT_EQ(add(one, {14, 0}).size(), 2u);
  EXPECT_EQ(add({}, {100, 0}).size(), 1u);  // inside a pasture
  EXPECT_EQ(add({}, {200, 0}).size(), 0u);  // inside flax
  EXPECT_EQ(add({}, {300, 0}).size(), 0u);  // a field whose kind is past the text table
  EXPECT_EQ(add({}, {0, 104}, 2.0).size(), 0u);  // a circle point inside the obstacle
  EXPECT_EQ(add({}, {0, 106}, 2.0).size(), 1u);
}

TEST_F(OpenSpotTest, CircleClearWithRadiusZeroIsOneInsideTest) {
  EXPECT_FALSE(circle_clear(*view_, 0, {0, 100}, 0.0));
  EXPECT_TRUE(circle_clear(*view_, 0, {0, 110}, 0.0));
  EXPECT_FALSE(circle_clear(*view_, 0, {0, 106}, 3.5));
}

TEST(CircleClear, AgreesWithTheFullInsideTestOnEveryPolygon) {
  // A triangle broken by a NaN corner: its finite edge toggles the even-odd count on its own, so points
  // left of it count as inside.
  const ov_realm::Path broken = {{10, 0}, {10, 10}, {NAN, 5}};
  ov_rules::sample::PeopleRealmBuilder b;
  b.add_place();
  b.walk(0) = walk_record({}, {}, {broken, square(30, 30, 5), {}});
  const realm::PeopleRealm view(b.build());
  const WalkGraph& g = view.walk_graph(0);
  for (double x = -5; x <= 45; x += 2.5) {
    for (double z = -5; z <= 45; z += 2.5) {
      bool inside = false;
      for (const auto& poly : g.polygons) inside = inside || inside_polygon(poly, x, z);
      EXPECT_EQ(circle_clear(view, 0, {x, z}, 0.0), !inside) << x << " " << z;
    }
  }
  EXPECT_FALSE(circle_clear(view, 0, {0, 5}, 0.0));  // left of the broken triangle
}

}  // namespace
}  // namespace ov_rules::people::nav
