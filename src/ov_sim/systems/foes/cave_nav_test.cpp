/*
 * Exercises the cave navigation on small made-up worlds: boxes of rock block sight, flat
 * rectangles carry the cave layer, and straight chains of points stand for caves. The tests go
 * from the parts to the whole: finding the cave point beside a position, testing an eye line
 * against rock, deciding whether one position can be reached from another, and choosing the next
 * place to walk to. Most are tables of cases, and those that add walls build a fresh world for
 * each case so that no rock leaks into the next.
 */
#include "ov_sim/systems/foes/cave_nav.hpp"

#include "ov_sim/testing/cave_ground.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov_sim::systems::foes::cave_nav {
namespace {

using testing::CaveGround;
using testing::straight_cave;

// One cave along +x: mouth at (0, 0, 0), ten points 5 m apart to (45, 0, 0). The ground carries the cave
// layer over it, and a wall of rock at x 32..33 stands between points 6 and 7 (a bend in the tunnel).
struct CaveWithAWay {
  CaveGround ground;
  CaveWays ways;
  CaveWithAWay() {
    ways.ways.push_back(straight_cave(0.0, 0.0, 0.0, 10));
    ground.cave_areas.push_back({-8.0, -8.0, 53.0, 8.0});
    ground.rock.push_back({32.0, -50.0, -50.0, 33.0, 50.0, 50.0});
  }
  // A wall of rock across x from `x0` to `x0 + 1` (outside the cave: between the open ground and the mouth).
  void wall_at(double x0) { ground.rock.push_back({x0, -50.0, -50.0, x0 + 1.0, 50.0, 50.0}); }
  // Gives a point of the first cave as a position. The index is not checked, so `i` must lie
  // within the chain that is in place at the time of the call.
  CavePos node(int i) const {
    const auto& p = ways.ways[0].points[static_cast<std::size_t>(i)];
    return {p.x, p.y, p.z};
  }
};

TEST(CaveNavLocate, FindsTheNearestPointWithinItsRoomAndHeight) {
  CaveWithAWay w;
  struct Case {
    std::string name;
    CavePos at;
    std::optional<std::size_t> point;
  };
  // The points here have radius 2, so the room around one ends at 4 m: z 4.0 is still inside and z
  // 4.01 is not. Height has its own limit of 3.5 m, also inclusive. At x 12.5 points 2 and 3 are
  // equally near and the lower index must win.
  const std::vector<Case> cases{
      {"on a point", {10.0, 0.0, 0.0}, 2},
      {"between two points: the nearer", {13.0, 0.0, 1.0}, 3},
      {"halfway: the first found", {12.5, 0.0, 0.0}, 2},
      {"at radius + 2 from a point", {0.0, 0.0, 4.0}, 0},
      {"beyond radius + 2", {0.0, 0.0, 4.01}, std::nullopt},
      {"3.5 m above", {20.0, 3.5, 0.0}, 4},
      {"more than 3.5 m above", {20.0, 3.6, 0.0}, std::nullopt},
      {"outside the bounds", {-6.0, 0.0, 0.0}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto place = locate_in_caves(w.ways, c.at);
    // An assertion rather than an expectation, because the lines below read both optionals and
    // need them to agree first.
    ASSERT_EQ(place.has_value(), c.point.has_value()) << c.name;
    if (place) {
      EXPECT_EQ(place->way, 0u) << c.name;
      EXPECT_EQ(place->point, *c.point) << c.name;
    }
  }
}

TEST(CaveNavLocate, SearchesEveryCaveWhoseBoundsHoldThePoint) {
  CaveWays ways;
  ways.ways.push_back(straight_cave(0.0, 0.0, 0.0, 3));  // points at x 0, 5, 10
  ways.ways.push_back(straight_cave(11.0, 0.0, 0.0, 3));  // points at x 11, 16, 21: bounds overlap the first
  // x 10.8 lies 0.8 m from the first cave's last point and 0.2 m from the second cave's first. A
  // search that stopped at the first cave with a fitting point would answer way 0, point 2.
  const auto place = locate_in_caves(ways, {10.8, 0.0, 0.0});
  ASSERT_TRUE(place);
  EXPECT_EQ(place->way, 1u);
  EXPECT_EQ(place->point, 0u);
}

TEST(CaveNavEyeLine, TestsOnlyTheInnerPointsAboutOncePerMetre) {
  CaveGround ground;
  ground.rock.push_back({-100.0, -100.0, -100.0, 100.0, 100.0, 100.0});  // rock everywhere
  struct Case {
    std::string name;
    CavePos to;
    bool clear;
    int tests;
  };
  // With rock everywhere the first tested point already blocks, so a count of 0 shows that neither
  // end is tested. A length that is not a number gives no inner points and therefore counts as
  // clear.
  const std::vector<Case> cases{
      {"same point", {0.0, 0.0, 0.0}, true, 0},
      {"1 m apart", {1.0, 0.0, 0.0}, true, 0},
      {"1.5 m apart: one inner point", {1.5, 0.0, 0.0}, false, 1},
      {"not a number", {std::nan(""), 0.0, 0.0}, true, 0},
  };
  for (const Case& c : cases) {
    // The ground is shared by the cases, so its counter starts again for each one.
    ground.rock_tests = 0;
    EXPECT_EQ(eye_line_clear(ground, {0.0, 0.0, 0.0}, c.to, 1.4), c.clear) << c.name;
    EXPECT_EQ(ground.rock_tests, c.tests) << c.name;
  }
  // In the open, a 10 m line is tested at its 9 inner points.
  ground.rock.clear();
  ground.rock_tests = 0;
  // Offsets of 6 and 8 give a length of exactly 10 m, so x and z must both enter the length: ten
  // parts, nine inner points.
  EXPECT_TRUE(eye_line_clear(ground, {0.0, 0.0, 0.0}, {6.0, 0.0, 8.0}, 0.9));
  EXPECT_EQ(ground.rock_tests, 9);
}

TEST(CaveNavEyeLine, LiftsBothEnds) {
  CaveGround ground;
  ground.rock.push_back({4.0, -10.0, -10.0, 6.0, 1.0, 10.0});  // a low ridge 1 m high
  // At 0.9 m the level line runs through the ridge, and at 1.4 m it passes over. Lifting the near
  // end alone would not pass the second check: the line would have sunk to 0.84 m at x 4, below
  // the ridge top.
  EXPECT_FALSE(eye_line_clear(ground, {0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}, 0.9));
  EXPECT_TRUE(eye_line_clear(ground, {0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}, 1.4));
}

TEST(CaveNavReachable, AnswersByCaveAndMouthDistance) {
  struct Case {
    std::string name;
    CavePos from;
    CavePos to;
    bool reachable;
  };
  // The target stands at point 2 of the cave; a wall at x −1..0 hides it from the open ground west of the
  // mouth.
  const CavePos inside{10.0, 0.0, 0.0};
  // The limits are exclusive: 30 m along the ground or 8 m of height is already too far. Two
  // points of one cave reach each other although rock hides them, and two places far from any cave
  // are reachable even through a hill.
  const std::vector<Case> cases{
      {"29.9 m from the mouth", {-29.9, 0.0, 0.0}, inside, true},
      {"30 m from the mouth", {-30.0, 0.0, 0.0}, inside, false},
      {"31 m from the mouth", {-31.0, 0.0, 0.0}, inside, false},
      {"within 30 m but 8 m above the mouth", {-20.0, 8.0, 0.0}, inside, false},
      {"within 30 m and 7.9 m above the mouth", {-20.0, 7.9, 0.0}, inside, true},
      {"the other way round", inside, {-31.0, 0.0, 0.0}, false},
      {"same cave, behind the bend", {25.0, 0.0, 0.0}, {45.0, 0.0, 0.0}, true},
      {"far from any cave", {200.0, 0.0, 0.0}, {300.0, 0.0, 0.0}, true},
  };
  for (const Case& c : cases) {
    CaveWithAWay w;
    w.wall_at(-1.0);
    // Joins the fixture's own area at x -8, so that the cave layer runs unbroken from x -40 to x
    // 53 and the western starts lie on it.
    w.ground.cave_areas.push_back({-40.0, -8.0, -8.0, 8.0});  // the open ground before the mouth too
    w.ground.rock.push_back({150.0, -50.0, -50.0, 250.0, 50.0, 50.0});  // a hill far from caves
    EXPECT_EQ(cave_reachable(w.ground, w.ways, c.from, c.to), c.reachable) << c.name;
  }
}

TEST(CaveNavReachable, TwoCavesWithRockBetweenAreApart) {
  CaveGround ground;
  CaveWays ways;
  ways.ways.push_back(straight_cave(0.0, 0.0, 0.0, 4));
  ways.ways.push_back(straight_cave(0.0, 0.0, 20.0, 4));
  ground.cave_areas.push_back({-10.0, -10.0, 30.0, 30.0});
  // The slab fills z 9 to 11, between the caves at z 0 and z 20, so it cuts the eye line from one
  // to the other.
  ground.rock.push_back({-50.0, -50.0, 9.0, 50.0, 50.0, 11.0});
  EXPECT_FALSE(cave_reachable(ground, ways, {5.0, 0.0, 0.0}, {5.0, 0.0, 20.0}));
  // Without the rock they see each other.
  ground.rock.clear();
  EXPECT_TRUE(cave_reachable(ground, ways, {5.0, 0.0, 0.0}, {5.0, 0.0, 20.0}));
}

TEST(CaveNavReachable, WithoutWaysEveryPairIsReachable) {
  CaveGround ground;
  ground.cave_areas.push_back({-100.0, -100.0, 100.0, 100.0});
  // The wall would cut the eye line between the two positions, which shows that with no ways the
  // rock is not held against them.
  ground.rock.push_back({-1.0, -50.0, -50.0, 1.0, 50.0, 50.0});
  const CaveWays none;
  EXPECT_TRUE(cave_reachable(ground, none, {-10.0, 0.0, 0.0}, {10.0, 0.0, 0.0}));
  const CaveStep step = next_cave_step(ground, none, {-10.0, 0.0, 0.0}, {10.0, 0.0, 3.0});
  // A step has x and z only and drops the height; here it is simply the goal.
  EXPECT_EQ(step, (CaveStep{10.0, 3.0}));
}

TEST(CaveNavStep, WalksTheChainTwoPointsAtATime) {
  struct Case {
    std::string name;
    CavePos from;
    CavePos to;
    bool wall_outside;
    CaveStep expected;
  };
  // A goal in sight is walked to directly. A hidden one is approached two points along the chain:
  // from node 5 toward node 9 that is node 7 at x 35, and from node 3 toward the mouth it is node
  // 1 at x 5. From node 1 there are no two points left before the mouth, so the step is the goal
  // outside even though the wall hides it.
  const std::vector<Case> cases{
      {"node 5 to node 6: the goal", {25.0, 0.0, 0.0}, {30.0, 0.0, 0.0}, false, {30.0, 0.0}},
      {"node 9 behind the bend from node 5: node 7", {25.0, 0.0, 0.0}, {45.0, 0.0, 0.0}, false, {35.0, 0.0}},
      {"node 9 from node 5 with no bend: the goal", {25.0, 0.0, 0.0}, {45.0, 0.0, 0.0}, false, {45.0, 0.0}},
      {"node 1 to outside: the goal", {5.0, 0.0, 0.0}, {-20.0, 0.0, 0.0}, true, {-20.0, 0.0}},
      {"node 3 to outside behind rock: node 1", {15.0, 0.0, 0.0}, {-20.0, 0.0, 0.0}, true, {5.0, 0.0}},
      {"node 9 back to node 0 behind the bend: node 7", {45.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, false, {35.0, 0.0}},
  };
  for (const Case& c : cases) {
    CaveWithAWay w;
    if (c.wall_outside) w.wall_at(-1.0);
    // The case's name switches the bend off, so rewording "no bend" in the table would change what
    // is tested.
    if (c.name.find("no bend") != std::string::npos) w.ground.rock.clear();
    EXPECT_EQ(next_cave_step(w.ground, w.ways, c.from, c.to), c.expected) << c.name;
  }
}

TEST(CaveNavStep, ToAnotherCaveLeavesByTheMouth) {
  CaveGround ground;
  CaveWays ways;
  ways.ways.push_back(straight_cave(0.0, 0.0, 0.0, 6));
  ways.ways.push_back(straight_cave(0.0, 0.0, 20.0, 6));
  ground.cave_areas.push_back({-10.0, -10.0, 40.0, 30.0});
  ground.rock.push_back({-50.0, -50.0, 9.0, 50.0, 50.0, 11.0});
  // The mover is beside point 4, and two points toward the mouth is point 2, at x 10.
  EXPECT_EQ(next_cave_step(ground, ways, {20.0, 0.0, 0.0}, {20.0, 0.0, 20.0}), (CaveStep{10.0, 0.0}));
}

TEST(CaveNavEntry, LeadsAMoverOnOpenGroundToTheMouthAndIn) {
  struct Case {
    std::string name;
    CavePos from;
    int nodes;
    CaveStep expected;
  };
  const CavePos goal{20.0, 0.0, 0.0};
  // Farther off, the mover first heads for a spot 1.5 m before the mouth, whichever side it comes
  // from, so that it enters in line with the tunnel. Close to the mouth it aims at the third
  // point, or at the last one of a shorter cave. From 25 m away it still walks straight at the
  // goal.
  const std::vector<Case> cases{
      {"10 m before the mouth: in front of it", {-10.0, 0.0, 0.0}, 10, {-1.5, 0.0}},
      {"off to the side: still in front", {-6.0, 0.0, 8.0}, 10, {-1.5, 0.0}},
      {"2 m from the mouth: the third point", {-2.0, 0.0, 0.0}, 10, {10.0, 0.0}},
      {"25 m from the mouth: straight for the goal", {-25.0, 0.0, 0.0}, 10, {20.0, 0.0}},
      {"a cave of two points: its last", {-2.0, 0.0, 0.0}, 2, {5.0, 0.0}},
  };
  for (const Case& c : cases) {
    CaveWithAWay w;
    // Must come before `node` is called below, which reads whatever chain is in place.
    w.ways.ways[0] = straight_cave(0.0, 0.0, 0.0, c.nodes);
    w.wall_at(-1.0);
    // The mover stands where no cave is near; the goal at point 4 (or the cave's end).
    const CavePos to = c.nodes > 4 ? goal : w.node(c.nodes - 1);
    EXPECT_EQ(next_cave_step(w.ground, w.ways, c.from, to), c.expected) << c.name;
    // Both functions must give the same answer, since the general step has to hand a mover outside
    // over to the entry rule.
    EXPECT_EQ(cave_entry_step(w.ground, w.ways, c.from, to), c.expected) << c.name;
  }
}

TEST(CaveNavEntry, ACaveOfOnePointIsItsOwnMouthAndInside) {
  CaveGround ground;
  CaveWays ways;
  ways.ways.push_back(testing::cave_way({{0.0, 0.0, 0.0, 2.0}}));
  ground.cave_areas.push_back({-5.0, -5.0, 5.0, 5.0});
  ground.rock.push_back({-1.5, -50.0, -50.0, -1.0, 50.0, 50.0});
  // A single point gives no direction along a tunnel, so near and far movers alike are sent to the
  // point itself.
  EXPECT_EQ(cave_entry_step(ground, ways, {-2.4, 0.0, 0.0}, {0.5, 0.0, 0.0}), (CaveStep{0.0, 0.0}));
  EXPECT_EQ(cave_entry_step(ground, ways, {-10.0, 0.0, 0.0}, {0.5, 0.0, 0.0}), (CaveStep{0.0, 0.0}));
}

TEST(CaveNavEntry, AGoalInNoCaveIsWalkedToStraight) {
  CaveWithAWay w;
  w.wall_at(-1.0);
  // Near the cave layer but in no cave (too far below the way points).
  EXPECT_EQ(cave_entry_step(w.ground, w.ways, {-10.0, 0.0, 0.0}, {10.0, -6.0, 0.0}), (CaveStep{10.0, 0.0}));
}

}  // namespace
}  // namespace ov_sim::systems::foes::cave_nav
