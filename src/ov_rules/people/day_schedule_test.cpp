/*
 * Checks the timeline operations on small hand-built plans and compares the resulting hours,
 * mostly by exact equality. Helpers make locations on the x axis, stays at them and a list of hour
 * pairs from a finished plan, so that a case reads as plain numbers. The household tests build a
 * realm with a single household instead and address its members by their position in the list.
 * Results that depend on a random draw are held to the bounds of the draw or to a value worked out
 * again in the test.
 */
#include "ov_rules/people/day_schedule.hpp"

#include "ov_realm/realm.hpp"
#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace ov_rules::people::schedule {
namespace {

// All other fields keep their defaults, so two calls with the same `x` and `kind` give locations
// that `same_location` accepts as equal.
PlanLocation at_x(double x, std::uint8_t kind = 1) {
  PlanLocation loc;
  loc.point = {x, 0.0};
  loc.kind = kind;
  return loc;
}

PlanEntry stay(double a, double b, ActivityCode activity = ActivityCode::Stay, double x = 1.0) {
  return make_stay(at_x(x), a, b, activity);
}

// The hours are compared as exact doubles, so an operation has to carry a boundary over unchanged;
// recomputing 12.1 with a rounding error would fail the cases.
std::vector<std::pair<double, double>> hours(const DayPlan& plan) {
  std::vector<std::pair<double, double>> out;
  for (const PlanEntry& e : plan.entries) out.emplace_back(e.start, e.end);
  return out;
}

using Hours = std::vector<std::pair<double, double>>;

TEST(FillDay, ClosesEveryListIntoOneDayAtHome) {
  struct Case {
    const char* name;
    std::vector<PlanEntry> in;
    Hours out;
  };
  // In "overlap" the later stay gives way, 9.0-12.0 becoming 10.0-12.0; in the gap case the
  // earlier one grows from 9.0 to 10.0. The two short stays lie on either side of the 0.05 h
  // limit: 0.04 h is dropped and the night starts at 9.0, while 0.06 h is kept. Hours outside the
  // day are not clipped, so 3.5 to 28.2 comes back as it is.
  const Case cases[] = {
      {"empty", {}, {{4.0, 28.0}}},
      {"overlap", {stay(8.0, 10.0), stay(9.0, 12.0)}, {{4.0, 8.0}, {8.0, 10.0}, {10.0, 12.0}, {12.0, 28.0}}},
      {"gap to the first", {stay(8.0, 9.0), stay(10.0, 11.0)}, {{4.0, 8.0}, {8.0, 10.0}, {10.0, 11.0}, {11.0, 28.0}}},
      {"unsorted", {stay(10.0, 11.0), stay(8.0, 9.0)}, {{4.0, 8.0}, {8.0, 10.0}, {10.0, 11.0}, {11.0, 28.0}}},
      {"short dropped", {stay(4.0, 9.0), stay(9.0, 9.04)}, {{4.0, 9.0}, {9.0, 28.0}}},
      {"long enough kept", {stay(4.0, 9.0), stay(9.0, 9.06)}, {{4.0, 9.0}, {9.0, 9.06}, {9.06, 28.0}}},
      {"early and late", {stay(3.5, 28.2)}, {{3.5, 28.2}}},
      {"a first stay too short", {stay(6.0, 6.03)}, {{4.0, 28.0}}},
  };
  const PlanLocation home = at_x(-5.0);
  for (const Case& c : cases) {
    const DayPlan plan = fill_day(c.in, home);
    EXPECT_EQ(hours(plan), c.out) << c.name;
    // At most 4.0 rather than equal to it, because the "early and late" case keeps its start at
    // 3.5.
    EXPECT_EQ(plan.entries.front().start <= 4.0, true) << c.name;
  }
  const DayPlan empty = fill_day({}, home);
  EXPECT_EQ(empty.entries[0].activity, ActivityCode::Idle);
  EXPECT_TRUE(same_location(empty.entries[0].place, home));
  EXPECT_EQ(empty.entries[0].spot, 255);
}

TEST(CutIn, SplitsOverlappingStaysAroundTheWindow) {
  DayPlan plan;
  plan.entries = {stay(4.0, 12.1), stay(12.1, 14.0, ActivityCode::Sit), stay(14.0, 28.0)};
  // A shared tour on the stay that will be split lets the test see that both halves point to the
  // same list instead of a copy.
  plan.entries[1].tour = std::make_shared<const std::vector<PlanLocation>>(1);
  // The window falls inside the stay 12.1-14.0, which leaves 12.1-13.0 and 13.5-14.0 around it.
  // The hours 0.0 of the new stay are placeholders that `cut_in` replaces with the window.
  const DayPlan out = cut_in(plan, 13.0, 13.5, stay(0.0, 0.0, ActivityCode::Guard, 7.0));
  EXPECT_EQ(hours(out), (Hours{{4.0, 12.1}, {12.1, 13.0}, {13.0, 13.5}, {13.5, 14.0}, {14.0, 28.0}}));
  EXPECT_EQ(out.entries[2].activity, ActivityCode::Guard);
  EXPECT_EQ(out.entries[1].tour.get(), out.entries[3].tour.get());
  // `cut_in` takes its plan by value, so this starts from the uncut plan again. The window begins
  // exactly where the middle stay does, so no empty piece may remain before it, and four stays
  // result instead of five.
  const DayPlan whole = cut_in(plan, 12.1, 13.3, stay(0.0, 0.0, ActivityCode::Guard));
  EXPECT_EQ(hours(whole), (Hours{{4.0, 12.1}, {12.1, 13.3}, {13.3, 14.0}, {14.0, 28.0}}));
  EXPECT_EQ(whole.entries[1].activity, ActivityCode::Guard);
}

TEST(AddWorkHours, CutsTheMorningAndAfternoonWindowsOfAtLeastHalfAnHour) {
  struct Case {
    const char* name;
    double opens, closes;
    Hours bench;
  };
  // The full windows are 7.5-12.1 and 13.3-18.0, narrowed by the opening hours. Opening at 12.0
  // leaves 0.1 h of the morning, and closing at 12.5 ends before the afternoon starts. In "too
  // short" both parts, 11.8-12.1 and 13.3-13.6, are 0.3 h long and miss the 0.5 h minimum.
  const Case cases[] = {
      {"all day", 6.0, 20.0, {{7.5, 12.1}, {13.3, 18.0}}},
      {"morning only", 6.0, 12.5, {{7.5, 12.1}}},
      {"afternoon only", 12.0, 20.0, {{13.3, 18.0}}},
      {"too short", 11.8, 13.6, {}},
  };
  for (const Case& c : cases) {
    std::map<std::uint32_t, realm::ShopWork> hands;
    hands[3] = realm::ShopWork{at_x(50.0, 4), c.opens, c.closes, 2, 38};
    DayPlan plan = fill_day({}, at_x(0.0));
    plan = add_work_hours(hands, 3, std::move(plan));
    Hours bench;
    for (const PlanEntry& e : plan.entries) {
      if (e.activity == ActivityCode::Counter) bench.emplace_back(e.start, e.end);
    }
    EXPECT_EQ(bench, c.bench) << c.name;
    // Person 4 has no entry in `hands`, so the plan keeps its single stay at home.
    EXPECT_EQ(add_work_hours(hands, 4, fill_day({}, at_x(0.0))).entries.size(), 1u) << c.name;
  }
  std::map<std::uint32_t, realm::ShopWork> hands;
  hands[1] = realm::ShopWork{at_x(50.0, 4), 6.0, 20.0, 2, 38};
  DayPlan travelling = fill_day({stay(8.0, 16.0)}, at_x(0.0));
  // Filling put a morning stay at home in front, so entry 1 is the stay from 8.0 to 16.0. A
  // journey on one stay is enough to keep the work hours out of the whole plan.
  travelling.entries[1].journey = 2;
  EXPECT_EQ(add_work_hours(hands, 1, travelling).entries.size(), travelling.entries.size());
}

TEST(PushOperations, AppendAtMostOneStayAtTheEnd) {
  std::vector<PlanEntry> list;
  EXPECT_EQ(last_end(list), 4.0);
  // The list is empty, so the stay starts at 4.0; equal locations for `a` and `b` give mode 3.
  push_until(at_x(1.0), at_x(1.0), list, 6.0, ActivityCode::Sweep);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].start, 4.0);
  EXPECT_EQ(list[0].mode, 3);
  EXPECT_EQ(list[0].flag, 1);
  push_until(at_x(2.0), at_x(1.0), list, 6.0, ActivityCode::Sweep);     // not after the last end
  push_until(std::nullopt, at_x(1.0), list, 9.0, ActivityCode::Sweep);  // no place
  ASSERT_EQ(list.size(), 1u);
  push_until(at_x(2.0), std::nullopt, list, 7.0, ActivityCode::Sweep);
  EXPECT_EQ(list.back().mode, 0);
  EXPECT_EQ(push_stay(list, 8.0, 8.0, at_x(3.0), ActivityCode::Sit, 2), nullptr);
  // The pointer leads into the list, so its fields are checked before the next push, which may
  // move the entries.
  PlanEntry* pushed = push_stay(list, 8.0, 9.0, at_x(3.0), ActivityCode::Sit, 2);
  ASSERT_NE(pushed, nullptr);
  EXPECT_EQ(pushed->mode, 2);
  EXPECT_EQ(pushed->flag, 0);

  const std::optional<PlanLocation> posts[] = {at_x(9.0), at_x(10.0)};
  push_tour(posts, list, 9.0, 10.0);
  EXPECT_EQ(list.back().activity, ActivityCode::Guard);
  EXPECT_EQ(list.back().place.point.x, 9.0);
  auto ring = std::make_shared<const std::vector<PlanLocation>>(std::vector<PlanLocation>{at_x(20.0), at_x(21.0)});
  // The stay's own place (19.0) need not be part of the round; the list is shared, not copied.
  push_tour(at_x(19.0), ring, list, 10.0, 11.0);
  EXPECT_EQ(list.back().mode, 4);
  EXPECT_EQ(list.back().tour.get(), ring.get());
  const std::size_t n = list.size();
  push_tour(std::span<const std::optional<PlanLocation>>{}, list, 11.0, 12.0);
  EXPECT_EQ(list.size(), n);
}

