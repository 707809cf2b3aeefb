/*
 * Checks the list versions of the solid probes with hand-made solids centred on the origin, so no
 * world is needed. The cases sit on the exact limits of step height, thickness and overlap.
 */
#include "ov_sim/systems/law/solids.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace ov_sim::systems::law {
namespace {

constexpr double kNone = -std::numeric_limits<double>::infinity();

ground::Solid block(double base, double top, double radius = 1.0, std::optional<std::uint32_t> owner = {}) {
  ground::Solid s;
  s.base = base;
  s.top = top;
  s.radius = radius;
  s.link = owner;
  return s;
}

TEST(SolidTop, StepsAtMostThirtyCentimetresUpAboveTheFloor) {
  const std::set<std::uint32_t> none;
  const std::vector<ground::Solid> one = {block(10.0, 10.5)};
  struct Case {
    double y;
    double floor;
    double top;
  };
  // From 10.2 the reach is 10.5, just enough; from 10.1 it is 10.4, too low. A floor at 10.5
  // equals the top, and a surface must be strictly above the floor.
  for (const Case& c : {Case{10.2, 0.0, 10.5}, Case{10.1, 0.0, kNone}, Case{10.2, 10.5, kNone}}) {
    EXPECT_EQ(solid_top_in(one, none, 0.0, 0.0, c.y, c.floor), c.top) << c.y << " " << c.floor;
  }
  // Both tops are within reach and the lower comes first, so taking the first match would fail.
  const std::vector<ground::Solid> stacked = {block(10.0, 10.3), block(10.0, 10.45)};
  EXPECT_EQ(solid_top_in(stacked, none, 0.0, 0.0, 10.2, 0.0), 10.45);
}

TEST(SolidProbes, ThinSolidsCarryNobodyButStillBlockAndIgnoredOwnersNeverCount) {
  const std::set<std::uint32_t> none;
  const std::vector<ground::Solid> thin = {block(0.0, 0.5, 0.2)};
  EXPECT_EQ(solid_top_in(thin, none, 0.0, 0.0, 0.3, -1.0), kNone);
  EXPECT_TRUE(solid_hit_in(thin, none, 0.0, 0.0, 0.1, 0.3, 0.0));
  const std::vector<ground::Solid> owned = {block(0.0, 0.5, 1.0, 7)};
  const std::set<std::uint32_t> seven = {7};
  EXPECT_EQ(solid_top_in(owned, seven, 0.0, 0.0, 0.3, -1.0), kNone);
  EXPECT_FALSE(solid_hit_in(owned, seven, 0.0, 0.0, 0.1, 0.3, 0.0));
}

TEST(SolidHit, BlocksBelowTheSurfaceAndWhereTheCirclesOverlap) {
  const std::set<std::uint32_t> none;
  const std::vector<ground::Solid> one = {block(0.0, 1.0)};
  EXPECT_TRUE(solid_hit_in(one, none, 1.2, 0.0, 0.9, 0.3, 0.0));
  EXPECT_FALSE(solid_hit_in(one, none, 1.2, 0.0, 1.0, 0.3, 0.0)) << "standing on it";
  // The distance 1.3 equals the radii's sum, 0.3 + 1.0, and blocking needs a smaller one.
  EXPECT_FALSE(solid_hit_in(one, none, 1.3, 0.0, 0.5, 0.3, 0.0)) << "the circles only touch";
  const std::vector<ground::Solid> endless = {block(0.0, std::numeric_limits<double>::infinity())};
  EXPECT_TRUE(solid_hit_in(endless, none, 0.0, 0.0, 50.0, 0.3, 0.0));
}

}  // namespace
}  // namespace ov_sim::systems::law
