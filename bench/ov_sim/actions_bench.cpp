// The player actions for 16 knights, one tick per iteration through a schedule holding only the actions system.
// The knights keep busy the whole run: a quarter swing their combo over and over, a quarter hold their guard up,
// a quarter draw and loose the bow every half second and a quarter dodge whenever they may. The arrows loosed
// and the tick's events are cleared after each tick, as the projectiles system and the step would. `allocs`
// counts the heap allocations per steady tick (none is the aim).
#include "common/counting_new.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/player/actions.hpp"
#include "ov_sim/tuning.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

using namespace ov_sim;

constexpr std::uint32_t kKnights = 16;

void insert_resources(ov_ecs::World& world) {
  world.insert_resource(Tuning::defaults());
  world.insert_resource(ids::Ids{});
  world.insert_resource(events::Events{});
  world.insert_resource(WorldOptions{});
  world.insert_resource(SimClock{});
  world.insert_resource(LevelCurve{ov_rules::progress::level_thresholds(progress_params(Tuning::defaults()))});
  world.insert_resource(starting_sim_rng(7));
  world.insert_resource(belongings::Loot{});
  world.insert_resource(systems::foes::camps::Camps{});
  world.insert_resource(systems::fighters::PersonBlows{});
  world.insert_resource(resources::Inputs{});
  world.insert_resource(fighting::Projectiles{});
  world.insert_resource(ground::OpenDoors{});
  world.insert_resource(systems::climb::edges::ClimbEdges{});
  ground::insert_ground(world, EmptyWorld());
}

// Knight k's input on tick t: what the quarter he belongs to keeps doing.
resources::PlayerInput input_of(std::uint32_t id, std::uint32_t k, std::uint64_t t) {
  resources::PlayerInput in{.player = id};
  switch (k % 4) {
    case 0:
      in.attack_pressed = t % 4 == 0;
      break;
    case 1:
      in.block = true;
      break;
    case 2:
      in.attack = t % 15 != 0;
      in.attack_pressed = t % 15 == 1;
      break;
    default:
      in.move_x = 0.5;
      in.dodge = true;
      break;
  }
  return in;
}

void BM_PlayerActions(benchmark::State& state) {
  ov_ecs::World world;
  insert_resources(world);
  std::vector<std::uint32_t> knights;
  for (std::uint32_t k = 0; k < kKnights; ++k) {
    const std::uint32_t id = ids::next_id(world.resource_mut<ids::Ids>());
    fighting::Combat combat{};
    if (k % 4 == 2) combat.weapon = combat.next_weapon = fighting::kWeaponBow;
    const ov_ecs::Entity entity = world.spawn(
        components::Id{id}, components::Body{.x = 3.0 * k, .radius = 0.4, .on_ground = 1},
        components::Health{100.0, 100.0}, components::Player{}, combat, fighting::Vitals{.mana = 100.0},
        fighting::Gear{}, belongings::Wounds{}, riding::Rider{}, systems::collision::Footing{},
        systems::climb::Climber{}, boating::Aboard{});
    world.resource_mut<ids::Ids>().map.emplace(id, entity);
    knights.push_back(id);
  }
  ov_ecs::Schedule schedule("actions");
  schedule.add_systems(ov_ecs::system<&systems::player::player_actions_system>());
  if (!schedule.initialize(world)) std::abort();
  std::uint64_t tick = 0;
  auto run_tick = [&] {
    auto& list = world.resource_mut<resources::Inputs>().list;
    list.resize(kKnights);
    for (std::uint32_t k = 0; k < kKnights; ++k) list[k] = input_of(knights[k], k, tick);
    schedule.run(world);
    world.resource_mut<events::Events>().log.clear();
    world.resource_mut<fighting::Projectiles>().list.clear();
    ++tick;
  };
  // Settle: the kept lists, the event log and the projectile list grow to their size.
  for (int k = 0; k < 120; ++k) run_tick();
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) run_tick();
  state.counters["allocs"] =
      static_cast<double>(ov_bench::allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlayerActions)->Unit(benchmark::kMicrosecond);

}  // namespace
