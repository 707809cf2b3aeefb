/*
 * Checks `position_at` on small hand-built day plans: which stay it picks for an hour, and how far
 * the walk to that stay has come. `stay_at` and `straight_way` supply the stays and ways, so the
 * cases need no realm. A stay without a usable way is reached in a straight line from the stay
 * before; with a way, the person moves along the way's points at a pace that depends on its kind.
 */
#include "ov_rules/people/position.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ov_rules::people {
namespace {

using schedule::DayPlan;
using schedule::PlanEntry;
using schedule::Point;

PlanEntry stay_at(double x, double z, double start, double end) {
  PlanEntry e;
  e.place.point = {x, z};
  e.start = start;
  e.end = end;
  return e;
}

// A straight way of `length` metres east from (100, 0), as points every 250 m.
std::shared_ptr<const travel::TravelWay> straight_way(double length, std::uint8_t kind) {
  auto way = std::make_shared<travel::TravelWay>();
  for (double d = 0.0;; d += 250.0) {
    // The last point is clipped to the way's end: a length of 600 gives points at 0, 250, 500 and
    // 600 m, and a length of 0 gives a single point. `points` holds x and z in turn, so it has two
    // values for each running distance in `lengths`.
    const double at = std::min(d, length);
    way->points.push_back(100.0 + at);
    way->points.push_back(0.0);
    way->lengths.push_back(at);
    if (at >= length) break;
  }
  way->length = length;
  way->kind = kind;
  return way;
}

TEST(PositionAt, AnEmptyPlanHasNoPosition) { EXPECT_FALSE(position_at(DayPlan{}, 8.0).has_value()); }

TEST(PositionAt, PicksTheFirstStayThatEndsAfterTheHourElseTheLast) {
  DayPlan plan;
  plan.entries = {stay_at(0, 0, 4.0, 8.0), stay_at(100, 0, 8.0, 12.0), stay_at(100, 50, 12.0, 28.0)};
  const auto early = position_at(plan, 5.0);
  ASSERT_TRUE(early.has_value());
  EXPECT_EQ(early->position.stay, 0u);
  // The result points into the plan it was asked about, so the plan has to outlive it.
  EXPECT_EQ(early->stay, &plan.entries[0]);
  // The first stay moves from its own point: distance 0, already there.
  EXPECT_EQ(early->position.from, (Point{0, 0}));
  EXPECT_EQ(early->position.at, (Point{0, 0}));
  EXPECT_EQ(early->position.progress, 1.0);
  EXPECT_EQ(position_at(plan, 8.0)->position.stay, 1u);  // the first stay has ended at its end hour
  EXPECT_EQ(position_at(plan, 30.0)->position.stay, 2u);
  EXPECT_EQ(position_at(plan, 30.0)->position.at, (Point{100, 50}));
  // A comparison with NaN is false, so no stay counts as ending after the hour and the last one is
  // taken.
  EXPECT_EQ(position_at(plan, NAN)->position.stay, 2u);
}

TEST(PositionAt, WalksStraightFromTheStayBefore) {
  DayPlan plan;
  plan.entries = {stay_at(0, 0, 4.0, 8.0), stay_at(100, 0, 8.0, 12.0)};
  // 100 m take 0.065 h.
  const auto half = position_at(plan, 8.0325);
  EXPECT_EQ(half->position.from, (Point{0, 0}));
  EXPECT_NEAR(half->position.progress, 0.5, 1e-12);
  EXPECT_NEAR(half->position.at.x, 50.0, 1e-9);
  EXPECT_EQ(half->position.at.z, 0.0);
  EXPECT_NEAR(position_at(plan, 8.065)->position.progress, 1.0, 1e-12);
  // Past the arrival hour progress is held at 1, so the point can be compared exactly.
  EXPECT_EQ(position_at(plan, 8.07)->position.at, (Point{100, 0}));
}

TEST(PositionAt, WalksAJourneyWayAtItsPace) {
  DayPlan plan;
  plan.entries = {stay_at(0, 0, 4.0, 8.0), stay_at(1100, 0, 8.0, 12.0)};
  // The way runs from (100, 0) to (1100, 0), so the walk starts at the way's first point and not
  // at the earlier stay's (0, 0).
  plan.entries[1].link = straight_way(1000.0, 0);
  const auto walking = position_at(plan, 8.25);
  EXPECT_EQ(walking->position.from, (Point{100, 0}));
  EXPECT_DOUBLE_EQ(walking->position.progress, 0.5);
  EXPECT_DOUBLE_EQ(walking->position.at.x, 600.0);  // 500 m along
  // Before the stay begins the person waits at the way's start.
  EXPECT_EQ(position_at(plan, 7.0)->position.stay, 0u);
  // This opens a gap from 8 to 9. At 8.5 the first stay is over, so the second is picked before it
  // begins.
  plan.entries[1].start = 9.0;
  EXPECT_EQ(position_at(plan, 8.5)->position.progress, 0.0);
  EXPECT_EQ(position_at(plan, 8.5)->position.at, (Point{100, 0}));

  plan.entries[1].start = 8.0;
  plan.entries[1].link = straight_way(1000.0, 5);  // twice as fast: at the end by 8.25
  EXPECT_EQ(position_at(plan, 8.25)->position.progress, 1.0);
  EXPECT_EQ(position_at(plan, 8.25)->position.at, (Point{1100, 0}));
}

TEST(PositionAt, AWayOfLengthZeroKeepsThePersonAtItsFirstPoint) {
  DayPlan plan;
  plan.entries = {stay_at(0, 0, 4.0, 8.0), stay_at(500, 0, 8.0, 12.0)};
  plan.entries[1].link = straight_way(0.0, 0);
  const auto p = position_at(plan, 8.025);
  EXPECT_NEAR(p->position.progress, 0.5, 1e-12);  // walking time 0.05 h
  EXPECT_EQ(p->position.at, (Point{100, 0}));
  EXPECT_EQ(p->position.from, (Point{100, 0}));
}

TEST(PositionAt, AWayWithoutPointsIsWalkedStraight) {
  DayPlan plan;
  plan.entries = {stay_at(0, 0, 4.0, 8.0), stay_at(100, 0, 8.0, 12.0)};
  // A default way has no points to start from, so the result must match the walk without a link.
  plan.entries[1].link = std::make_shared<const travel::TravelWay>();
  const auto p = position_at(plan, 8.0325);
  EXPECT_EQ(p->position.from, (Point{0, 0}));
  EXPECT_NEAR(p->position.at.x, 50.0, 1e-9);
}

}  // namespace
}  // namespace ov_rules::people
