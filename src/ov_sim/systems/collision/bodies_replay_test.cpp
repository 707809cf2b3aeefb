// Runs the whole tick over a crowd of bodies on loaded terrain (a ledge, a lake, solids) and checks that
// two runs, and runs with one job thread and with eight, leave every body and footing the same.
#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov_sim::systems::collision::bodies_replay_cases {
namespace {

constexpr std::size_t kSide = 65;

std::int32_t stored(double metres) { return static_cast<std::int32_t>(std::lround(metres * 256)); }

// Chunk (i, 0): a 3 m ledge at column 30, a lake 2 m deep east of column 45, and a row of solids.
ground::SharedChunk town_chunk(std::int32_t i) {
  ov_world::sample::ChunkFile f;
  f.coord = {i, 0};
  std::vector<std::int32_t> heights(kSide * kSide);
  std::vector<std::optional<std::int32_t>> water(kSide * kSide);
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t c = 0; c < kSide; ++c) {
      heights[c + kSide * r] = c < 30 ? stored(3) : c < 45 ? 0 : stored(-2);
      if (c >= 45) water[c + kSide * r] = 0;
    }
  }
  f.heights = heights;
  f.water = water;
  std::vector<ov_world::sample::FileCollider> solids;
  for (int k = 0; k < 8; ++k) {
    solids.push_back(ov_world::sample::PlainCollider{
        .delta = 1, .x = stored(10 + 5 * k), .z = stored(32), .r = 256, .t = k % 2 == 0 ? 0u : 2 * 256 + 1});
  }
  f.sections.push_back({8, ov_world::sample::colliders_section(solids, false)});
  auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

// Appends the bits of a double to a running FNV-1a hash.
void mix(std::uint64_t& hash, std::uint64_t bits) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (bits >> (8 * i)) & 0xff;
    hash *= 0x100000001b3ull;
  }
}
void mix(std::uint64_t& hash, double v) { mix(hash, std::bit_cast<std::uint64_t>(v)); }

// Every body and footing, field by field, in id order.
std::uint64_t state_hash(const ov_ecs::World& world) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const auto& [id, entity] : world.resource<ids::Ids>().map) {
    mix(hash, std::uint64_t{id});
    const components::Body* body = world.get<components::Body>(entity);
    const Footing* footing = world.get<Footing>(entity);
    if (body == nullptr || footing == nullptr) continue;
    for (const double v : {body->x, body->y, body->z, body->vx, body->vy, body->vz, body->heading}) mix(hash, v);
    mix(hash, std::uint64_t{body->on_ground});
    mix(hash, footing->water_depth);
    mix(hash, std::uint64_t{footing->swimming} | std::uint64_t{footing->in_cave} << 8);
    if (footing->fall) mix(hash, footing->fall->peak);
  }
  return hash;
}

// 160 persons walking east and west across the ledge, the lake and the solids, a player steering through
// them, 180 ticks; chunks come in after the first tick.
std::uint64_t run_crowd() {
  OptionsRecord record;
  record.seed = 7;
  Simulation sim = new_simulation(record);
  ground::insert_ground(sim.world, PlainWorld{});
  add_chunk(sim.world, town_chunk(0));
  spawn_player(sim.world, 25.0, 3.0, 20.0, 0.0);
  for (int k = 0; k < 160; ++k) {
    const std::uint32_t id = ids::next_id(sim.world.resource_mut<ids::Ids>());
    const double x = 5.0 + static_cast<double>(k % 50);
    const double z = 8.0 + static_cast<double>(k / 50) * 8.0 + 0.1 * (k % 3);
    const ov_ecs::Entity entity = spawn_being(
        sim.world, BeingParts{.id = {id},
                              .kind = {components::kKindPerson},
                              .body = {.x = x, .y = 5.0, .z = z, .vx = (k % 2 == 0 ? 2.0 : -2.0), .vz = 0.3,
                                       .radius = 0.4},
                              .health = {.current = 60.0, .maximum = 60.0},
                              .footing = {}});
    sim.world.resource_mut<ids::Ids>().map.emplace(id, entity);
  }
  for (int tick = 0; tick < 180; ++tick) {
    if (tick == 1) add_chunk(sim.world, town_chunk(1));
    step(sim, resources::PlayerInput{.player = 1, .move_x = 0.3, .move_y = 1.0, .yaw = 1.2, .sprint = tick > 60});
  }
  return state_hash(sim.world);
}

TEST(BodiesReplay, TwoRunsAndOneOrEightJobThreadsLeaveTheSameBodies) {
  std::uint64_t one = 0;
  {
    ov_platform::testing::ScopedJobWorkers workers(1);
    one = run_crowd();
    EXPECT_EQ(run_crowd(), one);
  }
  ov_platform::testing::ScopedJobWorkers workers(8);
  EXPECT_EQ(run_crowd(), one);
}

}  // namespace
}  // namespace ov_sim::systems::collision::bodies_replay_cases
