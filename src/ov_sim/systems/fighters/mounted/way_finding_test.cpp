/*
 * Tests the mounted way-finding at two levels: whole rides through `find_mounted_way`, and the
 * grid helpers called on their own. A `WayBench` keeps one rider's route, scratch storage and body
 * from ride to ride, so a test sets up this state, rides at chosen ticks and reads the route or
 * the fine path back. The town has no walk records and the world holds just the solids a test
 * lists, so the expected numbers can be worked out by hand. Many tables put cases on both sides of
 * a limit, so moving a limit in the way-finding breaks a named case.
 */
#include "ov_sim/systems/fighters/mounted/way_finding.hpp"

#include "ov_realm/realm.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_sim/empty_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ov_sim::systems::fighters::mounted {
namespace way_finding_cases {

// A plain whose solids are a list; a query answers those whose circle overlaps the asked one.
class WaySolids : public EmptyWorld {
 public:
  std::vector<ground::Solid> solids;
  void solids_near(double x, double z, double r, std::vector<ground::Solid>& out) const override {
    // The callers reuse one vector for query after query, so the hits of the last query have to go
    // first.
    out.clear();
    for (const ground::Solid& s : solids) {
      // The comparison is strict: a solid whose circle just touches the asked one is not reported.
      if (std::hypot(s.x - x, s.z - z) < s.radius + r) out.push_back(s);
    }
  }
};

// The post stands on the ground at 0, so `height` is also its top. `link` keeps its default, and a
// test that needs a door sets it afterwards.
ground::Solid post_at(double x, double z, double radius, double height = 3.0) {
  ground::Solid s;
  s.x = x;
  s.z = z;
  s.radius = radius;
  s.base = 0.0;
  s.top = height;
  return s;
}

// A town of radius 50 around (0, 0) with no walk records: every route is the straight pair of its ends.
std::shared_ptr<const ov_realm::Realm> open_town() {
  ov_realm::Realm realm;
  realm.strings = {""};
  ov_realm::RealmPlace place;
  place.radius = 50.0;
  // The place gets index 0, which is the town that `WayBench::ride` asks for.
  realm.places.push_back(place);
  return std::make_shared<const ov_realm::Realm>(std::move(realm));
}

// `realm` has to stay declared before `view`: members are initialised in the order of their
// declaration, and the view is built from the realm.
struct WayBench {
  std::shared_ptr<const ov_realm::Realm> realm = open_town();
  std::shared_ptr<const ov_rules::people::realm::PeopleRealm> view =
      ov_rules::people::realm::PeopleRealm::create(realm);
  WaySolids world;
  ground::OpenDoors open_doors;
  WayScratch scratch;
  RiderWay way;
  components::Body body{.radius = 0.36};

