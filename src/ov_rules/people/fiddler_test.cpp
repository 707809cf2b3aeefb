/*
 * Runs `plan_evening` on a small town of two adult farmers and checks the order, joins and hours
 * of the stays it appends. Each test fills in what its case needs, such as a seat, outings or
 * venues, then wraps the town in a `PlanContext` for a given day. The fiddler tests repeat this
 * over many days and ask `plays_tonight` which outcome to expect, since the draw differs by day.
 */
#include "ov_rules/people/fiddler.hpp"

#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

namespace ov_rules::people::fiddler {
namespace {

using schedule::ActivityCode;
using schedule::PlanEntry;
using schedule::PlanLocation;

PlanLocation at_x(double x, std::uint8_t kind = 1) {
  PlanLocation loc;
  loc.point = {x, 0.0};
  loc.kind = kind;
  return loc;
}

// Owns what a context is built from. The context is given `*view` rather than the pointer, so the
// town has to outlive it.
struct Town {
  std::shared_ptr<const realm::PeopleRealm> view;
  realm::PlaceSpots spots;
  children::PlacePeople people;
  travel::TravelDay travel;
};

// The persons get indices 0 and 1 and ids 70 and 71. Life stage 1 matters for the outings, which
// stage 0 does not go on. No venue is set, so even a fiddler spends an ordinary evening until a
// test adds one.
Town town(bool fiddler) {
  sample::PeopleRealmBuilder b;
  const std::uint32_t place = b.add_place();
  const std::uint32_t hh = b.add_household(place);
  for (std::uint32_t i = 0; i < 2; ++i) {
    ov_realm::RealmPerson p;
    p.id = 70 + i;
    p.role = b.text("farmer");
    p.age = 1;
    p.fiddler = fiddler;
    b.add_person(hh, p);
  }
  Town t;
  t.view = realm::PeopleRealm::create(b.build());
  t.spots.place = place;
  t.people.place = place;
  return t;
}

TEST(PlanEvening, SitsAtTheEveningSeatBetweenStaysAtHome) {
  Town t = town(false);
  const schedule::PlanContext c{*t.view, t.travel, t.people, t.spots, 4};
  std::vector<PlanEntry> list;
  std::uint32_t stream = 12345;
  const std::uint32_t before = stream;
  // Kind 11 is an inn seat, hence `Drink` below. The evening splits into home from 17.0, the seat
  // from about 18.1 to about 21.4, and home again until 23.0.
  plan_evening(c, t.view->person(0).person, 0, list, stream, at_x(5.0, 11), at_x(0.0), 17.0, 23.0);
  // The seat's two draws must show in the caller's stream.
  EXPECT_NE(stream, before);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].activity, ActivityCode::Idle);
  EXPECT_EQ(list[0].start, 17.0);
  EXPECT_EQ(list[1].activity, ActivityCode::Drink);
  EXPECT_EQ(list[1].flag, 1);
  EXPECT_EQ(list[1].start, list[0].end);
  // The lower bound is the seat's mean arrival of 18.1 less its spread of 0.3.
  EXPECT_GE(list[1].start, 17.8);
  EXPECT_EQ(list[2].start, list[1].end);
  EXPECT_EQ(list[2].end, 23.0);
}

TEST(PlanEvening, ATooShortOutingGivesAPlainEveningAtHome) {
  Town t = town(false);
  // This outing lasts 0.3 h, below the 0.4 h it must exceed, so person 0 gets one unbroken stay at
  // home instead of pieces around a gap.
  t.people.evening_outings[0] = children::Outing{at_x(9.0), 19.0, 19.3, ActivityCode::Visit};
  // Long enough at 1.5 h: it starts at max(18.0, 19.0) and ends at min(21.9, max(19.5, 20.5)) =
  // 20.5.
  t.people.evening_outings[1] = children::Outing{at_x(9.0), 19.0, 20.5, ActivityCode::Visit};
  const schedule::PlanContext c{*t.view, t.travel, t.people, t.spots, 4};
  std::uint32_t stream = 1;
  std::vector<PlanEntry> short_list;
  plan_evening(c, t.view->person(0).person, 0, short_list, stream, std::nullopt, at_x(0.0), 18.0, 22.0);
  ASSERT_EQ(short_list.size(), 1u);
  EXPECT_EQ(short_list[0].start, 18.0);
  EXPECT_EQ(short_list[0].end, 22.0);
  std::vector<PlanEntry> out;
  plan_evening(c, t.view->person(1).person, 1, out, stream, std::nullopt, at_x(0.0), 18.0, 22.0);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].activity, ActivityCode::Visit);
  EXPECT_EQ(out[1].start, 19.0);
  EXPECT_EQ(out[1].end, 20.5);
  // The default kind 1 of `at_x` is a yard, which sets mode 3 on an outing.
  EXPECT_EQ(out[1].mode, 3);
  EXPECT_EQ(out[2].end, 22.0);
}

