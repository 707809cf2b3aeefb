// Benchmarks of the law: who sees a player in a town of 300 buildings and 20,000 person states (60 within
// 32 m), beside a plain loop over the same 20,000 distances (target: at most 4 times the loop); the outdoor
// line test among those buildings (target: at most 1 µs); and a quiet law tick with 16 players and 200 law
// records (target: at most 40 µs). The quiet tick also counts its heap allocations (target: none). Last, the
// watch at work: 900 law ticks with 16 players (4 hunted by 12 guards, 2 in custody, 4 stopped), 500 guards
// and 20,000 persons, mean and worst tick, beside a plain walk of the 20,000 states measuring their distances
// to the 16 players (target: a mean of at most 0.25 ms and 3 times the walk).
#include "ov_sim/systems/law/cell.hpp"
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/sight.hpp"
#include "ov_sim/testing/law_town.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

std::size_t g_allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using ov_sim::testing::LawBench;

constexpr std::uint32_t kPersons = 20000;
constexpr std::uint32_t kNear = 60;

// A town of 300 buildings, 12 m houses on a 40 m grid of 20 × 15 around the origin, and 20,000 persons.
std::shared_ptr<const ov_realm::Realm> big_town() {
  ov_realm::Realm realm;
  realm.strings = {"", "Bigtown", "baker", "house"};
  ov_realm::RealmPlace place;
  place.name = 1;
  place.radius = 600.0;
  place.building_count = 300;
  realm.places.push_back(place);
  for (int i = 0; i < 300; ++i) {
    ov_realm::RealmBuilding b;
    b.origin = {-400.0 + 40.0 * (i % 20), -300.0 + 40.0 * (i / 20)};
    b.footprint_size = {12.0, 10.0};
    b.flag_2 = true;
    b.kind = 3;
    realm.buildings.push_back(b);
  }
  realm.persons.resize(kPersons);
  for (std::uint32_t i = 0; i < kPersons; ++i) {
    realm.persons[i].id = i;
    realm.persons[i].role = 2;
  }
  realm.places_households = {{}};
  realm.places_persons = {{}};
  return std::make_shared<const ov_realm::Realm>(std::move(realm));
}

// The big town's bench: the player at (20, 20), between four houses; 60 persons within 32 m of it on a
// ring, the others spread far over the town.
LawBench& big_bench() {
  static LawBench* bench = [] {
    auto* b = new LawBench(big_town());
    b->add_player(1, 20.0, 20.0);
    b->people.persons.clear();
    for (std::uint32_t i = 0; i < kPersons; ++i) {
      ov_sim::systems::people::Person p;
      p.realm_index = i;
      if (i < kNear) {
        const double a = 0.1 * i;
        p.x = 20.0 + (5.0 + 0.4 * i) * std::cos(a);  // 5 to 29 m out
        p.z = 20.0 + (5.0 + 0.4 * i) * std::sin(a);
      } else {
        p.x = -500.0 + std::fmod(i * 37.0, 1000.0);
        p.z = 100.0 + std::fmod(i * 53.0, 300.0);
      }
      b->people.persons.push_back(std::move(p));
    }
    return b;
  }();
  return *bench;
}

void BM_WitnessesOf(benchmark::State& state) {
  LawBench& bench = big_bench();
  bench.with_step(10, [&](ov_sim::systems::law::LawStep& step) {
    for (auto _ : state) {
      benchmark::DoNotOptimize(ov_sim::systems::law::witnesses_of(step, step.players.front()));
    }
  });
}
BENCHMARK(BM_WitnessesOf);

// The same 20,000 distances in a plain loop: the floor `witnesses_of` is measured against.
void BM_PlainDistances(benchmark::State& state) {
  LawBench& bench = big_bench();
  const auto& persons = bench.people.persons;
  for (auto _ : state) {
    std::uint32_t near = 0;
    for (const ov_sim::systems::people::Person& p : persons) near += std::hypot(p.x - 20.0, p.z - 20.0) <= 32.0 ? 1 : 0;
    benchmark::DoNotOptimize(near);
  }
}
BENCHMARK(BM_PlainDistances);

void BM_LineBlocked(benchmark::State& state) {
  const std::shared_ptr<const ov_realm::Realm> realm = big_town();
  const ov_sim::systems::law::BuildingIndex index = ov_sim::systems::law::build_building_index(*realm);
  // Rows of 30 m lines between the houses, half of them crossing one.
  std::size_t k = 0;
  for (auto _ : state) {
    const double x = -380.0 + 40.0 * static_cast<double>(k % 18);
    const double z = -290.0 + 40.0 * static_cast<double>((k / 18) % 13) + (k % 2 == 0 ? 0.0 : 20.0);
    benchmark::DoNotOptimize(ov_sim::systems::law::sight::line_blocked(index, *realm, x - 5.0, z, x + 25.0, z));
    ++k;
  }
}
BENCHMARK(BM_LineBlocked);

