/*
 * Checks how a place's open spots, evening seats and daily people record come out of small
 * hand-built realms. Each test fills a `PeopleRealmBuilder` with places, buildings, layout spots,
 * households and persons, calls `build()`, and wraps the result in a `PeopleRealm` view, from
 * which the spots are read or the rules are called. Whatever a test changes must therefore be in
 * the builder before `build()`. Chance in the rules depends on the day, so many tests loop over
 * days and check what must hold on each one; where an exact order is expected, the test works it
 * out again with `seeded_person_order`.
 */
#include "ov_rules/people/children.hpp"

#include "ov_base/random.hpp"
#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace ov_rules::people::children {
namespace {

using ov_realm::Spot;
using ov_rules::sample::PeopleRealmBuilder;
using ov_rules::sample::square;
using schedule::Point;

Spot spot_at(PeopleRealmBuilder& b, double x, double z, std::string_view kind = "door", std::int32_t number = -1) {
  return Spot{.position = {x, z}, .kind = b.text(kind), .number = number};
}

// ---- Open-air spots ----

TEST(OpenSpots, GatherAreasOutlinesFieldsLinesAndWallsInThatOrder) {
  PeopleRealmBuilder b;
  ov_realm::RealmPlace town{.kind = b.text("town")};
  // The expected table has no row near x = 100, z = 0, so the orchard gives no spot although it
  // stands well clear of the others. Only the market and the paddock survive from this list.
  town.areas = {{b.text("market"), 0, square(0, 0, 5)},
                {b.text("green"), 0, square(10, 0, 5)},      // 10 m from the market: dropped
                {b.text("paddock"), 0, square(50, 0, 5)},
                {b.text("orchard"), 0, square(100, 0, 5)}};
  // Squares are given by centre and half-width, so the distances in this test run from the place's
  // centre at the origin to the middle of each shape: 100 m is kept and 221 m is not.
  town.outlines_a = {square(0, 100, 3), square(0, 221, 3)};  // the second lies past 220 m
  // The pasture at 199 m gives a spot. The flax field gives none of its own, but it reaches from x
  // = -200 to -100 and z = -50 to 50 and so covers the whole path listed below.
  town.fields = {{b.text("pasture"), 0, square(0, -199, 3)}, {b.text("fallow"), 0, square(0, -201, 3)},
                 {b.text("flax"), 0, square(-150, 0, 50)}};
  // Points start 6 m along a line and follow every 16 m while they lie short of its end. A length
  // of 6.1 m therefore gives one point and exactly 6 m gives none. The road gives no points
  // despite its 100 m.
  town.lanes = {{b.text("lane"), 3, {{300, 0}, {340, 0}}},  // 40 m: points at 6, 22 and 38 m
                {b.text("lane"), 3, {{300, 50}, {306, 50}}},  // exactly 6 m: nothing
                {b.text("lane"), 3, {{300, 100}, {306.1, 100}}},
                {b.text("road"), 3, {{400, 0}, {500, 0}}},
                {b.text("path"), 3, {{-150, 20}, {-150, 40}}},  // inside the flax field
                {b.text("street"), 3, {{0, 160}, {40, 160}}}};
  b.add_place(town);
  // An obstacle 3 m from the point at 338 m: 4.5 is not clear there but 2.5 is.
  b.walk(0) = ov_rules::sample::walk_record({}, {}, {square(342.5, 0, 0.3)});
  const std::uint32_t dry = b.text("dryStoneWall");
  // The piece at (22, 150) is only 10 m from the street's spot at (22, 160) and is still expected,
  // while the piece 20 m from another wall is dropped. The spacing for walls is thus not the one
  // that removed the green 10 m from the market.
  b.realm().line_pieces = {{{.x = 100, .z = 130, .dx = 1, .dz = 0.5, .extent = 3.0, .kind = dry},
                            {.x = 100, .z = 150, .dx = 1, .dz = 0, .extent = 4.0, .kind = dry},   // 20 m from the first
                            {.x = 60, .z = 60, .dx = 1, .dz = 0, .extent = 2.9, .kind = dry},     // too short
                            {.x = 22, .z = 150, .dx = 0, .dz = 1, .extent = 5.0, .kind = dry},    // near a lane spot
                            {.x = 0, .z = 171, .dx = 1, .dz = 0, .extent = 5.0, .kind = dry}}};   // past 170 m
  const realm::PeopleRealm view(b.build());
  const std::vector<OpenSpot>& spots = view.place(0).open_spots;
  struct Want {
    double x, z;
    std::uint8_t kind;
    double radius;
  };
  // Rows are x, z, kind and radius in the order the spots are gathered, so a change of order fails
  // even when the set is the same. Kinds run 0 for areas, 1 for outlines, 2 for fields, 3 for
  // lanes and 4 for walls.
  const Want want[] = {{0, 0, 0, 5.0},      {50, 0, 0, 5.0},     {0, 100, 1, 5.0},   {0, -199, 2, 5.0},
                       {306, 0, 3, 4.5},    {322, 0, 3, 4.5},    {338, 0, 3, 2.5},   {306, 100, 3, 4.5},
                       {6, 160, 3, 4.5},    {22, 160, 3, 4.5},   {38, 160, 3, 4.5},
                       {100, 130, 4, 1.5},  {22, 150, 4, 1.5}};
  // The loop below indexes `spots` by the table's rows, so a wrong count has to stop the test
  // here.
  ASSERT_EQ(spots.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_NEAR(spots[i].loc.point.x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(spots[i].loc.point.z, want[i].z, 1e-9) << i;
    EXPECT_EQ(spots[i].kind, want[i].kind) << i;
    EXPECT_EQ(spots[i].radius, want[i].radius) << i;
  }
  EXPECT_TRUE(spots[0].loc.is(realm::SpotKind::Green));
  EXPECT_FALSE(spots[0].wall);
  // Row 11 is the first wall, after four spots from areas, outlines and fields and seven from
  // lanes. Adding or removing a row above it shifts this index.
  const OpenSpot& wall = spots[11];
  EXPECT_TRUE(wall.loc.is(realm::SpotKind::Yard));
  ASSERT_TRUE(wall.wall);
  // The piece's `dz` of 0.5 comes out as -0.5, while its position keeps z = 130. The direction is
  // not scaled to length 1; the length is carried separately, from `extent`.
  EXPECT_EQ(wall.wall->direction, (Point{1, -0.5}));
  EXPECT_EQ(wall.wall->length, 3.0);
}

TEST(OpenSpots, ACityMarketGivesNoSpot) {
  PeopleRealmBuilder b;
  // The same market gives the first spot of the town in the test above, so here the place's kind
  // alone makes the difference.
  b.add_place({.kind = b.text("city"), .areas = {{b.text("market"), 0, square(0, 0, 5)}}});
  const realm::PeopleRealm view(b.build());
  EXPECT_TRUE(view.place(0).open_spots.empty());
}

// ---- Evening seats ----

// A place whose building 0 is an inn with two seats and a bar place, venue number 0 in front of it;
// households live in buildings 1 to 3.
class EveningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.add_place({.centre = {0, 0}});
    b_.add_building(0, {.trade = b_.text("inn")});
    for (int i = 0; i < 3; ++i) b_.add_building(0);
    const auto indoor = [&](std::string_view action, double x) {
      // `height_b` is set even though it is 0.0. Indoor seats come out with a height and the
      // outdoor bench without one, which is how the tests tell them apart.
      return ov_realm::InteriorSpot{.activity = b_.text(action), .at = {x, 0, 0}, .value_a = -1, .point_b = {x, 0},
                                    .height_b = 0.0, .spot_flag = true};
    };
    ov_realm::RealmInterior inn;
    inn.fixtures = {{.kind = b_.text("bar")}};
    inn.spots = {indoor("sit", 1), indoor("sit", 2), indoor("stand", 3)};
    // Ties the standing spot to the bar, entry 0 of `fixtures`, so the fixture must be listed
    // before the index means anything.
    inn.spots[2].fixture = 0;
    b_.add_interior(0, 0, inn);
    b_.layout(0).clusters_14 = {{.key = 0, .first = {spot_at(b_, 10, 0, "bench")}, .spot_a = spot_at(b_, 0, 5)}};
    for (std::uint32_t i = 1; i <= 3; ++i) {
      // Home spots are keyed by building number times 4, so building 3 has key 12 and its door at
      // (60, 20).
      b_.layout(0).keyed_1.push_back({i * 4, spot_at(b_, i * 20.0, 20)});
    }
  }
  // Gives each person a household of their own in building `home`, so no one in these tests is
  // affected by other members. The household must exist first because the person is added by its
  // index.
  std::uint32_t person(std::uint32_t home, ov_realm::RealmPerson p) {
    const std::uint32_t h = b_.add_household(0, {.value_a = home});
    return b_.add_person(h, p);
  }
  PeopleRealmBuilder b_;
};

