/*
 * Checks the colour lookups with expected values worked out from the table rows. The tint tests
 * fill a fresh `GroundTintSums`, set its shading value, add one or more regions and compare the
 * sums; the flower test compares colours directly.
 */
#include "ov_world/ground_colours.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace ov_world::ground {
namespace {

TEST(RegionGroundTint, LeansTintATowardItsTargetAsShadingRises) {
  struct Case {
    const char* name;
    double v;
    std::array<float, 3> tint_a;
  };
  // Meadow leans from 0.62 to 0.78: fully at 1, not at all at 0.5, halfway (smoothstep 0.5) at 0.7.
  const Case cases[] = {
      {"full lean", 1.0, {1.512f, 1.2932f, 0.574f}},
      {"no lean", 0.5, {1.12f, 1.06f, 0.82f}},
      {"half lean", 0.7, {1.12f * 1.175f, 1.06f * 1.11f, 0.82f * 0.85f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GroundTintSums sums;
    sums.v = c.v;
    region_ground_tint(sums, "meadow", 1.0f);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(sums.tint_a[k], c.tint_a[k]) << k;
  }
}

TEST(RegionGroundTint, AddsEveryTermWeighted) {
  GroundTintSums sums;
  // A shading value of 0 lies below the lean of both regions, so tint A enters with its plain
  // table values.
  sums.v = 0.0;
  // Starting above zero shows that the calls add to the sums and do not overwrite them.
  sums.red = 0.5f;
  region_ground_tint(sums, "moor", 0.5f);
  region_ground_tint(sums, "redrock", 0.25f);
  EXPECT_FLOAT_EQ(sums.grass[1], 0.5f * 0.13f + 0.25f * 0.155f);
  EXPECT_FLOAT_EQ(sums.tint_b[0], 0.5f * 1.22f + 0.25f);
  EXPECT_FLOAT_EQ(sums.tint_b[2], 0.5f * 0.74f + 0.25f);
  EXPECT_FLOAT_EQ(sums.red, 0.5f + 0.25f * 0.3f);
  EXPECT_FLOAT_EQ(sums.tint_a[1], 0.5f * 1.42f + 0.25f * 1.0f);
}

TEST(RegionGroundTint, UnlistedNamesTakeTheNeutralRow) {
  for (const std::string_view name : {"dark", "lake", "glowcap", "urskogen", ""}) {
    SCOPED_TRACE(name);
    GroundTintSums sums;
    // This value is halfway through the neutral row's window of 0.92 to 1.08, yet tint A stays at
    // the weight of 2 because the target is 1.
    sums.v = 1.0;
    region_ground_tint(sums, name, 2.0f);
    EXPECT_EQ(sums.grass, (std::array<float, 3>{0.132f, 0.31f, 0.072f}));
    EXPECT_EQ(sums.tint_a, (std::array<float, 3>{2, 2, 2}));
    EXPECT_EQ(sums.tint_b, (std::array<float, 3>{2, 2, 2}));
    EXPECT_EQ(sums.red, 0.0f);
  }
}

TEST(FlowerColour, GroupsPlantsByColourWithADefault) {
  struct Case {
    std::string_view plant;
    std::array<float, 3> colour;
  };
  // Two rows expect the default: "foxglove" is not in the table, and "oxeyedaisy" differs from its
  // entry in one capital letter.
  const Case cases[] = {
      {"iris", {0.3f, 0.17f, 0.52f}},      {"harebell", {0.3f, 0.17f, 0.52f}}, {"oxeyeDaisy", {0.72f, 0.72f, 0.64f}},
      {"buttercup", {0.72f, 0.52f, 0.08f}}, {"cranesbill", {0.55f, 0.22f, 0.45f}}, {"foxglove", {0.58f, 0.1f, 0.07f}},
      {"oxeyedaisy", {0.58f, 0.1f, 0.07f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plant);
    EXPECT_EQ(flower_colour(c.plant), c.colour);
  }
}

}  // namespace
}  // namespace ov_world::ground
