/*
 * Exercises the near search, the door fade and the light easing directly on an `Interiors` value,
 * without a world, so each case fills in just the fields its function reads. The expected numbers
 * follow from the 38 m reach, the list limit of eight, the 0.6 s swing and the 1.2 s easing time.
 */
#include "ov_app/present/interiors/interiors.hpp"

#include "ov_app/testing/room_realm.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace ov_app::interiors {
namespace {

using ::testing::ElementsAre;

// A realm of one place whose buildings each have a 4 × 4 m plan with one room from height 0 to 3, the
// building anchors at `xs` along x.
ov_realm::Realm realm_with(const std::vector<double>& xs) {
  std::vector<std::array<double, 2>> origins;
  for (const double x : xs) origins.push_back({x, 0.0});
  return ov_app::testing::room_realm(origins);
}

// Marks buildings 0 to n - 1 of place 0 as in range; the search reads the keys and ignores the
// mapped value.
Interiors in_range(std::size_t n) {
  Interiors state;
  for (std::uint32_t b = 0; b < n; ++b) state.in_range.emplace(interior_key(0, b), 0);
  return state;
}

TEST(InteriorsNear, AViewerOnAWallLineIsInsideUpToThreeTenthsAboveTheTop) {
  const ov_realm::Realm realm = realm_with({0.0});
  struct Case {
    double y;
    bool inside;
  };
  for (const Case c : {Case{3.31, false}, Case{3.29, true}, Case{-0.29, true}, Case{-0.31, false}}) {
    Interiors state = in_range(1);
    // x = 4 lies exactly on the plan's edge, which counts as inside, so height alone decides each
    // case: the room spans 0 to 3, widened by 0.3 at both ends.
    find_near(state, &realm, {4.0, c.y, 2.0});
    EXPECT_EQ(state.inside_room, c.inside) << c.y;
    EXPECT_THAT(state.near, ElementsAre(0u)) << "a distance of 0 makes the list";
  }
}

TEST(InteriorsNear, TheEightNearestWithinReachMakeTheListTiesByKey) {
  // Ten interiors within reach, two of them at the same distance (a building on either side of the viewer).
  std::vector<double> xs{-9.0};
  for (int i = 0; i < 9; ++i) xs.push_back(5.0 + 3.5 * i);
  xs.push_back(200.0);  // out of reach
  const ov_realm::Realm realm = realm_with(xs);
  Interiors state = in_range(xs.size());
  state.in_range.emplace(interior_key(3, 0), 0);  // no such place: skipped
  // z = 2 falls within every plan's depth, so the distances run along x alone.
  find_near(state, &realm, {0.0, 0.0, 2.0});
  // Distances to the plans: building 0 (x −9..−5) 5 m, building 1 (x 5..9) 5 m, then 8.5, 12, ... 33.
  EXPECT_THAT(state.near, ElementsAre(0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u));
  EXPECT_EQ(state.candidates.size(), 10u) << "the one at 200 m and the unknown place are dropped";
  find_near(state, nullptr, {0.0, 0.0, 2.0});
  EXPECT_TRUE(state.near.empty()) << "no realm in use";
}

TEST(InteriorsDoors, ADoorOpenedAndShutWithinThreeTenthsSwingsHalfOpenThenGoes) {
  Interiors state;
  state.door_instances[7] = 77;
  const std::set<std::uint32_t> open{7};
  const std::set<std::uint32_t> shut;
  // Three steps of 1/6 bring the door to one half.
  for (int i = 0; i < 3; ++i) fade_doors(state, &open, 0.1);
  EXPECT_NEAR(state.door_openness.at(7), 0.5f, 1e-6);
  EXPECT_TRUE(state.changed_doors.contains(77u));
  // Two steps back leave about 1/6, so the entry must still be there.
  for (int i = 0; i < 2; ++i) fade_doors(state, &shut, 0.1);
  ASSERT_TRUE(state.door_openness.contains(7));
  // One step would nominally finish the swing; the second absorbs any rounding remainder, since
  // removal needs an openness of zero.
  for (int i = 0; i < 2; ++i) fade_doors(state, &shut, 0.1);
  EXPECT_FALSE(state.door_openness.contains(7)) << "removed once swung shut";
  EXPECT_TRUE(state.open_doors.empty());
  fade_doors(state, &open, 0.1);
  // Null differs from an empty set: the door stays listed as open and gains a second sixth.
  fade_doors(state, nullptr, 0.1);
  EXPECT_NEAR(state.door_openness.at(7), 2.0f / 6.0f, 1e-6) << "without a host the doors go on fading";
}

TEST(InteriorsLight, InsideARoomTheGainApproachesOnePointThreeByDayAndOneByNight) {
  for (const double time : {0.2, 0.7}) {
    Interiors state;
    state.inside_room = true;
    // A step equal to the easing time gives k of about 0.632: by day the gain reaches about 1.19,
    // while by night its target is the starting value 1.
    ease_light(state, time, 1.2);
    const double k = 1.0 - std::exp(-1.0);
    const double target = time < 0.46 ? 1.3 : 1.0;
    EXPECT_NEAR(state.light_gain, 1.0 + (target - 1.0) * k, 1e-5) << time;
    EXPECT_NEAR(state.indoor_weight, k, 1e-5) << time;
    for (int i = 0; i < 50; ++i) ease_light(state, time, 1.2);
    EXPECT_NEAR(state.light_gain, target, 1e-5) << time;
  }
  // Both times are the middle of a ramp, where the smooth step gives exactly one half.
  EXPECT_NEAR(day_factor(0.48), 0.5, 1e-9);
  EXPECT_NEAR(day_factor(0.98), 0.5, 1e-9);
  EXPECT_EQ(day_factor(0.96), 0.0);
}

}  // namespace
}  // namespace ov_app::interiors
