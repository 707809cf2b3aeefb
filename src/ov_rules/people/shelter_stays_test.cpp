/*
 * Checks how a stay gets its shelter class and how the classes of a plan become replacement stays.
 * `stay_of` makes the bare stays that go into the tests. The class tests vary activity, kind,
 * role, mode and person id, while the replacement tests write their classes by hand, so that a
 * change in `shelter_class` does not alter what they ask of `shelter_stays`. Those tests first
 * build a realm view, then a `PlanContext` and a `PersonRef` from it, and run one plan through one
 * or more levels.
 */
#include "ov_rules/people/shelter_stays.hpp"

#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/sample/people_realm.hpp"
#include "ov_rules/sample/people_town.hpp"

#include <gtest/gtest.h>

namespace ov_rules::people::shelter {
namespace {

using schedule::ActivityCode;
using schedule::PlanEntry;
using schedule::PlanLocation;

// Height, flag and link keep their defaults, which count as an open-air stay away from the
// person's own house: a farmer reaping on such a field gets class 3. A test for an exemption
// changes just the one field that causes it.
PlanEntry stay_of(ActivityCode a, realm::SpotKind kind, std::uint8_t mode = 0) {
  PlanLocation at;
  at.kind = kind_code(kind);
  PlanEntry e = schedule::make_stay(at, 8.0, 10.0, a);
  e.mode = mode;
  return e;
}

// Several cases share all but one input, to show which rule wins. The same hammering is 2 for a
// smith and 3 for a porter; a yard is 2, but 3 when the activity is a journey and 0 when it is
// sleep. A guard is exempt through his post or through mode 4, not through his role: at a counter
// he gets 3, on a bench 1.
TEST(ShelterClass, FollowsTheRolesKindsAndActivities) {
  struct Case {
    const char* name;
    PlanEntry stay;
    realm::Role role;
    std::uint8_t want;
  };
  PlanEntry indoor = stay_of(ActivityCode::Reap, realm::SpotKind::Field);
  // Any height above the ground is meant to count as indoors, so a small value is used; without it
  // this field stay would be class 3.
  indoor.place.height = 0.3;
  PlanEntry own = stay_of(ActivityCode::Reap, realm::SpotKind::Field);
  own.place.flag = 1;
  const Case cases[] = {
      {"indoor spot", indoor, realm::Role::Farmer, 0},
      {"own house", own, realm::Role::Farmer, 0},
      {"sleeping", stay_of(ActivityCode::Sleep, realm::SpotKind::Yard), realm::Role::Farmer, 0},
      {"guard at his post", stay_of(ActivityCode::Stay, realm::SpotKind::Post), realm::Role::Guard, 0},
      {"guard on a tour", stay_of(ActivityCode::Sit, realm::SpotKind::Yard, 4), realm::Role::Guard, 0},
      {"guard at a counter", stay_of(ActivityCode::Stay, realm::SpotKind::Counter), realm::Role::Guard, 3},
      {"guard on a bench", stay_of(ActivityCode::Sit, realm::SpotKind::Bench), realm::Role::Guard, 1},
      {"farmer on a field", stay_of(ActivityCode::Reap, realm::SpotKind::Field), realm::Role::Farmer, 3},
      {"meal on a bench", stay_of(ActivityCode::Sit, realm::SpotKind::Bench), realm::Role::Farmer, 1},
      {"smith hammering", stay_of(ActivityCode::Hammer, realm::SpotKind::Work), realm::Role::Smith, 2},
      {"porter hammering", stay_of(ActivityCode::Hammer, realm::SpotKind::Work), realm::Role::Porter, 3},
      {"work kind", stay_of(ActivityCode::Stay, realm::SpotKind::Work), realm::Role::Farmer, 3},
      {"yard", stay_of(ActivityCode::Stay, realm::SpotKind::Yard), realm::Role::Farmer, 2},
      {"journey", stay_of(ActivityCode::MarketWay, realm::SpotKind::Yard), realm::Role::Farmer, 3},
  };
  // The id 7 has no bearing on these results; stalls, where the id does matter, have their own
  // test.
  for (const Case& c : cases) EXPECT_EQ(shelter_class(c.stay, c.role, 7), c.want) << c.name;
  PlanEntry linked = stay_of(ActivityCode::Reap, realm::SpotKind::Field);
  // An empty way is enough, since the mere presence of a link exempts the stay. The same stay
  // without one is the class 3 case of the table.
  linked.link = std::make_shared<const travel::TravelWay>();
  EXPECT_EQ(shelter_class(linked, realm::Role::Farmer, 7), 0);
}

// Draws the class of a stall stay from the person's id. Activity and role differ between the two
// calls, yet the class must agree, so a person makes the same choice whether he visits a stall or
// stands at it.
TEST(ShelterClass, StallStaysDependOnThePersonOnly) {
  int three = 0;
  for (std::uint32_t id = 0; id < 64; ++id) {
    const std::uint8_t c = shelter_class(stay_of(ActivityCode::Visit, realm::SpotKind::Stall), realm::Role::Farmer, id);
    EXPECT_TRUE(c == 0 || c == 3);
    EXPECT_EQ(c, shelter_class(stay_of(ActivityCode::Stay, realm::SpotKind::Stall), realm::Role::Merchant, id));
    three += c == 3;
  }
  // Both bounds are needed: a function that gave 0 to everybody, or 3 to everybody, would pass the
  // checks inside the loop.
  EXPECT_GT(three, 0);
  EXPECT_LT(three, 64);
}

// Holds the objects a `PlanContext` is made from, so that they live as long as the test that uses
// the context.
struct Realm {
  std::shared_ptr<const realm::PeopleRealm> view;
  realm::PlaceSpots spots;
  children::PlacePeople people;
  travel::TravelDay travel;
};

// The smallest realm with a smith: one place, one building, one household, one person. No home
// spots are filled in, so a lookup of his work building finds nothing and the replacement has to
// fall back to his home.
Realm one_smith() {
  sample::PeopleRealmBuilder b;
  const std::uint32_t place = b.add_place();
  b.add_building(place);
  ov_realm::Household h;
  const std::uint32_t hh = b.add_household(place, h);
  ov_realm::RealmPerson p;
  p.id = 40;
  p.role = b.text("smith");
  p.age = 1;
  b.add_person(hh, p);
  Realm r;
  r.view = realm::PeopleRealm::create(b.build());
  r.spots.place = place;
  // One entry for the place's single building; the count has to follow the number of
  // `add_building` calls.
  r.spots.building_spots.resize(1);
  r.people.place = place;
  r.people.day = 3;
  return r;
}

TEST(ShelterStays, ReplaceTheStaysOfEachLevel) {
  const Realm r = one_smith();
  const schedule::PlanContext context{*r.view, r.travel, r.people, r.spots, 3};
  const realm::PersonEntry e = r.view->person(0);
  // The 0 is the person's index in the view, not his id, which is 40.
  const schedule::PersonRef who{e.person, 0, e.role, e.house_role};
  schedule::DayPlan plan;
  plan.entries = {stay_of(ActivityCode::Reap, realm::SpotKind::Field),
                  stay_of(ActivityCode::Hammer, realm::SpotKind::Work)};
  // The higher class stands first on purpose. At level 2 only the second stay is replaced, so the
  // result's element 0 must carry index 1, which shows that `index` counts plan entries and not
  // replacements.
  const std::vector<std::uint8_t> classes = {3, 2};
  EXPECT_TRUE(shelter_stays(context, who, plan, classes, 1).empty());
  const auto two = shelter_stays(context, who, plan, classes, 2);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].index, 1);
  // A smith's work with no indoor stay of the same work goes home, idle.
  EXPECT_EQ(two[0].stay.activity, ActivityCode::Idle);
  EXPECT_EQ(two[0].stay.place.flag, 1);
  EXPECT_EQ(two[0].stay.start, 8.0);
  const auto three = shelter_stays(context, who, plan, classes, 3);
  ASSERT_EQ(three.size(), 2u);
  EXPECT_EQ(three[0].index, 0);
  EXPECT_EQ(three[0].stay.spot, 255);
}