TEST(PlanEvening, AFiddlerPlaysSetsWithRestsAtTheVenue) {
  Town t = town(true);
  realm::Venue venue;
  venue.spot_b = at_x(30.0, 8);
  // The test counts on no inn being found for this venue; an inn's seats would turn the rests into
  // `Drink` stays.
  venue.number = -1;
  t.spots.venues.push_back(venue);
  int played = 0;
  for (std::uint32_t day = 0; day < 40; ++day) {
    const schedule::PlanContext c{*t.view, t.travel, t.people, t.spots, day};
    std::vector<PlanEntry> list;
    std::uint32_t stream = 3;
    plan_evening(c, t.view->person(1).person, 1, list, stream, std::nullopt, at_x(0.0), 16.0, 22.0);
    if (!plays_tonight(t.view->person(1).person, day)) {
      // Neither seat nor outing is given, so an evening without playing is a single stay at home.
      EXPECT_EQ(list.size(), 1u) << day;
      continue;
    }
    ++played;
    // The least a playing evening holds: home, tuning, one set, the closing tune and home.
    ASSERT_GE(list.size(), 5u) << day;
    EXPECT_EQ(list[0].activity, ActivityCode::Idle);
    EXPECT_EQ(list[1].activity, ActivityCode::Tune);
    EXPECT_EQ(list[1].fiddler_stay, 1);
    EXPECT_NEAR(list[1].end - list[1].start, 0.2, 1e-9);
    EXPECT_EQ(list[2].activity, ActivityCode::Fiddle);
    // Leaves out the first and last stay, which are at home and carry no `fiddler_stay` mark.
    for (std::size_t i = 1; i + 1 < list.size(); ++i) {
      EXPECT_EQ(list[i].fiddler_stay, 1) << day;
      EXPECT_NEAR(list[i].end, list[i + 1].start, 1e-9) << day;
      // Without resting places the rests are taken at the playing place, as visits.
      if (list[i].second_place) {
        EXPECT_EQ(list[i].activity, ActivityCode::Visit);
      }
    }
    EXPECT_EQ(list[list.size() - 2].activity, ActivityCode::Tune);
    EXPECT_EQ(list.back().activity, ActivityCode::Idle);
    // Bedtime 22.0 plus the 0.6 h a fiddler stays up longer.
    EXPECT_GE(list.back().end, 22.6);
  }
  // Around 32 of 40 days are expected at a chance of 0.8; the bound leaves room for the spread of
  // the draws.
  EXPECT_GT(played, 20);
}

TEST(PlanEvening, TheSecondFiddlerPlaysAtTheSecondVenue) {
  Town t = town(true);
  for (double x : {30.0, 60.0}) {
    realm::Venue venue;
    venue.spot_b = at_x(x, 8);
    venue.number = -1;
    t.spots.venues.push_back(venue);
  }
  for (std::uint32_t day = 0; day < 10; ++day) {
    const schedule::PlanContext c{*t.view, t.travel, t.people, t.spots, day};
    for (std::uint32_t person = 0; person < 2; ++person) {
      if (!plays_tonight(t.view->person(person).person, day)) continue;
      std::vector<PlanEntry> list;
      std::uint32_t stream = 3;
      plan_evening(c, t.view->person(person).person, person, list, stream, std::nullopt, at_x(0.0), 16.0, 22.0);
      // Entry 0 is at home, so entry 1, the first tuning, shows the venue. Person 0 has rank 0 and
      // person 1 rank 1.
      EXPECT_EQ(list[1].place.point.x, person == 0 ? 30.0 : 60.0) << day;
    }
  }
  // With a single venue left, rank 1 wraps to 1 % 1 = 0, so the second fiddler plays at x 30.0
  // too.
  t.spots.venues.pop_back();
  const schedule::PlanContext c{*t.view, t.travel, t.people, t.spots, 1};
  if (plays_tonight(t.view->person(1).person, 1)) {
    std::vector<PlanEntry> list;
    std::uint32_t stream = 3;
    plan_evening(c, t.view->person(1).person, 1, list, stream, std::nullopt, at_x(0.0), 16.0, 22.0);
    EXPECT_EQ(list[1].place.point.x, 30.0);
  }
}

}  // namespace
}  // namespace ov_rules::people::fiddler
