// The framework beside EnTT, the same work written for both and run in one process, each row with its plain
// floor (floors.hpp): walking a million entities, creating and destroying them, adding and removing a third
// component (kept in a sparse set, directly and through deferred commands, and kept in the tables), looking entities up in a shuffled order through the world
// or registry and through a query or view, and one run of 80 trivial systems (a schedule against EnTT's
// organizer). Built only where EnTT's headers are found; never part of the game.
//
// Run as `scripts/bench --spread --only ov_ecs_vs_entt_bench` (9 shuffled repetitions); the rows print the
// median with the lowest and highest repetition, and each ratio is taken repetition by repetition.
#include "common/times_reporter.hpp"
#include "floors.hpp"
#include "schedule_80.hpp"
#include "ov_ecs/ecs.hpp"

#include <benchmark/benchmark.h>
#include <entt/entity/organizer.hpp>
#include <entt/entity/registry.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using ov_ecs_bench::Config;
using ov_ecs_bench::Counter;
using ov_ecs_bench::kStep;
using ov_ecs_bench::Position;
using ov_ecs_bench::SparseStunned;
using ov_ecs_bench::Stunned;
using ov_ecs_bench::Velocity;

constexpr std::size_t kEntities = 1'000'000;

// ---- pos += vel over every entity ------------------------------------------------------------------------------

void BM_Iterate_Floor(benchmark::State& state) { ov_ecs_bench::floor_pos_vel(state, kEntities); }

