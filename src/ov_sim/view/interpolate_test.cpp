/*
 * Pins down the blending of entity and boat views between two snapshots, and the merge of the
 * player's own records into a displayed list. Single records pass through the list functions as
 * spans of one, so the private blend is reached by the public calls. In many tests the previous
 * views lie at x = 0 and the current ones a few metres off, so the x that comes out tells a
 * blended record from a copied one.
 */
#include "ov_base/angle.hpp"
#include "ov_sim/view/interpolate.hpp"

#include "ov_base/math.hpp"
#include "ov_base/random.hpp"
#include "ov_sim/systems/combat/blows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace ov_sim::view {
namespace {

using ov_base::kPi;

// The defaults leave both states at `kNoPart`, so two views built without states count as being in
// the same state and their times blend.
EntityView being_view(std::uint32_t id, std::array<double, 3> pos, double heading = 0.0, double pitch = 0.0,
                 double state_time = 0.0, std::uint8_t state = kNoPart, std::uint8_t foe_state = kNoPart) {
  EntityView v;
  v.id = id;
  v.pos = pos;
  v.heading = heading;
  v.player_value = pitch;
  v.act_time = {state_time, 4.0};
  v.state = state;
  v.foe_state = foe_state;
  return v;
}

// The blended record of one being from `before` to `after`.
EntityView blend_one_view(const EntityView& before, const EntityView& after, double alpha) {
  std::vector<EntityView> out;
  interpolate_views(std::span(&before, 1), std::span(&after, 1), alpha, out);
  EXPECT_EQ(out.size(), 1u);
  return out.empty() ? after : out[0];
}

TEST(InterpolateViews, BlendPositionHeadingPitchAndStateTimeByTheWeight) {
  const EntityView before = being_view(7, {0.0, 1.0, 10.0}, 0.5, -0.2, 1.0, 3);
  EntityView after = being_view(7, {4.0, 3.0, 2.0}, 1.5, 0.6, 2.0, 3);
  after.vel = {9.0, 9.0, 9.0};  // taken from the current record whatever the weight
  after.health = {50.0, 80.0};

  const EntityView start = blend_one_view(before, after, 0.0);
  EXPECT_EQ(start.pos, before.pos);
  EXPECT_EQ(start.heading, 0.5);
  EXPECT_EQ(start.player_value, -0.2);
  EXPECT_EQ(start.act_time[0], 1.0);
  EXPECT_EQ(start.vel, after.vel);
  EXPECT_EQ(start.health, after.health);

  // At weight 1 the current values, up to the rounding of previous + (current − previous).
  const EntityView end = blend_one_view(before, after, 1.0);
  // Positions are compared exactly since their form, current × 1 + previous × 0, returns the
  // current value itself; heading, pitch and time go through previous + difference and may be off
  // in the last bits.
  EXPECT_EQ(end.pos, after.pos);
  EXPECT_DOUBLE_EQ(end.heading, 1.5);
  EXPECT_DOUBLE_EQ(end.player_value, 0.6);
  EXPECT_DOUBLE_EQ(end.act_time[0], 2.0);

  const EntityView half = blend_one_view(before, after, 0.25);
  EXPECT_DOUBLE_EQ(half.pos[0], 1.0);
  EXPECT_DOUBLE_EQ(half.pos[1], 1.5);
  EXPECT_DOUBLE_EQ(half.pos[2], 8.0);
  EXPECT_DOUBLE_EQ(half.heading, 0.75);
  EXPECT_DOUBLE_EQ(half.player_value, 0.0);
  EXPECT_DOUBLE_EQ(half.act_time[0], 1.25);
  EXPECT_EQ(half.act_time[1], 4.0);
}

TEST(InterpolateViews, TurnTheShorterWayRoundAndLeaveTheHeadingUnwrapped) {
  struct Case {
    std::string_view name;
    double before;
    double after;
    double alpha;
    double heading;
  };
  // The turn is wrapped into (-π, π], so π and -π both become +π, and half of either is π / 2.
  // From -3.0 to 3.0 the difference 6 wraps to 6 - 2π, about -0.283, and half of it brings the
  // heading to -π.
  const Case cases[] = {
      // Across ±π the short way is 2π − 6 ≈ 0.283; at weight 1 the heading is 3.283, not −3.0.
      {"3.0 to -3.0 at 1", 3.0, -3.0, 1.0, 3.0 + (2.0 * kPi - 6.0)},
      {"3.0 to -3.0 at 0", 3.0, -3.0, 0.0, 3.0},
      {"-3.0 to 3.0 at 0.5", -3.0, 3.0, 0.5, -3.0 - (2.0 * kPi - 6.0) / 2.0},
      {"plain turn", 0.25, 1.25, 0.5, 0.75},
      {"a full turn apart is no turn", 1.0, 1.0 + 2.0 * kPi, 0.5, 1.0},
      {"half a turn goes the positive way", 0.0, kPi, 0.5, kPi / 2.0},
      {"minus half a turn goes the positive way too", 0.0, -kPi, 0.5, kPi / 2.0},
  };
  for (const Case& c : cases) {
    const EntityView out = blend_one_view(being_view(1, {}, c.before), being_view(1, {}, c.after), c.alpha);
    EXPECT_NEAR(out.heading, c.heading, 1e-12) << c.name;
  }
}

TEST(InterpolateViews, TurnExactlyAsTheCombatHeadingDifferenceWraps) {
  // The blend skips the remainder for small turns; the turn must still be the same bits as the one
  // wrapping every heading difference gives, near ±π and far beyond it alike.
  ov_base::Mulberry32 rng(5);
  // The fixed seed repeats the same pairs on each run. The moduli mix narrow and wide spreads for
  // the two headings, so both the short path and the full wrap are met, and each seventh pair lies
  // half a turn apart, on the edge of the range.
  for (int i = 0; i < 2000; ++i) {
    const double previous = rng.jitter(0.0, i % 2 == 0 ? 4.0 : 40.0);
    const double current = i % 7 == 0 ? previous + kPi : rng.jitter(0.0, i % 3 == 0 ? 4.0 : 40.0);
    const EntityView out = blend_one_view(being_view(1, {}, previous), being_view(1, {}, current), 1.0);
    EXPECT_EQ(out.heading, previous + ov_base::wrap_angle(current - previous)) << previous << " " << current;
  }
}

TEST(InterpolateViews, ShowJumpsNewBeingsAndLostMatchesAsTheCurrentSnapshotHasThem) {
  struct Case {
    std::string_view name;
    std::array<double, 3> from;
    std::array<double, 3> to;
    bool blended;
  };
  // The limit is on the squared distance and is strict: 15² + 20² = 625 = 25² already counts as a
  // jump, with the height taking part, while 24.999² is about 624.95 and blends. A NaN makes the
  // comparison false, which also leaves the current record.
  const Case cases[] = {
      {"just under 25 m", {0.0, 0.0, 0.0}, {24.999, 0.0, 0.0}, true},
      {"exactly 25 m", {0.0, 0.0, 0.0}, {15.0, 0.0, 20.0}, false},
      {"25 m counting the height", {0.0, 0.0, 0.0}, {0.0, 15.0, 20.0}, false},
      {"far", {0.0, 0.0, 0.0}, {-300.0, 4.0, 1.0}, false},
      {"from a NaN position", {std::nan(""), 0.0, 0.0}, {1.0, 0.0, 0.0}, false},
  };
  for (const Case& c : cases) {
    const EntityView after = being_view(3, c.to, 1.0, 0.5, 2.0);
    const EntityView out = blend_one_view(being_view(3, c.from, 0.0, 0.0, 1.0), after, 0.5);
    // Heading, pitch and time differ between the two views too, so a jump must leave all of these
    // unblended, not the position alone.
    EXPECT_EQ(out == after, !c.blended) << c.name;
  }

  // Beings 2 and 6 are new, 4 left, 5 has no earlier record: all but 3 and 8 come out as they are now.
  const std::vector<EntityView> previous = {being_view(1, {0, 0, 0}), being_view(3, {0, 0, 0}), being_view(4, {0, 0, 0}),
                                            being_view(8, {0, 0, 0})};
  const std::vector<EntityView> current = {being_view(2, {2, 0, 0}), being_view(3, {2, 0, 0}), being_view(5, {2, 0, 0}),
                                           being_view(6, {2, 0, 0}), being_view(8, {2, 0, 0})};
  std::vector<EntityView> out;
  interpolate_views(previous, current, 0.5, out);
  ASSERT_EQ(out.size(), current.size());
  const double xs[] = {2.0, 1.0, 2.0, 2.0, 1.0};
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].id, current[i].id);
    EXPECT_EQ(out[i].pos[0], xs[i]) << "being " << out[i].id;
  }
}

