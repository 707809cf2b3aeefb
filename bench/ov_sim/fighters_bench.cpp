// Benchmarks of the persons' fighting: one run of the `Foes` set's fighter systems (carrying out the fight
// orders, the main fighter system and the mounted riders) with 40 fighters (24 guards fighting 8 players, 3
// on each, 4 mounted riders running players down, and 12 more of the watch standing off around the players)
// in a town of 300 buildings and 20,000 persons, beside the rebuild of the nearby index of that same world
// (target: at most 0.3 ms a tick). The fighter run also counts its heap allocations per tick (target: none in
// the steady state). Townsfolk who stand off or flee leave the fight within a second, so the fighters that
// stay for the whole run are of the watch. Between ticks the bench empties what the other systems of a tick
// would take (events, law notes, people orders), so that those lists do not grow without end.
#include "common/counting_new.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/fighters/fighter.hpp"
#include "ov_sim/systems/fighters/mounted/riders.hpp"
#include "ov_sim/systems/fighters/orders.hpp"
#include "ov_sim/testing/fighters_town.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

using namespace ov_sim;
using namespace ov_sim::systems::fighters;

constexpr std::uint32_t kPersons = 20000;
constexpr std::uint32_t kPlayers = 8;
constexpr std::uint32_t kGuards = 24;
constexpr std::uint32_t kRiders = 4;
constexpr std::uint32_t kStandOff = 40 - kGuards - kRiders;

// A town of 300 houses, 12 × 10 m on a 40 m grid of 20 × 15 around the origin, and 20,000 persons in
// households of five: the first 40 are guards, the rest bakers.
std::shared_ptr<const ov_realm::Realm> fighters_big_town() {
  ov_realm::sample::RealmBuilder b;
  b.text("");
  const std::uint32_t town =
      b.add_place({.name = b.text("Bigtown"), .kind = b.text("town"), .centre = {0.0, 0.0}, .radius = 600.0});
  const std::uint32_t house = b.text("house");
  for (int i = 0; i < 300; ++i) {
    b.add_building(town, {.kind = house,
                          .origin = {-400.0 + 40.0 * (i % 20), -300.0 + 40.0 * (i / 20)},
                          .footprint_size = {12.0, 10.0},
                          .flag_2 = true});
  }
  const std::uint32_t guard = b.text("guard");
  const std::uint32_t baker = b.text("baker");
  const std::uint32_t head = b.text("head");
  std::uint32_t household = 0;
  for (std::uint32_t i = 0; i < kPersons; ++i) {
    if (i % 5 == 0) household = b.add_household(town);
    b.add_person(household, {.id = 1000 + i, .age = 2, .role = i < kGuards + kRiders + kStandOff ? guard : baker, .kin = head});
  }
  return b.decode();
}

// The town's simulation with its fighters enlisted and spawned, and the two schedules measured.
struct FightersBench {
  testing::FightersTown town{WorldOptions{}, fighters_big_town()};
  ov_ecs::Schedule fighters{"fighters bench"};
  ov_ecs::Schedule nearby{"nearby bench"};
  std::uint64_t tick = 1;

  FightersBench() {
    ov_ecs::World& world = town.world();
    // Persons spread over the town's streets, between the houses.
    for (std::uint32_t i = 0; i < kPersons; ++i) {
      systems::people::Person& p = town.person(i);
      p.x = -420.0 + std::fmod(i * 37.0, 800.0);
      p.z = -320.0 + 40.0 * static_cast<double>(i % 15) + 20.0;
    }
    std::uint32_t players[kPlayers];
    for (std::uint32_t k = 0; k < kPlayers; ++k) {
      const double x = -300.0 + 80.0 * k;
      const double z = -80.0;
      players[k] = town.add_player(x, z);
      // Players that never go down, so that the fights stay as they are over every iteration.
      components::Health& health = *town.get<components::Health>(players[k]);
      health.current = 1e12;
      health.maximum = 1e12;
      // Three guards around each player, 3 to 5 m out.
      for (std::uint32_t g = 0; g < 3; ++g) {
        systems::people::Person& p = town.person(k * 3 + g);
        p.x = x + 3.0 + g;
        p.z = z + (g == 1 ? 2.0 : -1.0);
      }
    }
    for (std::uint32_t k = 0; k < kGuards; ++k) town.enlist(k, kModeFight, players[k / 3], kPlayers);
    for (std::uint32_t k = 0; k < kRiders; ++k) mount_rider(kGuards + k, players[2 * k], -300.0 + 160.0 * k, -40.0);
    for (std::uint32_t k = 0; k < kStandOff; ++k) {
      const std::uint32_t person = kGuards + kRiders + k;
      systems::people::Person& p = town.person(person);
      p.x = -300.0 + 80.0 * (k % kPlayers) - 6.0;
      p.z = -80.0 + 6.0;
      town.enlist(person, kModeStandOff, players[k % kPlayers], kPlayers);
    }
    fighters.add_systems(ov_ecs::chain(ov_ecs::system<carry_out_fight_orders>(), ov_ecs::system<run_fighters>(),
                                       ov_ecs::system<mounted::tick_mounted_riders>()));
    fighters.set_apply_final_deferred(true);
    if (!fighters.initialize(world)) ov_base::fatal("the fighters bench schedule doesn't build");
    nearby.add_systems(ov_ecs::system<spatial::rebuild_nearby>());
    if (!nearby.initialize(world)) ov_base::fatal("the nearby bench schedule doesn't build");
    // Settle into the fights: the first runs reserve the scratch lists and share the attack places.
    for (int i = 0; i < 60; ++i) step_fighters();
  }