void BM_Iterate_OvEcs(benchmark::State& state) {
  ov_ecs::World world;
  for (std::size_t i = 0; i < kEntities; ++i) world.spawn(Position{static_cast<float>(i), 0}, Velocity{1, 2});
  ov_ecs::QueryState<Position&, const Velocity&> movers(world);
  for (auto _ : state) {
    movers.query(world).each([](Position& p, const Velocity& v) {
      p.x += v.x * kStep;
      p.y += v.y * kStep;
    });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}

void BM_Iterate_EnTT(benchmark::State& state) {
  entt::registry registry;
  for (std::size_t i = 0; i < kEntities; ++i) {
    const entt::entity e = registry.create();
    registry.emplace<Position>(e, static_cast<float>(i), 0.0f);
    registry.emplace<Velocity>(e, 1.0f, 2.0f);
  }
  auto view = registry.view<Position, const Velocity>();
  for (auto _ : state) {
    view.each([](Position& p, const Velocity& v) {
      p.x += v.x * kStep;
      p.y += v.y * kStep;
    });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}

// ---- create and destroy, two components -------------------------------------------------------------------------

void BM_CreateDestroy_Floor(benchmark::State& state) { ov_ecs_bench::floor_append_pop(state, kEntities); }

void BM_CreateDestroy_OvEcs(benchmark::State& state) {
  ov_ecs::World world;
  std::vector<ov_ecs::Entity> entities;
  entities.reserve(kEntities);
  // Grown once first, as a running game's tables are.
  for (std::size_t i = 0; i < kEntities; ++i) entities.push_back(world.spawn(Position{}, Velocity{}));
  for (const ov_ecs::Entity e : entities) world.despawn(e);
  for (auto _ : state) {
    entities.clear();
    for (std::size_t i = 0; i < kEntities; ++i) {
      entities.push_back(world.spawn(Position{static_cast<float>(i), 0}, Velocity{1, 1}));
    }
    for (const ov_ecs::Entity e : entities) world.despawn(e);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}

void BM_CreateDestroy_EnTT(benchmark::State& state) {
  entt::registry registry;
  std::vector<entt::entity> entities;
  entities.reserve(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) {
    const entt::entity e = registry.create();
    registry.emplace<Position>(e);
    registry.emplace<Velocity>(e);
    entities.push_back(e);
  }
  for (const entt::entity e : entities) registry.destroy(e);
  for (auto _ : state) {
    entities.clear();
    for (std::size_t i = 0; i < kEntities; ++i) {
      const entt::entity e = registry.create();
      registry.emplace<Position>(e, static_cast<float>(i), 0.0f);
      registry.emplace<Velocity>(e, 1.0f, 1.0f);
      entities.push_back(e);
    }
    for (const entt::entity e : entities) registry.destroy(e);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}

// ---- add and remove a third component -----------------------------------------------------------------------------

void BM_AddRemove_Floor(benchmark::State& state) { ov_ecs_bench::floor_append_pop(state, kEntities); }

std::vector<ov_ecs::Entity> spawn_plain(ov_ecs::World& world) {
  std::vector<ov_ecs::Entity> entities;
  entities.reserve(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) entities.push_back(world.spawn(Position{}, Velocity{}));
  return entities;
}

// The third component in a sparse set (SparseStunned), as such a component is kept; `Table` measures the same
// with it in the tables, where each add and removal moves the entity's row.
template <class S>
void add_remove(benchmark::State& state) {
  ov_ecs::World world;
  const std::vector<ov_ecs::Entity> entities = spawn_plain(world);
  for (const ov_ecs::Entity e : entities) world.insert(e, S{1});
  for (const ov_ecs::Entity e : entities) world.remove<S>(e);
  for (auto _ : state) {
    for (const ov_ecs::Entity e : entities) world.insert(e, S{1});
    for (const ov_ecs::Entity e : entities) world.remove<S>(e);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}
void BM_AddRemove_OvEcs(benchmark::State& state) { add_remove<SparseStunned>(state); }
void BM_AddRemoveTable_OvEcs(benchmark::State& state) { add_remove<Stunned>(state); }

// The same through commands queued as a system queues them, applied at the sync point.
void BM_AddRemoveCommands_OvEcs(benchmark::State& state) {
  ov_ecs::World world;
  const std::vector<ov_ecs::Entity> entities = spawn_plain(world);
  ov_ecs::CommandQueue queue;
  ov_ecs::Commands commands(queue, world);
  // One round before the timed ones, as the direct row has: the queue's blocks and the set grow (and their fresh
  // pages fault in) once, and the row measures the steady state.
  for (const ov_ecs::Entity e : entities) commands.entity(e).insert(SparseStunned{1});
  queue.apply(world);
  for (const ov_ecs::Entity e : entities) commands.entity(e).remove<SparseStunned>();
  queue.apply(world);
  for (auto _ : state) {
    for (const ov_ecs::Entity e : entities) commands.entity(e).insert(SparseStunned{1});
    queue.apply(world);
    for (const ov_ecs::Entity e : entities) commands.entity(e).remove<SparseStunned>();
    queue.apply(world);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}

void BM_AddRemove_EnTT(benchmark::State& state) {
  entt::registry registry;
  std::vector<entt::entity> entities;
  entities.reserve(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) {
    const entt::entity e = registry.create();
    registry.emplace<Position>(e);
    registry.emplace<Velocity>(e);
    entities.push_back(e);
  }
  for (const entt::entity e : entities) registry.emplace<Stunned>(e, 1.0f);
  for (const entt::entity e : entities) registry.remove<Stunned>(e);
  for (auto _ : state) {
    for (const entt::entity e : entities) registry.emplace<Stunned>(e, 1.0f);
    for (const entt::entity e : entities) registry.remove<Stunned>(e);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}

// ---- random gets -------------------------------------------------------------------------------------------------

// A million entities with a position and a velocity, every third with a third component (so that they are spread
// over two tables, or two sets of pools), in a fixed shuffled order.
std::vector<ov_ecs::Entity> spawn_movers(ov_ecs::World& world) {
  std::vector<ov_ecs::Entity> entities;
  entities.reserve(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) {
    entities.push_back(i % 3 == 0 ? world.spawn(Position{static_cast<float>(i), 0}, Velocity{1, 2}, Stunned{1})
                                  : world.spawn(Position{static_cast<float>(i), 0}, Velocity{1, 2}));
  }
  return ov_ecs_bench::shuffled(entities);
}

std::vector<entt::entity> create_movers(entt::registry& registry) {
  std::vector<entt::entity> entities;
  entities.reserve(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) {
    const entt::entity e = registry.create();
    registry.emplace<Position>(e, static_cast<float>(i), 0.0f);
    registry.emplace<Velocity>(e, 1.0f, 2.0f);
    if (i % 3 == 0) registry.emplace<Stunned>(e, 1.0f);
    entities.push_back(e);
  }
  return ov_ecs_bench::shuffled(entities);
}

void BM_Get_Floor(benchmark::State& state) { ov_ecs_bench::floor_indexed_get(state, kEntities); }

// The world's look-up: the position for writing (marked changed), the velocity for reading.
void BM_WorldGet_OvEcs(benchmark::State& state) {
  ov_ecs::World world;
  const std::vector<ov_ecs::Entity> entities = spawn_movers(world);
  for (auto _ : state) {
    for (const ov_ecs::Entity e : entities) {
      Position* p = world.get_mut<Position>(e);
      const Velocity* v = world.get<Velocity>(e);
      p->x += v->x * kStep;
      p->y += v->y * kStep;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}

void BM_RegistryGet_EnTT(benchmark::State& state) {
  entt::registry registry;
  const std::vector<entt::entity> entities = create_movers(registry);
  for (auto _ : state) {
    for (const entt::entity e : entities) {
      auto [p, v] = registry.get<Position, const Velocity>(e);
      p.x += v.x * kStep;
      p.y += v.y * kStep;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}

// The query's look-up: whether the entity matches, then its data (the position marked changed).
void BM_QueryGet_OvEcs(benchmark::State& state) {
  ov_ecs::World world;
  const std::vector<ov_ecs::Entity> entities = spawn_movers(world);
  ov_ecs::QueryState<Position&, const Velocity&> movers(world);
  for (auto _ : state) {
    const auto query = movers.query(world);
    for (const ov_ecs::Entity e : entities) {
      if (auto item = query.get(e)) {
        auto [p, v] = *item;
        p.x += v.x * kStep;
        p.y += v.y * kStep;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}

void BM_ViewGet_EnTT(benchmark::State& state) {
  entt::registry registry;
  const std::vector<entt::entity> entities = create_movers(registry);
  auto view = registry.view<Position, const Velocity>();
  for (auto _ : state) {
    for (const entt::entity e : entities) {
      if (view.contains(e)) {
        auto [p, v] = view.get(e);
        p.x += v.x * kStep;
        p.y += v.y * kStep;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}

// ---- one run of 80 trivial systems ---------------------------------------------------------------------------------

void BM_Schedule_Floor(benchmark::State& state) { ov_ecs_bench::floor_80_calls(state); }

void BM_Schedule_OvEcs(benchmark::State& state) {
  ov_ecs::World world;
  ov_ecs::Schedule schedule("tick");
  if (const std::string error = ov_ecs_bench::build_80_systems(world, schedule); !error.empty()) {
    state.SkipWithError(error.c_str());
  }
  for (auto _ : state) schedule.run(world);
  benchmark::DoNotOptimize(world.resource<Counter>().value);
}

// The organizer takes each system's parameters from the registry's context, and orders writers of the same
// resource as they were added: a chain of 80.
template <int I>
void entt_system(Counter& counter, const Config& config) {
  ov_ecs_bench::trivial_step<I>(counter, config);
}

template <int... I>
void add_entt_systems(entt::organizer& organizer, std::integer_sequence<int, I...>) {
  (organizer.emplace<&entt_system<I>>(), ...);
}

void BM_Organizer_EnTT(benchmark::State& state) {
  entt::registry registry;
  registry.ctx().emplace<Counter>();
  registry.ctx().emplace<Config>();
  entt::organizer organizer;
  add_entt_systems(organizer, std::make_integer_sequence<int, 80>{});
  const std::vector<entt::organizer::vertex> graph = organizer.graph();
  for (const auto& vertex : graph) vertex.prepare(registry);
  // The vertices come in the order added, which the edges follow: running them in turn is a valid order.
  for (auto _ : state) {
    for (const auto& vertex : graph) vertex.callback()(vertex.data(), registry);
  }
  benchmark::DoNotOptimize(registry.ctx().get<Counter>().value);
}

BENCHMARK(BM_Iterate_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iterate_OvEcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iterate_EnTT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateDestroy_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateDestroy_OvEcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateDestroy_EnTT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRemove_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRemove_OvEcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRemoveTable_OvEcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRemoveCommands_OvEcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRemove_EnTT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Get_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldGet_OvEcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryGet_EnTT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryGet_OvEcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewGet_EnTT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Schedule_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Schedule_OvEcs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Organizer_EnTT)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto n = static_cast<double>(kEntities);
  std::printf("\nns an item: median [lowest-highest]; schedule rows: ns a run of 80 systems\n");
  std::printf("| %-30s | %-24s | %-24s | %-24s | %-6s |\n", "work", "ov_ecs", "EnTT", "floor", "÷ floor");
  ov_ecs_bench::print_row(reporter, "pos += vel", {"BM_Iterate_OvEcs", "BM_Iterate_EnTT", "BM_Iterate_Floor"}, n);
  ov_ecs_bench::print_row(reporter, "create + destroy",
                          {"BM_CreateDestroy_OvEcs", "BM_CreateDestroy_EnTT", "BM_CreateDestroy_Floor"}, n);
  ov_ecs_bench::print_row(reporter, "add + remove a third",
                          {"BM_AddRemove_OvEcs", "BM_AddRemove_EnTT", "BM_AddRemove_Floor"}, n);
  ov_ecs_bench::print_row(reporter, "add + remove, commands", {"BM_AddRemoveCommands_OvEcs", "", "BM_AddRemove_Floor"},
                          n);
  ov_ecs_bench::print_row(reporter, "add + remove, table storage",
                          {"BM_AddRemoveTable_OvEcs", "BM_AddRemove_EnTT", "BM_AddRemove_Floor"}, n);
  ov_ecs_bench::print_row(reporter, "random get: world/registry",
                          {"BM_WorldGet_OvEcs", "BM_RegistryGet_EnTT", "BM_Get_Floor"}, n);
  ov_ecs_bench::print_row(reporter, "random get: query/view", {"BM_QueryGet_OvEcs", "BM_ViewGet_EnTT", "BM_Get_Floor"},
                          n);
  ov_ecs_bench::print_row(reporter, "80-system run", {"BM_Schedule_OvEcs", "BM_Organizer_EnTT", "BM_Schedule_Floor"},
                          1.0);
  std::printf("\n");
  bool met = true;
  met &= reporter.ratio("BM_Iterate_OvEcs", "BM_Iterate_EnTT", 1.0);
  met &= reporter.ratio("BM_CreateDestroy_OvEcs", "BM_CreateDestroy_EnTT", 0.5);
  met &= reporter.ratio("BM_AddRemove_OvEcs", "BM_AddRemove_EnTT", 1.0);
  met &= reporter.ratio("BM_AddRemoveCommands_OvEcs", "BM_AddRemove_OvEcs", 1.2);
  met &= reporter.ratio("BM_WorldGet_OvEcs", "BM_RegistryGet_EnTT", 1.0);
  met &= reporter.ratio("BM_QueryGet_OvEcs", "BM_ViewGet_EnTT", 1.0);
  met &= reporter.ratio("BM_Schedule_OvEcs", "BM_Organizer_EnTT", 1.0);
  ov_bench::TimesReporter::verdict(met);
  benchmark::Shutdown();
  return 0;
}