TEST_F(EveningTest, SeatsKeenGrownUpsAndNeverTheInnkeeperChildrenOrFiddlers) {
  std::vector<std::uint32_t> guests;
  // An outing value of 10 makes these three go out on each day tried, which turns a matter of odds
  // into an exact count.
  for (std::uint32_t i = 0; i < 3; ++i) guests.push_back(person(1 + i, {.id = 100 + i, .age = 2, .value_b = 10}));
  for (const std::string_view role : {"innkeeper", "guard", "watchman", "hermit"}) {
    person(1, {.id = 7, .age = 2, .role = b_.text(role), .value_b = 10});
  }
  person(1, {.id = 8, .age = 0, .value_b = 10});
  person(1, {.id = 9, .age = 2, .value_b = 10, .fiddler = true});
  const realm::PeopleRealm view(b_.build());
  for (std::uint32_t day = 0; day < 20; ++day) {
    const auto seats = seat_evening_guests(view, view.place(0), day);
    // The bench, two inn seats and bar place make four seats for three guests. A barred person who
    // got through would take the fourth and raise the count.
    ASSERT_EQ(seats.size(), 3u) << day;
    std::vector<std::uint32_t> order = guests;
    // Guests are seated in the seeded order of the day with salt 997, so the same salt must be
    // used here to predict who gets which seat.
    realm::seeded_person_order(view, order, day, 997);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(seats[i].first, order[i]) << day;
    // Either the venue's bench comes first, or the two inn seats and the bar place come first.
    const bool bench_first = !seats[0].second.height;
    EXPECT_TRUE(seats[0].second.is(bench_first ? realm::SpotKind::Bench : realm::SpotKind::InnSeat)) << day;
    EXPECT_TRUE(seats[2].second.is(bench_first ? realm::SpotKind::InnSeat : realm::SpotKind::InnStand)) << day;
    EXPECT_EQ(seat_evening_guests(view, view.place(0), day), seats);
  }
}