  // The context is made anew for each ride, but it refers to the bench's own members, so the
  // route, the fine path and the scratch storage carry over. The ride takes the body as const and
  // never moves it; a test that wants the rider elsewhere sets `body` itself.
  MountedStep ride(std::int64_t tick, double tx, double tz, bool with_view = true) {
    WayContext context{world, open_doors, *realm, with_view ? view.get() : nullptr, tick, scratch};
    return find_mounted_way(context, way, body, tx, tz, 0);
  }
};

TEST(MountedWay, FarOutsideTheTownRidesStraightAtTheTarget) {
  struct Case {
    const char* name;
    double rx, tx;
    bool keeps_route;
  };
  // The limit is the radius 50 plus 40 m.
  const Case cases[] = {
      {"both beyond the limit", 95.0, 120.0, false},
      {"rider inside", 85.0, 120.0, true},
      {"target inside", 120.0, 85.0, true},
  };
  for (const Case& c : cases) {
    WayBench b;
    // A route is put in beforehand, so that an empty path afterwards proves that the ride dropped
    // it.
    b.way.path = {{1.0, 1.0}, {2.0, 2.0}};
    b.way.planned_goal = {c.tx, 0.0};
    b.body.x = c.rx;
    const MountedStep step = b.ride(10, c.tx, 0.0);
    if (c.keeps_route) {
      EXPECT_FALSE(b.way.path.empty()) << c.name;
    } else {
      EXPECT_TRUE(b.way.path.empty()) << c.name;
      EXPECT_EQ(step, (MountedStep{c.tx, 0.0, 0, 0.0, 0.0})) << c.name;
    }
  }
}

// Without a view the ride answers the target and returns with the whole `RiderWay` untouched,
// unlike the ride far outside the town, which empties the path.
TEST(MountedWay, WithoutAPeopleViewTheRouteStaysAsItWas) {
  WayBench b;
  b.way.path = {{1.0, 1.0}, {2.0, 2.0}};
  const RiderWay before = b.way;
  EXPECT_EQ(b.ride(10, 20.0, 5.0, false), (MountedStep{20.0, 5.0, 0, 0.0, 0.0}));
  EXPECT_EQ(b.way, before);
}

// A new search needs the goal to have moved by more than 5 m, or by more than 1 m with more than
// 36 ticks gone since the last search. The cases at exactly 5 m, 1 m and 36 ticks show that the
// limits themselves don't count.
TEST(MountedWay, SearchesTheRouteAgainOnlyWhenTheGoalHasMovedEnough) {
  struct Case {
    const char* name;
    double moved;
    std::int64_t ticks;
    bool searched;
  };
  const Case cases[] = {
      {"5 m after 36 ticks", 5.0, 36, false},     {"5.01 m at once", 5.01, 1, true},
      {"1.01 m after 36 ticks", 1.01, 36, false}, {"1.01 m after 37 ticks", 1.01, 37, true},
      {"1 m after 100 ticks", 1.0, 100, false},
  };
  for (const Case& c : cases) {
    WayBench b;
    // The first ride finds no route, so it searches one and stamps it with tick 100, from which
    // the waiting time runs.
    b.ride(100, 20.0, 0.0);
    ASSERT_EQ(b.way.planned_at, 100) << c.name;
    // The goal moves along z alone, from (20, 0) to (20, moved), so `moved` is the distance and
    // can be read back from the second coordinate.
    const MountedStep step = b.ride(100 + c.ticks, 20.0, c.moved);
    EXPECT_EQ(b.way.planned_at, c.searched ? 100 + c.ticks : 100) << c.name;
    EXPECT_EQ(b.way.planned_goal.second, c.searched ? c.moved : 0.0) << c.name;
    EXPECT_EQ(b.way.path.back().second, c.searched ? c.moved : 0.0) << c.name;
    (void)step;
  }
}

TEST(MountedWay, FineWindowIsCutToSixtyMetresAheadOfTheRider) {
  struct Case {
    const char* name;
    Point r, g;
    FineWindow want;
  };
  // Each axis is cut by itself. Far east, x would run from -9 to 109, which is 118 m; the centre
  // goes to 21, and 30 m to both sides give -9 to 51. In the last case z would run from -39 to
  // 109; the centre is 100 - 21 = 79, giving 49 to 109, while x keeps its 9 m margins.
  const Case cases[] = {
      {"short reach keeps 9 m margins", {0.0, 0.0}, {20.0, -10.0}, {-9.0, 29.0, -19.0, 9.0}},
      {"42 m apart is exactly 60 m wide", {0.0, 0.0}, {42.0, 0.0}, {-9.0, 51.0, -9.0, 9.0}},
      {"far east: centred 21 m east of the rider", {0.0, 0.0}, {100.0, 0.0}, {-9.0, 51.0, -9.0, 9.0}},
      {"far west", {0.0, 0.0}, {-100.0, 0.0}, {-51.0, 9.0, -9.0, 9.0}},
      {"far north and south at once", {5.0, 100.0}, {5.0, -30.0}, {-4.0, 14.0, 49.0, 109.0}},
  };
  for (const Case& c : cases) {
    const FineWindow w = fine_window(c.r, c.g);
    EXPECT_DOUBLE_EQ(w.x_lo, c.want.x_lo) << c.name;
    EXPECT_DOUBLE_EQ(w.x_hi, c.want.x_hi) << c.name;
    EXPECT_DOUBLE_EQ(w.z_lo, c.want.z_lo) << c.name;
    EXPECT_DOUBLE_EQ(w.z_hi, c.want.z_hi) << c.name;
  }
}

// With the feet at 0, a solid counts from a height of 0.3 m on, and a raised one still counts with
// its base at 1.2 m but not at 1.25 m.
TEST(MountedWay, GridMarksOnlySolidsThatStandInARidersWay) {
  struct Case {
    const char* name;
    ground::Solid solid;
    std::uint32_t open_door;
    bool marked;
  };
  ground::Solid door = post_at(0.0, 0.0, 1.0);
  door.link = 7;
  ground::Solid high = post_at(0.0, 0.0, 1.0);
  high.base = 1.25;
  high.top = 4.0;
  ground::Solid just_high_enough = post_at(0.0, 0.0, 1.0);
  just_high_enough.base = 1.2;
  just_high_enough.top = 4.0;
  ground::Solid endless = post_at(0.0, 0.0, 1.0);
  // An infinite top makes the height infinite too, and the solid must still be marked.
  endless.top = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"a wall", post_at(0.0, 0.0, 1.0), 0, true},
      {"a low step", post_at(0.0, 0.0, 1.0, 0.29), 0, false},
      {"a 0.3 m kerb", post_at(0.0, 0.0, 1.0, 0.3), 0, true},
      {"an open door", door, 7, false},
      {"a closed door", door, 8, true},
      {"a beam above the head", high, 0, false},
      {"a beam at 1.2 m", just_high_enough, 0, true},
      {"a rock without a top", endless, 0, true},
  };
  for (const Case& c : cases) {
    CellPath cells;
    ground::OpenDoors open;
    // Cases without a door put id 0 into the open set, and the wall, the kerb and the rock must be
    // marked all the same. The closed door has another door's id there, 8 instead of its own 7.
    open.ids.insert(c.open_door);
    mark_solids(cells, fine_window({-5.0, 0.0}, {5.0, 0.0}), {c.solid}, open, 0.0, 0.36);
    // The window runs from -14 to 14 in x and from -9 to 9 in z, so cells of 0.5 m make 56 columns
    // and 36 rows.
    ASSERT_EQ(cells.cols, 56u) << c.name;
    ASSERT_EQ(cells.rows, 36u) << c.name;
    // The cell whose centre is (0.25, 0.25) lies 0.35 m from the solid's centre.
    const std::size_t centre = 18 * cells.cols + 28;
    // Column 28 is (0 + 14) * 2 and row 18 is (0 + 9) * 2. The cell is so close to the middle that
    // a marked solid gives 2 here, never the 1 of the outer ring.
    EXPECT_EQ(cells.grid[centre], c.marked ? 2 : 0) << c.name;
  }
}