TEST(InterpolateViews, BlendTheStateTimeOnlyWithinOneStateRunningForward) {
  struct Case {
    std::string_view name;
    EntityView before;
    EntityView after;
    double state_time;
  };
  // Times 1.0 and 2.0 give 1.5 at half weight while the state holds. Otherwise the current time
  // stands: 3.0 to 0.5 shows 0.5, not 1.75. Going from `kNoPart` to state 0 counts as a change
  // like another.
  const Case cases[] = {
      {"same combat state", being_view(1, {}, 0, 0, 1.0, 2), being_view(1, {}, 0, 0, 2.0, 2), 1.5},
      {"neither has a state", being_view(1, {}, 0, 0, 1.0), being_view(1, {}, 0, 0, 2.0), 1.5},
      {"same time", being_view(1, {}, 0, 0, 2.0, 2), being_view(1, {}, 0, 0, 2.0, 2), 2.0},
      {"time went down", being_view(1, {}, 0, 0, 3.0, 2), being_view(1, {}, 0, 0, 0.5, 2), 0.5},
      {"combat state changed", being_view(1, {}, 0, 0, 1.0, 2), being_view(1, {}, 0, 0, 2.0, 4), 2.0},
      {"combat state gained", being_view(1, {}, 0, 0, 1.0), being_view(1, {}, 0, 0, 2.0, 0), 2.0},
      {"foe state changed", being_view(1, {}, 0, 0, 1.0, kNoPart, 1), being_view(1, {}, 0, 0, 2.0, kNoPart, 2), 2.0},
  };
  for (const Case& c : cases) {
    EntityView before = c.before;
    EntityView after = c.after;
    before.pos = {0.0, 0.0, 0.0};
    // Two metres is far below the jump distance; a jump would leave the time unblended for another
    // reason than the one tested.
    after.pos = {2.0, 0.0, 0.0};
    before.heading = 0.0;
    after.heading = 1.0;
    const EntityView out = blend_one_view(before, after, 0.5);
    EXPECT_DOUBLE_EQ(out.act_time[0], c.state_time) << c.name;
    // Position and heading blend whatever the state did.
    EXPECT_DOUBLE_EQ(out.pos[0], 1.0) << c.name;
    EXPECT_DOUBLE_EQ(out.heading, 0.5) << c.name;
  }
}