// Three people share four seats, so nobody misses out for want of room and the counts measure the
// odds alone.
TEST_F(EveningTest, OddsFollowTheOutingValueSexAndAge) {
  const std::uint32_t man = person(1, {.id = 1, .age = 2});
  const std::uint32_t woman = person(1, {.id = 2, .flag_a = true, .age = 2});
  const std::uint32_t old_woman = person(1, {.id = 3, .flag_a = true, .age = 3});
  const realm::PeopleRealm view(b_.build());
  int counts[3] = {0, 0, 0};
  for (std::uint32_t day = 0; day < 4000; ++day) {
    for (const auto& [p, seat] : seat_evening_guests(view, view.place(0), day)) {
      counts[p == man ? 0 : p == woman ? 1 : 2] += 1;
    }
  }
  // Over 4000 days the standard deviation is about 0.006 for odds of 0.18 and 0.004 for 0.08, so
  // the tolerances allow a little over three deviations. Fewer days would need wider ones.
  EXPECT_NEAR(counts[0] / 4000.0, 0.18, 0.02);
  EXPECT_NEAR(counts[1] / 4000.0, 0.08, 0.015);
  EXPECT_EQ(counts[2], 0);
  (void)old_woman;
}

TEST(EveningSeats, GuestsBeyondTheSeatsGoWithoutAndLaterVenuesOfTheSameNumberGetNone) {
  PeopleRealmBuilder b;
  b.add_place();
  b.add_building(0);
  // Both venues carry number 5. The second is 1 m from the place centre set below, while the first
  // is about 101 m away, so nearness cannot explain why the first one's seats are handed out.
  b.layout(0).clusters_14 = {{.key = 5, .first = {spot_at(b, 0, 1), spot_at(b, 0, 2)}, .spot_a = spot_at(b, 0, 0)},
                             {.key = 5, .first = {spot_at(b, 99, 1)}, .spot_a = spot_at(b, 100, 0)}};
  const std::uint32_t h = b.add_household(0, {.value_a = 9});  // no home spot: measured from the place centre
  b.layout(0).keyed_1 = {{0, spot_at(b, 100, 0)}};
  std::vector<std::uint32_t> guests;
  for (std::uint32_t i = 0; i < 3; ++i) guests.push_back(b.add_person(h, {.id = 40 + i, .age = 1, .value_b = 10}));
  b.realm().places[0].centre = {101, 0};
  const realm::PeopleRealm view(b.build());
  const auto seats = seat_evening_guests(view, view.place(0), 3);
  // Three willing guests meet two seats; the last in the seeded order is left out rather than
  // doubled up.
  ASSERT_EQ(seats.size(), 2u);
  realm::seeded_person_order(view, guests, 3, 997);
  EXPECT_EQ(seats[0].first, guests[0]);
  EXPECT_EQ(seats[1].first, guests[1]);
  EXPECT_EQ(seats[0].second.point, (Point{0, 1}));  // the earlier venue's seats
}

