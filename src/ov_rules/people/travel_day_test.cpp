#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/travel.hpp"
#include "ov_rules/sample/people_realm.hpp"
#include "ov_rules/sample/people_town.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ov_rules::people::travel {
namespace {

using ov_rules::sample::kHamlet;
using ov_rules::sample::kTown;
using ov_rules::sample::kVillage;

std::shared_ptr<const realm::PeopleRealm> town() { return realm::PeopleRealm::create(sample::town_realm()); }

// The plans of days 0 to `last`, chained.
std::vector<TravelDay> chain(const realm::PeopleRealm& view, std::uint32_t last) {
  std::vector<TravelDay> days;
  for (std::uint32_t d = 0; d <= last; ++d) {
    if (days.empty()) {
      days.push_back(plan_day(view, 0, {}, {}));
    } else {
      auto [overnight, away] = next_day_inputs(days.back());
      days.push_back(plan_day(view, d, std::move(overnight), std::move(away)));
    }
  }
  return days;
}

TEST(PlanDay, CircuitTravellersWalkTheNextLegEveryDay) {
  const auto view = town();
  const auto& [traveller, places] = view->place_lists().circuits.at(0);
  const std::vector<TravelDay> days = chain(*view, 9);
  for (std::uint32_t d = 0; d < days.size(); ++d) {
    const Trip& t = days[d].trips.at(traveller);
    EXPECT_EQ(t.from, places[d % 4]) << d;
    EXPECT_EQ(t.to, places[(d + 1) % 4]) << d;
    EXPECT_EQ(t.back, 28.0);
    EXPECT_TRUE(t.overnight);
    EXPECT_EQ(t.kind, 2);
    EXPECT_EQ(t.errand, 6);  // no destination is a city
    EXPECT_GE(t.leave, 7.1);
    EXPECT_LT(t.leave, 7.7);
  }
  // Every leg ends the day away: the traveller sleeps at the place he reached and goes on from there.
  for (const TravelDay& day : days) EXPECT_TRUE(day.ends_away.contains(traveller)) << day.day;
  // Day 5 of a circuit of four runs from its place 1 to its place 2.
  EXPECT_EQ(days[5].trips.at(traveller).from, kVillage);
  EXPECT_EQ(days[5].trips.at(traveller).to, kHamlet);
}

TEST(PlanDay, TheSameDayGivesTheSamePlanAndTravellersAreNotReused) {
  const auto view = town();
  const std::vector<TravelDay> a = chain(*view, 13);
  const std::vector<TravelDay> b = chain(*realm::PeopleRealm::create(sample::town_realm()), 13);
  EXPECT_EQ(a, b);
  std::set<std::uint8_t> kinds;
  const auto& circuits = view->place_lists().circuits;
  for (const TravelDay& day : a) {
    for (const auto& [person, trip] : day.trips) {
      kinds.insert(trip.kind);
      EXPECT_EQ(person, trip.person);
      const bool circuit = person == circuits.at(0).first;
      if (!circuit) {
        EXPECT_FALSE(day.prev_overnight.contains(person)) << "day " << day.day << " person " << person;
      }
      if (trip.to != kOpenCountry) {
        EXPECT_LT(trip.to, view->place_count());
      }
    }
    for (const std::uint32_t p : day.ends_away) EXPECT_TRUE(day.trips.at(p).overnight);
  }
  // A fortnight of the test realm sees market runs, town visits, inn evenings, days out, herding and drives.
  for (const std::uint8_t kind : {0, 2, 4, 6, 9, 10}) EXPECT_TRUE(kinds.contains(kind)) << int(kind);
}

TEST(PlanDay, ARealmWithoutPlacesOfTravelHasNoTrips) {
  ov_rules::sample::PeopleRealmBuilder b;
  b.add_place({.name = b.text("Nowhere"), .kind = b.text("farm")});
  const auto view = realm::PeopleRealm::create(b.build());
  const TravelDay day = plan_day(*view, 0, {}, {});
  EXPECT_TRUE(day.trips.empty());
  EXPECT_TRUE(day.ends_away.empty());
  EXPECT_EQ(day.day, 0u);
}

TEST(PlanDay, PickingNobodyTakesNoDraw) {
  const auto view = town();
  const TravelDay today;
  std::uint32_t state = 99;
  EXPECT_FALSE(pick_free_dweller(*view, today, kVillage, state, [](std::uint32_t) { return false; }));
  EXPECT_EQ(state, 99u);
  const auto someone = pick_free_dweller(*view, today, kVillage, state, [](std::uint32_t) { return true; });
  ASSERT_TRUE(someone);
  EXPECT_NE(state, 99u);
  // Children (life stage 0) never travel.
  EXPECT_NE(view->person(*someone).person.age, 0);
}

TEST(PlanDay, NextTownSkipsTheExceptedPlace) {
  const auto view = town();
  EXPECT_EQ(next_town(*view, 0, kVillage), kTown);
  EXPECT_FALSE(next_town(*view, 0, kTown));
  EXPECT_FALSE(next_town(*view, 1, kVillage));
}

TEST(TravelCache, AnswersAsTheChainFromDayZeroWithoutReplanningIt) {
  const auto view = town();
  const std::vector<TravelDay> days = chain(*view, 45);
  TravelCache cache(32);
  EXPECT_EQ(*cache.get(view, 40), days[40]);
  EXPECT_EQ(cache.days_planned(), 41u);
  EXPECT_EQ(*cache.get(view, 40), days[40]);
  EXPECT_EQ(*cache.get(view, 41), days[41]);
  EXPECT_EQ(cache.days_planned(), 42u);
  // Going back starts from the checkpoint of day 0, not from scratch; going forward again from day 32.
  EXPECT_EQ(*cache.get(view, 10), days[10]);
  EXPECT_EQ(cache.days_planned(), 52u);
  EXPECT_EQ(*cache.get(view, 45), days[45]);
  EXPECT_EQ(cache.days_planned(), 65u);
  // A day planned elsewhere (restored with a save) is chained from.
  TravelCache loaded(32);
  loaded.keep(view, std::make_shared<const TravelDay>(days[44]));
  EXPECT_EQ(*loaded.get(view, 45), days[45]);
  EXPECT_EQ(loaded.days_planned(), 1u);
  // Another view of the same realm is another game: the cache starts again.
  const auto other = town();
  EXPECT_EQ(*loaded.get(other, 2), days[2]);
  EXPECT_EQ(loaded.days_planned(), 4u);
}

TEST(TravelCache, ManyThreadsGetTheDaysOfOneChain) {
  const auto view = town();
  const std::vector<TravelDay> days = chain(*view, 20);
  TravelCache cache(8);
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (std::uint32_t i = 0; i <= 20; ++i) {
        const std::uint32_t day = (i * 7 + static_cast<std::uint32_t>(t) * 3) % 21;
        if (*cache.get(view, day) != days[day]) ++wrong[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace ov_rules::people::travel
