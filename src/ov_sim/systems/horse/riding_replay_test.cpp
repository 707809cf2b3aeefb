// Runs the whole tick over a scripted ride and row on loaded terrain with a lake: a knight calls his horse,
// takes the reins, rides at every gait, jumps, is ordered off, boards a boat and rows; checks that two runs,
// and runs with one job thread and with eight, leave the same bodies, horses, boats and resources.
#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/horse/dismount.hpp"
#include "ov_sim/testing/resource_bytes.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov_sim::systems::horse::riding_replay_cases {
namespace {

constexpr std::size_t kSide = 65;

std::int32_t stored(double metres) { return static_cast<std::int32_t>(std::lround(metres * 256)); }

// Chunk (i, 0): flat ground west of column 45, a lake 2 m deep east of it.
ground::SharedChunk lake_chunk(std::int32_t i) {
  ov_world::sample::ChunkFile f;
  f.coord = {i, 0};
  std::vector<std::int32_t> heights(kSide * kSide);
  std::vector<std::optional<std::int32_t>> water(kSide * kSide);
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t c = 0; c < kSide; ++c) {
      heights[c + kSide * r] = c < 45 ? 0 : stored(-2);
      if (c >= 45) water[c + kSide * r] = 0;
    }
  }
  f.heights = heights;
  f.water = water;
  auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

void mix(std::uint64_t& hash, std::uint64_t bits) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (bits >> (8 * i)) & 0xff;
    hash *= 0x100000001b3ull;
  }
}
void mix(std::uint64_t& hash, double v) { mix(hash, std::bit_cast<std::uint64_t>(v)); }

// Bodies, riders and horses field by field in id order, the boats, and every resource.
std::uint64_t state_hash(const ov_ecs::World& world) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const auto& [id, entity] : world.resource<ids::Ids>().map) {
    mix(hash, std::uint64_t{id});
    if (const auto* body = world.get<components::Body>(entity)) {
      for (const double v : {body->x, body->y, body->z, body->vx, body->vy, body->vz, body->heading}) mix(hash, v);
    }
    if (const auto* rider = world.get<riding::Rider>(entity)) mix(hash, std::uint64_t{rider->horse});
    if (const auto* horse = world.get<riding::Horse>(entity)) {
      for (const double v : {horse->mode_time, horse->speed, horse->turn_rate, horse->target_x, horse->target_z}) {
        mix(hash, v);
      }
      mix(hash, std::uint64_t{horse->mode} | std::uint64_t{horse->rider} << 8);
    }
  }
  for (const std::uint8_t byte : testing::resource_bytes(world)) mix(hash, std::uint64_t{byte});
  return hash;
}

struct Outcome {
  std::uint64_t hash = 0;
  bool came = false;     // the called horse reached the knight
  bool galloped = false;
  bool jumped = false;
  bool rowed = false;    // the boat moved 5 m or more
};

Outcome run_script() {
  OptionsRecord record;
  record.seed = 11;
  Simulation sim = new_simulation(record);
  ground::insert_ground(sim.world, PlainWorld{});
  add_chunk(sim.world, lake_chunk(0));
  const std::uint32_t knight = spawn_player(sim.world, 20.0, 0.0, 30.0, 0.0);
  const std::uint32_t horse = spawn_horse(sim.world, 17.5, 30.0, 0.0);
  give_horse(sim.world, horse, knight);
  sim.world.resource_mut<boating::Boats>().list = {boating::Boat{.x = 55.0, .y = 0.0, .z = 30.0}};
  Outcome out;
  double boat_start = 55.0;
  for (int tick = 0; tick < 600; ++tick) {
    resources::PlayerInput input{.player = knight, .yaw = 0.0};
    ov_ecs::EntityMut k = *find_entity_mut(sim.world, knight);
    ov_ecs::EntityMut h = *find_entity_mut(sim.world, horse);
    if (tick == 0) input.call_horse = true;
    if (tick == 120) {
      // Taking the reins, as the use system does.
      out.came = h.get<riding::Horse>()->mode != riding::kModeCome;
      k.get_mut<riding::Rider>()->horse = horse;
      h.get_mut<riding::Horse>()->rider = knight;
      h.get_mut<riding::Horse>()->mode = riding::kModeRidden;
    }
    if (tick > 120 && tick < 300) {
      input.move_y = tick < 150 ? 0.5 : 1.0;
      input.sprint = tick >= 180;
      input.gallop = tick >= 220;
      input.jump = tick == 260;
      input.move_x = tick > 280 ? 0.4 : 0.0;
    }
    if (tick == 300) sim.world.resource_mut<law::Dismounts>().ids.push_back(knight);
    if (tick == 330) {
      boating::Boat& boat = sim.world.resource_mut<boating::Boats>().list[0];
      boat.seats[0] = knight;
      *k.get_mut<boating::Aboard>() = boating::Aboard{.boat = 0, .aboard = 1, .seat = 0};
      boat_start = boat.z;
    }
    if (tick > 330) {
      k.get_mut<fighting::Combat>()->state = 0;
      input.move_y = 1.0;
    }
    step(sim, input);
    const riding::Horse& now = *find_entity(sim.world, horse)->get<riding::Horse>();
    out.galloped = out.galloped || now.shown_gait == 4;
    out.jumped = out.jumped || find_entity(sim.world, horse)->get<components::Body>()->vy > 5.0;
  }
  out.rowed = std::fabs(sim.world.resource<boating::Boats>().list[0].z - boat_start) >= 5.0;
  out.hash = state_hash(sim.world);
  return out;
}

TEST(RidingReplay, AScriptedRideAndRowAreTheSameOnEveryRunAndThreadCount) {
  Outcome one;
  {
    ov_platform::testing::ScopedJobWorkers workers(1);
    one = run_script();
    EXPECT_EQ(run_script().hash, one.hash);
  }
  EXPECT_TRUE(one.came) << "the called horse came to the knight";
  EXPECT_TRUE(one.galloped);
  EXPECT_TRUE(one.jumped);
  EXPECT_TRUE(one.rowed);
  ov_platform::testing::ScopedJobWorkers workers(8);
  EXPECT_EQ(run_script().hash, one.hash);
}

}  // namespace
}  // namespace ov_sim::systems::horse::riding_replay_cases