// ---- The place's people ----

TEST(PlacePeople, APlaceWithoutResidentsGivesAnEmptyRecord) {
  PeopleRealmBuilder b;
  b.add_place();
  b.add_place();
  const realm::PeopleRealm view(b.build());
  // Place 1 and day 12 are used because both fields start at 0, so a record that never had them
  // filled in would be noticed.
  const PlacePeople people = place_people(view, 1, 12);
  EXPECT_EQ(people.place, 1u);
  EXPECT_EQ(people.day, 12u);
  EXPECT_TRUE(people.evening_seats.empty() && people.evening_outings.empty() && people.mornings.empty() &&
              people.knots.empty() && people.knot_of.empty() && people.seatings.empty() && people.outing_goers.empty());
  EXPECT_DEATH(place_people(view, 2, 0), "the len is 2 but the index is 2");
}

// A village: homes in buildings 0 to 5 (door at x = 20 × building), benches, a green and open ground.
class VillageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.add_place({.kind = b_.text("village"), .centre = {0, 0}});
    for (int i = 0; i < 6; ++i) b_.add_building(0);
    ov_realm::PlaceSpots& l = b_.layout(0);
    // Building i has its door at (20i, 0) and its yard at (20i, 5), both under key 4i. Tests below
    // rely on these numbers for distances between homes and for the yard's position.
    for (std::uint32_t i = 0; i < 6; ++i) {
      l.keyed_1.push_back({i * 4, spot_at(b_, i * 20.0, 0)});
      l.groups_2.push_back({i * 4, {spot_at(b_, i * 20.0, 5, "yard")}});
    }
    l.spots_4 = {spot_at(b_, 10, 10, "bench"), spot_at(b_, 30, 10, "bench")};
    l.spots_8 = {spot_at(b_, 50, 10, "green")};
    b_.realm().places[0].areas = {{b_.text("green"), 0, square(60, 60, 5)}};
    b_.realm().places[0].lanes = {{b_.text("lane"), 3, {{0, 100}, {200, 100}}}};
  }
  std::uint32_t household(std::uint32_t home) { return b_.add_household(0, {.value_a = home}); }
  PeopleRealmBuilder b_;
};

