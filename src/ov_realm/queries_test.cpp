/*
 * Checks the realm queries at the edges of their rules: distances exactly on a reach, keys one
 * past a run, points outside the grid, and ties. Most tests fill in only the realm fields their
 * query reads, while the building test takes a realm that a builder has put together and decoded,
 * so its runs and interior indices come from there.
 */
#include "ov_realm/queries.hpp"

#include "ov_realm/sample/realm_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_realm {
namespace {

using sample::RealmBuilder;

TEST(PlacesAt, TakesPlacesStrictlyWithinRadiusPlusMargin) {
  Realm r;
  EXPECT_TRUE(places_at(r, 0, 0, 10).empty());
  r.places = {RealmPlace{.centre = {0, 0}, .radius = 10}, RealmPlace{.centre = {30, 0}, .radius = 5},
              RealmPlace{.centre = {3, 4}, .radius = 1}};
  // The third place is 5 away from the origin with a radius of 1, so only the first reaches it.
  EXPECT_EQ(places_at(r, 0, 0, 0), (std::vector<std::uint32_t>{0}));
  // Exactly on a circle of radius + margin is outside.
  EXPECT_TRUE(places_at(r, 15, 0, 5).empty());
  // The second place reaches 5 + 5 = 10 and lies exactly 10 away; half a unit closer, on the next
  // line, it is found.
  EXPECT_TRUE(places_at(r, 20, 0, 5).empty());
  EXPECT_EQ(places_at(r, 20.5, 0, 5), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(places_at(r, 14.5, 0, 5), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(places_at(r, 3, 4, 120), (std::vector<std::uint32_t>{0, 1, 2}));
}

// The first place owns buildings 0 and 1 and the second owns building 2, so the runs, keys and
// list positions can be told apart. Comparing addresses shows that the queries point into the
// realm's own lists.
TEST(BuildingQueries, FindRunsKeysAndInteriors) {
  RealmBuilder b;
  const auto a = b.add_place();
  const auto c = b.add_place();
  b.add_building(a, {.kind = b.text("house")});
  const auto inn = b.add_building(a, {.kind = b.text("inn")});
  b.add_building(c, {.kind = b.text("byre")});
  b.add_interior(inn, {.code = 5});
  const auto realm = b.decode();

  EXPECT_EQ(buildings_of(*realm, a).size(), 2u);
  ASSERT_EQ(buildings_of(*realm, c).size(), 1u);
  EXPECT_EQ(realm->text(buildings_of(*realm, c)[0].kind), "byre");

  EXPECT_EQ(building_by_key(*realm, 1), &realm->buildings[1]);
  // 2048 is place 1, position 0; 2049 would be that place's second building, and it has one.
  EXPECT_EQ(building_by_key(*realm, 2048), &realm->buildings[2]);
  EXPECT_EQ(building_by_key(*realm, 2047), nullptr);  // place 0 has 2 buildings
  EXPECT_EQ(building_by_key(*realm, 2049), nullptr);
  EXPECT_EQ(building_by_key(*realm, 2 * 2048), nullptr);

  EXPECT_FALSE(interior_of(*realm, realm->buildings[0]).has_value());
  const auto inside = interior_of(*realm, realm->buildings[1]);
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(inside->interior->code, 5u);
  // The inn is building 1 but holds the realm's first interior, so its graph is found by the
  // interior's index and not by the building's.
  EXPECT_EQ(inside->graph, &realm->indoor_graphs[0]);
}

TEST(BuildingQueriesDeathTest, StopsOnAPlacePastTheList) {
  const Realm r;
  EXPECT_DEATH(buildings_of(r, 0), "the len is 0 but the index is 0");
  EXPECT_DEATH(way_neighbours(r, 3), "the len is 0 but the index is 3");
}

// With cosine 0 and sine 1 the turn is a quarter circle, so whole coordinates come out exact and
// can be compared for equality.
TEST(RealmBuilding, TurnsPointsBetweenWorldAndBuildingFrames) {
  const RealmBuilding b{.origin = {10, 20}, .rot_cos = 0, .rot_sin = 1};
  EXPECT_EQ(b.to_local({10, 21}), (Point{-1, 0}));
  EXPECT_EQ(b.to_world({-1, 0}), (Point{10, 21}));
}

// Node 1 lies in the middle of a chain, so its slice has both a start and an end to get right, and
// it lists edges named from either end. Node 2 is the last node and needs the closing offset.
TEST(WayNeighbours, ReturnsANodesSlice) {
  Realm r;
  r.way_graph = sample::make_way_graph({{0, 0}, {1, 0}, {2, 0}}, std::vector<sample::Edge>{{0, 1}, {1, 2, 1}});
  const auto n = way_neighbours(r, 1);
  EXPECT_EQ(std::vector<std::uint32_t>(n.begin(), n.end()), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_TRUE(way_neighbours(r, 2).size() == 1);
}

TEST(NearWalls, ReachesByKindWidthAndRing) {
  Realm r;
  EXPECT_FALSE(near_walls(r, 0, 0));
  r.wall_lines = {WallLine{.kind = 0, .width = 0, .line = {{0, 0}, {100, 0}}}};
  EXPECT_FALSE(near_walls(r, 50, 60));
  EXPECT_TRUE(near_walls(r, 50, 59.9));
  // The point lies on the line's extension, at distance 0 from the endless line, so this fails if
  // the projection is not clamped to the segment.
  EXPECT_FALSE(near_walls(r, 160, 0));  // past the end, 60 from the end point
  r.wall_lines = {WallLine{.kind = 1, .width = 16, .line = {{0, 0}, {100, 0}}}};
  EXPECT_TRUE(near_walls(r, 50, 69.9));
  EXPECT_FALSE(near_walls(r, 50, 70));
  // Kind 2 ignores the width: 1000 still gives a reach of 6.
  r.wall_lines = {WallLine{.kind = 2, .width = 1000, .line = {{0, 0}, {0, 0}}}};  // a segment of zero length
  EXPECT_TRUE(near_walls(r, 0, 5.9));
  EXPECT_FALSE(near_walls(r, 0, 6));
  r.wall_lines = {WallLine{.kind = 0, .width = 10, .line = {{0, 0}}}};  // one point: never near
  EXPECT_FALSE(near_walls(r, 0, 0));
  // The wall line of one point is still in the realm but has no segment, so the ring alone
  // decides, with a reach of 1.25 * 8 = 10.
  r.wall_rings = {WallRing{.centre = {100, 100}, .radius = 8}};
  EXPECT_TRUE(near_walls(r, 100, 109.9));
  EXPECT_FALSE(near_walls(r, 100, 110));
}

// Levels go row by row, side * side of them. With cell 10 and origin 0 the cell centres lie at 5,
// 15 and so on.
Realm grid_realm(std::uint32_t side, std::vector<float> levels) {
  Realm r;
  r.level_grid = LevelGrid{.levels = std::move(levels), .cell = 10, .origin = 0, .side = side};
  return r;
}

TEST(LevelAt, SamplesTheGridBilinearlyAndNeverBelowOne) {
  EXPECT_EQ(level_at(Realm{}, 0, 0), 1u);
  EXPECT_EQ(level_at(grid_realm(0, {}), 0, 0), 1u);
  // Equal levels leave only the rounding to test: 1.4 + 0.5 floors to 1, and 1.6 + 0.5 to 2.
  EXPECT_EQ(level_at(grid_realm(2, {1.4f, 1.4f, 1.4f, 1.4f}), 5, 5), 1u);
  EXPECT_EQ(level_at(grid_realm(2, {1.6f, 1.6f, 1.6f, 1.6f}), 5, 5), 2u);
  EXPECT_EQ(level_at(grid_realm(2, {0, 0, 0, 0}), 5, 5), 1u);
  // In a grid of one cell both samples on each axis clamp to that cell, however far away the point
  // is.
  EXPECT_EQ(level_at(grid_realm(1, {7}), -1e9, 1e9), 7u);

  // Cells (c, r): (0,0)=2 (1,0)=4 (0,1)=6 (1,1)=8; centres at 5 and 15.
  const Realm r = grid_realm(2, {2, 4, 6, 8});
  EXPECT_EQ(level_at(r, 5, 5), 2u);
  EXPECT_EQ(level_at(r, 15, 5), 4u);
  EXPECT_EQ(level_at(r, 5, 15), 6u);
  // Midway between the four centres each weighs a quarter: (2 + 4 + 6 + 8) / 4 = 5.
  EXPECT_EQ(level_at(r, 10, 10), 5u);
  // Far outside on any side gives the nearest edge cell.
  EXPECT_EQ(level_at(r, -1000, -1000), 2u);
  EXPECT_EQ(level_at(r, 1000, -1000), 4u);
  EXPECT_EQ(level_at(r, -1000, 1000), 6u);
  EXPECT_EQ(level_at(r, 1000, 1000), 8u);
  // The NaN falls to column 0 while z clamps to row 1, which holds 6 there.
  EXPECT_EQ(level_at(r, std::nan(""), 1000), 6u);
}

TEST(NamedPoints, FindTheNearestAndItsName) {
  Realm r;
  EXPECT_FALSE(nearest_named_point(r, 0, 0).has_value());
  r.strings = {"Ford", "Mill"};
  // Each point is x, z and the index of its name; 9 lies past the two strings.
  r.named_points = {{10, 0, 0}, {-10, 0, 1}, {0, 3, 9}};
  EXPECT_EQ(nearest_named_point(r, 0, 0), 2u);
  EXPECT_EQ(nearest_named_point(r, 0, -3), 2u);
  r.named_points.pop_back();
  EXPECT_EQ(nearest_named_point(r, 0, 0), 0u);  // equally near: the earlier one
  EXPECT_EQ(named_point_name(r, 1), "Mill");
  EXPECT_FALSE(named_point_name(r, 2).has_value());
  // The point exists and only its name is past the table, so the result is an empty text and not
  // nothing, unlike the index past the list above.
  r.named_points.push_back({0, 0, 9});
  EXPECT_EQ(named_point_name(r, 2), "");
}

}  // namespace
}  // namespace ov_realm
