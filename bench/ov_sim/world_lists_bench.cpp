// `apply_world_lists` of a steady snapshot on a replica world: 500 loot, 200 chests, 64 boats, 100 projectiles
// and the unchanged looks of 2,000 persons, against a loop that writes the same records from the same lists
// into plain arrays (and compares the looks against a plain array of them). `allocs` counts the heap
// allocations per apply once the lists have their size (none is the aim).
#include "common/counting_new.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/world_lists.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/systems/barber.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using namespace ov_sim;
namespace replica = ov_sim::net::replica;

constexpr std::uint32_t kLoot = 500;
constexpr std::uint32_t kChests = 200;
constexpr std::uint32_t kBoats = 64;
constexpr std::uint32_t kShots = 100;
constexpr std::uint32_t kPersons = 2000;
// Ids of the keyed records do not overlap: boats 0 to 63, loot 100 to 599, chests 1000 to 1199,
// projectiles 5000 to 5099, persons 10000 to 11999.
constexpr std::uint32_t kFirstPerson = 10000;

std::array<replica::KeyedList, replica::kWorldLists> steady_lists() {
  std::array<replica::KeyedList, replica::kWorldLists> lists{};
  // Each width is set before the first push; the arrays pushed below hold one whole record each,
  // of 6, 6, 14, 11 and 18 numbers.
  for (std::size_t k = 0; k < replica::kWorldLists; ++k) lists[k].width = replica::world_list_shape(k).width;
  const auto at = [&](std::uint8_t section) -> replica::KeyedList& { return lists[replica::list_index(section)]; };
  for (std::uint32_t i = 0; i < kLoot; ++i) {
    // The index is widened before the multiplication by -500, since in 32-bit unsigned arithmetic
    // the product would wrap: for i = 1 it would be 4294966796. Record 1 reads back as x 1.0, z
    // -0.5 and timer 1.0.
    at(replica::kSectionLoot).push(100 + i, std::array<std::int64_t, 6>{i % 66, 1 + i % 5, 1000 * i, 0, -500 * std::int64_t{i}, 30});
  }
  for (std::uint32_t i = 0; i < kChests; ++i) {
    at(replica::kSectionChests).push(1000 + i, std::array<std::int64_t, 6>{700 * i, 0, 300 * i, 1234 * i, i % 3, i % 2});
  }
  for (std::uint32_t i = 0; i < kBoats; ++i) {
    // Boat ids start at 0, and the plain loop relies on that when it uses them as array indexes.
    at(replica::kSectionBoats)
        .push(i, std::array<std::int64_t, 14>{9000 * i, 0, 100, 40 * i, 3, 4, 120, -40, 0, 200, 2400, 0, 0, 0});
  }
  for (std::uint32_t i = 0; i < kShots; ++i) {
    at(replica::kSectionProjectiles)
        .push(5000 + i, std::array<std::int64_t, 11>{i % 5, 7, i, 10 * i, 1500, 20 * i, 2000, 100, -300, 1000, 0});
  }
  for (std::uint32_t i = 0; i < kPersons; ++i) {
    std::array<std::int64_t, 18> looks{};
    // Fills 17 fields with values from 0 to 3 and leaves the last slot at zero, which the plain
    // loop reads as no helmet.
    for (std::size_t f = 0; f < 17; ++f) looks[f] = (i + f) % 4;
    at(replica::kSectionLooks).push(kFirstPerson + i, looks);
  }
  return lists;
}

void BM_ApplyWorldLists(benchmark::State& state) {
  Simulation sim = replica::build_schedule(OptionsRecord{.seed = 1, .options = {}}, 1);
  ov_ecs::World& world = sim.world;
  for (std::uint32_t i = 0; i < kPersons; ++i) {
    const std::uint32_t id = kFirstPerson + i;
    // The looks list names persons by id, so each id needs an entity in the map before the lists
    // are applied.
    world.resource_mut<ids::Ids>().map.emplace(id, world.spawn(components::Id{id}, components::Body{}));
  }
  const auto lists = steady_lists();
  const std::array<std::vector<std::uint32_t>, 3> no_ids{};
  std::array<std::set<std::uint32_t>, 2> found_ids;
  // Settle: the looks are inserted and every list reaches its size.
  for (int k = 0; k < 3; ++k) replica::apply_world_lists(world, lists, no_ids, found_ids);
  // Read after the settling calls, so that the growth of the lists is not counted.
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    replica::apply_world_lists(world, lists, no_ids, found_ids);
    benchmark::ClobberMemory();
  }
  // An average over all iterations: one stray allocation in 1,000 applies shows as 0.001, not as
  // zero.
  state.counters["allocs"] =
      static_cast<double>(ov_bench::allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ApplyWorldLists)->Unit(benchmark::kMicrosecond);

