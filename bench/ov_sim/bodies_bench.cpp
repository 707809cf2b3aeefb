// The body movement and both separations (the cart clearance against 20 cart teams, then the bodies'
// separation) over 2,000 mixed bodies on a typical town chunk, one tick per iteration through the schedule, against a
// loop that integrates the same velocities over the same bodies without asking the world anything. `allocs`
// counts the heap allocations per steady tick (none is the aim); the digest benchmark's label is the bodies'
// state after 150 ticks, to compare across a change made for speed.
#include "common/counting_new.hpp"
#include "ov_base/math.hpp"
#include "ov_base/random.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/systems/collision.hpp"
#include "ov_sim/systems/collision/carts.hpp"
#include "ov_sim/systems/collision/movement.hpp"
#include "ov_sim/systems/collision/separation.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/testing/chunk_writer.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace ov_sim;
using systems::collision::Footing;

constexpr std::uint32_t kBodies = 2000;
constexpr std::uint32_t kTeams = 20;

// A cart team laid out straight behind its walker at (x, z), heading along (fx, fz).
systems::people::team::Team straight_team(double x, double z, double fx, double fz) {
  const double bx = x + 0.25 * fx - 0.62 * fz - 1.25 * fx;
  const double bz = z + 0.25 * fz + 0.62 * fx - 1.25 * fz;
  systems::people::team::Team team;
  team.pose.walker = {x, z};
  team.pose.beast = {bx, bz};
  team.pose.beast_dir = {fx, fz};
  team.pose.cart = {bx + 0.3 * fx - 2.95 * fx, bz + 0.3 * fz - 2.95 * fz};
  team.pose.cart_dir = {fx, fz};
  return team;
}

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

struct Town {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"bodies"};
  std::vector<components::Body> start;
  std::vector<ov_ecs::Entity> entities;

  explicit Town(bool with_world, bool caves = true) {
    ov_world::testing::ChunkFile file = ov_world::testing::typical_chunk({3, -2});
    // Without its cave layer (section 2) the chunk tells what the cave probes of the walkable step cost.
    if (!caves) std::erase_if(file.sections, [](const auto& section) { return section.first == 2; });
    auto read = ov_world::chunk_file::read_chunk_file(ov_world::testing::write_chunk_file(file), file.coord);
    if (read.problem) std::abort();
    PlainWorld plain;
    plain.insert_chunk(std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    ground::insert_ground(world, std::move(plain));
    world.insert_resource(Tuning{});
    world.insert_resource(ground::OpenDoors{});
    world.insert_resource(ids::Ids{});
    world.insert_resource(events::Events{});
    world.insert_resource(systems::collision::FallHurts{});
    ov_base::Mulberry32 rng(0x626F6479);
    const ground::WorldAccess& access = *world.resource<ground::Ground>();
    for (std::uint32_t id = 1; id <= kBodies; ++id) {
      const double x = rng.jitter(224.0, 26.0);
      const double z = rng.jitter(-96.0, 26.0);
      const components::Body body{.x = x, .y = access.support_height(x, z, 1000.0), .z = z,
                                  .vx = rng.jitter(0.0, 1.5), .vz = rng.jitter(0.0, 1.5),
                                  .radius = id % 7 == 3 ? 0.7 : 0.4, .on_ground = 1};
      const auto kind = static_cast<std::uint8_t>(id % 7);
      start.push_back(body);
      entities.push_back(world.spawn(components::Id{id}, components::Kind{kind}, body, Footing{}));
      world.resource_mut<ids::Ids>().map[id] = entities.back();
    }
    systems::people::team::Teams teams;
    for (std::uint32_t k = 0; k < kTeams; ++k) {
      const double angle = rng.jitter(0.0, 3.14159);
      teams.list.push_back(straight_team(rng.jitter(224.0, 24.0), rng.jitter(-96.0, 24.0), ov_base::cos(angle),
                                         ov_base::sin(angle)));
      teams.list.back().key = k;
    }
    world.insert_resource(std::move(teams));
    if (with_world) {
      std::vector<ov_ecs::SystemConfigs> chain;
      chain.push_back(ov_ecs::system<systems::collision::move_bodies>());
      chain.push_back(ov_ecs::system<systems::collision::keep_clear_of_carts>());
      chain.push_back(ov_ecs::system<systems::collision::separate_bodies>());
      schedule.add_systems(ov_ecs::SystemConfigs::group(std::move(chain), /*chained=*/true));
    } else {
      schedule.add_systems(ov_ecs::system<integrate_only>());
    }
    if (!schedule.initialize(world)) std::abort();
  }

  void reset() {
    for (std::size_t i = 0; i < entities.size(); ++i) *world.get_mut<components::Body>(entities[i]) = start[i];
  }
};

void run_ticks(benchmark::State& state, bool with_world, bool caves = true) {
  Town town(with_world, caves);
  // The first ticks size the kept lists; what follows is the steady state.
  for (int tick = 0; tick < 30; ++tick) town.schedule.run(town.world);
  town.reset();
  std::uint64_t ticks = 0;
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    town.schedule.run(town.world);
    // Every 10 s of play the crowd goes back to where it started, so it never piles up at the walls.
    if (++ticks % 300 == 0) {
      state.PauseTiming();
      town.reset();
      state.ResumeTiming();
    }
  }
  const std::uint64_t made = ov_bench::allocations() - before;
  state.counters["bodies"] = kBodies;
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}

void BM_MoveAndSeparate(benchmark::State& state) { run_ticks(state, true); }
void BM_IntegrateOnly(benchmark::State& state) { run_ticks(state, false); }
void BM_MoveAndSeparateWithoutCaves(benchmark::State& state) { run_ticks(state, true, false); }

// The bodies after 150 ticks of the town, hashed field by field (FNV-1a over the bits of each double), shown
// as the label: a change made for speed must leave it as it was.
void BM_DigestAfter150Ticks(benchmark::State& state) {
  std::uint64_t hash = 0;
  for (auto _ : state) {
    Town town(true);
    for (int tick = 0; tick < 150; ++tick) town.schedule.run(town.world);
    hash = 0xcbf29ce484222325ull;
    const auto mix = [&](std::uint64_t bits) {
      for (int i = 0; i < 8; ++i) {
        hash ^= (bits >> (8 * i)) & 0xff;
        hash *= 0x100000001b3ull;
      }
    };
    for (const ov_ecs::Entity entity : town.entities) {
      const components::Body& b = *town.world.get<components::Body>(entity);
      for (const double v : {b.x, b.y, b.z, b.vx, b.vy, b.vz}) mix(std::bit_cast<std::uint64_t>(v));
      mix(b.on_ground);
    }
  }
  state.SetLabel(fmt::format("{:016x}", hash));
}

BENCHMARK(BM_DigestAfter150Ticks)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveAndSeparate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegrateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveAndSeparateWithoutCaves)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// How long one chunk's climb-edge job runs: the most the tick waits for a grid it collects.
void BM_BuildEdgeGrid(benchmark::State& state) {
  const ov_world::testing::ChunkFile file = ov_world::testing::typical_chunk({3, -2});
  auto read = ov_world::chunk_file::read_chunk_file(ov_world::testing::write_chunk_file(file), file.coord);
  if (read.problem) std::abort();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ov_sim::systems::climb::edges::build_edge_grid(read.data, 1.44));
  }
}
BENCHMARK(BM_BuildEdgeGrid)->Unit(benchmark::kMicrosecond);

}  // namespace
