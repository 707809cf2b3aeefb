// Runs the test town through three game days twice, with one job thread and with eight, and compares the
// simulation's state digest after every step: day plans and route searches land on any tick, and nothing
// the people do may depend on when.
#include "ov_base/testing/counting_new.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_realm/sample/sample_realm.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/install.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/people/system.hpp"
#include "ov_sim/testing/replay.hpp"
#include "ov_sim/testing/town_sim.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace ov_sim::systems::people {
namespace {

// The game hour moves on 0.2 h a tick (just under what counts as a jump), so three days take 360 ticks.
constexpr double kHourPerTick = 0.2;
constexpr int kTicks = 360;
// People ticks of the generated realm before its ticks are steady.
constexpr int kSteadyWarmUp = 960;

struct TownRun {
  std::vector<std::uint64_t> digests;
  std::size_t most_persons = 0;
  std::int32_t last_day = 0;
};

// The test town with a play square round it: without one the body movement holds every player at the
// town's centre, and the walker below would never walk.
std::shared_ptr<const ov_realm::Realm> open_town() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  realm->header.half_extent = 1000.0;
  realm->header.centre_point = ov_realm::Point{0.0, 0.0};
  realm->header.extra_value = 1000.0;
  return realm;
}

TownRun run_town(unsigned workers) {
  ov_platform::testing::ScopedJobWorkers pool(workers);
  TownRun run;
  {
    ov_sim::testing::TownSim town(6.0, open_town());
    town.add_player(0.0, 0.0);
    const std::uint32_t walker = town.add_player(-60.0, 40.0);
    for (int k = 0; k < kTicks; ++k) {
      town.set_hour(4.0 + std::fmod(2.0 + kHourPerTick * k, 24.0));
      town.move_player(walker, -60.0 + 0.8 * k, 40.0 - 0.3 * k);
      const StepOutput out = town.step();
      run.digests.push_back(ov_sim::testing::step_digest(town.sim(), out));
      const People& people = town.sim().world.resource<People>();
      run.most_persons = std::max(run.most_persons, people.persons.size());
      run.last_day = people.day;
    }
  }
  return run;
}

TEST(PeopleReplay, ThreeGameDaysGiveTheSameStateOnOneAndEightJobThreads) {
  const TownRun one = run_town(1);
  const TownRun eight = run_town(8);
  EXPECT_GE(one.last_day, 3);
  EXPECT_GT(one.most_persons, 10u);
  ASSERT_EQ(one.digests.size(), eight.digests.size());
  for (std::size_t i = 0; i < one.digests.size(); ++i) {
    ASSERT_EQ(one.digests[i], eight.digests[i]) << "step " << i;
  }
  EXPECT_EQ(ov_sim::testing::fold_digests(one.digests), 0x8c4fe77c8b732f52ull) << "the pinned course of the three days";
}


// The generated realm with players in its most peopled places, as the people benchmark sets it up: the whole
// tick until the persons round them exist, then the people system alone, a tick at a time.
struct GeneratedRealm {
  Simulation sim = new_simulation(OptionsRecord{.seed = 7, .options = options()});
  ov_ecs::Schedule schedule{"people"};

  static WorldOptions options() {
    WorldOptions o;
    o.type = GameType::Exploration;
    o.timeOfDay = TimeOfDay::Day;
    return o;
  }

  GeneratedRealm() {
    auto realm = std::make_shared<const ov_realm::Realm>(
        ov_realm::sample::large_realm({.places = 300, .buildings_per_place = 2, .persons = 2000, .seed = 1}));
    install_realm(sim.world, realm);
    std::vector<std::uint32_t> places(realm->places.size());
    std::iota(places.begin(), places.end(), 0u);
    const auto dwellers = [&](std::uint32_t p) {
      return p < realm->places_persons.size() ? realm->places_persons[p].size() : 0;
    };
    std::stable_sort(places.begin(), places.end(), [&](auto a, auto b) { return dwellers(a) > dwellers(b); });
    for (std::size_t i = 0; i < 6 && i < places.size(); ++i) {
      const ov_realm::RealmPlace& place = realm->places[places[i]];
      const std::uint32_t player = spawn_player(sim.world, place.centre.x, 0.0, place.centre.z, 0.0);
      // Swords out, as the pinned state and the steady ticks were taken: the persons round a knight with bare
      // steel stop and heed him, where round a sheathed one they keep walking to places never walked to before
      // and file new route answers for a long while.
      fighting::Combat& combat = *find_entity_mut(sim.world, player)->get_mut<fighting::Combat>();
      combat.sheathed = false;
      combat.next_sheathed = false;
    }
    for (int i = 0; i < 60; ++i) step(sim, resources::PlayerInput{});
    schedule.add_systems(ov_ecs::system<&people_system>());
    initialized = schedule.initialize(sim.world).has_value();
  }

  void people_tick() {
    sim.world.resource_mut<SimClock>().ticks += 1;
    schedule.run(sim.world);
  }

  bool initialized = false;
};

// The digest of the end state was taken from the straightforward form of the system; faster forms must
// keep it.
TEST(PeopleReplay, AGeneratedRealmEndsInThePinnedState) {
  GeneratedRealm town;
  ASSERT_TRUE(town.initialized);
  std::uint64_t hash = 0;
  for (int i = 0; i < 100; ++i) {
    town.people_tick();
    hash = hash * 0x100000001b3ull ^ ov_sim::testing::step_digest(town.sim, StepOutput{});
  }
  EXPECT_GT(town.sim.world.resource<People>().persons.size(), 100u);
  EXPECT_EQ(hash, 0xa63669c18ebac828ull);
}

// Once the persons round the players walk their rounds, a people tick allocates nothing: walks take up the
// point lists of finished ones, the person grids the lists of cells left behind, route searches their
// working lists. (A route never searched before still files a new answer, and a walk longer than any
// before grows its list: over the first thousand ticks these come ever more seldom.)
TEST(PeopleReplay, SteadyTicksOfAGeneratedRealmAllocateNothing) {
  GeneratedRealm town;
  ASSERT_TRUE(town.initialized);
  for (int i = 0; i < kSteadyWarmUp; ++i) town.people_tick();
  const std::size_t before = ov_base::testing::allocations();
  for (int i = 0; i < 120; ++i) town.people_tick();
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
  EXPECT_GT(town.sim.world.resource<People>().persons.size(), 100u);
}

}  // namespace
}  // namespace ov_sim::systems::people
