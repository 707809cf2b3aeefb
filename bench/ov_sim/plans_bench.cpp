// The people's day plans: person profiles of one place-day of 300 persons on one thread, and a whole
// realm's day (67 places of 300 persons, about 20,000) asked for place by place on the people-plans lane
// and collected from the job pool.
#include "ov_platform/jobs.hpp"
#include "ov_rules/people/profile.hpp"
#include "ov_rules/sample/people_realm.hpp"
#include "ov_sim/plans.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>

namespace {

namespace people = ov_rules::people;

constexpr std::uint32_t kHousesPerPlace = 38;  // two households of four in each, 304 persons a place

// A realm of `places` villages in a row, 3 km apart, each with houses of two households of four.
std::shared_ptr<const ov_realm::Realm> villages(std::uint32_t places) {
  // Place p sits at x = 3000 p with radius 150, so neighbouring villages do not overlap. Person
  // ids run on across places instead of restarting: place 0 holds 1000 to 1303 and place 1 begins
  // at 1304.
  ov_rules::sample::PeopleRealmBuilder b;
  std::uint32_t id = 1000;
  const std::string_view roles[] = {"farmer", "goodwife", "child", "elder", "smith", "craftsman", "baker", "fisher"};
  const std::string_view standing[] = {"head", "spouse", "child", "elder"};
  for (std::uint32_t p = 0; p < places; ++p) {
    const double cx = 3000.0 * p;
    const std::uint32_t place =
        b.add_place({.name = b.text("Village"), .kind = b.text("village"), .centre = {cx, 0}, .radius = 150});
    // Nodes are pushed row by row, so node (i, j) has index 3 (j + 1) + (i + 1) and the centre is
    // 4. The edge list below names nodes by that index, so a change of loop order would join the
    // wrong ones.
    ov_realm::Path nodes;
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) nodes.push_back({cx + 40.0 * i, 40.0 * j});
    }
    b.walk(place) = ov_rules::sample::walk_record(
        nodes, {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {6, 7}, {7, 8}, {0, 3}, {3, 6}, {1, 4}, {4, 7}, {2, 5}, {5, 8}});
    for (std::uint32_t house = 0; house < kHousesPerPlace; ++house) {
      // The 38 houses stand 6 m apart in one row, from cx - 100 to cx + 122, inside the place's
      // radius.
      const double hx = cx - 100.0 + 6.0 * house;
      const std::uint32_t number = b.add_building(place, {.trade = b.text("house"), .origin = {hx, 20.0}});
      ov_realm::RealmInterior in;
      in.rooms = {ov_realm::InteriorRoom{}};
      for (std::int32_t slot = 0; slot < 2; ++slot) {
        // The second household's spots are the first's moved 3 m along x; both carry the slot
        // number that the household gets as `value_b` below.
        const double o = slot * 3.0;
        in.spots.push_back(b.indoor("sleep", "", o - 1, 2, slot, 1));
        in.spots.push_back(b.indoor("sleep", "", o - 0.5, 2, slot, 2));
        in.spots.push_back(b.indoor("sit", "", o - 0.5, 0.5, slot));
        in.spots.push_back(b.indoor("sit", "", o + 0.5, 0.5, slot));
        in.spots.push_back(b.indoor("work", "cook", o + 1, 0.5, slot));
        in.spots.push_back(b.indoor("work", "spin", o + 1, -1, slot));
      }
      b.add_interior(place, number, in);
      for (std::uint32_t slot = 0; slot < 2; ++slot) {
        const std::uint32_t h =
            b.add_household(place, {.value_a = number, .value_b = slot, .value_c = -1, .value_d = -1});
        for (std::uint32_t m = 0; m < 4; ++m) {
          // Members 1 to 3 take roles[1] to roles[3], so the first four roles must stay in step
          // with `standing`. Heads go round all eight by house and place, except that index 1
          // falls back to farmer: house 1 of place 0 gives 1, hence roles[0].
          const std::string_view role = m == 0 ? roles[(house + p) % 8 == 1 ? 0 : (house + p) % 8] : roles[m];
          b.add_person(h, {.id = id,
                           .flag_a = m == 1,
                           .age = static_cast<std::uint8_t>(m == 2   ? 0
                                                            : m == 3 ? 3
                                                                     : 1),
                           .day_order = static_cast<std::uint8_t>(m == 2 ? 8 : 40),
                           .role = b.text(role),
                           .kin = b.text(standing[m]),
                           .value_a = (id % 7) * 0.1 - 0.3,
                           .value_b = (id % 10) * 0.1});
          ++id;
        }
      }
    }
  }
  return b.build();
}

void BM_PersonProfilesOfAPlaceDay(benchmark::State& state) {
  const auto view = people::realm::PeopleRealm::create(villages(1));
  people::travel::TravelCache cache;
  const std::uint32_t day = 3;
  // The travel data and the place's people are made once for the same day, outside the timing, so
  // the loop measures the profiles alone.
  const auto travel = cache.get(view, day);
  const people::PlacePeople place = people::place_people(*view, 0, day);
  const auto& residents = view->residents(0);
  std::uint64_t made = 0;
  for (auto _ : state) {
    for (const std::uint32_t person : residents) {
      benchmark::DoNotOptimize(people::profile::person_profile(*view, *travel, place, person));
    }
    // One iteration is the whole place, 304 profiles, so the reported time is per place-day and
    // the rate counter gives single profiles.
    made += residents.size();
  }
  state.counters["persons"] = static_cast<double>(residents.size());
  state.counters["profiles/s"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PersonProfilesOfAPlaceDay)->Unit(benchmark::kMillisecond);

void BM_RealmDayOnTheJobPool(benchmark::State& state) {
  const auto realm = villages(67);
  std::uint64_t persons = 0;
  std::uint32_t day = 0;
  for (auto _ : state) {
    // Fresh plans and a new day each iteration keep earlier results from answering the requests;
    // the realm itself is built once, untimed.
    ov_sim::plans::Plans plans;
    ov_sim::plans::reset_plans_for_realm(plans, realm);
    for (std::uint32_t place = 0; place < 67; ++place) ov_sim::plans::request_plans(plans, place, day);
    // Each round plays the part of a frame: the budget is renewed, then finished work is collected
    // on this thread. The sleep leaves the workers time, and it counts in the measured time.
    while (plans.lane.in_flight() > 0) {
      ov_platform::jobs::reset_frame_budget();
      ov_sim::plans::collect_plans(plans);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    persons = plans.person_plans.size();
    ++day;
  }
  state.counters["persons"] = static_cast<double>(persons);
  state.counters["workers"] = ov_platform::jobs::workers();
}
// Wall time is needed because the planning runs on other threads while this one mostly sleeps. The
// three iterations plan days 0, 1 and 2.
BENCHMARK(BM_RealmDayOnTheJobPool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
