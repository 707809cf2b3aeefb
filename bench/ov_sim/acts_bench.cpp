// The combat status effects over 5,000 burning and brambled foes, one tick per iteration through a schedule
// holding only the status system, against a loop that does the same arithmetic over a plain array of the same
// foe fields. The effects are set to outlast the run and the foes' health to outlast the harm, so every tick
// does the full work. `allocs` counts the heap allocations per steady tick (none is the aim).
#include "common/counting_new.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/acts/status.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/tuning.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

using namespace ov_sim;

constexpr std::uint32_t kFoes = 5000;

fighting::Foe lasting_effects(std::uint32_t caster) {
  return {.damage_factor = 1.0, .foe_level = 3, .burn_time = 1e9, .burner = caster, .root_time = 1e9,
          .root_harm = 1.0, .rooter = caster, .stored_health = 1e12};
}

void BM_CombatStatus(benchmark::State& state) {
  ov_ecs::World world;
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
  ground::insert_ground(world, EmptyWorld());
  world.insert_resource(systems::combat::status::PlayWeather{.rain = 0.3});
  auto& ids = world.resource_mut<ids::Ids>();
  const std::uint32_t caster = ids::next_id(ids);
  ids.map.emplace(caster, world.spawn(components::Id{caster}, components::Body{}, components::Health{100.0, 100.0},
                                         components::Player{}, fighting::Combat{}, fighting::Vitals{},
                                         fighting::Gear{}));
  for (std::uint32_t k = 0; k < kFoes; ++k) {
    const std::uint32_t id = ids::next_id(world.resource_mut<ids::Ids>());
    const std::uint8_t kind = k % 3 == 0 ? components::kKindSkeleton : components::kKindWolf;
    const ov_ecs::Entity entity = world.spawn(components::Id{id}, components::Kind{kind},
                                              components::Body{.x = 1.0 * k}, components::Health{1e12, 1e12},
                                              lasting_effects(caster));
    world.resource_mut<ids::Ids>().map.emplace(id, entity);
  }
  ov_ecs::Schedule schedule("status");
  schedule.add_systems(ov_ecs::system<&systems::acts::combat_status>());
  if (!schedule.initialize(world)) std::abort();
  // Settle: the scratch list, the credit lists and the event log grow to their size.
  for (int k = 0; k < 40; ++k) {
    schedule.run(world);
    world.resource_mut<events::Events>().log.clear();
  }
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    schedule.run(world);
    world.resource_mut<events::Events>().log.clear();
  }
  state.counters["allocs"] =
      static_cast<double>(ov_bench::allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CombatStatus)->Unit(benchmark::kMicrosecond);

// The same foe fields as plain values, with the same per-foe arithmetic and no world, queries or look-ups.
struct PlainFoe {
  double health = 1e12;
  double maximum = 1e12;
  fighting::Foe effects;
};

void BM_CombatStatusLoop(benchmark::State& state) {
  const Tuning tuning = Tuning::defaults();
  std::vector<PlainFoe> foes(kFoes, PlainFoe{.effects = lasting_effects(1)});
  const double tick = 1.0 / 30.0;
  const double rain = 0.3;
  for (auto _ : state) {
    for (PlainFoe& foe : foes) {
      fighting::Foe& e = foe.effects;
      e.root_time = std::max(e.root_time - tick, 0.0);
      e.root_held -= tick;
      if (e.root_held <= 0.0) {
        e.root_held += tuning.g5_29;
        foe.health -= tuning.brambles_damage * tuning.g5_29 * e.root_harm;
      }
      e.slow_time = std::max(e.slow_time - tick, 0.0);
      e.hold_time = std::max(e.hold_time - tick, 0.0);
      e.engage_cooldown = std::max(e.engage_cooldown - tick, 0.0);
      e.burn_time = std::max(e.burn_time - (1.0 + rain) / 30.0, 0.0);
      foe.health -= tuning.burn_damage_per_second / 30.0;
      const double lost = e.stored_health - std::max(foe.health, 0.0);
      if (lost > 0.0) {
        e.stored_health = std::max(foe.health, 0.0);
        if (e.contributions.empty()) e.contributions.push_back({.id = 1, .skill = 3, .share = 0.0});
        e.contributions.front().share += std::min(lost / foe.maximum, 1.0);
      }
    }
    benchmark::DoNotOptimize(foes.data());
  }
}
BENCHMARK(BM_CombatStatusLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
