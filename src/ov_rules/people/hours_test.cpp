/*
 * Checks the drawn hours against their ranges and the raw stream, then the household span on small
 * hand-built realms, and last on the sample town. The fixture builds a place with three buildings;
 * a test adds its households and then asks `hours`, which builds the view on the first call and
 * fixes the day at 5. Expected values come from `rising_hour` and `bedtime` themselves, so the
 * span tests check which members count, not the draws.
 */
#include "ov_rules/people/hours.hpp"

#include "ov_base/random.hpp"
#include "ov_rules/sample/people_realm.hpp"
#include "ov_rules/sample/people_town.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_rules::people::hours {
namespace {

using ov_realm::RealmPerson;
using ov_rules::sample::PeopleRealmBuilder;

// A plan builder that must not be asked.
const MemberPlan kNoPlan = [](std::uint32_t person) -> schedule::DayPlan {
  // Reports the failure but still returns one entry, because an empty plan would make `hours_of`
  // stop the program before the test could report.
  ADD_FAILURE() << "a plan was built for person " << person;
  return schedule::DayPlan{{schedule::PlanEntry{}}};
};

TEST(DayHours, RisingHourAndBedtimeStayInTheirRanges) {
  struct Case {
    std::uint8_t stage;
    double bed_lo, bed_hi;
  };
  // The bounds are base ± 0.4 without an evening seat: stage 0 has base 20.2, so 19.8 to 20.6.
  const Case cases[] = {{0, 19.8, 20.6}, {1, 21.8, 22.6}, {2, 21.8, 22.6}, {3, 20.8, 21.6}};
  for (const Case& c : cases) {
    for (std::uint32_t id = 0; id < 50; ++id) {
      for (std::uint32_t day = 0; day < 20; ++day) {
        const RealmPerson p{.id = id, .age = c.stage};
        const double rise = rising_hour(p, day);
        EXPECT_GE(rise, 5.25);
        EXPECT_LT(rise, 5.75);
        const double bed = bedtime(p, day, false);
        EXPECT_GE(bed, c.bed_lo);
        EXPECT_LT(bed, c.bed_hi);
        // A late evening shifts the same draw by 0.6; it does not draw again.
        EXPECT_DOUBLE_EQ(bedtime(p, day, true), std::min(bed + 0.6, 23.6));
      }
    }
  }
  // The stream: the first draw is the rising hour's, the second the bedtime's.
  std::uint32_t state = day_stream(77, 3);
  // The state must be compared before the draws below, since each draw moves it on.
  EXPECT_EQ(state, 77u ^ (3u * 0x9E3779B1u + 0x9E3779B1u));
  const double u1 = ov_base::mulberry32_draw(state);
  const double u2 = ov_base::mulberry32_draw(state);
  const RealmPerson p{.id = 77, .age = 2, .value_a = 0.25};
  EXPECT_DOUBLE_EQ(rising_hour(p, 3), 0.25 + 5.5 + (2 * u1 - 1) * 0.25);
  EXPECT_DOUBLE_EQ(bedtime(p, 3, false), 22.2 + (2 * u2 - 1) * 0.4);
  EXPECT_NE(rising_hour(p, 4), rising_hour(p, 3));
  // The draw gives at most 5.75, less 1.5 is 4.25, so the floor of 4.4 is hit exactly whatever the
  // draw.
  EXPECT_EQ(rising_hour({.id = 5, .value_a = -1.5}, 0), 4.4);
}

// A place with an inn (building 0, with a venue) and houses 1 and 2.
class HoursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.add_place();
    b_.add_building(0, {.trade = b_.text("inn")});
    b_.add_building(0);
    b_.add_building(0);
    b_.layout(0).clusters_14 = {{.key = 0}};
  }
  // Persons get their index in the order they are added, counted across households from 0. The
  // tests give ids from 1, so id 3 is index 2; the odd and even rule, the seats and the travellers
  // go by index, the draws by id.
  std::uint32_t household(std::uint32_t home, std::initializer_list<RealmPerson> members) {
    const std::uint32_t h = b_.add_household(0, {.value_a = home});
    for (const RealmPerson& p : members) b_.add_person(h, p);
    return h;
  }
  std::optional<std::pair<double, double>> hours(std::uint32_t h, std::vector<std::uint32_t> travellers = {},
                                                 const MemberPlan& plan = kNoPlan) {
    // The view is built once, so every household of a test must be added before its first call
    // here.
    if (!view_) view_ = std::make_unique<realm::PeopleRealm>(b_.build());
    people_.day = 5;
    return hours_of(*view_, travellers, people_, h, plan);
  }
  PeopleRealmBuilder b_;
  std::unique_ptr<realm::PeopleRealm> view_;
  children::PlacePeople people_;
};

TEST_F(HoursTest, NightWorkersDoNotCount) {
  const std::uint32_t watch = household(1, {{.id = 1, .age = 2, .role = b_.text("watchman")}});
  // Persons 1 (odd) and 2 (even) are guards; only the even one counts.
  const std::uint32_t guards = household(2, {{.id = 2, .age = 2, .role = b_.text("guard")},
                                             {.id = 3, .age = 2, .role = b_.text("guard")}});
  EXPECT_EQ(hours(watch), std::nullopt);
  const auto span = hours(guards);
  ASSERT_TRUE(span);
  // Id 3 has index 2, so this is the even guard; the guard with id 2 has index 1 and is left out.
  const RealmPerson& even = view_->realm().persons[2];
  EXPECT_EQ(span->first, rising_hour(even, 5));
  EXPECT_EQ(span->second, bedtime(even, 5, false));
}