TEST_F(VillageTest, ChildrenFormKnotsBySiblingsAgeAndDistance) {
  const std::uint32_t h0 = household(0);
  const std::uint32_t older = b_.add_person(h0, {.id = 1, .age = 0, .day_order = 12});
  const std::uint32_t younger = b_.add_person(h0, {.id = 2, .age = 0, .day_order = 7});
  // At 4 this child is too young for a knot, while the lone child of 6 is old enough.
  const std::uint32_t toddler = b_.add_person(h0, {.id = 3, .age = 0, .day_order = 4});
  const std::uint32_t lone =
      b_.add_person(household(5), {.id = 4, .age = 0, .day_order = 6});  // 100 m away: cost 54 + 100
  const std::uint32_t homeless =
      b_.add_person(b_.add_household(0, {.value_a = 40}), {.id = 5, .age = 0, .day_order = 9});
  const realm::PeopleRealm view(b_.build());
  for (std::uint32_t day = 0; day < 10; ++day) {
    const PlacePeople people = place_people(view, 0, day);
    ASSERT_EQ(people.knots.size(), 2u) << day;
    // The cost of joining is 9 per year of age difference plus the metres between homes, less 60
    // for siblings: 45 + 0 - 60 = -15 here. The lone child would cost 54 + 100 = 154 and so starts
    // a second knot.
    EXPECT_EQ(*people.knots[0].members, (std::vector<std::uint32_t>{older, younger})) << day;  // 5 × 9 + 0 − 60
    EXPECT_EQ(*people.knots[1].members, std::vector<std::uint32_t>{lone}) << day;
    EXPECT_EQ(people.knots[1].number, 1u);
    EXPECT_EQ(people.knot_of.at(younger), 0u);
    EXPECT_FALSE(people.knot_of.contains(toddler));
    EXPECT_FALSE(people.knot_of.contains(homeless));
    for (const Knot& knot : people.knots) {
      double last_end = 0.0;
      for (const KnotMeeting& m : knot.meetings) {
        // Meetings may touch but not overlap; the small allowance covers rounding when one starts
        // just as another ends.
        EXPECT_GE(m.start, last_end - 1e-9);
        EXPECT_GT(m.end, m.start + 0.2);
        EXPECT_LE(m.arrangement, 3);
        // The arrangement varies from meeting to meeting, so its demands are checked only when it
        // turns up: a circle needs a radius of at least 4.5, and standing along a wall needs a
        // wall spot.
        if (m.arrangement == 0) {
          EXPECT_GE(m.spot.radius, 4.5);
        }
        if (m.arrangement == 3) {
          EXPECT_EQ(m.spot.kind, schedule::kOpenWall);
        }
        // An index may be used on `open_spots` only below their count; from the count upwards it
        // stands for a home yard.
        if (m.spot_index < view.place(0).open_spots.size()) {
          EXPECT_EQ(m.spot.loc.point, view.place(0).open_spots[m.spot_index].loc.point);
        } else {
          EXPECT_TRUE(m.spot.loc.is(realm::SpotKind::Green));  // a home yard
          EXPECT_EQ(m.spot.radius, 2.5);
        }
        last_end = m.end;
      }
    }
  }
}

TEST_F(VillageTest, KnotsWithoutOpenGroundMeetInTheHomeYard) {
  // With the green and the lane gone before `build()`, no open spots are left, and each meeting
  // has to fall back to the yard of building 2 at (40, 5).
  b_.realm().places[0].areas.clear();
  b_.realm().places[0].lanes.clear();
  const std::uint32_t h0 = household(2);
  b_.add_person(h0, {.id = 1, .age = 0, .day_order = 9});
  const realm::PeopleRealm view(b_.build());
  ASSERT_TRUE(view.place(0).open_spots.empty());
  for (std::uint32_t day = 0; day < 10; ++day) {
    const PlacePeople people = place_people(view, 0, day);
    ASSERT_EQ(people.knots.size(), 1u);
    for (const KnotMeeting& m : people.knots[0].meetings) {
      EXPECT_EQ(m.spot.loc.point, (Point{40, 5}));
      EXPECT_NE(m.arrangement, 3);  // no wall: a wall arrangement turns into 1 or 2 at the yard
      EXPECT_NE(m.arrangement, 0);  // the yard is too small to stand in a circle
      EXPECT_GE(m.spot_index, 0u);
    }
    EXPECT_FALSE(people.knots[0].meetings.empty());
  }
}