// A smith's work goes to the home spot of his work building, keyed as the work place's own lookup keys it: the
// household's work building comes from the realm file as any i32, and a number past a quarter of the i32 range
// wraps in u32 as the lookup's does (1073741825 × 4 is 4 modulo 2^32), never overflowing a signed product.
TEST(ShelterStays, ASmithsWorkGoesToTheHomeSpotOfHisWorkBuilding) {
  // Both numbers must reach the entry stored under key 4, so every expectation in the loop body is
  // the same for the two runs.
  for (const std::int32_t work : {1, 1073741825}) {
    SCOPED_TRACE(work);
    sample::PeopleRealmBuilder b;
    const std::uint32_t place = b.add_place();
    b.add_building(place);
    b.add_building(place);  // the smithy, building 1
    const std::uint32_t hh = b.add_household(place, {.value_d = work});
    b.add_person(hh, {.id = 40, .age = 1, .role = b.text("smith")});
    Realm r;
    r.view = realm::PeopleRealm::create(b.build());
    r.spots.place = place;
    r.spots.building_spots.resize(2);
    PlanLocation forge;
    // A point away from the origin, so that a default location cannot pass for the forge.
    forge.point = {12, -3};
    forge.building = 1;
    forge.kind = realm::kind_code(realm::SpotKind::Work);
    r.spots.home_spots.insert_or_assign(4, forge);  // key 1 × 4
    r.people.place = place;
    r.people.day = 3;
    const schedule::PlanContext context{*r.view, r.travel, r.people, r.spots, 3};
    const realm::PersonEntry e = r.view->person(0);
    const schedule::PersonRef who{e.person, 0, e.role, e.house_role};
    schedule::DayPlan plan;
    plan.entries = {stay_of(ActivityCode::Hammer, realm::SpotKind::Work)};
    const std::vector<std::uint8_t> classes = {2};
    const auto out = shelter_stays(context, who, plan, classes, 2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].stay.place.point, forge.point);
    // With 1073741825 as the work building the answer is still 1, so the building comes from the
    // stored location and not from the household's number.
    EXPECT_EQ(out[0].stay.place.building, 1);
    EXPECT_EQ(out[0].stay.place.flag, 1);
    EXPECT_EQ(out[0].stay.activity, ActivityCode::Idle);
  }
}

