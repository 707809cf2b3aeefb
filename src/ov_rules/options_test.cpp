/*
 * Checks the option parsers, the preset densities and the weapon message against literal
 * expectations. The first test covers the accepted words, the second covers near misses, and the
 * last two cover the helpers.
 */
#include "ov_rules/options.hpp"

#include <gtest/gtest.h>

namespace ov_rules::options {
namespace {

TEST(Options, ParsesEveryValueWordToItsCode) {
  EXPECT_EQ(parse_day_length("short"), DayLength::Short);
  EXPECT_EQ(parse_day_length("normal"), DayLength::Normal);
  EXPECT_EQ(parse_day_length("long"), DayLength::Long);
  EXPECT_EQ(parse_joining("anytime"), Joining::Anytime);
  EXPECT_EQ(parse_joining("between_waves"), Joining::BetweenWaves);
  EXPECT_EQ(parse_joining("locked"), Joining::Locked);
  EXPECT_EQ(parse_after_defeat("restart"), AfterDefeat::Restart);
  EXPECT_EQ(parse_after_defeat("end"), AfterDefeat::End);
  EXPECT_EQ(parse_respawn("yes"), Respawn::Yes);
  EXPECT_EQ(parse_respawn("never"), Respawn::Never);
  EXPECT_EQ(parse_density("sparse"), Density::Sparse);
  EXPECT_EQ(parse_density("normal"), Density::Normal);
  EXPECT_EQ(parse_density("dense"), Density::Dense);
  // The codes are the bytes the network messages carry.
  EXPECT_EQ(static_cast<int>(*parse_joining("between_waves")), 1);
  // The numeric checks catch a reordered enum, which the comparisons above would let through
  // because they name the enumerators on both sides.
  EXPECT_EQ(static_cast<int>(*parse_after_defeat("end")), 1);
  EXPECT_EQ(static_cast<int>(*parse_density("dense")), 2);
}

TEST(Options, RefusesWordsThatDifferInCaseOrLength) {
  // The list covers a capital, a space at either end, the empty text and a longer word that begins
  // with "short". It would fail if a parser began to trim, fold case or match by prefix.
  for (std::string_view text : {"Short", "short ", " short", "", "shorter", "SHORT"}) {
    EXPECT_FALSE(parse_day_length(text).has_value()) << '"' << text << '"';
  }
  EXPECT_FALSE(parse_joining("between waves").has_value());
  EXPECT_FALSE(parse_after_defeat("End").has_value());
  EXPECT_FALSE(parse_respawn("no").has_value());
  EXPECT_FALSE(parse_density("normal\n").has_value());
  // A word of another option is no value here.
  EXPECT_FALSE(parse_respawn("never ").has_value());
  // "long" is a `DayLength` word, so this fails if the parsers ever share one word table.
  EXPECT_FALSE(parse_density("long").has_value());
}

TEST(Options, DensityDefaultsFollowThePreset) {
  EXPECT_EQ(default_density("easy"), Density::Sparse);
  EXPECT_EQ(default_density("normal"), Density::Normal);
  EXPECT_EQ(default_density("custom"), Density::Normal);
  EXPECT_EQ(default_density("hard"), Density::Dense);
  EXPECT_EQ(default_density("brutal"), Density::Dense);
}

TEST(Options, WeaponSettingErrorNamesTheKey) {
  EXPECT_EQ(weapon_setting_error("swordz"), "weapons.swordz is not a weapon setting");
  // An empty key is formatted like another and not rejected.
  EXPECT_EQ(weapon_setting_error(""), "weapons. is not a weapon setting");
}

}  // namespace
}  // namespace ov_rules::options