  // Person `person` rides out against `target` from (x, z) on a horse of its own, as the riders' system
  // mounts a watchman.
  void mount_rider(std::uint32_t person, std::uint32_t target, double x, double z) {
    ov_ecs::World& world = town.world();
    ids::Ids& ids = world.resource_mut<ids::Ids>();
    const std::uint32_t horse_id = ids::next_id(ids);
    const std::uint32_t rider_id = ids::next_id(ids);
    riding::Horse horse = riding::Horse::at(x, z);
    horse.rider = rider_id;
    horse.mode = riding::kModeRidden;
    ids.map[horse_id] = world.spawn(
        components::Id{horse_id}, components::Kind{components::kKindHorse},
        components::Body{.x = x, .z = z, .radius = world.resource<Tuning>().horse_radius, .on_ground = 1},
        components::Health{.current = 1.0, .maximum = 1.0}, systems::collision::Footing{}, std::move(horse),
        riding::Reins{});
    PersonFight pf;
    pf.person = person;
    pf.target = target;
    pf.horse = horse_id;
    pf.mode = kModeMounted;
    fighting::Foe foe;
    foe.state = action_for_mode(kModeMounted);
    foe.can_act = 1;
    foe.stored_health = 150.0;
    ids.map[rider_id] = world.spawn(
        components::Id{rider_id}, components::Kind{components::kKindFighter},
        components::Body{.x = x, .z = z, .radius = kFighterRadius, .on_ground = 1},
        components::Health{.current = 150.0, .maximum = 150.0}, std::move(foe), systems::collision::Footing{},
        riding::Rider{.horse = horse_id}, std::move(pf), mounted::RiderWay{});
    town.fights().fighters[person] = rider_id;
    town.fights().rider_horses[horse_id] = -1;
  }

  void step_fighters() {
    town.set_tick(++tick);
    fighters.run(town.world());
    ov_ecs::World& world = town.world();
    events::Events& events = world.resource_mut<events::Events>();
    events.log.clear();
    for (auto& [kind, channel] : events.channels) channel->clear();
    world.resource_mut<systems::law::LawNotes>().list.clear();
    world.resource_mut<systems::people::PeopleOrders>().list.clear();
  }
};

FightersBench& bench() {
  static FightersBench* b = new FightersBench();
  return *b;
}

void BM_FoesSetFighters(benchmark::State& state) {
  FightersBench& b = bench();
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) b.step_fighters();
  state.counters["allocs_per_tick"] = benchmark::Counter(static_cast<double>(ov_bench::allocations() - before),
                                                         benchmark::Counter::kAvgIterations);
  state.counters["fighters"] = static_cast<double>(b.town.fights().fighters.size());
}
BENCHMARK(BM_FoesSetFighters)->Unit(benchmark::kMicrosecond);

void BM_NearbyRebuild(benchmark::State& state) {
  FightersBench& b = bench();
  for (auto _ : state) b.nearby.run(b.town.world());
}
BENCHMARK(BM_NearbyRebuild)->Unit(benchmark::kMicrosecond);

void BM_FoesSetWithNearby(benchmark::State& state) {
  FightersBench& b = bench();
  for (auto _ : state) {
    b.nearby.run(b.town.world());
    b.step_fighters();
  }
}
BENCHMARK(BM_FoesSetWithNearby)->Unit(benchmark::kMicrosecond);

}  // namespace
