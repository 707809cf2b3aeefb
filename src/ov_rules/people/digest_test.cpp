// Digests of everything the people rules make for the test town over a week: the places' spots records,
// the travel days, the places' day records and every person's profile. The expected values pin today's
// behaviour bit for bit (every hour, point and random draw), so a rework of the rules that changes any of
// them, even in the last bit of a float, shows here. Values are hashed field by field, never as raw memory
// (`ov_rules/testing/people_digest.hpp`).
#include "ov_rules/testing/people_digest.hpp"

#include <gtest/gtest.h>

namespace ov_rules::people {
namespace {

TEST(PeopleDigest, AWeekOfTheTestTownGivesTheSameSpotsTravelPlacesAndProfiles) {
  const testing::WeekDigests week = testing::town_week();
  EXPECT_GT(week.trips, 7u);
  EXPECT_EQ(week.spots, 12983480889659568203u);
  EXPECT_EQ(week.travel, 7545204297691254030u);
  EXPECT_EQ(week.places, 606248772274489616u);
  EXPECT_EQ(week.profiles, 10627753664710017084u);
}

}  // namespace
}  // namespace ov_rules::people