TEST(PushSlotStay, TakesTheSlotsTourItsPlaceOrTheFallback) {
  std::vector<PatrolSlot> slots(3);
  slots[0].place = at_x(1.0);
  slots[1].tour = std::make_shared<const std::vector<PlanLocation>>(std::vector<PlanLocation>{at_x(5.0), at_x(6.0)});
  std::vector<PlanEntry> list;
  // Slot 0 has a place, slot 1 a round and slot 2 neither. The round's stay starts at its first
  // place, x 5.0, and takes mode 4 in place of the 7 passed in. The last of the five calls has
  // equal start and end hours and adds nothing, hence four stays.
  push_slot_stay(&slots, at_x(9.0), 7, list, 4.0, 5.0, 0);
  push_slot_stay(&slots, at_x(9.0), 7, list, 5.0, 6.0, 1);
  push_slot_stay(&slots, at_x(9.0), 7, list, 6.0, 7.0, 2);
  push_slot_stay(nullptr, at_x(8.0), 7, list, 7.0, 8.0, 0);
  push_slot_stay(&slots, at_x(9.0), 7, list, 8.0, 8.0, 0);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].place.point.x, 1.0);
  EXPECT_EQ(list[0].activity, ActivityCode::Guard);
  EXPECT_EQ(list[0].mode, 7);
  EXPECT_EQ(list[1].place.point.x, 5.0);
  EXPECT_EQ(list[1].mode, 4);
  EXPECT_EQ(list[1].activity, ActivityCode::Stay);
  EXPECT_EQ(list[1].tour.get(), slots[1].tour.get());
  EXPECT_EQ(list[2].place.point.x, 9.0);
  EXPECT_EQ(list[3].place.point.x, 8.0);
  std::vector<PatrolSlot> broken(1);
  broken[0].tour = std::make_shared<const std::vector<PlanLocation>>();
  // An empty round breaks the rule stated at `PatrolSlot` and ends the process. The death test
  // runs the call in a child process, so `list` is unchanged here.
  EXPECT_DEATH(push_slot_stay(&broken, at_x(0.0), 0, list, 9.0, 10.0, 0), "empty round");
}