TEST_F(VillageTest, OutingsKeepOffSeatedGuestsAndRepeatForTheSameDay) {
  std::vector<std::uint32_t> grown;
  for (std::uint32_t i = 0; i < 6; ++i) {
    grown.push_back(b_.add_person(household(i), {.id = 50 + i, .age = 2, .role = b_.text(i < 2 ? "elder" : "farmer"),
                                                 .value_b = 2.0}));
  }
  // One bench means exactly one seated guest a day, leaving the other five free to appear among
  // the outings.
  b_.layout(0).clusters_14 = {{.key = 0, .first = {spot_at(b_, 0, 30, "bench")}, .spot_a = spot_at(b_, 0, 30)}};
  const realm::PeopleRealm view(b_.build());
  for (std::uint32_t day = 0; day < 20; ++day) {
    const PlacePeople people = place_people(view, 0, day);
    EXPECT_EQ(people.seatings.size(), 1u);
    for (const auto& [p, seat] : people.seatings) {
      EXPECT_FALSE(people.evening_outings.contains(p));
      EXPECT_TRUE(std::find(people.outing_goers.begin(), people.outing_goers.end(), p) == people.outing_goers.end());
    }
    // The list of goers and the map of outings are filled for the same people, so their sizes must
    // agree.
    EXPECT_EQ(people.outing_goers.size(), people.evening_outings.size());
    for (const auto& [p, outing] : people.mornings) {
      EXPECT_TRUE(p == grown[0] || p == grown[1]) << "only elders go out in the morning";
      EXPECT_GE(outing.start, 5.4);
      EXPECT_LT(outing.end, 12.2);
    }
    for (const auto& [p, outing] : people.evening_outings) {
      EXPECT_NEAR(outing.start, 18.3, 0.4);
      EXPECT_EQ(outing.activity, outing.location.is(realm::SpotKind::Bench) ? schedule::ActivityCode::Sit
                                                                            : schedule::ActivityCode::Visit);
    }
    const PlacePeople again = place_people(view, 0, day);
    EXPECT_EQ(again.outing_goers, people.outing_goers);
    EXPECT_EQ(again.seatings, people.seatings);
    // `Outing` declares no equality operator, so the morning maps are compared by size only.
    EXPECT_EQ(again.mornings.size(), people.mornings.size());
  }
}

TEST_F(VillageTest, EightThreadsOnOneFreshViewGetTheRecordOfOne) {
  for (std::uint32_t i = 0; i < 6; ++i) {
    const std::uint32_t h = household(i);
    b_.add_person(h, {.id = 10 + i, .age = 2, .role = b_.text(i % 2 ? "elder" : "farmer"), .value_b = 1.5});
    b_.add_person(h, {.id = 20 + i, .age = 0, .day_order = static_cast<std::uint8_t>(6 + i)});
  }
  const auto realm = b_.build();
  const realm::PeopleRealm alone(realm);
  const PlacePeople want = place_people(alone, 0, 9);
  // The threads get a view of their own that nothing has been asked of yet, so their first calls
  // meet on it; reusing `alone` would hide that, since it has already served one call.
  const realm::PeopleRealm shared(realm);
  std::vector<std::unique_ptr<PlacePeople>> got(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot of `got`, and the slots are read after all threads are
  // joined, so no lock is needed. `t` is captured by copy because the loop goes on changing it.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] { got[t] = std::make_unique<PlacePeople>(place_people(shared, 0, 9)); });
  for (std::thread& t : threads) t.join();
  for (const auto& g : got) {
    EXPECT_EQ(g->outing_goers, want.outing_goers);
    EXPECT_EQ(g->knot_of, want.knot_of);
    ASSERT_EQ(g->knots.size(), want.knots.size());
    for (std::size_t k = 0; k < want.knots.size(); ++k) {
      ASSERT_EQ(g->knots[k].meetings.size(), want.knots[k].meetings.size());
      for (std::size_t m = 0; m < want.knots[k].meetings.size(); ++m) {
        EXPECT_EQ(g->knots[k].meetings[m].spot_index, want.knots[k].meetings[m].spot_index);
        // Times are compared exactly: the same inputs must go through the same arithmetic,
        // whichever thread does it.
        EXPECT_EQ(g->knots[k].meetings[m].start, want.knots[k].meetings[m].start);
        EXPECT_EQ(g->knots[k].meetings[m].arrangement, want.knots[k].meetings[m].arrangement);
      }
    }
    for (const auto& [p, outing] : want.mornings) EXPECT_EQ(g->mornings.at(p).location, outing.location);
  }
}

}  // namespace
}  // namespace ov_rules::people::children
