// The combat status effects over 5,000 burning and brambled foes, one tick per iteration through a schedule
// holding only the status system, against a loop that does the same arithmetic over a plain array of the same
// foe fields. The effects are set to outlast the run and the foes' health to outlast the harm, so every tick
// does the full work. `allocs` counts the heap allocations per steady tick (none is the aim).
#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/systems/acts/status.hpp"
#include "ov_sim/tuning.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

// Every allocation of the program is counted, so that the benchmark can tell what a steady tick allocates.
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

namespace {

using namespace ov_sim;

constexpr std::uint32_t kFoes = 5000;

fighting::FoeEffects lasting_effects(std::uint32_t caster) {
  return {.bramble_left = 1e9, .bramble_power = 1.0, .bramble_source = caster, .burn_left = 1e9,
          .burn_source = caster, .credited_health = 1e12, .level = 3};
}

void BM_CombatStatus(benchmark::State& state) {
  ov_ecs::World world;
  world.insert_resource(Tuning::defaults());
  world.insert_resource(ids::Ids{});
  world.insert_resource(events::Events{});
  world.insert_resource(systems::combat::status::PlayWeather{.rain = 0.3});
  auto& ids = world.resource_mut<ids::Ids>();
  const std::uint32_t caster = ids::next_id(ids);
  ids.map.emplace(caster, world.spawn(components::Id{caster}, components::Body{}, components::Player{}));
  for (std::uint32_t k = 0; k < kFoes; ++k) {
    const std::uint32_t id = ids::next_id(world.resource_mut<ids::Ids>());
    const std::uint8_t kind = k % 3 == 0 ? components::kKindSkeleton : components::kKindWolf;
    const ov_ecs::Entity entity = world.spawn(components::Id{id}, components::Kind{kind},
                                              components::Body{.x = 1.0 * k}, components::Health{1e12, 1e12},
                                              fighting::Foe{}, lasting_effects(caster));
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
  const std::uint64_t before = g_allocations.load();
  for (auto _ : state) {
    schedule.run(world);
    world.resource_mut<events::Events>().log.clear();
  }
  state.counters["allocs"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CombatStatus)->Unit(benchmark::kMicrosecond);

// The same foe fields as plain values, with the same per-foe arithmetic and no world, queries or look-ups.
struct PlainFoe {
  double health = 1e12;
  double maximum = 1e12;
  fighting::FoeEffects effects;
};

void BM_CombatStatusLoop(benchmark::State& state) {
  const Tuning tuning = Tuning::defaults();
  std::vector<PlainFoe> foes(kFoes, PlainFoe{.effects = lasting_effects(1)});
  const double tick = 1.0 / 30.0;
  const double rain = 0.3;
  for (auto _ : state) {
    for (PlainFoe& foe : foes) {
      fighting::FoeEffects& e = foe.effects;
      e.bramble_left = std::max(e.bramble_left - tick, 0.0);
      e.bramble_tick -= tick;
      if (e.bramble_tick <= 0.0) {
        e.bramble_tick += tuning.g5_29;
        foe.health -= tuning.g5_28 * tuning.g5_29 * e.bramble_power;
      }
      e.cooldown_a = std::max(e.cooldown_a - tick, 0.0);
      e.cooldown_b = std::max(e.cooldown_b - tick, 0.0);
      e.cooldown_c = std::max(e.cooldown_c - tick, 0.0);
      e.burn_left = std::max(e.burn_left - (1.0 + rain) / 30.0, 0.0);
      foe.health -= tuning.g5_07 / 30.0;
      const double lost = e.credited_health - std::max(foe.health, 0.0);
      if (lost > 0.0) {
        e.credited_health = std::max(foe.health, 0.0);
        if (e.hurt_by.empty()) e.hurt_by.push_back({.id = 1, .source = 3, .share = 0.0});
        e.hurt_by.front().share += std::min(lost / foe.maximum, 1.0);
      }
    }
    benchmark::DoNotOptimize(foes.data());
  }
}
BENCHMARK(BM_CombatStatusLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