TEST(SameLocation, ComparesEveryFieldAndNeverMatchesNaN) {
  PlanLocation a = at_x(1.0);
  PlanLocation b = a;
  EXPECT_TRUE(same_location(a, b));
  b.word = 3;
  EXPECT_FALSE(same_location(a, b));
  b = a;
  // A default height does not count as 0.0, so the locations match again once both have it set.
  b.height = 0.0;
  EXPECT_FALSE(same_location(a, b));
  a.height = 0.0;
  EXPECT_TRUE(same_location(a, b));
  b.look_at = Point{1.0, 2.0};
  EXPECT_FALSE(same_location(a, b));
  a.look_at = Point{1.0, 2.0};
  EXPECT_TRUE(same_location(a, b));
  // Both sides are equal in all fields up to here, so the NaN heading alone causes the mismatch.
  a.heading = b.heading = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(same_location(a, b));
}

// A realm of one place with one household of the given members (role, standing, life stage, age).
struct Member {
  const char* role;
  const char* standing;
  std::uint8_t stage;
  std::uint8_t age;
  double offset = 0.0;
};

std::shared_ptr<const realm::PeopleRealm> household_of(std::initializer_list<Member> members) {
  ov_rules::sample::PeopleRealmBuilder b;
  const std::uint32_t place = b.add_place();
  const std::uint32_t h = b.add_household(place);
  for (const Member& m : members) {
    ov_realm::RealmPerson p;
    // The id is taken before the person is added, so ids run 100, 101 and so on in list order.
    p.id = 100 + static_cast<std::uint32_t>(b.realm().persons.size());
    p.role = b.text(m.role);
    p.kin = b.text(m.standing);
    // The record's `age` takes the life stage (0 for the children in these tests), while the age
    // itself goes into `day_order`.
    p.age = m.stage;
    p.day_order = m.age;
    p.value_a = m.offset;
    b.add_person(h, p);
  }
  return realm::PeopleRealm::create(b.build());
}

