// The body movement and both separations (the cart clearance against 20 cart teams, then the bodies'
// separation) over 2,000 mixed bodies on a typical town chunk, one tick per iteration through the schedule, against a
// loop that integrates the same velocities over the same bodies without asking the world anything. `allocs`
// counts the heap allocations per steady tick (none is the aim); the digest benchmark's label is the bodies'
// state after 150 ticks, to compare across a change made for speed.
#include "common/counting_new.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/testing/bodies_town.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace ov_sim;
using testing::BodiesTown;
using testing::BodySystems;

// Integrates the velocities in id order, as the movement walks them, with no world query.
void integrate_only(ov_ecs::Res<ids::Ids> ids, ov_ecs::Query<components::Body&> bodies) {
  for (const auto& [id, entity] : ids->map) {
    auto item = bodies.get(entity);
    if (!item) continue;
    components::Body& body = std::get<0>(*item);
    body.x += body.vx / 30.0;
    body.z += body.vz / 30.0;
  }
}

// The town with the bodies' systems, or with the integration loop alone.
std::unique_ptr<BodiesTown> make_town(bool with_world, bool caves) {
  if (with_world) return std::make_unique<BodiesTown>(BodySystems::MoveAndSeparate, caves);
  auto town = std::make_unique<BodiesTown>(BodySystems::None, caves);
  town->schedule.add_systems(ov_ecs::system<integrate_only>());
  if (!town->schedule.initialize(town->world)) std::abort();
  return town;
}

void run_ticks(benchmark::State& state, bool with_world, bool caves = true) {
  const std::unique_ptr<BodiesTown> made_town = make_town(with_world, caves);
  BodiesTown& town = *made_town;
  // The first ticks size the kept lists; what follows is the steady state.
  for (int tick = 0; tick < 30; ++tick) town.tick();
  town.reset();
  std::uint64_t ticks = 0;
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    town.tick();
    // Every 10 s of play the crowd goes back to where it started, so it never piles up at the walls.
    if (++ticks % 300 == 0) {
      state.PauseTiming();
      town.reset();
      state.ResumeTiming();
    }
  }
  const std::uint64_t made = ov_bench::allocations() - before;
  state.counters["bodies"] = testing::kTownBodies;
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}

void BM_MoveAndSeparate(benchmark::State& state) { run_ticks(state, true); }
void BM_IntegrateOnly(benchmark::State& state) { run_ticks(state, false); }
void BM_MoveAndSeparateWithoutCaves(benchmark::State& state) { run_ticks(state, true, false); }

// The bodies after 150 ticks of the town, hashed field by field (FNV-1a over the bits of each double), shown
// as the label: a change made for speed must leave it as it was. The tests pin the same digests.
void digest_after_150_ticks(benchmark::State& state, BodySystems systems) {
  std::uint64_t hash = 0;
  for (auto _ : state) {
    BodiesTown town(systems);
    for (int tick = 0; tick < 150; ++tick) town.tick();
    hash = testing::bodies_digest(town);
  }
  state.SetLabel(fmt::format("{:016x}", hash));
}

void BM_DigestAfter150Ticks(benchmark::State& state) { digest_after_150_ticks(state, BodySystems::MoveAndSeparate); }
void BM_DigestWithoutCartsAfter150Ticks(benchmark::State& state) {
  digest_after_150_ticks(state, BodySystems::WithoutCarts);
}

BENCHMARK(BM_DigestAfter150Ticks)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigestWithoutCartsAfter150Ticks)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveAndSeparate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegrateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveAndSeparateWithoutCaves)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// How long one chunk's climb-edge job runs: the most the tick waits for a grid it collects.
void BM_BuildEdgeGrid(benchmark::State& state) {
  const ov_world::sample::ChunkFile file = ov_world::sample::typical_chunk({3, -2});
  auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(file), file.coord);
  if (read.problem) std::abort();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ov_sim::systems::climb::edges::build_edge_grid(read.data, 1.44));
  }
}
BENCHMARK(BM_BuildEdgeGrid)->Unit(benchmark::kMicrosecond);

}  // namespace