void BM_QuietLawTick(benchmark::State& state) {
  LawBench bench;
  for (std::uint32_t p = 1; p <= 16; ++p) bench.add_player(p, 10.0 * p, -100.0);
  for (std::uint32_t r = 1; r <= 200; ++r) {
    bench.law.records[r].wanted[r % 7] = 5.0 + r;
    bench.law.records[r].standing[0] = -1.0;
  }
  std::int64_t tick = 1;
  for (; tick <= 60; ++tick) bench.tick(tick);
  const std::size_t before = g_allocations;
  for (auto _ : state) {
    // Ticks of a quiet hour, clear of the hourly cooling.
    bench.tick(tick);
    tick = tick % 800 + 61;
  }
  state.counters["allocs_per_tick"] =
      benchmark::Counter(static_cast<double>(g_allocations - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QuietLawTick);

}  // namespace

namespace {

constexpr std::uint32_t kWatchPersons = 20000;
constexpr std::uint32_t kWatchGuards = 500;
constexpr int kWatchTicks = 900;

// The law town grown to 20,000 persons, of whom 500 are watchmen.
std::shared_ptr<const ov_realm::Realm> watch_town() {
  ov_realm::Realm realm = *ov_sim::testing::law_town();
  const auto word = [&realm](const char* text) {
    realm.strings.emplace_back(text);
    return static_cast<std::uint32_t>(realm.strings.size() - 1);
  };
  const std::uint32_t watchman = word("watchman");
  const std::uint32_t baker = word("baker");
  for (auto i = static_cast<std::uint32_t>(realm.persons.size()); i < kWatchPersons; ++i) {
    ov_realm::RealmPerson p = realm.persons.back();
    p.id = 1000 + i;
    p.role = i < 20 + kWatchGuards ? watchman : baker;
    p.household = 99;
    realm.persons.push_back(p);
    realm.places_persons[0].push_back(i);
  }
  return std::make_shared<const ov_realm::Realm>(std::move(realm));
}

// 16 players: 4 hunted by 3 guards each, 2 in the watch-house cell, 4 stopped by a guard, 6 free; 500 guards
// and 19,500 others spread over the town.
LawBench& watch_bench() {
  static LawBench* bench = [] {
    auto* b = new LawBench(watch_town());
    b->people.persons.clear();
    for (std::uint32_t i = 0; i < kWatchPersons; ++i) {
      ov_sim::systems::people::Person p;
      p.realm_index = i;
      p.x = -600.0 + std::fmod(i * 37.0, 1200.0);
      p.z = 300.0 + std::fmod(i * 53.0, 600.0);
      b->people.persons.push_back(std::move(p));
    }
    for (std::uint32_t player = 1; player <= 16; ++player) {
      const double x = -200.0 + 25.0 * player;
      b->add_player(player, x, -100.0);
      ov_sim::systems::law::LawRecord& record = b->law.records[player];
      record.wanted[0] = 20.0;
      if (player <= 4) {
        ov_sim::systems::law::Hunt hunt;
        hunt.started = 0;
        hunt.next_call = 1'000'000;
        for (std::uint32_t k = 0; k < 3; ++k) {
          const std::uint32_t guard = 20 + 3 * player + k;
          hunt.hunters.insert(guard);
          b->place_person(guard, x + 5.0 + 5.0 * k, -100.0);
        }
        record.hunt = hunt;
      } else if (player <= 8) {
        const std::uint32_t guard = 100 + player;
        record.follower = {.active = 1, .until = 1'000'000, .guard = guard, .place = 0};
        b->place_person(guard, x + 2.0, -100.0);
      }
    }
    b->with_step(1, [](ov_sim::systems::law::LawStep& step) {
      for (std::uint32_t player = 9; player <= 10; ++player) {
        ov_sim::systems::law::take_to_cell(step, player, 0, 500.0, false, 0, true);
      }
    });
    return b;
  }();
  return *bench;
}

// 900 law ticks of the watch at work, each timed: the mean and the worst tick in µs.
void BM_WatchLawTick(benchmark::State& state) {
  LawBench& bench = watch_bench();
  std::int64_t tick = 2;
  for (auto _ : state) {
    double total = 0.0;
    double worst = 0.0;
    for (int i = 0; i < kWatchTicks; ++i, ++tick) {
      const auto start = std::chrono::steady_clock::now();
      bench.tick(tick);
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      total += us;
      worst = std::max(worst, us);
      bench.drain();
      bench.porders.list.clear();
      bench.forders.list.clear();
    }
    state.counters["mean_us"] = total / kWatchTicks;
    state.counters["worst_us"] = worst;
  }
}
BENCHMARK(BM_WatchLawTick)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same run's floor: a plain walk of the 20,000 person states measuring their distances to the 16 players.
void BM_WatchPlainWalk(benchmark::State& state) {
  LawBench& bench = watch_bench();
  const auto& persons = bench.people.persons;
  std::vector<std::pair<double, double>> players;
  for (std::uint32_t player = 1; player <= 16; ++player) {
    players.emplace_back(bench.player(player).body.x, bench.player(player).body.z);
  }
  for (auto _ : state) {
    double nearest = 1e300;
    for (const ov_sim::systems::people::Person& p : persons) {
      for (const auto& [x, z] : players) nearest = std::min(nearest, std::hypot(p.x - x, p.z - z));
    }
    benchmark::DoNotOptimize(nearest);
  }
}
BENCHMARK(BM_WatchPlainWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
