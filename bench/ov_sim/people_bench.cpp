// The people system on the generated large realm (20,000 persons) with 16 players standing in its most
// peopled places, in steady ticks once the persons round them have been set up: the whole people tick,
// and beside it a baseline that only moves each live walker along its path (`length_from`, `point_at`).
// The counter `live` is the number of persons simulated; `allocs` the heap allocations per people tick,
// which steady ticks keep at none.
//
// The world is the empty plain (everything counts as loaded); the realm is installed as the game does.
//
// The crowd pass alone (`BM_CrowdPass`): 3,000 persons packed in a 100 m square round 16 players, a third of
// them walking, the grid before the step and the whole crowd pass of a tick; beside it the baseline
// `BM_CrowdGridsOnly`, which only rebuilds the two person grids.
#include "common/counting_new.hpp"
#include "ov_base/random.hpp"
#include "ov_realm/sample/sample_realm.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/install.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/people/crowd.hpp"
#include "ov_sim/systems/people/system.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

namespace {

using ov_sim::systems::people::People;

ov_sim::WorldOptions options() {
  ov_sim::WorldOptions o;
  o.type = ov_sim::GameType::Exploration;
  o.timeOfDay = ov_sim::TimeOfDay::Day;
  return o;
}

struct Town {
  ov_sim::Simulation sim = ov_sim::new_simulation(ov_sim::OptionsRecord{.seed = 7, .options = options()});
  ov_ecs::Schedule people{"people"};

  Town() {
    auto realm = std::make_shared<const ov_realm::Realm>(
        ov_realm::sample::large_realm({.places = 3000, .buildings_per_place = 2, .persons = 20000, .seed = 1}));
    ov_sim::install_realm(sim.world, realm);
    std::vector<std::uint32_t> places(realm->places.size());
    std::iota(places.begin(), places.end(), 0u);
    const auto dwellers = [&](std::uint32_t p) {
      return p < realm->places_persons.size() ? realm->places_persons[p].size() : 0;
    };
    std::stable_sort(places.begin(), places.end(), [&](auto a, auto b) { return dwellers(a) > dwellers(b); });
    for (std::size_t i = 0; i < 16 && i < places.size(); ++i) {
      const ov_realm::RealmPlace& place = realm->places[places[i]];
      ov_sim::spawn_player(sim.world, place.centre.x, 0.0, place.centre.z, 0.0);
    }
    // Until the full set-up passes have created everyone near the players and the slices settled.
    for (int i = 0; i < 120; ++i) ov_sim::step(sim, ov_sim::resources::PlayerInput{});
    people.add_systems(ov_ecs::system<&ov_sim::systems::people::people_system>());
    if (!people.initialize(sim.world)) std::abort();
  }

  void advance() { sim.world.resource_mut<ov_sim::SimClock>().ticks += 1; }
  std::size_t live() const { return sim.world.resource<People>().persons.size(); }
};

Town& town() {
  static Town t;
  return t;
}

void BM_PeopleTick(benchmark::State& state) {
  Town& t = town();
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    t.advance();
    t.people.run(t.sim.world);
    benchmark::ClobberMemory();
  }
  const std::uint64_t made = ov_bench::allocations() - before;
  state.counters["live"] = static_cast<double>(t.live());
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PeopleTick)->Unit(benchmark::kMillisecond);

void BM_MoveAlongPathsOnly(benchmark::State& state) {
  Town& t = town();
  People& people = t.sim.world.resource_mut<People>();
  std::int64_t now = static_cast<std::int64_t>(t.sim.world.resource<ov_sim::SimClock>().ticks);
  for (auto _ : state) {
    ++now;
    for (ov_sim::systems::people::Person& p : people.persons) {
      if (!p.path) continue;
      const auto& walk = *p.path;
      const double s = (static_cast<double>(now) - walk.start_tick) / 30.0 * walk.speed;
      const double d = ov_sim::systems::people::path::length_from(
          walk.path.points, ov_sim::systems::people::path::heights_of(walk.path), s);
      const auto at = ov_sim::systems::people::path::point_at(walk.path.points, d);
      p.x = at.at.x;
      p.z = at.at.z;
    }
    benchmark::ClobberMemory();
  }
  state.counters["live"] = static_cast<double>(people.persons.size());
}
BENCHMARK(BM_MoveAlongPathsOnly)->Unit(benchmark::kMillisecond);

// 3,000 persons in a 100 m square with 16 players among them, on the flat empty world.
struct Crowd {
  ov_sim::EmptyWorld world;
  ov_sim::ground::OpenDoors doors;
  std::vector<ov_sim::ground::Solid> solids;
  std::vector<ov_sim::systems::people::PlayerSighting> players;
  People people;
  ov_sim::systems::people::PeopleTick tick;

  Crowd() {
    using ov_sim::systems::people::Person;
    ov_base::Mulberry32 draw(0xC0D);
    for (std::uint32_t i = 0; i < 3000; ++i) {
      Person p;
      p.realm_index = i;
      p.plan_entries = people.default_plan_entries;
      p.x = draw.jitter(0.0, 50.0);
      p.z = draw.jitter(0.0, 50.0);
      p.heading = draw.jitter(0.0, 3.14159);
      p.active = i % 2 == 0 ? 1 : 0;
      if (i % 3 == 0) {
        const double fx = -std::sin(p.heading);
        const double fz = -std::cos(p.heading);
        p.path = ov_sim::systems::people::Walk{
            ov_sim::systems::people::path::Path{{{p.x, p.z}, {p.x + 40.0 * fx, p.z + 40.0 * fz}}, {}, {}, std::nullopt},
            0.0, 1.35};
      }
      people.persons.push_back(std::move(p));
    }
    for (std::uint32_t k = 0; k < 16; ++k) {
      ov_sim::systems::people::PlayerSighting s;
      s.x = draw.jitter(0.0, 45.0);
      s.z = draw.jitter(0.0, 45.0);
      s.radius = 0.4;
      s.body = k + 1;
      players.push_back(s);
    }
    tick.world = &world;
    tick.open_doors = &doors;
    tick.solids = &solids;
    tick.sightings = players;
    // Settle the first pushes and the lists' storage before timing.
    for (int k = 0; k < 60; ++k) run();
  }

  void grids() {
    ov_sim::systems::people::fill_person_cells(tick.cells_before, people.persons);
    ov_sim::systems::people::fill_person_cells(tick.cells_after, people.persons);
  }
  void run() {
    ++tick.now;
    ov_sim::systems::people::fill_person_cells(tick.cells_before, people.persons);
    ov_sim::systems::people::crowd_step(tick, people, {});
    people.player_pushes.clear();
  }
};

Crowd& crowd() {
  static Crowd c;
  return c;
}

void BM_CrowdPass(benchmark::State& state) {
  Crowd& c = crowd();
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    c.run();
    benchmark::ClobberMemory();
  }
  const std::uint64_t made = ov_bench::allocations() - before;
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
  state.counters["walking"] = static_cast<double>(
      std::count_if(c.people.persons.begin(), c.people.persons.end(), [](const auto& p) { return p.path.has_value(); }));
}
BENCHMARK(BM_CrowdPass)->Unit(benchmark::kMillisecond);

void BM_CrowdGridsOnly(benchmark::State& state) {
  Crowd& c = crowd();
  for (auto _ : state) {
    c.grids();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CrowdGridsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
