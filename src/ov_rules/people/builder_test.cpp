#include "ov_rules/people/builder.hpp"

#include "ov_rules/people/children.hpp"
#include "ov_rules/people/travel.hpp"
#include "ov_rules/testing/people_realm.hpp"
#include "ov_rules/testing/people_town.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_rules::people::schedule {
namespace {

using ov_rules::testing::kTown;

// Checks that a plan covers 4.0 to 28.0 in order without overlaps and without gaps longer than 0.02 h
// (the indoor pass leaves out pieces of 0.02 h or less, such as the rest of a stay cut just before a meal).
void expect_whole_day(const DayPlan& plan, const std::string& who) {
  ASSERT_FALSE(plan.entries.empty()) << who;
  EXPECT_EQ(plan.entries.front().start, 4.0) << who;
  EXPECT_EQ(plan.entries.back().end, 28.0) << who;
  for (std::size_t i = 0; i < plan.entries.size(); ++i) {
    EXPECT_LT(plan.entries[i].start, plan.entries[i].end) << who << " stay " << i;
    if (i > 0) {
      EXPECT_GE(plan.entries[i].start, plan.entries[i - 1].end) << who << " stay " << i;
      EXPECT_LE(plan.entries[i].start, plan.entries[i - 1].end + 0.02) << who << " stay " << i;
    }
  }
}

bool same_plan(const DayPlan& a, const DayPlan& b) {
  if (a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const PlanEntry& x = a.entries[i];
    const PlanEntry& y = b.entries[i];
    const bool tours = (!x.tour && !y.tour) || (x.tour && y.tour && *x.tour == *y.tour);
    const bool links = (!x.link && !y.link) || (x.link && y.link && x.link->points == y.link->points);
    if (!(x.place == y.place && x.second_place == y.second_place && x.start == y.start && x.end == y.end &&
          x.activity == y.activity && x.mode == y.mode && x.flag == y.flag && x.journey == y.journey && tours && links)) {
      return false;
    }
  }
  return true;
}

// Builds the plan of `person` on `day` with the day's travel plan.
DayPlan plan_of(const realm::PeopleRealm& view, const travel::TravelDay& travel, std::uint32_t person) {
  const PersonRef ref = person_ref(view, person);
  const std::uint32_t place = ref.person.place;
  const children::PlacePeople people = children::place_people(view, place, travel.day);
  const PlanContext context{view, travel, people, view.place(place), travel.day};
  return build_day_plan(context, ref);
}

TEST(DayPlanBuilder, EveryPersonOfTheTownRealmGetsAWholeDayTwiceTheSame) {
  const auto view = realm::PeopleRealm::create(testing::town_realm());
  travel::TravelCache cache;
  for (std::uint32_t day = 0; day < 3; ++day) {
    const auto travel = cache.get(view, day);
    for (std::uint32_t p = 0; p < view->realm().persons.size(); ++p) {
      const std::string who = "person " + std::to_string(p) + " day " + std::to_string(day);
      const DayPlan plan = plan_of(*view, *travel, p);
      expect_whole_day(plan, who);
      EXPECT_TRUE(same_plan(plan, plan_of(*view, *travel, p))) << who;
    }
  }
}

TEST(DayPlanBuilder, AChildNeverTravels) {
  const auto view = realm::PeopleRealm::create(testing::town_realm());
  std::uint32_t child = 0;
  while (view->person(child).role != 27) ++child;
  travel::TravelDay day;
  day.day = 2;
  day.trips.emplace(child, travel::Trip{.leave = 7.0, .back = 13.0, .person = child, .from = view->person(child).person.place,
                                        .to = ov_rules::testing::kVillage, .errand = 0, .kind = 0});
  const DayPlan plan = plan_of(*view, day, child);
  expect_whole_day(plan, "child");
  for (const PlanEntry& e : plan.entries) {
    EXPECT_FALSE(e.link);
    EXPECT_FALSE(e.journey);
  }
}

TEST(DayPlanBuilder, APriestOfAPlaceWithoutHouseholdsMakesNoCall) {
  // The realm's list of households of the town is emptied; the priest's afternoon call has nobody to call
  // on and is left out instead of reading past the list.
  auto realm = std::make_shared<ov_realm::Realm>(*testing::town_realm());
  const auto normal = realm::PeopleRealm::create(testing::town_realm());
  std::uint32_t priest = 0;
  while (normal->person(priest).role != 8) ++priest;
  realm->places_households[kTown].clear();
  const auto emptied = realm::PeopleRealm::create(realm);
  for (std::uint32_t day = 0; day < 4; ++day) {
    travel::TravelDay travel;
    travel.day = day;
    const DayPlan with_call = plan_of(*normal, travel, priest);
    const DayPlan without = plan_of(*emptied, travel, priest);
    expect_whole_day(without, "priest");
    const auto calls = [](const DayPlan& plan) {
      int n = 0;
      for (const PlanEntry& e : plan.entries) n += (e.activity == ActivityCode::Visit && e.start < 17.0) ? 1 : 0;
      return n;
    };
    EXPECT_EQ(calls(with_call), 1) << day;
    EXPECT_EQ(calls(without), 0) << day;
  }
}

TEST(DayPlanBuilder, SlotPickDrawsOnlyFromAList) {
  const auto view = realm::PeopleRealm::create(testing::town_realm());
  const realm::PlaceSpots& spots = view->place(kTown);
  std::uint32_t state = 5;
  const PlanLocation listed = slot_pick(*view, spots, 4, 0, state);
  EXPECT_NE(state, 5u);
  EXPECT_EQ(listed.kind, realm::kSpotYard);
  std::uint32_t unchanged = 5;
  const PlanLocation home = slot_pick(*view, spots, 4, 3, unchanged);  // no list under key 19
  EXPECT_EQ(unchanged, 5u);
  EXPECT_EQ(home, realm::home_location(*view, spots, 4, 3));
}

TEST(WorkPlace, FarmersTakeAFieldWithin320MetresElseTheirPlot) {
  struct Case {
    double field_x;
    std::int32_t plot;
    std::optional<double> expect_x;
  };
  const Case cases[] = {{300, -1, 300}, {330, -1, std::nullopt}, {330, 0, 50}};
  for (const Case& c : cases) {
    ov_rules::testing::PeopleRealmBuilder b;
    b.add_place();
    b.layout(0).spots_10 = {{.position = {c.field_x, 0}, .kind = b.text("field")}};
    b.layout(0).keyed_3 = {{.key = 0, .spot = {.position = {50, 0}, .kind = b.text("field")}}};
    const std::uint32_t h = b.add_household(0, {.value_c = c.plot});
    const std::uint32_t p = b.add_person(h, {.id = 3, .age = 2, .role = b.text("farmer")});
    const auto view = realm::PeopleRealm::create(b.build());
    travel::TravelDay travel;
    children::PlacePeople people;
    const PlanContext context{*view, travel, people, view->place(0), 0};
    std::uint32_t stream = 1;
    const auto w = choose_work_place(context, person_ref(*view, p), view->household(h), stream, PlanLocation{});
    ASSERT_EQ(w.has_value(), c.expect_x.has_value()) << c.field_x;
    if (w) {
      EXPECT_EQ(w->point.x, *c.expect_x);
    }
  }
}

}  // namespace
}  // namespace ov_rules::people::schedule
