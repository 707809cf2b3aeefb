/*
 * Checks the building lookup, the displacement terms, the lattice noise and the instance
 * transforms against values worked out by hand or apart from the code. Some tests plan real houses
 * through `plan_settling`, so the intervals and records come from the planner. Others start from a
 * record with all deformation switched off and turn on one term at a time, which makes each
 * expected number easy to derive. The lookup's z ranges are checked by comparing two sets that
 * differ only in those ranges.
 */
#include "ov_buildings/settle_warp.hpp"

#include "ov_buildings/internal/ridge_frame.hpp"
#include "ov_buildings/sample/kit_fixtures.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string_view>

namespace ov_buildings::settle {
namespace {

using sample::add_box;
using sample::add_house;
using sample::translation;
using sample::turned;

// A record of the default house at the chunk origin with every deformation switched off: centre (4, 3),
// axis +x, box along -4..4, lateral -3..3, height 0..6, eave 3.
BuildingSettle still_house() {
  BuildingSettle r;
  r.centre = {4, 3};
  r.axis = {1, 0};
  r.frame = translation(0, 0, 0);
  r.placement.linear = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  r.inverse = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The order is along, lateral, height. With the centre at (4, 3), along -4..4 is chunk x 0..8
  // and lateral -3..3 is chunk z 0..6.
  r.min = {-4, -3, 0};
  r.max = {4, 3, 6};
  r.eave = 3;
  r.ridge = 6;
  r.half_length = 4;
  r.half_width = 3;
  r.wall_line = 2.6;
  r.noise_offsets = {{{1.5, 2.5, 3.5}, {10.25, 20.5, 30.75}, {45.1, 60.2, 75.3}, {5.5, 6.5, 7.5}}};
  return r;
}

SettleSet planned(std::initializer_list<float> xs) {
  draws::KitDraws list;
  for (float x : xs) {
    // The frame goes in first, because the house refers to it by index.
    list.frames.push_back(translation(x, 0, 0));
    add_house(list, static_cast<std::uint32_t>(list.frames.size() - 1));
  }
  return plan_settling(list);
}

TEST(FindSettle, FindsTheBuildingAroundAPoint) {
  const SettleSet set = planned({0});
  struct Case {
    std::string_view name;
    std::array<float, 3> point;
    bool found;
  };
  // The cases come in pairs either side of each margin, so a changed margin shows up as a single
  // named case.
  const Case cases[] = {
      {"inside", {4, 3, 3}, true},
      {"0.6 m below", {4, -0.6f, 3}, false},
      {"0.4 m below", {4, -0.4f, 3}, true},
      {"1.6 m above the top", {4, 7.6f, 3}, false},
      {"1.4 m above the top", {4, 7.4f, 3}, true},
      {"0.3 m outside the footprint", {8.3f, 1, 3}, true},
      {"0.5 m outside the footprint", {8.5f, 1, 3}, false},
      {"beyond every interval", {40, 1, 3}, false},
  };
  for (const Case& c : cases) {
    const BuildingSettle* found = find_settle(set, c.point);
    EXPECT_EQ(found != nullptr, c.found) << c.name;
    if (found != nullptr) {
      // Compares addresses: the lookup must return the record inside the set, not a copy.
      EXPECT_EQ(found, &*set.records[0]) << c.name;
    }
  }
}

TEST(FindSettle, TheDeeperBoxWinsAndTiesGoToTheLaterInterval) {
  const SettleSet set = planned({0, 6});  // boxes x 0..8 and 6..14
  // The tie below is only meaningful if the second house also has the later interval.
  ASSERT_EQ(set.intervals[1].frame, 1u);
  EXPECT_EQ(find_settle(set, {6.5f, 1, 3}), &*set.records[0]);  // 1.5 m inside the first, 0.5 m the second
  // Here the depths are swapped: 0.5 m inside the first and 1.5 m inside the second.
  EXPECT_EQ(find_settle(set, {7.5f, 1, 3}), &*set.records[1]);
  EXPECT_EQ(find_settle(set, {7, 1, 3}), &*set.records[1]);  // 1 m inside both
}

// Where `p` points into `set`'s records, or -1 for none.
std::ptrdiff_t record_index(const SettleSet& set, const BuildingSettle* p) {
  for (std::size_t i = 0; i < set.records.size(); ++i) {
    // An index rather than an address, so that results from a set and from its copy can be
    // compared. Empty slots are passed over.
    if (set.records[i] && &*set.records[i] == p) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The z ranges only spare work: with them, the lookup finds what the full test alone finds, also for points
// a hair either side of the widened box's faces, in turned, scaled and sheared frames.
TEST(FindSettle, TheZRangesNeverTurnAwayAPointTheFullTestTakes) {
  draws::KitDraws list;
  list.frames = {turned(0, 0, 0, 0),    turned(30, 5, 0, 2),     turned(90, 12, 1, -3),
                 turned(137, -4, 0, 9), turned(211, 20, -2, 20), {1.3f, 0, 0.2f, 3, 0, 1, 0.05f, 0, 0.1f, 0, 0.9f, 14}};
  for (std::uint32_t f = 0; f < list.frames.size(); ++f) add_house(list, f);
  const SettleSet set = plan_settling(list);
  // A copy whose z ranges are opened to infinity below, so that only the full test decides there.
  SettleSet full = set;
  for (SettleInterval& interval : full.intervals) {
    ASSERT_TRUE(std::isfinite(interval.z_start) && std::isfinite(interval.z_end)) << interval.frame;
    // Keeps the test from passing emptily: a huge range would never turn a point away.
    EXPECT_LT(interval.z_end - interval.z_start, 40.0) << interval.frame;
    interval.z_start = -std::numeric_limits<double>::infinity();
    interval.z_end = std::numeric_limits<double>::infinity();
  }

  // The fixed seed makes runs repeatable with a given standard library; the distribution's exact
  // output may differ between libraries.
  std::mt19937_64 random(117);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  std::size_t found = 0;
  auto check = [&](const std::array<float, 3>& p) {
    const std::ptrdiff_t with = record_index(set, find_settle(set, p));
    // A failed assertion leaves only this lambda, so the loops go on to the next point.
    ASSERT_EQ(with, record_index(full, find_settle(full, p))) << p[0] << " " << p[1] << " " << p[2];
    found += with >= 0;
  };
  for (const auto& slot : set.records) {
    ASSERT_TRUE(slot);
    const BuildingSettle& r = *slot;
    const internal::SettleSpace space(r);
    const double lo[3] = {r.min[0] - internal::kFindOutside, r.min[1] - internal::kFindOutside,
                          r.min[2] - internal::kFindBelow};
    const double hi[3] = {r.max[0] + internal::kFindOutside, r.max[1] + internal::kFindOutside,
                          r.max[2] + internal::kFindAbove};
    for (int n = 0; n < 4000; ++n) {
      double q[3];
      // Reaches half a unit past the widened box on every side, so that both accepted and rejected
      // points occur.
      for (int a = 0; a < 3; ++a) q[a] = uniform(lo[a] - 0.5, hi[a] + 0.5);
      // Half the points sit on a face of the widened box, within a few micrometres.
      if (n % 2 == 0) {
        // Twelve steps of n visit all six faces: n = 0, 2, 4 take the low face of axes 0, 1, 2,
        // and n = 6, 8, 10 the high ones.
        const int a = n / 2 % 3;
        q[a] = (n / 6 % 2 == 0 ? lo[a] : hi[a]) + uniform(-4e-6, 4e-6);
      }
      // The lookup takes floats, and this rounding alone can move a coordinate near 20 by about a
      // micrometre, comparable to the jitter around the faces.
      check(internal::to_f32(space.ridge_to_chunk({q[0], q[1], q[2]})));
    }
  }
  for (int n = 0; n < 4000; ++n) {
    check({static_cast<float>(uniform(-15, 35)), static_cast<float>(uniform(-4, 12)),
           static_cast<float>(uniform(-20, 40))});
  }
  // Without this, two lookups that both found nothing would agree and pass.
  EXPECT_GT(found, 8000u);  // the face points are about half inside
}

TEST(FindSettle, AFrameTooLargeOrTooSkewedForCertainRoomHasNoZRange) {
  const draws::Matrix frames[] = {translation(2e6f, 0, 0), {300, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
  for (const draws::Matrix& frame : frames) {
    draws::KitDraws list;
    list.frames = {frame};
    add_house(list, 0);
    const SettleSet set = plan_settling(list);
    ASSERT_EQ(set.intervals.size(), 1u);
    // With infinite bounds the z comparisons in `find_settle` never skip the building, so the full
    // test decides.
    EXPECT_EQ(set.intervals[0].z_start, -std::numeric_limits<double>::infinity()) << frame[0];
    EXPECT_EQ(set.intervals[0].z_end, std::numeric_limits<double>::infinity()) << frame[0];
  }
}

TEST(SettleOffset, LeavesPointsAtOrBelowTheBaseWhereTheyAre) {
  const SettleSet set = planned({0});
  const BuildingSettle& r = *set.records[0];
  // With no noise amplitude the loop below would not show that noise stops at the base.
  ASSERT_GT(r.body_amp, 0.0);
  for (const std::array<double, 3> p : {std::array<double, 3>{1, 0, 2}, {7.5, -0.3, 5.5}, {4, 0, 3}}) {
    // The heights are 0, -0.3 and 0, where the displacement is zero. The comparison allows a few
    // units in the last place for the trip through the ridge frame and back.
    const auto moved = warp_point(r, p);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(moved[k], p[k]);
  }
  const std::array<double, 3> above{1, 2, 2};
  EXPECT_NE(warp_point(r, above), above);
}

TEST(SettleOffset, BareBuildingsOnlyTaper) {
  draws::KitDraws list;
  list.frames = {translation(0, 0, 0)};
  add_box(list, 0, {6, 3, 4, 0, 1.5f, 0}, 2);
  // Copies the record out, because the planned set is a temporary that ends with this statement.
  const BuildingSettle r = *plan_settling(list).records[0];
  ASSERT_EQ(r.style, SettleStyle::Bare);
  // At ridge height (3 m) the point moves in by taper times its distance from the centre line.
  const auto moved = warp_point_smooth(r, {2, 3, 1});
  EXPECT_NEAR(moved[0], 2 - 0.015 * 2, 1e-12);
  // Taper moves points only sideways, so the height is expected exactly.
  EXPECT_EQ(moved[1], 3.0);
  EXPECT_NEAR(moved[2], 1 - 0.015 * 1, 1e-12);
  // Halfway up, half of that.
  const auto half = warp_point_smooth(r, {2, 1.5, 1});
  EXPECT_NEAR(half[0], 2 - 0.015 * 0.5 * 2, 1e-12);
}

TEST(SettleOffset, TheRidgeSagsMostInTheMiddle) {
  BuildingSettle r = still_house();
  r.sag = 0.5;
  // At height 6.3, which is ridge + 0.3, the height ramp is 1, so what remains is the shape along
  // and across the roof.
  auto dh = [&r](double a, double l) { return settle_offset(r, {a, l, 6.3}, false).offset[2]; };
  EXPECT_DOUBLE_EQ(dh(0, 0), -0.5);
  // Halfway to the end c is 0.5, and 1 - c² leaves 0.75 of the sag.
  EXPECT_DOUBLE_EQ(dh(2, 0), -0.5 * 0.75);
  EXPECT_EQ(dh(4, 0), 0.0);
  EXPECT_EQ(dh(-5, 0), 0.0);
  // 3.8 is the half width plus 0.8, where the lateral fade has reached its end; at 3.4 it is
  // halfway.
  EXPECT_EQ(dh(0, 3.8), 0.0);
  EXPECT_LT(dh(0, 3.4), 0.0);
  // Below the eaves nothing sags.
  EXPECT_EQ(settle_offset(r, {0, 0, 3}, false).offset[2], 0.0);
}

TEST(SettleOffset, AttachedSidesHoldStill) {
  BuildingSettle r = still_house();
  r.lean = {0.05, 0.02};
  r.taper = 0.05;
  r.body_amp = 0.1;
  r.attached[PlusAlong] = true;
  const SettleOffset on_face = settle_offset(r, {4, 1, 2}, true);
  EXPECT_EQ(on_face.factor, 0.0);
  EXPECT_EQ(on_face.offset, (std::array<double, 3>{0, 0, 0}));
  const SettleOffset near = settle_offset(r, {3.25, 1, 2}, true);
  // 0.75 from the face over a ramp of 1.5 is 0.5, which smoothstep maps to itself.
  EXPECT_EQ(near.factor, 0.5);
  const SettleOffset free = settle_offset(r, {0, 1, 2}, true);
  EXPECT_EQ(free.factor, 1.0);
  // The same point with no side attached gives the raw displacement, so the check isolates the
  // factor from the other terms.
  const SettleOffset unscaled = [&] {
    BuildingSettle loose = r;
    loose.attached = {};
    return settle_offset(loose, {3.25, 1, 2}, true);
  }();
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(near.offset[k], unscaled.offset[k] * 0.5);
}

TEST(GradientNoise, GivesTheSameBitsAsAnIndependentEvaluation) {
  // Values of the same lattice hash, gradients, fade and interpolation order, computed apart from this code.
  EXPECT_EQ(gradient_noise({0.5, 0.5, 0.5}), 0.125);
  // The hexadecimal literals leave no tolerance, so even a reordered sum that rounds differently
  // fails. The negative coordinates cover cells that wrap in unsigned arithmetic.
  EXPECT_EQ(gradient_noise({1.25, -3.75, 10.125}), -0x1.746fc25700000p-2);
  EXPECT_EQ(gradient_noise({-7.3, 2.9, 0.01}), -0x1.7284856018979p-2);
  EXPECT_EQ(gradient_noise({45.1, 60.2, 75.3}), 0x1.9c3cec44bed22p-3);
}

TEST(GradientNoise, IsZeroOnTheLatticeSmoothAndBounded) {
  EXPECT_EQ(gradient_noise({0, 0, 0}), 0.0);
  // On a lattice point the fractions and blend weights are 0, so only the nearest corner counts,
  // and its offset is zero.
  EXPECT_EQ(gradient_noise({3, -7, 12}), 0.0);
  double largest = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::array<double, 3> p{i * 0.137, i * 0.071 - 40, i * 0.291};
    const double n = gradient_noise(p);
    largest = std::max(largest, std::fabs(n));
    // A jump at a cell border would show here: a step of 1e-7 may change the value by at most
    // 1e-5.
    EXPECT_NEAR(gradient_noise({p[0] + 1e-7, p[1], p[2]}), n, 1e-5);
  }
  EXPECT_LE(largest, 1.5);
  EXPECT_GT(largest, 0.2);
  // Far and non-finite inputs saturate instead of failing.
  EXPECT_TRUE(std::isfinite(gradient_noise({1e30, -1e30, 5.5})));
}

// Compares two rotations given as unit quaternions of either sign.
void expect_same_rotation(const std::array<float, 4>& a, const std::array<float, 4>& b, float tolerance) {
  // The dot product is the cosine of half the angle between the rotations, and its absolute value
  // treats q and -q as equal. Near 1 it is flat: a tolerance of 1e-6 still admits about 0.003 rad.
  const float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  EXPECT_NEAR(std::fabs(d), 1.0f, tolerance);
}

TEST(WarpInstance, AStillBuildingLeavesTransformsAsTheyAre) {
  const BuildingSettle r = still_house();
  const float h = std::sqrt(0.5f);
  const std::array<float, 4> rotation{0, h, 0, h};  // 90° about y
  // `SpanThick` is left out because it changes the scales even of a still building with a roof.
  for (const WarpMode mode : {WarpMode::Span, WarpMode::Plain}) {
    const InstanceTransform t = warp_instance(r, {2, 1, 3}, rotation, {1.5f, 2, 0.5f}, mode);
    expect_same_rotation(t.rotation, rotation, 1e-6f);
    EXPECT_NEAR(t.position[0], 2, 1e-6);
    EXPECT_NEAR(t.position[1], 1, 1e-6);
    EXPECT_NEAR(t.position[2], 3, 1e-6);
    EXPECT_NEAR(t.scale[0], 1.5, 1e-6);
    EXPECT_NEAR(t.scale[1], 2, 1e-6);
    EXPECT_NEAR(t.scale[2], 0.5, 1e-6);
  }
  const std::array<double, 3> p{1.25, 2.5, 4.75};
  // Exact equality needs coordinates that binary floating point holds exactly, as these are.
  EXPECT_EQ(warp_point(r, p), p);
}

TEST(WarpInstance, AZeroScaleKeepsTheInputAxisAndATinySignedScale) {
  const BuildingSettle r = still_house();
  const float h = std::sqrt(0.5f);
  const std::array<float, 4> rotation{0, 0, h, h};  // 90° about z
  // The two zeros compare equal, so only the sign bit tells them apart; the sign must survive into
  // the output scale.
  for (const float zero : {0.0f, -0.0f}) {
    const InstanceTransform t = warp_instance(r, {2, 1, 3}, rotation, {2, zero, 3}, WarpMode::Plain);
    expect_same_rotation(t.rotation, rotation, 1e-6f);
    EXPECT_EQ(t.scale[1], std::signbit(zero) ? -1e-6f : 1e-6f);
    EXPECT_NEAR(t.scale[0], 2, 1e-6);
  }
}

TEST(WarpInstance, SpanThickThickensCrossSectionsOfRoofedBuildings) {
  BuildingSettle r = still_house();
  const std::array<float, 4> identity{0, 0, 0, 1};
  const InstanceTransform thick = warp_instance(r, {1, 1, 1}, identity, {2, 1, 10}, WarpMode::SpanThick);
  // The length along x is never thickened, only the cross-section.
  EXPECT_NEAR(thick.scale[0], 2, 1e-6);
  EXPECT_NEAR(thick.scale[1], 1.3, 1e-6);
  // t is 1.6, where adding 0.05 is less than adding 30%: 10 · 1.65 / 1.6 = 10.3125.
  EXPECT_NEAR(thick.scale[2], 10.3125, 1e-5);
  r.style = SettleStyle::Bare;
  const InstanceTransform bare = warp_instance(r, {1, 1, 1}, identity, {2, 1, 10}, WarpMode::SpanThick);
  EXPECT_NEAR(bare.scale[1], 1, 1e-6);
  EXPECT_NEAR(bare.scale[2], 10, 1e-5);
}

TEST(WarpInstance, FollowsTheLeanOfTheBuilding) {
  BuildingSettle r = still_house();
  r.lean = {0.1, 0};
  const std::array<float, 4> identity{0, 0, 0, 1};
  const InstanceTransform t = warp_instance(r, {4, 2, 3}, identity, {1, 1, 1}, WarpMode::Plain);
  // The position moves 0.1 m along per metre of height; the upright axis grows with its tilt, and the
  // rotation keeps x and makes y perpendicular to it.
  EXPECT_NEAR(t.position[0], 4.2, 1e-6);
  // The unit y axis becomes (0.1, 1, 0), because its upper end moves 0.1 further than its lower
  // end.
  EXPECT_NEAR(t.scale[1], std::sqrt(1.01), 1e-6);
  EXPECT_NEAR(t.scale[0], 1, 1e-6);
  expect_same_rotation(t.rotation, identity, 1e-6f);

  // In the span modes the x axis runs from the warped position to the warped far end.
  const InstanceTransform span = warp_instance(r, {4, 2, 3}, {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}, {2, 1, 1},
                                               WarpMode::Span);  // x axis turned up
  // The ends lie at heights 2 and 4 and move by 0.2 and 0.4, so the piece spans 2 up and 0.2
  // along.
  EXPECT_NEAR(span.scale[0], std::sqrt(2 * 2 + 0.2 * 0.2), 1e-6);
}

}  // namespace
}  // namespace ov_buildings::settle