TEST(MountedWay, GridRingsKeepTheirWidths) {
  CellPath cells;
  // The inner ring ends 0.05 m short of the two radii together, 1.0 + 0.5 - 0.05 = 1.45, and the
  // outer one lies 0.5 m farther out.
  mark_solids(cells, fine_window({-5.0, 0.0}, {5.0, 0.0}), {post_at(0.0, 0.0, 1.0)}, {}, 0.0, 0.5);
  // Along the row through z = 0.25: r_in = 1.45, r_out = 1.95 from (0, 0).
  auto at = [&](double x) {
    // The grid starts at x = -14, so 1.25 falls in column floor(15.25 * 2) = 30, whose centre is
    // 1.25 again. The three probes are all cell centres, which makes the distances noted below
    // exact to the cell.
    const auto c = static_cast<std::size_t>(std::floor((x - cells.x0) * 2.0));
    return cells.grid[18 * cells.cols + c];
  };
  EXPECT_EQ(at(1.25), 2);  // 1.27 m away
  EXPECT_EQ(at(1.75), 1);  // 1.77 m away
  EXPECT_EQ(at(2.25), 0);  // 2.26 m away
}

TEST(MountedWay, FinePathGoesAroundAWallAndSteersPastIt) {
  WayBench b;
  // A wall of posts across the straight line from (-8, 0) to (8, 0), from z = -4 to z = 4.
  for (double z = -4.0; z <= 4.0; z += 1.0) b.world.solids.push_back(post_at(0.0, z, 0.6));
  b.body.x = -8.0;
  const MountedStep step = b.ride(50, 8.0, 0.0);
  ASSERT_TRUE(b.way.cells.has_value());
  const CellPath& cells = *b.way.cells;
  EXPECT_EQ(cells.reached, 1);
  // The ends of the path are the exact places of the rider and the goal, not the centres of their
  // cells.
  EXPECT_EQ(cells.points.front(), (GroundPoint{-8.0, 0.0}));
  EXPECT_EQ(cells.points.back(), (GroundPoint{8.0, 0.0}));
  // No point of the path lies inside a post.
  for (const auto& [x, z] : cells.points) {
    // The bound of 0.9 m lies just under the 0.91 m at which a cell is blocked for this rider, 0.6
    // + 0.36 - 0.05.
    for (const ground::Solid& s : b.world.solids) EXPECT_GE(std::hypot(x - s.x, z - s.z), s.radius + 0.3);
  }
  // The path has to pass an end of the wall.
  double widest = 0.0;
  // The last posts stand at z = -4 and 4 and reach 0.6 m farther, hence the 4.6 below.
  for (const auto& p : cells.points) widest = std::max(widest, std::fabs(p.second));
  EXPECT_GT(widest, 4.6);
  // The rider steers for a point off the straight line, on the path, and not through the wall.
  EXPECT_GT(std::fabs(step.z), 1.0);
  EXPECT_LT(step.x, 0.5);
  EXPECT_EQ(cells.made_at, 50);
}

