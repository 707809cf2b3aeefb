/*
 * Checks the picks on small hand-made inputs, mostly points in a row 10 apart, so that an x
 * coordinate tells which place was chosen. Random picks are repeated over many seeds and judged by
 * the set of results or by an order that holds for any seed. Some tests also compare the random
 * state afterwards, because the number of draws is part of the behaviour.
 */
#include "ov_rules/people/picks.hpp"

#include "ov_base/random.hpp"
#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

namespace ov_rules::people::schedule {
namespace {

constexpr double kAnywhere = std::numeric_limits<double>::infinity();

std::vector<PlanLocation> row(int n) {
  std::vector<PlanLocation> spots(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) spots[static_cast<std::size_t>(i)].point = {i * 10.0, 0.0};
  return spots;
}

TEST(PickNear, ChoosesOneOfTheKNearestInReachWithOneDraw) {
  const std::vector<PlanLocation> spots = row(5);
  std::uint32_t state = 9;
  // The nearest spot, at x = 40, is 960 away, so nothing is found and the state must stay at 9.
  EXPECT_FALSE(pick_near(spots, 1000.0, 0.0, state, 4, 30.0).has_value());
  EXPECT_EQ(state, 9u);
  // Only x = 40 lies within 5 of 41, so the result is certain although k is 4; the state must
  // still advance by exactly one draw.
  const auto one = pick_near(spots, 41.0, 0.0, state, 4, 5.0);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->point.x, 40.0);
  std::uint32_t expected = 9;
  ov_base::mulberry32_next(expected);
  EXPECT_EQ(state, expected);
  std::set<double> seen;
  for (std::uint32_t s = 0; s < 200; ++s) {
    std::uint32_t st = s;
    seen.insert(pick_near(spots, 0.0, 0.0, st, 2, kAnywhere)->point.x);
  }
  EXPECT_EQ(seen, (std::set<double>{0.0, 10.0}));
}

TEST(PickTownSpot, ChoosesAmongHalfTheTownSpotsOrTheSixNearest) {
  struct Case {
    int n;
    double farthest;
  };
  // With 20 spots the half is 10, reaching x = 90; with 8 the half of 4 rises to 6, reaching x =
  // 50.
  for (const Case c : {Case{20, 90.0}, Case{8, 50.0}}) {
    realm::PlaceSpots spots;
    spots.spots_c = row(c.n);
    std::set<double> seen;
    for (std::uint32_t s = 0; s < 400; ++s) {
      std::uint32_t st = s;
      seen.insert(pick_town_spot(spots, st, 0.0, 0.0)->point.x);
    }
    EXPECT_EQ(*seen.rbegin(), c.farthest) << c.n;
  }
  realm::PlaceSpots spots;
  // With `spots_c` and `spots_d` empty, the pick falls through to `spots_e`.
  spots.spots_e = row(3);
  std::uint32_t st = 1;
  EXPECT_TRUE(pick_town_spot(spots, st, 0.0, 0.0).has_value());
  spots.spots_e.clear();
  EXPECT_FALSE(pick_town_spot(spots, st, 0.0, 0.0).has_value());
}

TEST(NightRound, PicksDifferentPlacesOrderedAroundTheCentre) {
  ov_rules::sample::PeopleRealmBuilder b;
  b.add_place();
  const auto view = realm::PeopleRealm::create(b.build());
  realm::PlaceSpots spots;
  spots.spots_c = {PlanLocation{}, PlanLocation{}, PlanLocation{}};
  spots.spots_c[0].point = {10.0, 0.0};
  spots.spots_c[1].point = {0.0, 10.0};
  // The z of −1 puts this point's angle just above −π, so it sorts first; with z = 0 it would be π
  // and sort last.
  spots.spots_c[2].point = {-10.0, -1.0};
  for (std::uint32_t s = 0; s < 20; ++s) {
    std::uint32_t state = s;
    const auto round = night_round(*view, spots, state);
    // At least 4 places are wanted but only 3 exist, so all are taken and the order is the same
    // for each seed.
    ASSERT_EQ(round.size(), 3u);
    EXPECT_EQ(round[0].point.x, -10.0);
    EXPECT_EQ(round[1].point.x, 10.0);
    EXPECT_EQ(round[2].point.x, 0.0);
  }
  spots.spots_c.clear();
  std::uint32_t state = 5;
  EXPECT_TRUE(night_round(*view, spots, state).empty());
  // The count is drawn before the empty list matters, so the state moves even for an empty round.
  EXPECT_NE(state, 5u);
}

TEST(PatrolLeg, GivesTheFirstPostsThenTheRing) {
  const std::vector<PlanLocation> posts = row(5);
  auto ring = std::make_shared<const std::vector<PlanLocation>>(row(3));
  EXPECT_EQ(patrol_leg(3, posts, ring, 0).place->point.x, 0.0);
  EXPECT_EQ(patrol_leg(3, posts, ring, 1).place->point.x, 10.0);
  const PatrolSlot third = patrol_leg(3, posts, ring, 2);
  EXPECT_FALSE(third.place.has_value());
  ASSERT_TRUE(third.tour);
  EXPECT_EQ((*third.tour)[0].point.x, 10.0);  // from position 4 mod 3
  EXPECT_EQ((*third.tour)[2].point.x, 0.0);
  // Without a ring the third patroller falls back to post 2 mod 5, at x = 20.
  EXPECT_EQ(patrol_leg(3, posts, nullptr, 2).place->point.x, 20.0);
  // Patroller 4 of 3 wraps round to 1 and gets the second post.
  EXPECT_EQ(patrol_leg(3, posts, ring, 4).place->point.x, 10.0);
  EXPECT_DEATH(patrol_leg(0, posts, ring, 0), "divisor of zero");
}

TEST(IsWoodworker, KnowsTheFiveCrafts) {
  for (const char* w : {"carpenter", "cooper", "joiner", "turner", "quarry"}) EXPECT_TRUE(is_woodworker(w)) << w;
  for (const char* w : {"", "smith", "Carpenter"}) EXPECT_FALSE(is_woodworker(w)) << w;
}

}  // namespace
}  // namespace ov_rules::people::schedule
