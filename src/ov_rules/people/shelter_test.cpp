/*
 * Checks who is given an evening shelter spot at an inn, in what order, and when the room runs
 * out. The fixture lays out one inn and one ordinary house; `build` must run before `person`,
 * which adds to the household made there. Each test lists its persons as seatings or outing goers
 * and makes the view after the last person is added. The spots come back as a map from person
 * index to location, where a missing key means no shelter.
 */
#include "ov_rules/people/shelter.hpp"

#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ov_rules::people::shelter {
namespace {

using ov_realm::Spot;
using ov_rules::sample::PeopleRealmBuilder;
using schedule::PlanLocation;
using schedule::Point;

// Building 0 is an inn with four seats at x = 1 .. 4 and, when `bar`, a bar place at x = 9; its venue
// (number 0) stands at the origin. Building 1 is an ordinary house whose venue (number 1) is at x = 500.
class ShelterTest : public ::testing::Test {
 protected:
  // The bar fixture is there in either case, but only `bar` adds a standing spot that refers to
  // it. A fixture without such a spot offers no room, which the strollers' test relies on.
  void build(bool bar) {
    b_.add_place();
    b_.add_building(0);
    b_.add_building(0);
    ov_realm::RealmInterior inn;
    inn.fixtures = {{.kind = b_.text("bar")}};
    for (int i = 1; i <= 4; ++i) {
      inn.spots.push_back({.activity = b_.text("sit"), .at = {double(i), 0, 0}, .value_a = -1,
                           .point_b = {double(i), 0}, .height_b = 1.0, .spot_flag = true});
    }
    if (bar) {
      inn.spots.push_back({.activity = b_.text("stand"), .at = {9, 0, 0}, .value_a = -1, .fixture = 0,
                           .point_b = {9, 0}, .height_b = 1.0, .spot_flag = true});
    }
    b_.add_interior(0, 0, inn);
    // Both venues have a spot but only building 0 has an inn interior, so guests of venue 1 can be
    // told apart from guests of the inn.
    b_.layout(0).clusters_14 = {{.key = 0, .spot_a = Spot{.position = {0, 0}}},
                                {.key = 1, .spot_a = Spot{.position = {500, 0}}}};
    b_.layout(0).keyed_1 = {{4 * 7, Spot{.position = {10, 10}}}};
    home_ = b_.add_household(0, {.value_a = 7});
  }
  // `outing` is the person's keenness to go out; the default 0.0 keeps persons of the seating
  // tests from counting as strollers.
  std::uint32_t person(double outing = 0.0) { return b_.add_person(home_, {.value_b = outing}); }
  // An indoor seat at the inn's seat i (1 to 4), or an open-air seat of venue `venue`.
  static PlanLocation inn_seat(int i) {
    PlanLocation l;
    l.point = {double(i), 0};
    l.height = 1.0;
    l.building = 0;
    l.kind = kind_code(realm::SpotKind::InnSeat);
    return l;
  }
  static PlanLocation open_seat(std::int32_t venue) {
    PlanLocation l;
    l.point = {0, 3};
    // For an open-air seat this field carries the venue number, not an indoor building.
    l.building = venue;
    l.kind = kind_code(realm::SpotKind::Bench);
    return l;
  }
  PeopleRealmBuilder b_;
  std::uint32_t home_ = 0;
};

TEST_F(ShelterTest, OpenAirGuestsTakeFreeSeatsThenTheBarThenStandingRoom) {
  build(true);
  children::PlacePeople people;
  const std::uint32_t indoor1 = person();
  const std::uint32_t indoor2 = person();
  people.seatings = {{indoor1, inn_seat(1)}, {indoor2, inn_seat(3)}};
  // An indoor seat a little off the grid of seat 4 (within the same 5 cm cell) takes it too.
  PlanLocation near4 = inn_seat(4);
  // With cells of 5 cm, 4.02 / 0.05 is 80.4 and 4.00 / 0.05 is 80, so both fall into cell 80. Were
  // the points compared exactly, seat 4 would look free and go to a guest from outside.
  near4.point.x = 4.02;
  const std::uint32_t indoor3 = person();
  people.seatings.emplace_back(indoor3, near4);
  std::vector<std::uint32_t> outside;
  // Twelve is one more than the room left: one seat, one bar place and nine more guests standing
  // there make 11.
  for (int i = 0; i < 12; ++i) {
    outside.push_back(person());
    people.seatings.emplace_back(outside.back(), open_seat(0));
  }
  const std::uint32_t elsewhere = person();
  people.seatings.emplace_back(elsewhere, open_seat(1));  // venue 1 has no inn
  const realm::PeopleRealm view(b_.build());
  const auto spots = build_shelter_spots(view, view.place(0), people);
  EXPECT_FALSE(spots.contains(indoor1) || spots.contains(indoor2) || spots.contains(indoor3));
  EXPECT_FALSE(spots.contains(elsewhere));
  // Free: seat 2, then the bar place, then the bar place nine more times; the twelfth guest finds nothing.
  ASSERT_EQ(spots.size(), 11u);
  EXPECT_EQ(spots.at(outside[0]).point, (Point{2, 0}));
  EXPECT_TRUE(spots.at(outside[0]).is(realm::SpotKind::InnSeat));
  // Ten guests share one point, so code that reads the map must not take a location as belonging
  // to one person.
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(spots.at(outside[i]).point, (Point{9, 0})) << i;
    EXPECT_TRUE(spots.at(outside[i]).is(realm::SpotKind::InnStand)) << i;
  }
  EXPECT_FALSE(spots.contains(outside[11]));
}

