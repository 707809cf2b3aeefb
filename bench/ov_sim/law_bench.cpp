// Benchmarks of the law: who sees a player in a town of 300 buildings and 20,000 person states (60 within
// 32 m), beside a plain loop over the same 20,000 distances (target: at most 4 times the loop); the outdoor
// line test among those buildings (target: at most 1 µs); and a quiet law tick with 16 players and 200 law
// records (target: at most 40 µs). The quiet tick also counts its heap allocations (target: none).
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/sight.hpp"
#include "ov_sim/testing/law_town.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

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
