/*
 * Runs `person_profile` over the whole sample town and checks that days have no gaps, that threads
 * agree on the result, and that incomplete realm data still gives full days. `realm_day` makes one
 * day's profiles, `flat` turns them into comparable rows, and `town_written` sends an altered town
 * through the file writer and decoder. `open_country_week` then counts how trips into open country
 * turn out. The order in which `realm_day` lists persons matters, since other helpers count along
 * with it.
 */
#include "ov_rules/people/profile.hpp"

#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_rules/sample/people_town.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

namespace ov_rules::people::profile {
namespace {

// The profiles of every person of the test realm on `day`, person by person in realm order.
std::vector<PersonProfile> realm_day(const std::shared_ptr<const realm::PeopleRealm>& view, travel::TravelCache& cache,
                                     std::uint32_t day) {
  const std::shared_ptr<const travel::TravelDay> travel = cache.get(view, day);
  std::vector<PersonProfile> out;
  for (std::uint32_t place = 0; place < view->place_count(); ++place) {
    // The place's day record is the same for all its residents, so it is made once per place.
    const PlacePeople people = place_people(*view, place, day);
    for (const std::uint32_t person : view->residents(place))
      out.push_back(person_profile(*view, *travel, people, person));
  }
  return out;
}

TEST(PersonProfile, EveryPersonOfAWeekHasAWholeDayWithoutGaps) {
  const auto view = realm::PeopleRealm::create(sample::town_realm());
  travel::TravelCache cache;
  for (std::uint32_t day = 0; day < 7; ++day) {
    for (const PersonProfile& p : realm_day(view, cache, day)) {
      const auto& entries = p.plan.entries;
      ASSERT_FALSE(entries.empty()) << day;
      EXPECT_EQ(entries.front().start, 4.0) << day;
      EXPECT_EQ(entries.back().end, 28.0) << day;
      // The loop stops one short of the end because each step reads the next entry too; `i + 1`
      // also avoids the wrap-around of `size() - 1`.
      for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        EXPECT_EQ(entries[i].end, entries[i + 1].start) << day << " stay " << i;
        EXPECT_LT(entries[i].start, entries[i].end) << day << " stay " << i;
      }
      // A replacement keeps the hours of the stay it replaces; each level's list holds the one below.
      for (const auto* list : {&p.shelter_1, &p.shelter_2, &p.shelter_3}) {
        for (const shelter::ShelterStay& s : *list) {
          ASSERT_LT(s.index, entries.size());
          EXPECT_EQ(s.stay.start, entries[s.index].start);
          EXPECT_EQ(s.stay.end, entries[s.index].end);
        }
      }
      EXPECT_LE(p.shelter_1.size(), p.shelter_2.size());
    }
  }
}

// The profiles' plans as comparable hours, activities and places.
std::vector<std::tuple<std::uint32_t, double, double, std::uint8_t, double, double>> flat(
    const std::vector<PersonProfile>& profiles) {
  std::vector<std::tuple<std::uint32_t, double, double, std::uint8_t, double, double>> out;
  for (std::uint32_t i = 0; i < profiles.size(); ++i) {
    for (const auto* list : {&profiles[i].plan.entries}) {
      for (const schedule::PlanEntry& e : *list) {
        out.emplace_back(i, e.start, e.end, static_cast<std::uint8_t>(e.activity), e.place.point.x, e.place.point.z);
      }
    }
    for (const auto* list : {&profiles[i].shelter_1, &profiles[i].shelter_2, &profiles[i].shelter_3}) {
      for (const shelter::ShelterStay& s : *list) {
        // The first value keeps replacements apart from plan rows, which carry the plain person
        // number. Person 7 with stay 2 replaced gives 7 + 100000 * 3 = 300007. The + 1 is needed
        // so that stay 0 does not look like a plan row; the scheme holds below 100000 persons.
        out.emplace_back(i + 100000 * (s.index + 1), s.stay.start, s.stay.end,
                         static_cast<std::uint8_t>(s.stay.activity), s.stay.place.point.x, s.stay.place.point.z);
      }
    }
  }
  return out;
}

TEST(PersonProfile, IsTheSameFromOneAndEightThreads) {
  const std::uint32_t day = 6;
  const auto one_view = realm::PeopleRealm::create(sample::town_realm());
  travel::TravelCache one_cache;
  const auto one = flat(realm_day(one_view, one_cache, day));

  // A new view and cache, so that the threads meet unbuilt parts and have to build them while
  // others ask. Reusing `one_view` would let them read finished ones.
  const auto view = realm::PeopleRealm::create(sample::town_realm());
  travel::TravelCache cache;
  // Sized before the threads start, so no element moves and each thread writes its own. They are
  // read after the joins.
  std::vector<std::vector<PersonProfile>> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = realm_day(view, cache, day); });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(flat(r), one);
}