// The limit lies above 0.34 and includes 0.35. The refused person stands first in the list and
// uses up no seat, so the keen one gets seat 1 and the next three get seats 2 to 4. Order in the
// list decides, not keenness: 0.35 is served before the persons with 1.0.
TEST_F(ShelterTest, KeenStrollersGoToTheNearestInnWhileItsQueueLasts) {
  build(false);
  children::PlacePeople people;
  const std::uint32_t lukewarm = person(0.34);
  const std::uint32_t keen = person(0.35);
  std::vector<std::uint32_t> more;
  for (int i = 0; i < 4; ++i) more.push_back(person(1.0));
  people.outing_goers = {lukewarm, keen, more[0], more[1], more[2], more[3]};
  const realm::PeopleRealm view(b_.build());
  const auto spots = build_shelter_spots(view, view.place(0), people);
  EXPECT_FALSE(spots.contains(lukewarm));
  EXPECT_EQ(spots.at(keen).point, (Point{1, 0}));
  EXPECT_EQ(spots.at(more[2]).point, (Point{4, 0}));
  EXPECT_FALSE(spots.contains(more[3]));  // four seats, no bar
}

TEST_F(ShelterTest, IsBuiltOnceForEightThreads) {
  build(true);
  children::PlacePeople people;
  const std::uint32_t guest = person();
  people.seatings = {{guest, open_seat(0)}};
  const realm::PeopleRealm view(b_.build());
  // Sized before the threads start, so each writes its own element and the vector never
  // reallocates under them.
  std::vector<const std::map<std::uint32_t, PlanLocation>*> maps(8);
  std::vector<std::thread> threads;
  // `t` is captured by value because the loop changes it while earlier threads may still be
  // starting.
  for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { maps[t] = &people.shelter_spots(view, view.place(0)); });
  for (std::thread& t : threads) t.join();
  // Compares addresses, not contents: eight equal maps built separately would fail here.
  for (int t = 1; t < 8; ++t) EXPECT_EQ(maps[t], maps[0]);
  EXPECT_EQ(maps[0]->at(guest).point, (Point{1, 0}));
}

// The one person is both an open-air guest and a keen stroller, so both ways to a shelter spot are
// tried. The building has a venue but no interior, hence neither finds an inn.
TEST(Shelter, APlaceWithoutInnsGivesNoSpots) {
  PeopleRealmBuilder b;
  b.add_place();
  b.add_building(0);
  b.layout(0).clusters_14 = {{.key = 0, .spot_a = Spot{.position = {0, 0}}}};
  const std::uint32_t h = b.add_household(0);
  const std::uint32_t p = b.add_person(h, {.value_b = 1.0});
  const realm::PeopleRealm view(b.build());
  children::PlacePeople people;
  PlanLocation bench;
  bench.building = 0;
  people.seatings = {{p, bench}};
  people.outing_goers = {p};
  EXPECT_TRUE(build_shelter_spots(view, view.place(0), people).empty());
}

}  // namespace
}  // namespace ov_rules::people::shelter
