/*
 * Tests the region tint on small maps written as text and parsed back, so the map's own weights
 * take part in each blend. Uniform maps isolate one region's factors, and a split map checks the
 * mixing. Colour and shares do not depend on the patch noise and can be checked at single points,
 * while the leaning tint needs a walk across many.
 */
#include "ov_world/cover/region_tint.hpp"

#include "ov_world/sample/layer_writers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov_world::cover {
namespace {

// A parse error is recorded as a test failure, and an empty map is returned so the caller can
// carry on.
regions::RegionMap map_of(sample::RegionsText file) {
  auto map = regions::RegionMap::parse(sample::write_regions(file));
  if (!map) ADD_FAILURE() << map.error();
  return map.value_or(regions::RegionMap{});
}

// One region over a 4 × 4 map of 32 m cells.
regions::RegionMap uniform(const std::string& name) {
  return map_of({.names = {name}, .rows = {"0000", "0000", "0000", "0000"}});
}

void expect_triple(const std::array<double, 3>& got, const std::array<double, 3>& want) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << k;
}

TEST(RegionTint, WithoutAMapOnlyTheMoorShareFollowsTheName) {
  // "Moor" with a capital expects 0, which pins the name comparison as case-sensitive.
  for (const auto& [name, moor] : {std::pair{"moor", 1.0}, {"meadow", 0.0}, {"", 0.0}, {"Moor", 0.0}}) {
    SCOPED_TRACE(name);
    const RegionTint t = region_tint_at(nullptr, name, 123.0, -45.0);
    EXPECT_EQ(t.tint, (std::array<double, 3>{1, 1, 1}));
    EXPECT_EQ(t.colour, (std::array<double, 3>{1, 1, 1}));
    EXPECT_EQ(t.rock_share, 0.0);
    EXPECT_EQ(t.moor_share, moor);
  }
}

TEST(RegionTint, MeadowPatchesLeanBetweenItsTwoTints) {
  // Walk a line through a meadow: the patch noise must show both the plain and the fully leaned tint, and
  // nothing outside the span between them.
  const regions::RegionMap map = uniform("meadow");
  const std::array<double, 3> plain{1.12, 1.06, 0.82};
  const std::array<double, 3> leaned{1.12 * 1.35, 1.06 * 1.22, 0.82 * 0.7};
  bool saw_plain = false;
  bool saw_leaned = false;
  // The walk covers about 120 m in x and 44 m in z, several cells of both noise layers, while
  // staying inside the 128 m map.
  for (int k = 0; k < 4000; ++k) {
    const RegionTint t = region_tint_at(&map, "ignored", -60.0 + k * 0.03, 17.0 + k * 0.011);
    // The lean is recovered from red alone, then green and blue must fit that same value, which
    // shows that one lean drives all three channels.
    const double lean = (t.tint[0] - plain[0]) / (leaned[0] - plain[0]);
    ASSERT_GE(lean, -1e-12);
    ASSERT_LE(lean, 1.0 + 1e-12);
    for (std::size_t c = 1; c < 3; ++c) EXPECT_NEAR(t.tint[c], plain[c] + lean * (leaned[c] - plain[c]), 1e-12);
    // Below the band the lean is exactly 0, so equality works here; the full lean goes through
    // rounded products and needs a tolerance.
    saw_plain = saw_plain || lean == 0.0;
    saw_leaned = saw_leaned || std::fabs(lean - 1.0) < 1e-12;
  }
  EXPECT_TRUE(saw_plain);
  EXPECT_TRUE(saw_leaned);
}

TEST(RegionTint, MoorColoursAndShares) {
  const regions::RegionMap moor = uniform("moor");
  const RegionTint deep = region_tint_at(&moor, "", 10.0, 10.0);
  expect_triple(deep.colour, {1.22, 1.0, 0.74});
  EXPECT_NEAR(deep.moor_share, 1.0, 1e-12);
  // This bound has no tolerance because the share is capped at 1.
  EXPECT_LE(deep.moor_share, 1.0);
  // On the border of moor and meadow, half of each.
  const regions::RegionMap halves = map_of({.names = {"meadow", "moor"}, .rows = {"0011", "0011", "0011", "0011"}});
  const RegionTint border = region_tint_at(&halves, "", 0.0, 0.0);
  EXPECT_NEAR(border.moor_share, 0.5, 1e-12);
  // Halfway between the moor colour and 1s: (1.22 + 1) / 2 = 1.11 and (0.74 + 1) / 2 = 0.87.
  expect_triple(border.colour, {1.11, 1.0, 0.87});
}

TEST(RegionTint, RegionsWithoutFactorsAreNeutralWhateverTheNoise) {
  for (const std::string name : {"forest", "dark", "autumn", "urskogen", ""}) {
    SCOPED_TRACE(name);
    const regions::RegionMap map = map_of({.names = {name}, .rows = {"00", "00"}});
    for (int k = 0; k < 50; ++k) {
      // Passing "moor" as the name while expecting a moor share of 0 shows that the argument is
      // ignored once there is a map.
      const RegionTint t = region_tint_at(&map, "moor", k * 3.1, k * -2.3);
      expect_triple(t.tint, {1, 1, 1});
      EXPECT_EQ(t.rock_share, 0.0);
      EXPECT_EQ(t.moor_share, 0.0);
    }
  }
}

TEST(RegionTint, RockFactorOfTheRedStoneRegions) {
  // The region called "rock" has a rock factor of 0; only the red stone sets carry one.
  for (const auto& [name, rock] : {std::pair{"canyon", 0.3}, {"redrock", 0.3}, {"gorgefloor", 0.62}, {"rock", 0.0}}) {
    SCOPED_TRACE(name);
    const regions::RegionMap map = uniform(name);
    EXPECT_NEAR(region_tint_at(&map, "", 0, 0).rock_share, rock, 1e-12);
  }
}

TEST(RegionTint, AMapWithoutRowsUsesTheFirstName) {
  const regions::RegionMap moor = map_of({.size = "0", .names = {"moor", "meadow"}, .rows = {}});
  // The tint is left unchecked because it depends on the noise, which has no useful value at a NaN
  // position. Colour and moor share depend only on the region's name and share.
  for (const double x : {0.0, 1e5, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(x);
    const RegionTint t = region_tint_at(&moor, "", x, 7.0);
    EXPECT_NEAR(t.moor_share, 1.0, 1e-12);
    expect_triple(t.colour, {1.22, 1.0, 0.74});
  }
}

}  // namespace
}  // namespace ov_world::cover
