/*
 * Checks indoor walking on one hand-made room whose wall, graph and entrance are simple enough for
 * each expected result to be worked out by hand. `room_interior` and `room_graph` give the shape
 * and the nodes; `TwoRooms` places them twice in a realm beside a street and hands the realm to a
 * `PathJobs`, whose views the tests then query. The tests climb from the cell grid, through lines,
 * anchors, straightening and entrances, to whole routes. Cases needing another post or other
 * entrances build their own realm. Expected nodes, counts and distances follow from the shared
 * coordinates, so moving a wall or node there shifts results in several tests.
 */
#include "ov_sim/systems/people/indoor.hpp"

#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_sim::systems::people::indoor {
namespace {

// A 10 × 6 m room (local x -5..5, z -3..3) on a level floor, with a wall across its west half at z = 0.
// Its walking graph runs from the door node 0 at (0, -3) north to (0, 2) and east to (4, 2); the entrance
// lies in front of the door at (0, -3.5).
ov_realm::RealmInterior room_interior() {
  ov_realm::RealmInterior in;
  in.rooms = {ov_realm::InteriorRoom{}};
  in.floors = {{.area = {-5.0, -3.0, 5.0, 3.0}, .height_start = 0.0, .height_end = 0.0, .axis = 0}};
  // The wall starts on the floor's west edge, so the only way between the two halves is east of x
  // = -1, where the node column at x = 0 runs.
  in.walls = {{.from = {-5.0, 0.0}, .to = {-1.0, 0.0}, .bottom = 0.0, .top = 2.5, .thickness = 0.2}};
  return in;
}

// Nodes form a single chain, each linked to the one before and the one after. The neighbours of
// node n are neighbours[offsets[n] .. offsets[n + 1]], so an offset is pushed after each node's
// links: 0, 1, 3, 5, up to 14 for the eight nodes.
ov_realm::IndoorGraph room_graph() {
  ov_realm::IndoorGraph g;
  g.nodes = {{0, 0, -3}, {0, 0, -2}, {0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {2, 0, 2}, {4, 0, 2}};
  g.offsets = {0};
  for (std::uint32_t n = 0; n < g.nodes.size(); ++n) {
    // The first and last node have one neighbour only; without this test n - 1 would wrap round at
    // n = 0.
    if (n > 0) g.neighbours.push_back(n - 1);
    if (n + 1 < g.nodes.size()) g.neighbours.push_back(n + 1);
    g.offsets.push_back(static_cast<std::uint32_t>(g.neighbours.size()));
  }
  g.tagged = {{.node = 0, .tag = 1}};
  // The entrance point lies 0.5 m beyond the floor's edge at z = -3, so walking to it from node 0
  // leaves the floor.
  g.entries = {{.value = 0, .node = 0, .at = {0.0, -3.5}}};
  return g;
}

// Place 0 with room 0 at the origin, room 1 at (30, 0) turned a quarter and raised 1 m, and building 2
// without an interior; a straight street from (0, -10) to (40, -10).
struct TwoRooms {
  std::shared_ptr<const ov_realm::Realm> realm;
  route::PathJobs jobs;

  TwoRooms() {
    ov_rules::sample::PeopleRealmBuilder b;
    const std::uint32_t p = b.add_place();
    b.add_building(p, {.origin = {0.0, 0.0}});
    b.add_building(p, {.origin = {30.0, 0.0}, .rot_cos = 0.0, .rot_sin = 1.0, .base_height = 1.0});
    b.add_building(p, {.origin = {60.0, 0.0}});
    for (std::uint32_t room = 0; room < 2; ++room) {
      const std::uint32_t i = b.add_interior(p, room, room_interior());
      // The graph goes in under the index `add_interior` returned, since an interior and its
      // walking graph share one index.
      b.realm().indoor_graphs[i] = room_graph();
    }
    ov_realm::Path nodes;
    for (int i = 0; i <= 4; ++i) nodes.push_back({10.0 * i, -10.0});
    b.walk(p) = ov_rules::sample::walk_record(nodes, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {});
    realm = b.build();
    // The views are made from the finished realm, so every change through the builder has to come
    // before `build`.
    jobs.reset(std::make_shared<const route::InteriorViews>(ov_rules::people::realm::PeopleRealm::create(realm)));
  }

  // Only for buildings 0 and 1: building 2 has no view, and the null pointer would be
  // dereferenced.
  const InteriorView& view(std::uint32_t building) { return *jobs.views->view(building); }
  ov_realm::Point world(std::uint32_t building, double x, double z) const {
    return realm->buildings[building].to_world({x, z});
  }
  // Takes local coordinates and gives a world end standing on the room's floor, at height 0 in
  // room 0 and 1 in room 1. The room number serves as realm building index too, which holds
  // because the realm has a single place.
  RouteEnd in_room(std::int32_t room, double x, double z) const {
    const ov_realm::Point w = world(static_cast<std::uint32_t>(room), x, z);
    return {realm->buildings[static_cast<std::uint32_t>(room)].base_height, 1, room, w.x, w.z};
  }
};

RouteEnd outdoors(double x, double z) { return {std::nullopt, 0, 0, x, z}; }

void expect_near(path::Point got, ov_realm::Point want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

// Cells span x -1..2 and z 5..6, hence width 4 and depth 2. Items 7 and 9 share cell (2, 5) and
// keep their order although item 8 of another cell stands between them in the input.
TEST(CellIndex, KeepsItemsByCellInInputOrder) {
  const CellItem triples[] = {{2, 5, 7}, {-1, 5, 8}, {2, 5, 9}, {2, 6, 10}};
  const CellIndex index = CellIndex::build(triples);
  EXPECT_EQ(index.min_x, -1);
  EXPECT_EQ(index.width, 4);
  EXPECT_EQ(index.depth, 2);
  EXPECT_EQ(std::vector<std::uint32_t>(index.at(2, 5).begin(), index.at(2, 5).end()),
            (std::vector<std::uint32_t>{7, 9}));
  EXPECT_EQ(index.at(2, 6).size(), 1u);
  EXPECT_TRUE(index.at(0, 5).empty());
  EXPECT_TRUE(index.at(9, 9).empty()) << "outside the grid";
  // An empty input still leaves the single offset 0, and a lookup finds nothing.
  const CellIndex none = CellIndex::build({});
  EXPECT_EQ(none.offsets, std::vector<std::uint32_t>{0});
  EXPECT_TRUE(none.at(0, 0).empty());
}

TEST(InteriorView, MarksDoorsAndNodesAnEntranceReaches) {
  TwoRooms t;
  EXPECT_EQ(t.jobs.views->view(2), nullptr) << "no interior";
  EXPECT_EQ(t.jobs.views->view(99), nullptr) << "no such building";
  const InteriorView& v = t.view(1);
  EXPECT_EQ(v.room, 1u);
  EXPECT_EQ(v.door_marks[0], (std::pair<std::uint8_t, std::uint8_t>{1, 1}));
  EXPECT_EQ(v.door_marks[3], (std::pair<std::uint8_t, std::uint8_t>{0, 0}));
  EXPECT_EQ(v.reachable, std::vector<std::uint8_t>(8, 1));
  // Compares addresses: a second request must return the same view object, not an equal copy.
  EXPECT_EQ(&t.view(1), &v) << "built once";
}

TEST(InteriorView, LinesBreakOnWallsAndFloorGapsButNotOnLowOrHighBlockers) {
  struct Case {
    const char* name;
    LocalPoint p, q;
    bool clear;
  };
  // The wall line is crossed at x = -3, inside the wall's span of -5..-1, while the line at x = 0
  // passes 1 m from its end. The last case keeps the feet at y = 1 over a floor at 0.
  const Case cases[] = {
      {"open floor", {1, 0, -2}, {4, 0, 2}, true},
      {"through the wall", {-3, 0, -1}, {-3, 0, 1}, false},
      {"round the wall's end", {0, 0, -1}, {0, 0, 1}, true},
      {"off the floor", {4, 0, 2}, {8, 0, 2}, false},
      {"floor far below the line", {1, 1, -2}, {4, 1, 2}, false},
  };
  TwoRooms t;
  for (const Case& c : cases) EXPECT_EQ(clear_line(t.view(0), c.p, c.q, 0.1, 0.0), c.clear) << c.name;

  // A box 0.45 m high is stepped over; one whose bottom is more than 0.6 m above the feet is walked under.
  struct Box {
    const char* name;
    double bottom, height;
    bool clear;
  };
  const Box boxes[] = {{"low", 0.0, 0.45, true}, {"knee high", 0.0, 0.5, false}, {"overhead", 0.61, 2.0, true}};
  for (const Box& box : boxes) {
    ov_rules::sample::PeopleRealmBuilder b;
    const std::uint32_t p = b.add_place();
    b.add_building(p);
    ov_realm::RealmInterior in = room_interior();
    // The post covers x 1.8..2.2 around z = 0, squarely across the tested line from x = 1 to 3,
    // and the wall is 2 m away from that line. Only the post's bottom and height can therefore
    // decide the result.
    in.posts = {{.centre = {2.0, 0.0}, .side = 0.4, .bottom = box.bottom, .top = box.bottom + box.height}};
    b.add_interior(p, 0, in);
    const auto realm = b.build();
    // The view keeps a plain pointer to the realm, so `realm` has to outlive `built`; declaring it
    // first ensures that.
    const auto built = InteriorView::build(*realm, 0);
    ASSERT_TRUE(built);
    EXPECT_EQ(clear_line(*built, {1, 0, 0}, {3, 0, 0}, 0.1, 0.0), box.clear) << box.name;
  }
}

TEST(InteriorView, AnchorsToTheNearestClearNode) {
  TwoRooms t;
  const InteriorView& v = t.view(0);
  // Node 5 at (0, 2) is about 0.73 m away, nodes 6 and 4 about 1.32 m and 1.39 m, all inside the
  // radius.
  EXPECT_EQ(anchor_node(v, {0.7, 0, 2.2}, 1.5, Anchor::ReachableOnly), 5u);
  EXPECT_EQ(anchor_node(v, {-3.0, 0, 0.5}, 1.5, Anchor::ReachableOnly), std::nullopt) << "3 m from every node";
  // Nodes 3 (0, 0) and 4 (0, 1) are equally near; the line to node 3 grazes the wall's end.
  EXPECT_EQ(anchor_node(v, {-3.0, 0, 0.5}, 3.4, Anchor::Any), 4u);
  // `Any` waives the clear line but not the 0.35 m height limit, nor the radius in the next check,
  // where the closest node is 5 m off.
  EXPECT_EQ(anchor_node(v, {-3.0, 1.0, 0.5}, 3.4, Anchor::Any), std::nullopt) << "a floor above every node";
  EXPECT_EQ(anchor_node(v, {-5.0, 0, -2.9}, 3.4, Anchor::Any), std::nullopt) << "nothing within 3.4 m";
}

TEST(InteriorView, StraighteningNeverJumpsADoorPoint) {
  TwoRooms t;
  const InteriorView& v = t.view(0);
  std::vector<RoutePoint> points;
  for (int i = 0; i < 20; ++i) points.push_back({{4.5 - 0.45 * i, 0, 2.5}, 0, 0});
  // The row runs at z = 2.5, clear of the wall, so only the jump limit keeps a middle point: 19
  // steps from first to last need two jumps of at most 14.
  EXPECT_EQ(straighten(v, points).size(), 3u) << "every 14th point at most";
  points[5].is_door = 1;
  const std::vector<RoutePoint> kept = straighten(v, points);
  // The door at index 5 now splits the row into jumps of 5 and 14, so the count stays 3 but the
  // middle point is the door.
  EXPECT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[1].is_door, 1);
}

TEST(InteriorView, NearestEntranceKeepsToTheGroupWhenAnyHasIt) {
  ov_rules::sample::PeopleRealmBuilder b;
  const std::uint32_t p = b.add_place();
  b.add_building(p);
  const std::uint32_t i = b.add_interior(p, 0, room_interior());
  ov_realm::IndoorGraph g = room_graph();
  g.entries = {{.value = 1, .node = 0, .at = {0.0, -3.5}}, {.value = 2, .node = 7, .at = {5.5, 2.0}}};
  b.realm().indoor_graphs[i] = g;
  const auto realm = b.build();
  const auto view = InteriorView::build(*realm, 0);
  struct Case {
    std::int32_t group;
    std::uint32_t node;
  };
  // Group 2 picks node 7 although the entrance of node 0 is nearer. Group 0 means any entrance,
  // and group 5, which no entrance has, falls back to the nearest of all.
  const Case cases[] = {{2, 7}, {0, 0}, {5, 0}, {1, 0}};
  for (const Case& c : cases) EXPECT_EQ(nearest_entrance(*view, 0.0, -9.0, c.group)->node, c.node) << c.group;
}

TEST(RouteBetween, RoomToRoomStopsAtBothDoors) {
  TwoRooms t;
  const auto path = route_between(t.jobs, 0, t.in_room(0, 4.0, 2.0), t.in_room(1, 4.0, 2.0), 0);
  ASSERT_TRUE(path);
  ASSERT_TRUE(path->heights);
  expect_near(path->points.front(), t.world(0, 4.0, 2.0), "starts at the person");
  expect_near(path->points.back(), t.world(1, 4.0, 2.0), "ends at the goal");
  ASSERT_EQ(path->door_stops.size(), 2u);
  EXPECT_EQ(path->door_stops[0].room, 0);
  EXPECT_EQ(path->door_stops[1].room, 1);
  EXPECT_EQ(path->door_stops[0].door, 1);
  EXPECT_LT(path->door_stops[0].at, path->door_stops[1].at);
  // `points`, `rooms` and `heights` run in parallel: an outdoor point has room -1 and NaN as
  // height, an indoor one its room's number and world floor height.
  for (std::size_t i = 0; i < path->points.size(); ++i) {
    const std::int32_t room = path->rooms[i];
    const double h = (*path->heights)[i];
    if (room < 0) {
      EXPECT_TRUE(std::isnan(h)) << "outdoor point " << i;
    } else {
      EXPECT_EQ(h, room == 0 ? 0.0 : 1.0) << "room point " << i << " stands on its room's floor";
    }
  }
  // Both entrances are passed as outdoor points, each once.
  int entrances = 0;
  for (std::size_t i = 0; i < path->points.size(); ++i) {
    for (std::uint32_t b = 0; b < 2; ++b) {
      // The local point must match the entry in `room_graph`; the tolerance absorbs rounding from
      // turning it into world coordinates.
      const ov_realm::Point e = t.world(b, 0.0, -3.5);
      if (std::hypot(path->points[i].x - e.x, path->points[i].z - e.z) < 1e-9) {
        ++entrances;
        EXPECT_EQ(path->rooms[i], -1);
      }
    }
  }
  EXPECT_EQ(entrances, 2);
}

TEST(RouteBetween, LeavingARoomEndsOutdoorsAndOutdoorEndsFollowTheStreet) {
  TwoRooms t;
  const auto out = route_between(t.jobs, 0, t.in_room(0, 4.0, 2.0), outdoors(40.0, -11.0), 0);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->door_stops.size(), 1u);
  EXPECT_EQ(out->rooms.front(), 0);
  EXPECT_EQ(out->rooms.back(), -1);
  expect_near(out->points.back(), {40.0, -11.0}, "outdoor goal");
  // No point may repeat the one before it, which matters most where the room part and the street
  // part are joined.
  for (std::size_t i = 1; i < out->points.size(); ++i) EXPECT_NE(out->points[i], out->points[i - 1]);

  const auto street = route_between(t.jobs, 0, outdoors(0.0, -11.0), outdoors(40.0, -11.0), 0);
  ASSERT_TRUE(street);
  // With both ends outdoors the result must equal the plain street route exactly, point for point.
  EXPECT_EQ(street->points, route::outdoor_route(0, 0.0, -11.0, 40.0, -11.0, t.jobs));
  EXPECT_TRUE(street->door_stops.empty());
}

// A walker crossing the doorstep out of a room still counts as the room's (its path's segment starts at the door)
// but has no floor height there: taken over on the step (a guard summoned on his way out), it leaves by the
// door from where it stands, on the raised room's floor as on the level one's.
TEST(RouteBetween, AWalkerOnTheDoorstepWithoutAHeightLeavesByTheDoor) {
  TwoRooms t;
  for (const std::int32_t room : {0, 1}) {
    SCOPED_TRACE(room);
    // At z = -3.3 the walker is between the floor's edge (-3) and the entrance (-3.5). Read as
    // world height 0, a missing height suits room 0 but lies 1 m below room 1's nodes, beyond the
    // 0.35 m `anchor_node` accepts, so both rooms are tried.
    const ov_realm::Point step = t.world(static_cast<std::uint32_t>(room), 0.0, -3.3);
    const auto out = route_between(t.jobs, 0, {std::nullopt, 1, room, step.x, step.z}, outdoors(40.0, -11.0), 0);
    ASSERT_TRUE(out);
    expect_near(out->points.front(), step, "starts where it stands");
    expect_near(out->points.back(), {40.0, -11.0}, "outdoor goal");
    EXPECT_EQ(out->rooms.back(), -1);
  }
}

TEST(RouteBetween, AnswersNoneWithoutARoomOrANode) {
  TwoRooms t;
  struct Case {
    const char* name;
    RouteEnd from, to;
  };
  // The place has buildings 0 to 2, so 9 and -1 are out of range at either end. In the last case
  // the start is fine, but the goal (9, 9) is about 8.6 m from the closest node, (4, 2).
  const Case cases[] = {
      {"goal in a building without interior", outdoors(0.0, -11.0), {0.0, 1, 2, 60.0, 0.0}},
      {"room beyond the place's buildings", outdoors(0.0, -11.0), {0.0, 1, 9, 0.0, 0.0}},
      {"negative room", {0.0, 1, -1, 0.0, 0.0}, outdoors(0.0, -11.0)},
      {"same room, goal far from every node", t.in_room(0, 4.0, 2.0), {0.0, 1, 0, 9.0, 9.0}},
  };
  for (const Case& c : cases) EXPECT_FALSE(route_between(t.jobs, 0, c.from, c.to, 0)) << c.name;
}

TEST(RouteBetween, WithinOneRoomFollowsTheGraphRoundTheWall) {
  TwoRooms t;
  const auto path = route_between(t.jobs, 0, t.in_room(0, -3.0, -1.0), t.in_room(0, -3.0, 1.5), 0);
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->door_stops.empty());
  // The wall stands between the ends: the way goes round its end near x = 0.
  double east = -10.0;
  for (const path::Point& p : path->points) east = std::max(east, p.x);
  EXPECT_GT(east, -1.0);
  for (const std::int32_t room : path->rooms) EXPECT_EQ(room, 0);
}

}  // namespace
}  // namespace ov_sim::systems::people::indoor
