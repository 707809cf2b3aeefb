// One tick of the projectiles (100 player shots among 1,000 ids: 16 players, 300 foes and 684 other beings)
// followed by the swings of 16 striking players, through their systems, against a plain sweep of the same
// 100 steps over 1,000 cylinders held in an array. The target: at most 0.2 ms a tick, at most 3 times the sweep.
#include "ov_sim/systems/combat/projectiles.hpp"
#include "ov_sim/systems/combat/swing.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace ov_sim;
using ov_sim::fighting::Projectile;
using ov_sim::fighting::ProjectileKind;

constexpr int kPlayers = 16;
constexpr int kFoes = 300;
// The total, players and foes included: `set_up` fills up from 316 to this number, so a value
// below kPlayers + kFoes would add no fillers and leave more ids than it says.
constexpr int kIds = 1000;
constexpr int kShots = 100;

// Players stand in a row along z = 0, 4 apart. The foes form 10 rows of 30 from z = 20, so foe 299
// stands at x = 87, z = 47. Their huge health lets them outlast the run.
void set_up(testing::FightWorld& w, std::vector<ov_ecs::Entity>& players) {
  for (int i = 0; i < kPlayers; ++i) players.push_back(w.player(4.0 * i, 0.0));
  for (int i = 0; i < kFoes; ++i) w.foe({.x = 3.0 * (i % 30), .z = 20.0 + 3.0 * (i / 30), .health = 1e9});
  ids::Ids& ids = w.world().resource_mut<ids::Ids>();
  for (int i = kPlayers + kFoes; i < kIds; ++i) {
    const std::uint32_t id = ids::next_id(ids);
    // The fillers carry only an id and a body, in a line at z = -30 from x = 316 to 999.
    ids.map[id] = w.world().spawn(components::Id{id}, components::Body{.x = 1.0 * i, .z = -30.0, .radius = 0.4});
  }
}

void shots(testing::FightWorld& w, std::uint32_t owner) {
  auto& list = w.world().resource_mut<fighting::Projectiles>().list;
  list.clear();
  for (int i = 0; i < kShots; ++i) {
    // The list is filled once per benchmark call, not per tick, so the lifetime has to outlast
    // every iteration.
    list.push_back({.x = 1.0 * i, .y = 40.0, .z = 5.0, .vx = 0.5, .vz = 1.0, .lifetime = 1e9,
                    .owner = owner, .kind = ProjectileKind::IceShard});
  }
}

void BM_ProjectilesAndSwings(benchmark::State& state) {
  testing::FightWorld w;
  std::vector<ov_ecs::Entity> players;
  set_up(w, players);
  shots(w, w.id_of(players[0]));
  ov_ecs::Schedule schedule("bench");
  schedule.add_systems(
      ov_ecs::chain(ov_ecs::system<&systems::combat::resolve_swings>(), ov_ecs::system<&systems::combat::step_projectiles>()));
  if (!schedule.initialize(w.world())) return;
  for (auto _ : state) {
    // Each tick starts from the same swing state with no marks left from the last one. This reset
    // is inside the timed loop, so its cost counts.
    for (const ov_ecs::Entity p : players) {
      fighting::Combat& c = *w.world().get_mut<fighting::Combat>(p);
      c.state = 2;
      c.marks.clear();
      c.state_duration = 0.12;
    }
    schedule.run(w.world());
    // Emptied each tick so that the log doesn't grow with the iteration count.
    w.world().resource_mut<events::Events>().log.clear();
  }
}
BENCHMARK(BM_ProjectilesAndSwings)->Unit(benchmark::kMicrosecond);

void BM_PlainSweep(benchmark::State& state) {
  struct Cylinder {
    double x, z, r, bottom, top;
  };
  std::vector<Cylinder> cylinders;
  // A grid of 40 by 25, 1 apart: cylinder 999 stands at x = 39, z = 24.
  for (int i = 0; i < kIds; ++i) cylinders.push_back({1.0 * (i % 40), 1.0 * (i / 40), 0.4, 0.0, 1.8});
  std::vector<Projectile> list(kShots);
  for (int i = 0; i < kShots; ++i) list[i] = {.x = 1.0 * i, .y = 40.0, .z = 5.0, .vx = 0.5, .vz = 1.0};
  for (auto _ : state) {
    int hits = 0;
    // The shots are never moved on, so every iteration repeats the same 100,000 tests.
    for (const Projectile& p : list) {
      for (const Cylinder& c : cylinders) {
        hits += systems::combat::cylinder_hit(p.x, p.y, p.z, p.vx / 30, p.vy / 30, p.vz / 30, c.x, c.z, c.r,
                                              c.bottom, c.top)
                    .has_value();
      }
    }
    // Keeps the compiler from dropping the sweep, whose count is not used otherwise.
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_PlainSweep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