TEST(MountedWay, UnreachableGoalEndsAtTheNearestCell) {
  WayBench b;
  // A ring of posts around the goal (8, 0).
  for (int i = 0; i < 24; ++i) {
    // Neighbouring posts are about 0.78 m apart on the circle of 3 m, less than their width of 1.2
    // m, so the ring is closed.
    const double a = i * 6.283185307179586 / 24.0;
    b.world.solids.push_back(post_at(8.0 + 3.0 * std::cos(a), 3.0 * std::sin(a), 0.6));
  }
  b.body.x = -4.0;
  b.ride(50, 8.0, 0.0);
  ASSERT_TRUE(b.way.cells.has_value());
  EXPECT_EQ(b.way.cells->reached, 0);
  // The path ends just outside the ring, at the free cell nearest the goal by the estimate (not by distance).
  const auto [last_x, last_z] = b.way.cells->points.back();
  const double from_goal = std::hypot(last_x - 8.0, last_z);
  EXPECT_GT(from_goal, 3.0 + 0.6 + 0.36 - 0.05);
  // The upper bound shows that the search ends close to the ring and doesn't just give up near the
  // rider.
  EXPECT_LT(from_goal, 5.0);
  // No point of the path is inside the ring.
  for (const auto& [x, z] : b.way.cells->points) EXPECT_GT(std::hypot(x - 8.0, z), 3.9);
}

TEST(MountedWay, ShortFinePathsSteerToTheirLastPoint) {
  struct Case {
    const char* name;
    std::vector<GroundPoint> points;
    std::size_t want;
  };
  const Case cases[] = {
      {"one point", {{0.0, 0.0}}, 0},
      {"two points", {{0.0, 0.0}, {3.0, 0.0}}, 1},
      {"three points in sight", {{0.0, 0.0}, {3.0, 0.0}, {6.0, 0.0}}, 2},
      {"four points: every other from the last", {{0.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}}, 3},
  };
  for (const Case& c : cases) {
    CellPath cells;
    // With no solids this call just sizes the grid and leaves it free, which the sight checks
    // need.
    mark_solids(cells, fine_window({0.0, 0.0}, {6.0, 0.0}), {}, {}, 0.0, 0.36);
    cells.points = c.points;
    EXPECT_EQ(steering_index(cells, {0.0, 0.0}), c.want) << c.name;
  }
}

// The candidates are the last point and then every second one before it. When none of them is
// seen, the answer is point 1, not the rider's own point 0.
TEST(MountedWay, SteeringSkipsPointsHiddenBehindBlockedCells) {
  CellPath cells;
  mark_solids(cells, fine_window({0.0, 0.0}, {6.0, 6.0}), {post_at(3.0, 0.0, 0.5)}, {}, 0.0, 0.36);
  // Points 4 and 2 lie beyond the post on the straight line; point 3 would need a candidate of odd distance.
  cells.points = {{0.0, 0.0}, {0.0, 2.0}, {6.0, 0.0}, {3.0, 3.0}, {6.0, 0.1}};
  // Point 3 is in plain sight, as the line to it passes about 2.1 m from the post, but it is
  // skipped because it lies an odd number of steps from the last point.
  EXPECT_EQ(steering_index(cells, {0.0, 0.0}), 1u);
  cells.points = {{0.0, 0.0}, {0.0, 2.0}, {2.0, 4.0}, {3.0, 3.0}, {6.0, 0.1}};
  // Point 2 has moved to (2, 4), clear of the post, so the second candidate is now taken.
  EXPECT_EQ(steering_index(cells, {0.0, 0.0}), 2u);
}

// The target stays the same in each case, so age and the rider's own movement are the two reasons
// for rebuilding tried here. A path 21 ticks old or 4 m behind is still good.
TEST(MountedWay, FreshFinePathIsReusedAndAStaleOneRebuilt) {
  struct Case {
    const char* name;
    std::int64_t later;
    double rider_moved;
    bool rebuilt;
  };
  const Case cases[] = {
      {"21 ticks later", 21, 0.0, false},
      {"22 ticks later", 22, 0.0, true},
      {"rider moved 4 m", 5, 4.0, false},
      {"rider moved 4.1 m", 5, 4.1, true},
  };
  for (const Case& c : cases) {
    WayBench b;
    b.body.x = -8.0;
    b.ride(100, 8.0, 0.0);
    ASSERT_TRUE(b.way.cells.has_value());
    // The rider started at z = 0, so this value is the distance moved.
    b.body.z = c.rider_moved;
    b.ride(100 + c.later, 8.0, 0.0);
    EXPECT_EQ(b.way.cells->made_at, c.rebuilt ? 100 + c.later : 100) << c.name;
  }
}

