/*
 * Checks the shelter levels at their edges and the composing of day plans against a sample town:
 * filing a missing profile, shelter replacements, grave visits and the stay-home mark. The fixture
 * gives each test its own `Plans` and `Days`, so what one test caches does not reach another.
 * Within a test the caches persist, so a test that changes a visit or a profile has to get past
 * plans already composed.
 */
#include "ov_sim/systems/people/day_plan.hpp"

#include "ov_rules/sample/people_town.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_sim::systems::people {
namespace {

TEST(ShelterLevel, FollowsRainAndTheLastPeakPerPerson) {
  // Seed 0: u and g from the two hashes.
  const std::uint32_t seed = 0;
  const double g = static_cast<double>(0xC657CB56u * 0x9E3779B1u) / 4294967296.0;
  const double u = static_cast<double>(0x2983B101u * 0x9E3779B1u) / 4294967296.0;
  // Between 12 and 90 seconds, as `u` lies in [0, 1) and an hour takes 60 seconds here.
  const double keep = (1.3 * u + 0.2) * 60.0;
  struct Case {
    const char* name;
    RainNow rain;
    std::uint8_t level;
  };
  // The threshold cases set the peak to 0, so `since_eased` does not matter there. A peak of 1.0
  // is above the highest possible level 3 threshold, 0.85 + 0.12 = 0.97, so the keep time alone
  // decides the last two.
  const Case cases[] = {
      {"dry whatever the ease", {0.0, 0.0, 0.0, 60.0}, 0},
      {"exactly the level 3 threshold", {0.85 + 0.12 * g, 0.0, 1e9, 60.0}, 3},
      {"just under the level 1 threshold", {0.12 + 0.3 * g - 1e-9, 0.0, 1e9, 60.0}, 0},
      {"peak still felt just before the keep time", {0.0, 1.0, keep - 1e-6, 60.0}, 3},
      {"peak forgotten just after it", {0.0, 1.0, keep + 1e-6, 60.0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(shelter_level(seed, c.rain), c.level) << c.name;
}

class DayPlanFor : public ::testing::Test {
 protected:
  DayPlanFor() { ov_sim::plans::reset_plans_for_realm(plans, ov_rules::sample::town_realm()); }

  // The first resident of the town whose day has an entry without a leg or group from `from` to `to`.
  std::uint32_t person_with_plain_stay(double from, double to) {
    const auto& residents = plans.plan_context()->view->residents(ov_rules::sample::kTown);
    for (const std::uint32_t person : residents) {
      const DayPlan plan = day_plan_for(plans, days, {person, 0, 0, nullptr});
      if (!plan.entries) continue;
      for (const PlanEntry& e : *plan.entries) {
        // The entry has to cover the whole span and carry no leg or group, as `add_grave_visit`
        // drops a visit that overlaps one that does.
        if (e.start <= from && e.end >= to && !e.link && !e.group) return person;
      }
    }
    ADD_FAILURE() << "no such person";
    return 0;
  }

  ov_sim::plans::Plans plans;
  plans::Days days;
};

// Without a plan context no profile can be composed, and the null answer is left out of the cache.
TEST(DayPlanForWithoutRealm, AnswersNoPlanAndCachesNothing) {
  ov_sim::plans::Plans plans;
  plans::Days days;
  EXPECT_FALSE(day_plan_for(plans, days, {0, 0, 0, nullptr}).entries);
  EXPECT_TRUE(days.plans.empty());
}

TEST_F(DayPlanFor, ComposesAMissingProfileAtOnceAndSharesIt) {
  const DayPlan first = day_plan_for(plans, days, {0, 0, 0, nullptr});
  ASSERT_TRUE(first.entries);
  EXPECT_TRUE(plans.person_plans.contains({0, 0}));
  // Compares the shared pointers, so the second ask has to hand out the very same list and not
  // merely an equal one.
  EXPECT_EQ(day_plan_for(plans, days, {0, 0, 0, nullptr}).entries, first.entries);
  EXPECT_LE(first.min_x, first.max_x);
  for (const PlanEntry& e : *first.entries) {
    EXPECT_GE(e.place.point.x, first.min_x);
    EXPECT_LE(e.place.point.z, first.max_z);
  }
}

TEST_F(DayPlanFor, SkipsShelterReplacementsPastThePlan) {
  const DayPlan plain = day_plan_for(plans, days, {0, 0, 0, nullptr});
  ASSERT_TRUE(plain.entries);
  auto profile = std::make_shared<ov_rules::people::profile::PersonProfile>(*plans.person_plans.at({0, 0}));
  PlanEntry moved = profile->plan.entries.front();
  moved.place.point.x += 5.0;
  // The first index equals the number of entries, one past the last, and must be skipped. The
  // second replaces entry 0, which shows that the replacements after a skipped one still count.
  profile->shelter_1 = {{static_cast<std::uint16_t>(profile->plan.entries.size()), moved}, {0, moved}};
  plans.person_plans[{0, 0}] = profile;
  // Level 1 has its own cache key, so this ask composes from the changed profile although level 0
  // is already cached.
  const DayPlan wet = day_plan_for(plans, days, {0, 0, 1, nullptr});
  ASSERT_TRUE(wet.entries);
  EXPECT_EQ(wet.count, plain.count);
  EXPECT_EQ(wet.entries->front().place.point.x, moved.place.point.x);
}

TEST_F(DayPlanFor, WorksGraveVisitsIntoTheDay) {
  const std::uint32_t person = person_with_plain_stay(9.0, 10.6);
  const DayPlan plain = day_plan_for(plans, days, {person, 0, 0, nullptr});
  PlanEntry visit;
  visit.start = 9.0;
  visit.end = 10.6;
  visit.activity = static_cast<ov_rules::people::schedule::ActivityCode>(26);
  struct Case {
    const char* name;
    std::uint32_t from_day;
    std::uint32_t to_day;
    std::uint64_t extra;
  };
  // Visits hold for [from_day, to_day), so 0 to 1 covers day 0 and 0 to 0 covers no day.
  const Case cases[] = {{"a visit of today splits a stay", 0, 1, 1}, {"a visit ending today is left out", 0, 0, 0}};
  for (const Case& c : cases) {
    // The asks above have already cached this person's day 0, and visits are read only while
    // composing. Without this the earlier plan would come back unchanged.
    days.forget_plans();
    days.visits[person] = GraveVisit{visit, c.from_day, c.to_day};
    const DayPlan with = day_plan_for(plans, days, {person, 0, 0, nullptr});
    ASSERT_TRUE(with.entries) << c.name;
    // A visit inside a stay cuts it in two around itself: two more entries than before, or one more when it
    // starts or ends with the stay; never fewer.
    if (c.extra == 0) {
      EXPECT_EQ(with.count, plain.count) << c.name;
      continue;
    }
    EXPECT_GT(with.count, plain.count) << c.name;
    bool found = false;
    for (std::size_t i = 0; i < with.entries->size(); ++i) {
      const PlanEntry& e = (*with.entries)[i];
      if (static_cast<int>(e.activity) != 26) continue;
      found = true;
      EXPECT_EQ(e.start, 9.0);
      if (i > 0) {
        EXPECT_LE((*with.entries)[i - 1].end, 9.0);
      }
      if (i + 1 < with.entries->size()) {
        EXPECT_GE((*with.entries)[i + 1].start, 10.6);
      }
    }
    EXPECT_TRUE(found) << c.name;
  }
}

TEST_F(DayPlanFor, StayHomeRewritesWorkButNotTheCachedPlan) {
  const DayPlan plain = day_plan_for(plans, days, {0, 0, 0, nullptr});
  ASSERT_TRUE(plain.entries);
  const std::uint32_t household = plans.plan_context()->view->realm().persons[0].household;
  const std::map<std::uint32_t, std::int32_t> marks = {{household, 1}};
  const DayPlan home = day_plan_for(plans, days, {0, 0, 0, &marks});
  ASSERT_EQ(home.count, plain.count);
  const PlanEntry& first = plain.entries->front();
  for (std::size_t i = 0; i < home.entries->size(); ++i) {
    const PlanEntry& e = (*home.entries)[i];
    EXPECT_EQ(e.start, (*plain.entries)[i].start);
    EXPECT_EQ(e.end, (*plain.entries)[i].end);
    using ov_rules::people::schedule::ActivityCode;
    const ActivityCode was = (*plain.entries)[i].activity;
    // The entries `stay_home` leaves alone can lie elsewhere, so the place and the flag are
    // checked for the others.
    const bool at_home_anyway = was == ActivityCode::Sleep || was == ActivityCode::Idle ||
                                was == ActivityCode::Preach ||
                                (*plain.entries)[i].place.is(ov_rules::people::schedule::SpotKind::Bed);
    EXPECT_EQ(e.place.point == first.place.point || at_home_anyway, true) << i;
    if (!at_home_anyway) {
      EXPECT_EQ(e.flag, 0) << i;
    }
  }
  // The mark ends on its day.
  EXPECT_EQ(day_plan_for(plans, days, {0, 1, 0, &marks}).count, day_plan_for(plans, days, {0, 1, 0, nullptr}).count);
  // Still the same pointer after the marked ask, since the rewrite went into a list of its own.
  EXPECT_EQ(days.plans.at({0, 0, 0}).entries, plain.entries);
}

}  // namespace
}  // namespace ov_sim::systems::people
