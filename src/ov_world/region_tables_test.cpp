/*
 * Checks the two region tables through their lookups by name: the air rows value by value, the
 * looks by a few sample values and by whether a name has a look of its own. The air comparisons
 * are exact, so a changed value in a listed row must be changed here too.
 */
#include "ov_world/region_tables.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace ov_world::regions {
namespace {

TEST(RegionAirTable, UnlistedNamesGetTheNeutralRow) {
  const RegionAir neutral{0, 1, 0, 1, 0, 0, 1, 1.2f, 0, {0, 0, 0}};
  // `meadow` and `rock` get the neutral air although each has a look of its own below, so the two
  // tables need not list the same names. `Dark` and `dark ` differ from a listed name by letter
  // case and by a trailing space.
  for (const std::string_view name : {"meadow", "rock", "marsh", "", "Dark", "dark "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(region_air(name), neutral);
  }
}

TEST(RegionAirTable, RowsAreKeptAsTheyAreWritten) {
  struct Case {
    std::string_view name;
    RegionAir air;
  };
  const Case cases[] = {
      {"dark", {0.92f, 2.5f, 0.96f, 30, 0, 0.85f, 1.5f, 1.8f, 0.85f, {0.05127f, 0.1170f, 0.1070f}}},
      {"drowned", {0.55f, 0.8f, 0.62f, 8, 0, 1, 2, 0.8f, 0.75f, {0.3325f, 0.2874f, 0.1170f}}},
      {"snow", {0, 0.7f, 0, 0.75f, 0, 0, 1, 1.2f, 0.3f, {0.7913f, 0.8550f, 0.9734f}}},
      {"ice", {0, 0.7f, 0, 0.75f, 0, 0, 1, 1.2f, 0.3f, {0.7913f, 0.8550f, 0.9734f}}},
      {"shore", {0, 1, 0, 1, 0, 0, 2.5f, 0.6f, 0, {0, 0, 0}}},
      {"pines", {0.2f, 0.9f, 0, 1, 0.6f, 0, 1, 1.2f, 0, {0, 0, 0}}},
      {"gorgefloor", {0, 1.1f, 0, 1, 0, 0.15f, 1, 1.2f, 0.3f, {0.6867f, 0.3712f, 0.2462f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(region_air(c.name), c.air);
  }
}

TEST(RegionLookTable, DarkAndRockDifferWhereTheyAreDesigned) {
  const RegionLook& fallback = default_look();
  EXPECT_EQ(fallback.values[0], 1.0f);
  // Index 32 is the first value of group 9: 32 / 4 + 1 = 9 and 32 % 4 + 1 = 1.
  EXPECT_EQ(fallback.values[32], 0.3f);
  EXPECT_EQ(fallback.values[76], 0.5f);
  EXPECT_EQ(fallback.values[87], 0.88f);
  const RegionLook dark = region_look("dark");
  EXPECT_EQ(dark.values[0], 0.3f);
  EXPECT_EQ(dark.values[32], 6.0f);
  const RegionLook rock = region_look("rock");
  EXPECT_EQ(rock.values[0], 0.5f);
  EXPECT_EQ(rock.values[32], 0.6f);
  EXPECT_EQ(rock.values[76], 1.0f);
  EXPECT_EQ(rock.values[77], 2.0f);
}

TEST(RegionLookTable, NamedRegionsHaveTheirOwnLookAndOthersTheDefault) {
  for (const std::string_view name : {"fen", "ice", "moor", "snow", "dark", "rock", "pines", "shore", "downs", "water",
                                      "meadow", "fields", "forest", "autumn", "blossom", "drowned", "redrock",
                                      "glowcap", "urskogen", "gorgefloor"}) {
    SCOPED_TRACE(name);
    // One differing value out of the 88 is enough to pass.
    EXPECT_NE(region_look(name), default_look());
  }
  for (const std::string_view name : {"lake", "marsh", "canyon", "mountains", "", "Rock"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(region_look(name), default_look());
  }
}

}  // namespace
}  // namespace ov_world::regions