TEST(MountedWay, PointBeyondComesFromTheRouteAfterTheFineGoal) {
  WayBench b;
  b.body.x = -40.0;
  // A far target: the route is the straight pair, the fine goal is its end, so nothing lies beyond.
  const MountedStep near = b.ride(10, -30.0, 0.0);
  EXPECT_EQ(near.has_next, 0u);
  EXPECT_DOUBLE_EQ(near.x, -30.0);
  // A route of three points whose first leg exceeds the look-ahead: the route point after it lies beyond.
  WayBench c;
  c.body.x = -40.0;
  c.way.path = {{-40.0, 0.0}, {-10.0, 0.0}, {-10.0, 20.0}};
  c.way.next = 1;
  // The planned goal equals the target and the stamp equals the tick of the ride, so the route
  // isn't searched again and the three points stay.
  c.way.planned_goal = {-10.0, 20.0};
  c.way.planned_at = 10;
  // Cutting is put off past the ride's tick; otherwise the rider could skip the corner at (-10, 0)
  // that the test wants as the fine goal.
  c.way.no_cut_until = 1000;
  const MountedStep far = c.ride(10, -10.0, 20.0);
  EXPECT_EQ(far.has_next, 1u);
  EXPECT_DOUBLE_EQ(far.x, -10.0);
  EXPECT_DOUBLE_EQ(far.z, 0.0);
  EXPECT_DOUBLE_EQ(far.next_x, -10.0);
  EXPECT_DOUBLE_EQ(far.next_z, 20.0);
}

// A route point counts as reached at less than 2.6 m. In the last case the rider is about 3.04 m
// from the corner, too far to have reached it, so it moves on because it has passed the point. In
// the cutting case it goes straight for point 3.
TEST(MountedWay, RoutePointsAreReachedPassedOrCut) {
  struct Case {
    const char* name;
    Point rider;
    std::int64_t no_cut_until;
    std::uint64_t next;
  };
  // Route (0, 0) -> (10, 0) -> (10, 10) -> (20, 10); the rider heads for point 1.
  const Case cases[] = {
      {"2.59 m short of the corner", {10.0, -2.59}, 1000, 2},
      {"2.6 m short, no cutting", {10.0, -2.6}, 1000, 1},
      {"2.6 m short, cutting allowed", {10.0, -2.6}, 0, 3},
      {"past the corner", {9.5, 3.0}, 1000, 2},
  };
  for (const Case& c : cases) {
    WayBench b;
    b.body.x = c.rider.x;
    b.body.z = c.rider.z;
    b.way.path = {{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {20.0, 10.0}};
    b.way.next = 1;
    b.way.planned_goal = {20.0, 10.0};
    b.way.planned_at = 10;
    b.way.no_cut_until = c.no_cut_until;
    b.ride(10, 20.0, 10.0);
    EXPECT_EQ(b.way.next, c.next) << c.name;
  }
}

// The rider at (5, 0) is 5 m from the corner, so cutting is what could move it on. The cut to (20,
// 10) passes x = 12 at z = 4.67, about 0.28 m from the middle of the post.
TEST(MountedWay, ASolidOnTheCutKeepsTheCorner) {
  WayBench b;
  b.world.solids.push_back(post_at(12.0, 5.0, 0.5));
  b.body.x = 5.0;
  b.way.path = {{0.0, 0.0}, {10.0, 0.0}, {20.0, 10.0}};
  b.way.next = 1;
  b.way.planned_goal = {20.0, 10.0};
  b.way.planned_at = 10;
  b.ride(10, 20.0, 10.0);
  EXPECT_EQ(b.way.next, 1u);
  b.open_doors.ids.insert(9);
  b.world.solids.back().link = 9;
  // The same tick again: a refused cut doesn't make the rider wait before the next try, and an
  // open door doesn't block it.
  b.ride(10, 20.0, 10.0);
  EXPECT_EQ(b.way.next, 2u);
}

}  // namespace way_finding_cases
}  // namespace ov_sim::systems::fighters::mounted