TEST(AddHouseholdDuty, GivesTheEveningDutyToTheOneMemberWhoDoesIt) {
  const auto view = household_of({{"farmer", "head", 1, 40}, {"goodwife", "spouse", 1, 38}, {"child", "child", 0, 7}});
  const PlanLocation home = at_x(0.0);
  for (std::uint32_t day = 0; day < 20; ++day) {
    const DayPlan spouse = add_household_duty(*view, 0, 1, day, fill_day({}, home), home);
    ASSERT_EQ(spouse.entries.size(), 3u) << day;
    const PlanEntry& duty = spouse.entries[1];
    EXPECT_EQ(duty.activity, ActivityCode::Duty);
    // The stay reaches from 0.06 h before the duty hour to 0.22 h after it, 0.28 h in all. With
    // the hour between 17.75 and 18.3 it lies within 17.69 and 18.52.
    EXPECT_GE(duty.start, 17.75 - 0.06);
    EXPECT_LE(duty.end, 17.75 + 0.55 + 0.22);
    EXPECT_NEAR(duty.end - duty.start, 0.28, 1e-12);
    // The head has no duty while there is a spouse; further down, a head without one gets it.
    EXPECT_EQ(add_household_duty(*view, 0, 0, day, fill_day({}, home), home).entries.size(), 1u);
  }
  const auto young = household_of({{"farmer", "head", 1, 40}, {"child", "child", 0, 5}});
  EXPECT_EQ(add_household_duty(*young, 0, 0, 3, fill_day({}, home), home).entries.size(), 1u);
  const auto head = household_of({{"farmer", "head", 1, 40}, {"child", "child", 0, 9}});
  EXPECT_EQ(add_household_duty(*head, 0, 0, 3, fill_day({}, home), home).entries.size(), 3u);
  // The fiddling from 17.0 to 19.0 covers the whole range of possible duty hours, so on this day
  // the duty would have to cut into it; the plan is left alone instead.
  DayPlan fiddling = fill_day({stay(17.0, 19.0, ActivityCode::Fiddle)}, home);
  EXPECT_EQ(add_household_duty(*head, 0, 0, 3, fiddling, home).entries.size(), fiddling.entries.size());
}

TEST(HouseholdDay, SpansTheMembersWithASeededBedJitter) {
  const auto single = household_of({{"farmer", "head", 1, 40}});
  const auto [rise, bed] = household_day(*single, 0);
  EXPECT_DOUBLE_EQ(rise, 5.25);
  EXPECT_GE(bed, 21.9);
  EXPECT_LT(bed, 23.1);
  // The jitter for household 0 worked out by hand: the constant modulo 1000 is 761, so bed is 22.5
  // + 0.261 * 1.2 = 22.8132, below the cap of 23.8. Over all remainders, 0 to 999, the hour stays
  // from 21.9 to just under 23.1, as checked above.
  const std::uint32_t k = 0x9E3779B1u % 1000u;
  EXPECT_DOUBLE_EQ(bed, std::min(23.8, 22.5 + (k / 1000.0 - 0.5) * 1.2));
  // Shifting 5.25 by the head's -3.0 would give 2.25; the expected 4.4 is the floor for rising.
  // The elder's later hour does not matter, since the earliest riser counts.
  const auto early = household_of({{"farmer", "head", 1, 40, -3.0}, {"elder", "elder", 3, 70, 0.5}});
  EXPECT_DOUBLE_EQ(household_day(*early, 0).first, 4.4);

  ov_rules::sample::PeopleRealmBuilder b;
  b.add_household(b.add_place());
  const auto empty = realm::PeopleRealm::create(b.build());
  EXPECT_EQ(household_day(*empty, 0), (std::pair{6.0, 22.5}));
}

}  // namespace
}  // namespace ov_rules::people::schedule
