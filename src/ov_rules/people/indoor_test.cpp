/*
 * Checks `household_slots` and `plan_indoor` against a tiny realm made by hand. Each test names
 * the household's members in a `Fixture`, places furnishing spots with `add`, and then hands a
 * person and a plan of idle home stays to the code under test. The realm is built once in the
 * constructor and only read afterwards, while the spots stay open to change, so a test can add a
 * spot between two calls and compare the results. Hours run from 4.0 to 28.0.
 */
#include "ov_rules/people/indoor.hpp"

#include "ov_base/random.hpp"
#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace ov_rules::people::indoor {
namespace {

using realm::IndoorSpot;
using schedule::DayPlan;
using schedule::PlanEntry;

// One place with a house (building 0) and a church (building 1), one household in slot 0 of the house,
// and spots made by hand for the house and the church.
struct Fixture {
  sample::PeopleRealmBuilder b;
  std::shared_ptr<const realm::PeopleRealm> view;
  realm::PlaceSpots spots;

  explicit Fixture(std::initializer_list<std::pair<const char*, std::uint8_t>> members) {
    const std::uint32_t place = b.add_place();
    ov_realm::RealmBuilding house;
    house.trade = b.text("house");
    b.add_building(place, house);
    ov_realm::RealmBuilding church;
    church.trade = b.text("church");
    b.add_building(place, church);
    ov_realm::Household h;
    h.value_a = 0;
    h.value_b = 0;
    const std::uint32_t hh = b.add_household(place, h);
    // The first member gets id 500 and thereby the kin word `head`; each later one becomes
    // `spouse`.
    std::uint32_t id = 500;
    for (const auto& [role, stage] : members) {
      ov_realm::RealmPerson p;
      p.id = id++;
      p.role = b.text(role);
      p.kin = b.text(p.id == 500 ? "head" : "spouse");
      p.age = stage;
      b.add_person(hh, p);
    }
    // These words must be in the realm before `build`: `add` looks a group up among the finished
    // realm's strings, and a word not found there leaves the group at 0.
    for (const char* word : {"pray", "cook", "spin"}) b.text(word);
    view = realm::PeopleRealm::create(b.build());
    spots.place = place;
    // Both buildings start without a spot list; `add` creates the list on first use, so a building
    // never added to stays without a value.
    spots.building_spots.resize(2);
  }
  // The returned reference holds only until the next `add` to the same building, since growing the
  // vector may move its elements.
  IndoorSpot& add(std::size_t building, std::uint8_t action, double x, std::int32_t claim = 0, std::int32_t order = 0,
                  const char* group = "") {
    if (!spots.building_spots[building]) spots.building_spots[building].emplace();
    IndoorSpot s;
    s.approach = {x, 1.0};
    s.pos = {x, 0.0, 0.0};
    s.local = {x, 0.0, 0.0};
    s.approach_y = 0.5;
    s.extra = {claim, order};
    s.group = 0;
    // An empty group ends the loop at once and keeps group 0.
    for (std::uint32_t i = 0; *group && i < view->realm().strings.size(); ++i) {
      if (view->text(i) == group) s.group = i;
    }
    s.action = action;
    s.flag = 1;
    spots.building_spots[building]->push_back(s);
    return spots.building_spots[building]->back();
  }
  schedule::PersonRef person(std::uint32_t index) const {
    const realm::PersonEntry e = view->person(index);
    return {e.person, index, e.role, e.house_role};
  }
  // Turns each pair of hours into an idle stay in building 0, which gives `plan_indoor` a plain
  // plan to rework.
  DayPlan home_plan(std::initializer_list<std::pair<double, double>> stretches) const {
    DayPlan plan;
    schedule::PlanLocation home;
    home.building = 0;
    home.flag = 1;
    for (const auto& [a, z] : stretches)
      plan.entries.push_back(schedule::make_stay(home, a, z, schedule::ActivityCode::Idle));
    return plan;
  }
};

TEST(HouseholdSlots, GivesBedsByOrderNumberThenFloorsThenHearthOrSeat) {
  // Sorted by order number the beds are -5, 1, 2, at x 2.0, 3.0 and 1.0, so person 0 gets x 2.0
  // and person 1 gets x 3.0, whatever order they were added in.
  Fixture f({{"farmer", 1}, {"farmer", 1}, {"farmer", 1}});
  f.add(0, realm::kActSleep, 1.0, 0, 2);
  f.add(0, realm::kActSleep, 2.0, 0, -5);
  f.add(0, realm::kActSleep, 3.0, 0, 1);
  f.add(0, realm::kActSit, 4.0);
  std::uint32_t stream = 1;
  EXPECT_EQ(household_slots(*f.view, f.spots, f.person(0), stream)->sleeping->point.x, 2.0);
  EXPECT_EQ(household_slots(*f.view, f.spots, f.person(1), stream)->sleeping->point.x, 3.0);
  EXPECT_EQ(household_slots(*f.view, f.spots, f.person(1), stream)->sleeping->kind, 16);

  // Two beds for three persons: person 2 has none and, with no floor spot either, sleeps on the
  // seat at index 1.
  Fixture g({{"farmer", 1}, {"farmer", 1}, {"farmer", 1}});
  g.add(0, realm::kActSleep, 1.0);
  g.add(0, realm::kActSleep, 2.0);
  g.add(0, realm::kActSit, 4.0);
  g.add(0, realm::kActSit, 5.0);
  g.add(0, realm::kActSit, 6.0);
  const auto seat_sleeper = household_slots(*g.view, g.spots, g.person(2), stream);
  ASSERT_TRUE(seat_sleeper && seat_sleeper->sleeping);
  EXPECT_EQ(seat_sleeper->sleeping->point.x, 5.0);  // (2 + 2 beds) mod 3 seats
  EXPECT_EQ(seat_sleeper->sleeping->kind, 18);
  // With a floor spot added, the same person takes it ahead of any seat.
  g.add(0, realm::kActFloor, 9.0);
  EXPECT_EQ(household_slots(*g.view, g.spots, g.person(2), stream)->sleeping->point.x, 9.0);

  // A floor spot on its own is not enough: the whole result is absent, not just the bed.
  Fixture none({{"farmer", 1}});
  none.add(0, realm::kActFloor, 9.0);
  EXPECT_FALSE(household_slots(*none.view, none.spots, none.person(0), stream).has_value());
}

TEST(PlanIndoor, SleepsAtTheEdgesOfTheDayAndKeepsTheDayWhole) {
  Fixture f({{"farmer", 1}});
  f.add(0, realm::kActSleep, 1.0);
  f.add(0, realm::kActSit, 4.0);
  // The three stays leave no gap and the middle one lasts only 0.01 h, too short to be split into
  // pieces. The stay that ends at 28.0 is expected back as a single sleep from its start at 6.51.
  const DayPlan out =
      plan_indoor(*f.view, f.spots, f.person(0), 3, f.home_plan({{4.0, 6.5}, {6.5, 6.51}, {6.51, 28.0}}));
  ASSERT_GE(out.entries.size(), 2u);
  EXPECT_EQ(out.entries[0].activity, schedule::ActivityCode::Sleep);
  EXPECT_EQ(out.entries[0].end, 6.5);
  EXPECT_EQ(out.entries[0].spot, 255);
  // A stay whose only piece is 0.02 h or shorter keeps its own place; the plan keeps its hours whole.
  ASSERT_EQ(out.entries.size(), 3u);
  EXPECT_EQ(out.entries[1].activity, schedule::ActivityCode::Idle);
  EXPECT_EQ(out.entries[1].start, 6.5);
  EXPECT_EQ(out.entries.back().activity, schedule::ActivityCode::Sleep);
  EXPECT_EQ(out.entries.back().start, 6.51);
}

TEST(PlanIndoor, AGoodwifeCooksBeforeLunchAndEats) {
  Fixture f({{"goodwife", 1}});
  f.add(0, realm::kActSleep, 1.0);
  f.add(0, realm::kActSit, 4.0);
  f.add(0, realm::kActCook, 6.0, 0, 0, "cook");
  const std::uint32_t day = 2;
  // This seed must match the one `plan_indoor` uses for its meal hours, as lunch is computed here
  // from the first draw. That draw lies in [0, 1), so lunch starts between 12.15 and 12.55.
  std::uint32_t meal = (0u * 0x2545F491u + 0x9A01823Bu) ^ (day * 0x9E3779B1u + 0xDAA66D13u);
  const double lunch = 12.15 + 0.4 * ov_base::mulberry32_draw(meal);
  const DayPlan out = plan_indoor(*f.view, f.spots, f.person(0), day, f.home_plan({{10.0, 14.0}}));
  ASSERT_EQ(out.entries.size(), 4u);
  EXPECT_EQ(out.entries[0].start, 10.0);
  // With lunch at 12.3, for example, the stay splits into idle 10.0 to 11.6, cooking to 12.3,
  // eating to 12.85 and idle to 14.0.
  EXPECT_DOUBLE_EQ(out.entries[1].start, lunch - 0.7);
  EXPECT_EQ(out.entries[1].activity, schedule::ActivityCode::Cook);
  EXPECT_EQ(out.entries[2].activity, schedule::ActivityCode::Eat);
  EXPECT_DOUBLE_EQ(out.entries[2].start, lunch);
  EXPECT_DOUBLE_EQ(out.entries[2].end, lunch + 0.55);
  EXPECT_EQ(out.entries[2].flag, 1);
  EXPECT_EQ(out.entries[3].end, 14.0);

  // An afternoon after lunch and before supper is one idle piece.
  const DayPlan idle = plan_indoor(*f.view, f.spots, f.person(0), day, f.home_plan({{13.0, 17.0}}));
  ASSERT_EQ(idle.entries.size(), 1u);
  EXPECT_EQ(idle.entries[0].start, 13.0);
  EXPECT_EQ(idle.entries[0].end, 17.0);
}

TEST(PlanIndoor, TakesTheOldToChurchOnlyOnTheChurchDay) {
  Fixture f({{"elder", 3}});
  f.add(0, realm::kActSleep, 1.0);
  f.add(0, realm::kActSit, 4.0);
  f.add(1, realm::kActSit, 20.0, -1, 0, "pray");
  f.spots.keyed_spot_lists.push_back({1, {schedule::PlanLocation{}}});
  int church_days = 0;
  // Days 6, 13 and so on up to 279 make 40 church days. Going is decided by a draw, so the test
  // asks for a count from 11 to 34 rather than an exact one, and for no prayer on the day before
  // or after.
  for (std::uint32_t day = 6; day < 7 * 40; day += 7) {
    const DayPlan out = plan_indoor(*f.view, f.spots, f.person(0), day, f.home_plan({{4.0, 28.0}}));
    for (const PlanEntry& e : out.entries) {
      if (e.activity == schedule::ActivityCode::Pray) {
        ++church_days;
        EXPECT_EQ(e.start, 9.65);
        EXPECT_EQ(e.end, 11.0);
        EXPECT_EQ(e.place.building, 1);
        EXPECT_EQ(e.place.kind, 19);
      }
    }
    for (const std::uint32_t other : {day + 1, day - 1}) {
      for (const PlanEntry& e : plan_indoor(*f.view, f.spots, f.person(0), other, f.home_plan({{4.0, 28.0}})).entries) {
        EXPECT_NE(e.activity, schedule::ActivityCode::Pray) << other;
      }
    }
  }
  EXPECT_GT(church_days, 10);
  EXPECT_LT(church_days, 35);
}

TEST(PlanIndoor, LeavesAPersonWithoutADwellingAlone) {
  // No spot is added, so there are no household slots and both stays must come back with their
  // place and activity unchanged.
  Fixture f({{"farmer", 1}});
  const DayPlan plan = f.home_plan({{4.0, 12.0}, {12.0, 28.0}});
  const DayPlan out = plan_indoor(*f.view, f.spots, f.person(0), 3, plan);
  ASSERT_EQ(out.entries.size(), 2u);
  EXPECT_TRUE(schedule::same_location(out.entries[0].place, plan.entries[0].place));
  EXPECT_EQ(out.entries[1].activity, schedule::ActivityCode::Idle);
}

}  // namespace
}  // namespace ov_rules::people::indoor