// Uses the sample town realm, because the shelter lies in another place than the traveller's own.
// The travel day stays empty: the destination is read from the stay's `journey`, and no trip has
// to be on record.
TEST(ShelterStays, ATravellerSheltersAtTheInnOfHisDestination) {
  const auto view = realm::PeopleRealm::create(sample::town_realm());
  const std::uint32_t person = view->residents(sample::kVillage).front();
  const realm::PlaceSpots& spots = view->place(sample::kVillage);
  const children::PlacePeople people = place_people(*view, sample::kVillage, 3);
  const travel::TravelDay travel;
  const schedule::PlanContext context{*view, travel, people, spots, 3};
  const realm::PersonEntry e = view->person(person);
  const schedule::PersonRef who{e.person, person, e.role, e.house_role};
  schedule::DayPlan plan;
  plan.entries = {stay_of(ActivityCode::MarketWay, realm::SpotKind::Yard)};
  plan.entries[0].journey = sample::kTown;
  // Class 3 together with level 3 selects the stay, so whether a replacement appears depends on
  // the destination alone.
  const std::vector<std::uint8_t> classes = {3};
  const auto out = shelter_stays(context, who, plan, classes, 3);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].stay.journey, sample::kTown);
  // This is the flag of the stay itself, not the `place.flag` that marks the person's own house in
  // the smith tests.
  EXPECT_EQ(out[0].stay.flag, 1);
  EXPECT_EQ(out[0].stay.activity, ActivityCode::Visit);
  EXPECT_EQ(out[0].stay.place.building, sample::kTownInn);
  // A destination without a gathering place gives no replacement.
  plan.entries[0].journey = sample::kHamlet;
  // Only the destination has changed since the call above, so the stay is still selected and is
  // dropped for want of an inn. The caller must therefore accept fewer replacements than selected
  // stays.
  EXPECT_TRUE(shelter_stays(context, who, plan, classes, 3).empty());
}

}  // namespace
}  // namespace ov_rules::people::shelter