// The test town written as a file without section `dropped`, or with only its first `way_nodes` way nodes,
// and read back.
std::shared_ptr<const ov_realm::Realm> town_written(std::optional<std::uint8_t> dropped, std::size_t way_nodes) {
  ov_realm::Realm record = *sample::town_realm();
  // Shrinks but never grows the list, so `SIZE_MAX` keeps all way nodes.
  if (record.way_nodes.size() > way_nodes) record.way_nodes.resize(way_nodes);
  // The format's count check wants a node in every indoor graph (see the writer's header); the people
  // rules read none of them.
  for (ov_realm::IndoorGraph& g : record.indoor_graphs) {
    if (g.nodes.empty()) g = ov_realm::IndoorGraph{.nodes = {{}}, .offsets = {0, 0}};
  }
  std::vector<ov_realm::sample::Section> sections = ov_realm::sample::realm_sections(record);
  std::erase_if(sections, [&](const ov_realm::sample::Section& s) { return dropped && s.tag == *dropped; });
  auto decoded = ov_realm::decode::decode_realm(ov_realm::sample::realm_file(ov_realm::sample::realm_body(sections)));
  if (!decoded) ADD_FAILURE() << decoded.error();
  // A failed decode is recorded, and the unaltered town is returned so that callers still get a
  // realm to work with. `ASSERT_` macros cannot be used in a function that returns a value.
  if (!decoded) return sample::town_realm();
  return std::make_shared<const ov_realm::Realm>(std::move(*decoded));
}

// The persons of the week's trips into open country, and those of them whose plan walks a way there.
std::pair<std::size_t, std::size_t> open_country_week(const std::shared_ptr<const realm::PeopleRealm>& view) {
  travel::TravelCache cache;
  std::size_t trips = 0;
  std::size_t walked = 0;
  for (std::uint32_t day = 0; day < 7; ++day) {
    const auto travel = cache.get(view, day);
    const std::vector<PersonProfile> profiles = realm_day(view, cache, day);
    // `k` walks `profiles` in step with the loops below, which must visit places and residents in
    // the same order as `realm_day`.
    std::size_t k = 0;
    for (std::uint32_t place = 0; place < view->place_count(); ++place) {
      for (const std::uint32_t person : view->residents(place)) {
        const PersonProfile& p = profiles[k++];
        EXPECT_EQ(p.plan.entries.front().start, 4.0);
        EXPECT_EQ(p.plan.entries.back().end, 28.0);
        const auto trip = travel->trips.find(person);
        if (trip == travel->trips.end() || trip->second.to != travel::kOpenCountry) continue;
        ++trips;
        for (const schedule::PlanEntry& e : p.plan.entries) {
          if (e.link != nullptr && e.link->to < 0) {
            ++walked;
            // Leaving at the first such way counts a person at most once a day, so `walked` cannot
            // exceed `trips`.
            break;
          }
        }
      }
    }
  }
  return {trips, walked};
}

TEST(PersonProfile, ARealmWithoutWalkRecordsPlaysAWeekWithEmptyWalkGraphs) {
  const auto view = realm::PeopleRealm::create(town_written(8, SIZE_MAX));
  ASSERT_TRUE(view->realm().nets.empty());
  for (std::uint32_t place = 0; place < view->place_count(); ++place)
    EXPECT_TRUE(view->walk_graph(place).nodes.empty()) << place;
  // The counts are not needed here; the helper itself checks that the plans run from 4.0 to 28.0.
  open_country_week(view);
}

TEST(PersonProfile, WayGraphNodesWithoutWayNodesAreNeverTripDestinations) {
  const auto full = realm::PeopleRealm::create(town_written(std::nullopt, SIZE_MAX));
  const auto [trips, walked] = open_country_week(full);
  // Without this, the zero expected below for the cut town would prove nothing.
  ASSERT_GT(walked, 0u);  // with its way nodes the town walks out into open country

  for (const std::size_t kept : {std::size_t{0}, std::size_t{3}}) {
    const auto cut = realm::PeopleRealm::create(town_written(std::nullopt, kept));
    ASSERT_EQ(cut->realm().way_nodes.size(), kept);
    ASSERT_LT(kept, cut->realm().way_graph.nodes.size());
    const auto [cut_trips, cut_walked] = open_country_week(cut);
    EXPECT_EQ(cut_trips, trips) << kept;
    // With three way nodes left some trips may still find a way, so a count is expected for none
    // left alone.
    if (kept == 0) {
      EXPECT_EQ(cut_walked, 0u);
    }
  }
}

}  // namespace
}  // namespace ov_rules::people::profile