// The same records written from the same fields into plain arrays; the looks compared against a plain array.
void BM_WriteRecordsLoop(benchmark::State& state) {
  const auto lists = steady_lists();
  const auto at = [&](std::uint8_t section) -> const replica::KeyedList& { return lists[replica::list_index(section)]; };
  std::vector<belongings::LootDrop> loot;
  std::vector<belongings::Chest> chests;
  // Boats are written in place by id and never cleared, so the array needs its full size from the
  // start.
  std::vector<boating::Boat> boats(kBoats);
  std::vector<fighting::Projectile> shots;
  // Looks are matched by record position, not by id. The first iteration writes those that differ
  // from the defaults; later ones find them equal and only compare.
  std::vector<systems::barber::Looks> looks(kPersons);
  for (auto _ : state) {
    loot.clear();
    const auto& l = at(replica::kSectionLoot);
    for (std::size_t i = 0; i < l.size(); ++i) {
      const auto r = l.record(i);
      // Positions are thousandths and the timer thirtieths; the divisors are doubles, so -500
      // becomes -0.5 instead of being truncated to 0. The initializers follow the order of the
      // struct's members, as C++ demands, not that of the record.
      loot.push_back({.x = r[2] / 1000.0, .y = r[3] / 1000.0, .z = r[4] / 1000.0, .timer = r[5] / 30.0,
                      .id = l.ids[i], .count = static_cast<std::uint32_t>(r[1]), .value = 0,
                      .kind = static_cast<std::uint8_t>(r[0])});
    }
    chests.clear();
    const auto& c = at(replica::kSectionChests);
    for (std::size_t i = 0; i < c.size(); ++i) {
      const auto r = c.record(i);
      chests.push_back({.x = r[0] / 1000.0, .y = r[1] / 1000.0, .z = r[2] / 1000.0,
                        .heading = replica::angle_of_units(r[3]), .id = c.ids[i], .taken = r[5] != 0,
                        .tier = static_cast<std::uint8_t>(r[4])});
    }
    const auto& b = at(replica::kSectionBoats);
    for (std::size_t i = 0; i < b.size(); ++i) {
      const auto r = b.record(i);
      boating::Boat& boat = boats[b.ids[i]];
      boat.x = r[0] / 1000.0;
      boat.y = r[1] / 1000.0;
      boat.z = r[2] / 1000.0;
      boat.heading = replica::angle_of_units(r[3]);
      boat.pitch = replica::angle_of_units(r[4]);
      boat.roll = replica::angle_of_units(r[5]);
      // Velocities are hundredths: 120 becomes 1.2. The record holds vz before vy here, while
      // projectiles hold vx, vy, vz in turn.
      boat.vx = r[6] / 100.0;
      boat.vz = r[7] / 100.0;
      boat.vy = r[8] / 100.0;
      boat.turn_rate = r[9] / 1000.0;
      boat.phase = r[10] / 1000.0;
      boat.oars_idle = r[11] != 0;
      boat.seats = {static_cast<std::uint32_t>(r[12]), static_cast<std::uint32_t>(r[13])};
    }
    shots.clear();
    const auto& s = at(replica::kSectionProjectiles);
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto r = s.record(i);
      // The record starts with kind, owner and shot, so the position begins at r[3]; a height of
      // 1500 becomes 1.5.
      shots.push_back({.x = r[3] / 1000.0, .y = r[4] / 1000.0, .z = r[5] / 1000.0, .vx = r[6] / 100.0,
                       .vy = r[7] / 100.0, .vz = r[8] / 100.0, .power = r[9] / 1000.0, .id = s.ids[i],
                       .owner = static_cast<std::uint32_t>(r[1]), .shot = static_cast<std::uint32_t>(r[2]),
                       .kind = static_cast<fighting::ProjectileKind>(r[0]), .roofed = static_cast<std::uint8_t>(r[10])});
    }
    const auto& k = at(replica::kSectionLooks);
    for (std::size_t i = 0; i < k.size(); ++i) {
      const auto r = k.record(i);
      systems::barber::Looks value{.helmet = static_cast<std::uint8_t>(r[17] != 0)};
      for (std::size_t f = 0; f < 17; ++f) value.fields[f] = static_cast<std::uint8_t>(r[f]);
      if (!(looks[i] == value)) looks[i] = value;
    }
    // Makes the compiler treat the arrays as used, so the writes above are not removed.
    benchmark::DoNotOptimize(loot.data());
    benchmark::DoNotOptimize(chests.data());
    benchmark::DoNotOptimize(boats.data());
    benchmark::DoNotOptimize(shots.data());
    benchmark::DoNotOptimize(looks.data());
  }
}
BENCHMARK(BM_WriteRecordsLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
