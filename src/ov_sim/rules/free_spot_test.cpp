/*
 * Checks the free-spot search against a small hand-built world whose answers can be worked out by
 * hand. `SpotWorld` answers the three questions the search asks: bounds, water and nearby solids.
 * The first test probes single points on both sides of the limits; the other two follow the order
 * of the ring points, around solids and then at the world's edge. Calls can share one scratch list
 * because `solids_near` empties it first.
 */
#include "ov_sim/rules/free_spot.hpp"

#include "ov_sim/empty_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace ov_sim::rules::free_spot_cases {
namespace {

using free_spot::find_free_spot;
using free_spot::Spot;
using free_spot::spot_is_free;

// A flat plain with an optional bounds box, round ponds and round solids, each answered as the world access
// answers them.
class SpotWorld : public EmptyWorld {
 public:
  struct Pond {
    double x, z, radius;
  };
  std::optional<ground::Rect> box{};
  std::vector<Pond> ponds{};
  std::vector<ground::Solid> posts{};

  bool outside_bounds(double x, double z, double margin) const override {
    if (!box) return false;
    // A negative margin shrinks the box: with −2, a max_x of 50 rejects x above 48, while 48
    // itself passes.
    return x < box->min_x - margin || x > box->max_x + margin || z < box->min_z - margin || z > box->max_z + margin;
  }
  bool open_water(double x, double z) const override {
    for (const Pond& p : ponds) {
      if (std::hypot(x - p.x, z - p.z) < p.radius) return true;
    }
    return false;
  }
  void solids_near(double x, double z, double r, std::vector<ground::Solid>& out) const override {
    out.clear();
    for (const ground::Solid& s : posts) {
      // The reach counts from the solid's rim, so with the search's 0.7 a solid of radius 1 is
      // listed up to 1.7 m from its centre.
      if (std::hypot(x - s.x, z - s.z) < r + s.radius) out.push_back(s);
    }
  }
};

ground::Solid post(double x, double z, double radius) {
  ground::Solid s;
  s.x = x;
  s.z = z;
  s.radius = radius;
  return s;
}

TEST(FreeSpot, OnePointIsFreeOnlyInsideTheEdgeMarginOutOfWaterAndClearOfSolids) {
  struct Case {
    const char* name;
    double x, z;
    bool free;
  };
  SpotWorld world;
  world.box = ground::Rect{.min_x = -50.0, .min_z = -50.0, .max_x = 50.0, .max_z = 50.0};
  world.ponds = {{.x = -20.0, .z = -20.0, .radius = 3.0}};
  world.posts = {post(20.0, 20.0, 1.0)};
  // The last case is within the 1.7 m lookup, so the post is listed and the room test (1.65
  // against 1.6) decides.
  const Case cases[] = {
      {"2.1 m inside the edge", 47.9, 0.0, true},
      {"1.9 m inside the edge", 48.1, 0.0, false},
      {"1.9 m inside the low edge", 0.0, -48.1, false},
      {"in a pond", -20.0, -19.0, false},
      {"beside the pond", -20.0, -16.5, true},
      {"1.55 m from a solid of radius 1 (1.55 < 1.6)", 20.0, 21.55, false},
      {"1.65 m from it", 20.0, 21.65, true},
  };
  std::vector<ground::Solid> scratch;
  for (const Case& c : cases) EXPECT_EQ(spot_is_free(world, c.x, c.z, scratch), c.free) << c.name;

  SpotWorld unbounded;
  EXPECT_TRUE(spot_is_free(unbounded, 1e9, -1e9, scratch)) << "a world without bounds never rejects for them";
}

TEST(FreeSpot, TheSearchTriesThePointThenTwelvePointsARingFromTheStartAngle) {
  struct Case {
    const char* name;
    std::vector<ground::Solid> posts;
    double start_angle;
    std::optional<Spot> want;
  };
  // In the third case the post at (4.7, 8.3) lies 0.32 m from the first ring point (5, 8.2) but
  // 0.94 m from the second, so only the first is blocked. The wide solid blocks up to 5.6 m, past
  // the outer ring of 4.4 m.
  const Case cases[] = {
      {"a free point comes back unchanged", {}, 0.0, Spot{5.0, 7.0}},
      {"the point taken: the first of ring 1.2 lies along +z", {post(5.0, 7.0, 0.0)}, 0.0, Spot{5.0, 8.2}},
      {"the first of the ring taken too: the second, 30 degrees on",
       {post(5.0, 7.0, 0.0), post(4.7, 8.3, 0.0)},
       0.0,
       Spot{5.6, 7.0 + 1.2 * std::cos(std::numbers::pi / 6.0)}},
      {"a start angle of 90 degrees starts the ring along +x", {post(5.0, 7.0, 0.0)}, std::numbers::pi / 2.0,
       Spot{6.2, 7.0}},
      {"all 49 points under one wide solid", {post(5.0, 7.0, 5.0)}, 0.0, std::nullopt},
  };
  std::vector<ground::Solid> scratch;
  for (const Case& c : cases) {
    SpotWorld world;
    world.posts = c.posts;
    const std::optional<Spot> got = find_free_spot(world, 5.0, 7.0, c.start_angle, scratch);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    // The assertion above ends the test on a mismatch, so here both are empty.
    if (!got) continue;
    EXPECT_NEAR(got->x, c.want->x, 1e-4) << c.name;
    EXPECT_NEAR(got->z, c.want->z, 1e-4) << c.name;
  }
}

TEST(FreeSpot, TheEdgeMarginPushesASpotInwardsAlongTheRings) {
  SpotWorld world;
  world.box = ground::Rect{.min_x = -10.0, .min_z = -10.0, .max_x = 10.0, .max_z = 10.0};
  std::vector<ground::Solid> scratch;
  // (7.5, 0) lies 2.5 m inside: taken as it is. (8.5, 0) lies 1.5 m inside: the first ring point along +z stays
  // at x 8.5 and is rejected too, and so on until a point with x at most 8 comes up.
  EXPECT_EQ(find_free_spot(world, 7.5, 0.0, 0.0, scratch), (Spot{7.5, 0.0}));
  // The ring turns 30 degrees a step; at 210 degrees x is 8.5 − 0.6 = 7.9, the first value not
  // above 8.
  const std::optional<Spot> moved = find_free_spot(world, 8.5, 0.0, 0.0, scratch);
  ASSERT_TRUE(moved.has_value());
  EXPECT_LE(moved->x, 8.0);
  EXPECT_NEAR(std::hypot(moved->x - 8.5, moved->z), 1.2, 1e-9) << "still on the first ring";
}

}  // namespace
}  // namespace ov_sim::rules::free_spot_cases
