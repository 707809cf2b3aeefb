// One tick of `camps_system` in an open world of 400 camps and 5,000 ids: 16 players walking among the camps
// keep 32 of them active with 4 foes each, and the other ids are plain bodies. The tick notes deaths, counts the
// live foes over the whole id map, orders the camps by distance and keeps the active ones. The target: at most
// 50 us a tick.
//
// One tick of the foes' set: the rebuild of the nearby index, the skeletons, the wolves and the bears over 120
// skeletons in 20 caves, 30 wolves in 6 packs and 6 bears around 16 players at night, beside the rebuild alone
// over the same world. The target: at most 0.4 ms a tick for the whole set.
//
// `allocs` counts the heap allocations per steady tick (none is the aim).
#include "common/counting_new.hpp"
#include "foe_worlds.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/skeletons.hpp"
#include "ov_sim/systems/life/bears.hpp"
#include "ov_sim/systems/life/wolves.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace ov_sim;
namespace camps = ov_sim::systems::foes::camps;

constexpr int kCamps = 400;
constexpr int kIds = 5000;
constexpr int kPlayers = 16;
constexpr double kCampSpacing = 100.0;  // camps stand on a 20 x 20 grid this far apart

void set_up_camps(testing::FightWorld& w) {
  auto& list = w.world().resource_mut<camps::Camps>().camps;
  for (int i = 0; i < kCamps; ++i) {
    list.push_back(camps::Camp{.x = kCampSpacing * (i % 20),
                               .z = kCampSpacing * (i / 20),
                               .level = 2,
                               .size = 4,
                               .remaining = 4,
                               .tier = 1,
                               .band = static_cast<std::uint8_t>(i % 3)});
  }
  // Each player stands between two neighbouring camps, within 60 m of both.
  for (int p = 0; p < kPlayers; ++p) {
    w.player(kCampSpacing * (p % 8) * 2.0 + 50.0, kCampSpacing * (p / 8) * 4.0);
  }
  w.world().resource_mut<Tuning>().max_alive = 1000;
}

void fill_ids(testing::FightWorld& w) {
  ids::Ids& ids = w.world().resource_mut<ids::Ids>();
  while (ids.map.size() < kIds) {
    const std::uint32_t id = ids::next_id(ids);
    ids.map[id] = w.world().spawn(components::Id{id}, components::Body{.x = 1.0 * id, .z = -500.0, .radius = 0.4});
  }
}

void BM_CampsSystem(benchmark::State& state) {
  testing::FightWorld w;
  set_up_camps(w);
  ov_ecs::Schedule schedule("bench");
  schedule.add_systems(ov_ecs::system<&camps::camps_system>());
  if (!schedule.initialize(w.world())) return;
  schedule.run(w.world());  // the camps near the players bring in their foes
  fill_ids(w);
  for (int i = 0; i < 3; ++i) schedule.run(w.world());
  w.world().resource_mut<events::Events>().log.clear();
  std::size_t active = 0;
  for (const camps::Camp& camp : w.world().resource<camps::Camps>().camps) active += camp.active ? 1 : 0;
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    schedule.run(w.world());
    benchmark::DoNotOptimize(w.world().resource<camps::Camps>().killed);
  }
  state.counters["allocs"] =
      static_cast<double>(ov_bench::allocations() - before) / static_cast<double>(state.iterations());
  state.counters["active"] = static_cast<double>(active);
  state.counters["ids"] = static_cast<double>(w.world().resource<ids::Ids>().map.size());
}
BENCHMARK(BM_CampsSystem)->Unit(benchmark::kMicrosecond);

namespace fw = ov_bench::foe_worlds;

void run_foe_ticks(benchmark::State& state, ov_ecs::Schedule& schedule, ov_ecs::World& world) {
  const auto tidy = [&] {
    world.resource_mut<events::Events>().log.clear();
    world.resource_mut<fighting::Projectiles>().list.clear();
  };
  for (int k = 0; k < 90; ++k) {
    schedule.run(world);
    tidy();
  }
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    schedule.run(world);
    tidy();
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(ov_bench::allocations() - before) /
                                                static_cast<double>(state.iterations()));
}

void build_foes_set_world(ov_ecs::World& world) {
  fw::build_foe_world(world);
  fw::add_skeletons(world);
  fw::add_hunters(world);
}

void BM_FoesSet(benchmark::State& state) {
  ov_ecs::World world;
  build_foes_set_world(world);
  ov_ecs::Schedule schedule("foes");
  schedule.add_systems(ov_ecs::chain(
      ov_ecs::system<&spatial::rebuild_nearby>(), ov_ecs::system<&systems::foes::skeletons::skeletons_system>(),
      ov_ecs::system<&systems::life::wolves::wolves_system>(), ov_ecs::system<&systems::life::bears::bear_system>(),
      ov_ecs::system<&fw::move_bodies>()));
  if (!schedule.initialize(world)) std::abort();
  run_foe_ticks(state, schedule, world);
}
BENCHMARK(BM_FoesSet)->Unit(benchmark::kMicrosecond);

void BM_NearbyRebuildOfTheFoesWorld(benchmark::State& state) {
  ov_ecs::World world;
  build_foes_set_world(world);
  ov_ecs::Schedule schedule("nearby");
  schedule.add_systems(ov_ecs::chain(ov_ecs::system<&spatial::rebuild_nearby>(), ov_ecs::system<&fw::move_bodies>()));
  if (!schedule.initialize(world)) std::abort();
  run_foe_ticks(state, schedule, world);
}
BENCHMARK(BM_NearbyRebuildOfTheFoesWorld)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
