// Speed of the entity-component framework on the paths the game leans on: walking a million entities,
// creating and destroying them, adding and removing a component (directly and through commands), looking
// entities up one by one, and running a schedule of 80 small systems. Each row has its plain floor in the same
// run (floors.hpp), and the table after the run gives every row's time an item as the median of its repetitions
// with the lowest and highest (`scripts/bench --spread --only ov_ecs_bench`: 9 in a shuffled order), with its
// ratio to the floor.
#include "common/times_reporter.hpp"
#include "floors.hpp"
#include "schedule_80.hpp"
#include "ov_base/random.hpp"
#include "ov_ecs/ecs.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kEntities = 1'000'000;
using ov_ecs_bench::kStep;
using ov_ecs_bench::Position;
using ov_ecs_bench::Stunned;
using ov_ecs_bench::Velocity;

struct Mover {
  Position position;
  Velocity velocity;
};

void fill(ov_ecs::World& world) {
  for (std::size_t i = 0; i < kEntities; ++i) {
    world.spawn(Position{static_cast<float>(i), 0}, Velocity{1, static_cast<float>(i % 7)});
  }
}

// The floor: one array of structs holding both values.
void BM_PlainLoopArrayOfStructs(benchmark::State& state) {
  std::vector<Mover> movers(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) movers[i] = {{static_cast<float>(i), 0}, {1, static_cast<float>(i % 7)}};
  for (auto _ : state) {
    for (Mover& m : movers) {
      m.position.x += m.velocity.x * kStep;
      m.position.y += m.velocity.y * kStep;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}
BENCHMARK(BM_PlainLoopArrayOfStructs)->Unit(benchmark::kMicrosecond);

// Two packed arrays, as archetype columns are laid out.
void BM_PlainLoopTwoArrays(benchmark::State& state) { ov_ecs_bench::floor_pos_vel(state, kEntities); }
BENCHMARK(BM_PlainLoopTwoArrays)->Unit(benchmark::kMicrosecond);

// A query writing Position (marking it changed) from Velocity, through `each`.
void BM_QueryEach(benchmark::State& state) {
  ov_ecs::World world;
  fill(world);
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
BENCHMARK(BM_QueryEach)->Unit(benchmark::kMicrosecond);

// The same through the range-for iterator.
void BM_QueryIterator(benchmark::State& state) {
  ov_ecs::World world;
  fill(world);
  ov_ecs::QueryState<Position&, const Velocity&> movers(world);
  for (auto _ : state) {
    for (auto [p, v] : movers.query(world)) {
      p.x += v.x * kStep;
      p.y += v.y * kStep;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}
BENCHMARK(BM_QueryIterator)->Unit(benchmark::kMicrosecond);

// The same from a system run by a schedule.
void BM_QueryInSystem(benchmark::State& state) {
  ov_ecs::World world;
  fill(world);
  ov_ecs::Schedule schedule("bench");
  schedule.add_systems(ov_ecs::system("movement", [](ov_ecs::Query<Position&, const Velocity&> movers) {
    movers.each([](Position& p, const Velocity& v) {
      p.x += v.x * kStep;
      p.y += v.y * kStep;
    });
  }));
  schedule.run(world);
  for (auto _ : state) {
    schedule.run(world);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}
BENCHMARK(BM_QueryInSystem)->Unit(benchmark::kMicrosecond);

// Spawning a million entities with two components, then despawning them all.
void BM_SpawnDespawn(benchmark::State& state) {
  ov_ecs::World world;
  std::vector<ov_ecs::Entity> entities;
  entities.reserve(kEntities);
  // Grow the tables and the entity list once, as a running game would have.
  for (std::size_t i = 0; i < kEntities; ++i) entities.push_back(world.spawn(Position{}, Velocity{}));
  for (ov_ecs::Entity e : entities) world.despawn(e);
  for (auto _ : state) {
    entities.clear();
    for (std::size_t i = 0; i < kEntities; ++i) {
      entities.push_back(world.spawn(Position{static_cast<float>(i), 0}, Velocity{1, 1}));
    }
    for (ov_ecs::Entity e : entities) world.despawn(e);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}
BENCHMARK(BM_SpawnDespawn)->Unit(benchmark::kMillisecond);

// Adding a third component to 10,000 entities (storage that stays in cache) and to a million, then removing it:
// kept in a sparse set (SparseStunned, as a component added and removed often is kept), and kept in the tables
// (two archetype moves per entity).
template <class S>
void add_remove(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  ov_ecs::World world;
  std::vector<ov_ecs::Entity> entities;
  entities.reserve(count);
  for (std::size_t i = 0; i < count; ++i) entities.push_back(world.spawn(Position{}, Velocity{}));
  for (ov_ecs::Entity e : entities) world.insert(e, S{1});
  for (ov_ecs::Entity e : entities) world.remove<S>(e);
  for (auto _ : state) {
    for (ov_ecs::Entity e : entities) world.insert(e, S{1});
    for (ov_ecs::Entity e : entities) world.remove<S>(e);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
void BM_AddRemoveComponent(benchmark::State& state) { add_remove<ov_ecs_bench::SparseStunned>(state); }
BENCHMARK(BM_AddRemoveComponent)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
void BM_AddRemoveComponentInTables(benchmark::State& state) { add_remove<Stunned>(state); }
BENCHMARK(BM_AddRemoveComponentInTables)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The same adds and removals of the sparse component queued as commands, as a system queues them, and applied at
// the sync point: for 10,000 entities the queue stays in cache, for a million its records go through memory.
void BM_AddRemoveWithCommands(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  ov_ecs::World world;
  std::vector<ov_ecs::Entity> entities;
  entities.reserve(count);
  for (std::size_t i = 0; i < count; ++i) entities.push_back(world.spawn(Position{}, Velocity{}));
  ov_ecs::CommandQueue queue;
  ov_ecs::Commands commands(queue, world);
  // One round before the timed ones, as the direct row has: the queue's blocks and the set grow (and their fresh
  // pages fault in) once, and the row measures the steady state.
  for (ov_ecs::Entity e : entities) commands.entity(e).insert(ov_ecs_bench::SparseStunned{1});
  queue.apply(world);
  for (ov_ecs::Entity e : entities) commands.entity(e).remove<ov_ecs_bench::SparseStunned>();
  queue.apply(world);
  for (auto _ : state) {
    for (ov_ecs::Entity e : entities) commands.entity(e).insert(ov_ecs_bench::SparseStunned{1});
    queue.apply(world);
    for (ov_ecs::Entity e : entities) commands.entity(e).remove<ov_ecs_bench::SparseStunned>();
    queue.apply(world);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_AddRemoveWithCommands)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// `count` entities with a position and a velocity, every third with a third component, so that consecutive
// entities alternate between two archetypes; in spawn (id) order.
std::vector<ov_ecs::Entity> spawn_movers(ov_ecs::World& world, std::size_t count) {
  std::vector<ov_ecs::Entity> entities;
  entities.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    entities.push_back(i % 3 == 0 ? world.spawn(Position{static_cast<float>(i), 0}, Velocity{1, 2}, Stunned{1})
                                  : world.spawn(Position{static_cast<float>(i), 0}, Velocity{1, 2}));
  }
  return entities;
}

// The entities in a fixed shuffled order.
std::vector<ov_ecs::Entity> shuffled(std::vector<ov_ecs::Entity> entities) {
  ov_base::Mulberry32 random(7);
  for (std::size_t i = entities.size(); i > 1; --i) {
    std::swap(entities[i - 1], entities[random.index(static_cast<std::uint32_t>(i))]);
  }
  return entities;
}

// Moves each of `entities` by its velocity, looking it up through `Query::get`.
template <class Query>
void move_one_by_one(const Query& query, const std::vector<ov_ecs::Entity>& entities) {
  for (ov_ecs::Entity e : entities) {
    if (auto item = query.get(e)) {
      auto [p, v] = *item;
      p.x += v.x * kStep;
      p.y += v.y * kStep;
    }
  }
}

// Looking up 10,000 entities one by one in id order through `Query::get`, writing one component from another.
// Every third entity has a third component, so consecutive look-ups alternate between two archetypes.
void BM_QueryGetInIdOrder(benchmark::State& state) {
  constexpr std::size_t kLookups = 10'000;
  ov_ecs::World world;
  const std::vector<ov_ecs::Entity> entities = spawn_movers(world, kLookups);
  ov_ecs::QueryState<Position&, const Velocity&> movers(world);
  for (auto _ : state) {
    move_one_by_one(movers.query(world), entities);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLookups));
}
BENCHMARK(BM_QueryGetInIdOrder)->Unit(benchmark::kMicrosecond);

// The same look-ups over 10,000 and over a million entities in a shuffled order (a fixed permutation), as a
// system following references between entities sees them: each look-up lands on a row far from the last one.
void BM_QueryGetInRandomOrder(benchmark::State& state) {
  const auto lookups = static_cast<std::size_t>(state.range(0));
  ov_ecs::World world;
  const std::vector<ov_ecs::Entity> entities = shuffled(spawn_movers(world, lookups));
  ov_ecs::QueryState<Position&, const Velocity&> movers(world);
  for (auto _ : state) {
    move_one_by_one(movers.query(world), entities);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lookups));
}
BENCHMARK(BM_QueryGetInRandomOrder)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The same shuffled look-ups through the world: the position for writing (marked changed), the velocity for
// reading.
void BM_WorldGetInRandomOrder(benchmark::State& state) {
  const auto lookups = static_cast<std::size_t>(state.range(0));
  ov_ecs::World world;
  const std::vector<ov_ecs::Entity> entities = shuffled(spawn_movers(world, lookups));
  for (auto _ : state) {
    for (ov_ecs::Entity e : entities) {
      Position* p = world.get_mut<Position>(e);
      const Velocity* v = world.get<Velocity>(e);
      p->x += v->x * kStep;
      p->y += v->y * kStep;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lookups));
}
BENCHMARK(BM_WorldGetInRandomOrder)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// 80 trivial systems in 20 chained sets of 4 chained systems, each touching a resource.
void BM_Schedule80Systems(benchmark::State& state) {
  ov_ecs::World world;
  ov_ecs::Schedule schedule("tick");
  if (const std::string error = ov_ecs_bench::build_80_systems(world, schedule); !error.empty()) {
    state.SkipWithError(error.c_str());
  }
  for (auto _ : state) {
    schedule.run(world);
  }
  benchmark::DoNotOptimize(world.resource<ov_ecs_bench::Counter>().value);
}
BENCHMARK(BM_Schedule80Systems)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The query walk without change marking (the writes go around the framework), to show what marking costs.
void BM_QueryEachWithoutMarking(benchmark::State& state) {
  ov_ecs::World world;
  fill(world);
  ov_ecs::QueryState<const Position&, const Velocity&> movers(world);
  for (auto _ : state) {
    movers.query(world).each([](const Position& p, const Velocity& v) {
      Position& w = const_cast<Position&>(p);  // NOLINT(cppcoreguidelines-pro-type-const-cast): measures the walk alone
      w.x += v.x * kStep;
      w.y += v.y * kStep;
    });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}
BENCHMARK(BM_QueryEachWithoutMarking)->Unit(benchmark::kMicrosecond);

// The shuffled look-ups without change marking (the writes go around the framework), to show what the mark's
// write to the ticks costs a look-up.
void BM_QueryGetInRandomOrderWithoutMarking(benchmark::State& state) {
  const auto lookups = static_cast<std::size_t>(state.range(0));
  ov_ecs::World world;
  const std::vector<ov_ecs::Entity> entities = shuffled(spawn_movers(world, lookups));
  ov_ecs::QueryState<const Position&, const Velocity&> movers(world);
  for (auto _ : state) {
    const auto query = movers.query(world);
    for (ov_ecs::Entity e : entities) {
      if (auto item = query.get(e)) {
        auto [p, v] = *item;
        Position& w =
            const_cast<Position&>(p);  // NOLINT(cppcoreguidelines-pro-type-const-cast): measures the look-up alone
        w.x += v.x * kStep;
        w.y += v.y * kStep;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lookups));
}
BENCHMARK(BM_QueryGetInRandomOrderWithoutMarking)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The floors of the rows above.
void BM_FloorAppendPop(benchmark::State& state) {
  ov_ecs_bench::floor_append_pop(state, static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_FloorAppendPop)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void BM_FloorIndexedGet(benchmark::State& state) {
  ov_ecs_bench::floor_indexed_get(state, static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_FloorIndexedGet)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void BM_Floor80Calls(benchmark::State& state) { ov_ecs_bench::floor_80_calls(state); }
BENCHMARK(BM_Floor80Calls)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto million = static_cast<double>(kEntities);
  std::printf("\nns an item: median [lowest-highest]; the schedule: ns a run of 80 systems\n");
  std::printf("| %-30s | %-24s | %-24s | %-6s |\n", "work", "ov_ecs", "floor", "÷ floor");
  using ov_ecs_bench::print_row;
  print_row(reporter, "pos += vel: each", {"BM_QueryEach", "BM_PlainLoopTwoArrays"}, million);
  print_row(reporter, "pos += vel: iterator", {"BM_QueryIterator", "BM_PlainLoopTwoArrays"}, million);
  print_row(reporter, "pos += vel: in a system", {"BM_QueryInSystem", "BM_PlainLoopTwoArrays"}, million);
  print_row(reporter, "create + destroy", {"BM_SpawnDespawn", "BM_FloorAppendPop/1000000"}, million);
  print_row(reporter, "add + remove, 10k", {"BM_AddRemoveComponent/10000", "BM_FloorAppendPop/10000"}, 1e4);
  print_row(reporter, "add + remove, 1M", {"BM_AddRemoveComponent/1000000", "BM_FloorAppendPop/1000000"}, million);
  print_row(reporter, "add + remove, commands, 10k", {"BM_AddRemoveWithCommands/10000", "BM_FloorAppendPop/10000"},
            1e4);
  print_row(reporter, "add + remove, commands, 1M", {"BM_AddRemoveWithCommands/1000000", "BM_FloorAppendPop/1000000"},
            million);
  print_row(reporter, "add + remove, tables, 10k", {"BM_AddRemoveComponentInTables/10000", "BM_FloorAppendPop/10000"},
            1e4);
  print_row(reporter, "add + remove, tables, 1M",
            {"BM_AddRemoveComponentInTables/1000000", "BM_FloorAppendPop/1000000"}, million);
  print_row(reporter, "World::get, shuffled 10k", {"BM_WorldGetInRandomOrder/10000", "BM_FloorIndexedGet/10000"}, 1e4);
  print_row(reporter, "World::get, shuffled 1M", {"BM_WorldGetInRandomOrder/1000000", "BM_FloorIndexedGet/1000000"},
            million);
  print_row(reporter, "Query::get, shuffled 10k", {"BM_QueryGetInRandomOrder/10000", "BM_FloorIndexedGet/10000"}, 1e4);
  print_row(reporter, "Query::get, shuffled 1M", {"BM_QueryGetInRandomOrder/1000000", "BM_FloorIndexedGet/1000000"},
            million);
  print_row(reporter, "80-system run", {"BM_Schedule80Systems", "BM_Floor80Calls"}, 1.0);
  benchmark::Shutdown();
  return 0;
}
