/*
 * Checks the list forms of the two probes, `solid_top_in` and `solid_hit_in`, on hand-built
 * solids, so no world is needed and the floor or ground height is passed in as a number. Many
 * cases sit on a limit or just beside it, which pins down whether the limit itself counts.
 */
#include "ov_sim/rules/solid_probes.hpp"

#include "ov_world/chunk_solids.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <vector>

namespace ov_sim::systems::law {
namespace {

// The probe's answer for no surface; infinities of one sign compare equal, so `EXPECT_EQ` can test
// for it.
constexpr double kNone = -std::numeric_limits<double>::infinity();

ground::Solid block(double base, double top, double radius = 1.0, std::optional<std::uint32_t> owner = {}) {
  ground::Solid s;
  s.base = base;
  s.top = top;
  s.radius = radius;
  s.link = owner;
  return s;
}

ground::Solid upright(double base, double top) {
  ground::Solid s = block(base, top);
  s.base_kind = ov_world::chunk_data::BaseKind{1};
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
  // With the top at 10.5, 10.2 + 0.3 just reaches it and 10.1 + 0.3 does not; in the third case
  // the floor is already at 10.5, and a top must lie above it.
  for (const Case& c : {Case{10.2, 0.0, 10.5}, Case{10.1, 0.0, kNone}, Case{10.2, 10.5, kNone}}) {
    EXPECT_EQ(solid_top_in(one, none, 0.0, 0.0, c.y, c.floor), c.top) << c.y << " " << c.floor;
  }
  const std::vector<ground::Solid> stacked = {block(10.0, 10.3), block(10.0, 10.45)};
  EXPECT_EQ(solid_top_in(stacked, none, 0.0, 0.0, 10.2, 0.0), 10.45);
}

TEST(SolidTop, ReachesTwelveCentimetresPastTheEdgeAndPassesOverTopsNobodyStandsOn) {
  const std::set<std::uint32_t> none;
  const std::vector<ground::Solid> one = {block(0.0, 0.2)};
  // Written as the probe forms it, radius plus slack, so both sides are equal and the edge still
  // counts.
  EXPECT_EQ(solid_top_in(one, none, 1.0 + 0.12, 0.0, 0.1, -1.0), 0.2) << "on the widened edge";
  EXPECT_EQ(solid_top_in(one, none, 1.13, 0.0, 0.1, -1.0), kNone);
  ground::Solid roof = block(0.0, 0.2);
  roof.climb = ov_world::chunk_data::ClimbSurface{2};
  const std::vector<ground::Solid> roofs = {roof};
  EXPECT_EQ(solid_top_in(roofs, none, 0.0, 0.0, 0.1, -1.0), kNone);
  EXPECT_TRUE(solid_hit_in(roofs, none, 0.0, 0.0, 0.1, 0.3, 0.0)) << "it still blocks";
}

TEST(SolidProbes, ThinSolidsCarryNobodyButStillBlockAndIgnoredOwnersNeverCount) {
  const std::set<std::uint32_t> none;
  const std::vector<ground::Solid> thin = {block(0.0, 0.5, 0.2)};
  // The top at 0.5 is within the step limit of 0.3 + 0.3, so the radius of 0.2, under 0.25, is
  // what rules it out.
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
  // The radii add up to 1.3, and a hit needs a distance below that.
  EXPECT_FALSE(solid_hit_in(one, none, 1.3, 0.0, 0.5, 0.3, 0.0)) << "the circles only touch";
  const std::vector<ground::Solid> endless = {block(0.0, std::numeric_limits<double>::infinity())};
  EXPECT_TRUE(solid_hit_in(endless, none, 0.0, 0.0, 50.0, 0.3, 0.0));
}

TEST(SolidHit, MeasuresABodyAboveTheGroundAgainstTheSolidsHeight) {
  const std::set<std::uint32_t> none;
  // A block 0.5 m high whose base lies 0.2 m above the ground: its height counts from the ground.
  const std::vector<ground::Solid> one = {block(1.0, 1.5)};
  EXPECT_TRUE(solid_hit_in(one, none, 0.0, 0.0, 1.25, 0.3, 0.8)) << "0.45 above the ground";
  // The body is below the block's top of 1.5, yet 1.35 − 0.8 = 0.55 is not under the height of
  // 0.5.
  EXPECT_FALSE(solid_hit_in(one, none, 0.0, 0.0, 1.35, 0.3, 0.8)) << "0.55 above the ground";
}

TEST(SolidHit, AnUprightSolidBlocksWithinItsHeightBandOnly) {
  const std::set<std::uint32_t> none;
  const std::vector<ground::Solid> post = {upright(0.0, 2.0)};
  struct Case {
    double y;
    bool hit;
  };
  // The band runs from 0 − 0.6, included, to 2 − 0.45 = 1.55, excluded.
  for (const Case& c : {Case{-0.5, true}, Case{-0.6, true}, Case{-0.7, false}, Case{1.5, true}, Case{1.55, false}}) {
    EXPECT_EQ(solid_hit_in(post, none, 0.0, 0.0, c.y, 0.3, 0.0), c.hit) << c.y;
  }
}

}  // namespace
}  // namespace ov_sim::systems::law