TEST(InterpolateViews, EmptyTheOutputFirstAndKeepItsStorage) {
  // Forty stale records give the vector more room than two views need, so the refill has no cause
  // to allocate and the data pointer must stay.
  std::vector<EntityView> out(40, being_view(99, {}));
  const EntityView* storage = out.data();
  interpolate_views({}, {}, 0.5, out);
  EXPECT_TRUE(out.empty());
  const std::vector<EntityView> current = {being_view(1, {1, 0, 0}), being_view(2, {2, 0, 0})};
  interpolate_views({}, current, 0.5, out);
  EXPECT_EQ(out, current);
  EXPECT_EQ(out.data(), storage);
}

TEST(InterpolateViews, OnlyMissMatchesInAnUnsortedPreviousList) {
  const std::vector<EntityView> previous = {being_view(5, {0, 0, 0}), being_view(2, {0, 0, 0})};
  // Blended views come out at 1.0 and copied ones at 2.0. The walk still stands at the previous 5
  // when the current 5 arrives, so that one matches.
  const std::vector<EntityView> current = {being_view(2, {2, 0, 0}), being_view(5, {2, 0, 0})};
  std::vector<EntityView> out;
  interpolate_views(previous, current, 0.5, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].pos[0], 2.0);  // 2 sits behind 5 in the previous list, where the walk never looks
  EXPECT_EQ(out[1].pos[0], 1.0);
}

// Position and tilt scale with `x`, so boats built from 0 and 2 meet at the values of 1 when
// blended by half. `x` must not be negative, since it is cast to an unsigned seat number.
BoatView boat_view(std::uint32_t index, double x, double heading, double phase) {
  BoatView b;
  b.index = index;
  b.pos = {x, 0.5 * x, -x};
  b.heading = heading;
  b.pitch = 0.1 * x;
  b.roll = -0.1 * x;
  b.phase = phase;
  b.vx = x;
  b.seats = {static_cast<std::uint32_t>(x), 0};
  return b;
}