TEST_F(HoursTest, TheInnkeeperOfAVenueStaysUpAndSeatedGuestsComeLate) {
  const std::uint32_t inn = household(0, {{.id = 1, .age = 2, .role = b_.text("innkeeper")}});
  const std::uint32_t house = household(1, {{.id = 2, .age = 2, .role = b_.text("innkeeper")},
                                            {.id = 3, .age = 1}});
  // Seats the person with index 2, the younger member of the house, so their bedtime is 0.6 later.
  people_.evening_seats[2] = {};
  const auto at_inn = hours(inn);
  ASSERT_TRUE(at_inn);
  EXPECT_EQ(at_inn->second, 23.4);
  const auto at_home = hours(house);
  ASSERT_TRUE(at_home);
  const auto& persons = view_->realm().persons;
  // The innkeeper of building 1 has no venue at home and keeps the drawn bedtime, not 23.4.
  EXPECT_EQ(at_home->second, std::max(bedtime(persons[1], 5, false), bedtime(persons[2], 5, true)));
  EXPECT_EQ(at_home->first, std::min(rising_hour(persons[1], 5), rising_hour(persons[2], 5)));
}

TEST_F(HoursTest, FiddlersAndTravellersTakeTheirHoursFromTheirPlans) {
  const std::uint32_t h = household(1, {{.id = 1, .age = 2}, {.id = 2, .age = 2, .fiddler = true}});
  const auto plan_ending = [](double last_start, bool journey) {
    return [=](std::uint32_t) {
      schedule::DayPlan plan;
      plan.entries.resize(2);
      plan.entries[0].start = 4.0;
      plan.entries[0].end = last_start;
      plan.entries[1].start = last_start;
      plan.entries[1].end = 28.0;
      // The number does not matter to `hours_of`, which asks only whether a journey is set.
      if (journey) plan.entries[1].journey = 3;
      return plan;
    };
  };
  // Person 0 travels: both members come from plans; a last stay at home from 19.3 counts as 19.3.
  const auto home = hours(h, {0}, plan_ending(19.3, false));
  ASSERT_TRUE(home);
  EXPECT_EQ(home->second, 19.3);
  // The plans start at 4.0, yet the span starts at the earlier drawn rising hour.
  EXPECT_EQ(home->first,
            std::min(rising_hour(view_->realm().persons[0], 5), rising_hour(view_->realm().persons[1], 5)));
  // A last stay on a journey adds nothing to the bedtime.
  const auto away = hours(h, {0}, plan_ending(19.3, true));
  // Both members set a rising hour, but the bedtime stays at its start value, so there is no span.
  EXPECT_EQ(away, std::nullopt);
  // Only the fiddler's plan: the other member's drawn bedtime holds.
  const auto fiddler = hours(h, {}, [](std::uint32_t p) {
    // Member 0 neither fiddles nor travels, so a plan is asked for index 1 alone. Its single stay
    // starts at 4.0, which cannot raise the bedtime.
    EXPECT_EQ(p, 1u);
    schedule::DayPlan plan;
    plan.entries.resize(1);
    plan.entries[0].start = 4.0;
    plan.entries[0].end = 28.0;
    return plan;
  });
  ASSERT_TRUE(fiddler);
  EXPECT_EQ(fiddler->second, bedtime(view_->realm().persons[0], 5, false));
  EXPECT_EQ(hours(h, {}, plan_ending(19.3, false)), hours(h, {}, plan_ending(19.3, false)));
}

TEST_F(HoursTest, AKeeperWhoServesAllDayDoesNotCount) {
  b_.realm().buildings[1].flag_0 = true;
  ov_realm::RealmInterior tavern;
  tavern.spots = {{.activity = b_.text("serve"), .spot_flag = true}};
  b_.add_interior(0, 1, tavern);
  // The household lives in building 2 and works in building 1, where the serving spot makes its
  // head a keeper.
  const std::uint32_t h = b_.add_household(0, {.value_a = 2, .value_d = 1});
  b_.add_person(h, {.id = 1, .age = 2, .kin = b_.text("head")});
  EXPECT_EQ(hours(h), std::nullopt);
  // Must come after the call above, which builds the view.
  EXPECT_EQ(view_->place(0).keepers.at(0), 1u);
}

TEST(DayHours, HouseholdsOfTheTownRealmWakeWithTheirPlansAndTravellers) {
  const auto view = realm::PeopleRealm::create(ov_rules::sample::town_realm());
  travel::TravelCache cache;
  for (std::uint32_t day = 0; day < 4; ++day) {
    const auto trips = cache.get(view, day);
    for (std::uint32_t place = 0; place < view->place_count(); ++place) {
      const children::PlacePeople people = children::place_people(*view, place, day);
      for (const std::uint32_t h : view->households_of(place)) {
        const auto span = hours_of(*view, *trips, people, h);
        // Expects a span for each household of the town with at least one member who is not a
        // watchman.
        bool only_watchmen = true;
        for (const std::uint32_t m : view->household(h).members)
          only_watchmen = only_watchmen && view->person(m).role == realm::Role::Watchman;
        EXPECT_EQ(span.has_value(), !only_watchmen) << "household " << h << " day " << day;
        if (!span) continue;
        EXPECT_GE(span->first, 4.4);
        EXPECT_LT(span->first, span->second);
        EXPECT_LE(span->second, 24.0);
        // Asking again with the same inputs must give the same span, as the draws keep no state
        // between calls.
        EXPECT_EQ(hours_of(*view, *trips, people, h), span);
      }
    }
  }
}

}  // namespace
}  // namespace ov_rules::people::hours