// The distance of two phases round the stroke cycle.
double stroke_gap(double a, double b) {
  const double d = std::fabs(a - b);
  // Taken the nearer way round: 0.05 and 2.55 are 2.5 apart as numbers but 0.1 apart in the cycle.
  return std::min(d, kStrokeCycle - d);
}

TEST(InterpolateBoatViews, BlendABoatFromThePreviousRecordOfItsNumber) {
  const std::vector<BoatView> previous = {boat_view(0, 0.0, 3.0, 1.0), boat_view(1, 0.0, 0.0, 1.0)};
  const std::vector<BoatView> current = {boat_view(0, 2.0, -3.0, 1.4), boat_view(1, 4.0, 1.0, 1.0)};
  std::vector<BoatView> out;
  interpolate_boat_views(previous, current, 0.5, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_DOUBLE_EQ(out[0].pos[0], 1.0);
  EXPECT_DOUBLE_EQ(out[0].pos[1], 0.5);
  EXPECT_DOUBLE_EQ(out[0].pos[2], -1.0);
  EXPECT_NEAR(out[0].heading, 3.0 + (2.0 * kPi - 6.0) / 2.0, 1e-12);
  EXPECT_DOUBLE_EQ(out[0].pitch, 0.1);
  EXPECT_DOUBLE_EQ(out[0].roll, -0.1);
  EXPECT_DOUBLE_EQ(out[0].phase, 1.2);
  // The other fields are the current record's.
  EXPECT_EQ(out[0].vx, 2.0);
  EXPECT_EQ(out[0].seats, current[0].seats);
  EXPECT_DOUBLE_EQ(out[1].pos[0], 2.0);
  EXPECT_DOUBLE_EQ(out[1].heading, 0.5);

  interpolate_boat_views(previous, current, 0.0, out);
  EXPECT_EQ(out[1].pos[0], 0.0);
  EXPECT_EQ(out[1].heading, 0.0);
  interpolate_boat_views(previous, current, 1.0, out);
  // Boat 1 can be compared whole: its earlier position, heading and tilt are 0 and its phase does
  // not change. Boat 0 could not, since its unwrapped heading ends near 3.283 where the current
  // view has -3.0.
  EXPECT_EQ(out[1], current[1]);
}

TEST(InterpolateBoatViews, CopyABoatWhosePlaceInThePreviousListIsMissingOrAnother) {
  struct Case {
    std::string_view name;
    std::vector<BoatView> previous;
    bool blended;
  };
  // The boat has index 2, so place 2 of the previous list is the one looked at. In the last row
  // its earlier view exists at place 0 but is not searched for, and the boat is copied.
  const std::vector<Case> cases = {
      {"the place holds the boat", {boat_view(0, 0, 0, 1), boat_view(1, 0, 0, 1), boat_view(2, 0, 0, 1)}, true},
      {"previous list too short", {boat_view(0, 0, 0, 1), boat_view(1, 0, 0, 1)}, false},
      {"no previous list", {}, false},
      {"the place holds another index", {boat_view(0, 0, 0, 1), boat_view(1, 0, 0, 1), boat_view(7, 0, 0, 1)}, false},
      {"the boat sits at another place", {boat_view(2, 0, 0, 1), boat_view(1, 0, 0, 1), boat_view(0, 0, 0, 1)}, false},
  };
  const BoatView now = boat_view(2, 6.0, 1.0, 2.0);
  for (const Case& c : cases) {
    std::vector<BoatView> out;
    interpolate_boat_views(c.previous, std::span(&now, 1), 0.5, out);
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_EQ(out[0] == now, !c.blended) << c.name;
    if (c.blended) {
      EXPECT_DOUBLE_EQ(out[0].pos[0], 3.0) << c.name;
    }
  }
}

TEST(InterpolateBoatViews, MoveTheStrokeTheShorterWayRoundTheCycle) {
  struct Case {
    std::string_view name;
    double before;
    double after;
    double alpha;
    double phase;
  };
  // From 2.5 to 0.1 the difference -2.4 becomes +0.2, and half of that reaches 2.6, which is 0.
  // The way back is -0.2, so at 0.75 the phase is -0.05, wrapped to 2.55. A step of half a cycle,
  // 1.3, stays forward, and 5.3 less two cycles is 0.1.
  const Case cases[] = {
      {"forward through the end of the cycle", 2.5, 0.1, 0.5, 0.0},
      {"forward, a quarter of the way", 2.5, 0.1, 0.25, 2.55},
      {"backward through the start", 0.1, 2.5, 0.25, 0.05},
      {"backward to the start", 0.1, 2.5, 0.5, 0.0},
      {"backward past the start", 0.1, 2.5, 0.75, 2.55},
      {"plain forward", 1.0, 2.0, 0.5, 1.5},
      {"exactly half a cycle goes forward", 0.2, 1.5, 0.5, 0.85},
      {"a phase from past the cycle", 5.3, 0.2, 0.0, 0.1},
      {"at weight 1 the current phase", 2.5, 0.1, 1.0, 0.1},
  };
  for (const Case& c : cases) {
    const BoatView before = boat_view(0, 0.0, 0.0, c.before);
    const BoatView after = boat_view(0, 0.0, 0.0, c.after);
    std::vector<BoatView> out;
    interpolate_boat_views(std::span(&before, 1), std::span(&after, 1), c.alpha, out);
    ASSERT_EQ(out.size(), 1u);
    // Rounding may put a phase meant as 0 a hair below 2.6, which a plain difference would call a
    // whole cycle off; the range is therefore checked on its own.
    EXPECT_LT(stroke_gap(out[0].phase, c.phase), 1e-12) << c.name << ": " << out[0].phase;
    EXPECT_GE(out[0].phase, 0.0) << c.name;
    EXPECT_LT(out[0].phase, kStrokeCycle) << c.name;
  }
}

TEST(ApplyOwnRecords, BlendThePlayerAndItsMountIntoTheDisplayedListById) {
  const std::vector<EntityView> previous = {being_view(3, {0, 0, 0}), being_view(5, {0, 0, 0}), being_view(9, {0, 0, 0})};
  const std::vector<EntityView> current = {being_view(3, {2, 0, 0}), being_view(5, {4, 0, 0}), being_view(9, {8, 0, 0})};
  // The displayed list holds the other beings as their play-out placed them, and an old record of 5.
  std::vector<EntityView> displayed = {being_view(1, {7, 7, 7}), being_view(5, {9, 9, 9}), being_view(12, {7, 7, 7})};

  // Record 5 is overwritten, its x going from 9 to 2, and 3 is inserted between 1 and 5. Being 9
  // is in both snapshots but neither id names it, so it stays out of the list.
  EXPECT_TRUE(apply_own_records(previous, current, 0.5, 5, 3, displayed));
  ASSERT_EQ(displayed.size(), 4u);
  const std::uint32_t ids[] = {1, 3, 5, 12};
  const double xs[] = {7.0, 1.0, 2.0, 7.0};
  for (std::size_t i = 0; i < displayed.size(); ++i) {
    EXPECT_EQ(displayed[i].id, ids[i]);
    EXPECT_EQ(displayed[i].pos[0], xs[i]) << "being " << ids[i];
  }

  // The same blend again changes nothing; another weight does.
  EXPECT_FALSE(apply_own_records(previous, current, 0.5, 5, 3, displayed));
  EXPECT_TRUE(apply_own_records(previous, current, 1.0, 5, 3, displayed));
  EXPECT_EQ(displayed[1], current[0]);
  EXPECT_EQ(displayed[2], current[1]);
}

TEST(ApplyOwnRecords, LeaveTheListAloneForIdsTheCurrentViewsLack) {
  const std::vector<EntityView> current = {being_view(3, {2, 0, 0})};
  const std::vector<EntityView> start = {being_view(1, {7, 7, 7}), being_view(4, {7, 7, 7})};
  std::vector<EntityView> displayed = start;
  // Displayed record 4 stays, since `current` has no 4 to blend toward; in the next call both ids
  // are 0, which stands for none.
  EXPECT_FALSE(apply_own_records({}, current, 0.5, 4, 0, displayed));
  EXPECT_FALSE(apply_own_records({}, current, 0.5, 0, 0, displayed));
  EXPECT_EQ(displayed, start);

  // Without a previous record the current one is shown as it is, at the front when its id is lowest.
  std::vector<EntityView> short_list = {being_view(4, {7, 7, 7})};
  // Player and mount share the id 3 here, so it is merged once and the list grows by one.
  EXPECT_TRUE(apply_own_records({}, current, 0.5, 3, 3, short_list));
  ASSERT_EQ(short_list.size(), 2u);
  EXPECT_EQ(short_list[0], current[0]);
  EXPECT_EQ(short_list[1].id, 4u);
}

}  // namespace
}  // namespace ov_sim::view
