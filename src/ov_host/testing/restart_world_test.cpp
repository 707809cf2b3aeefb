#include "ov_host/testing/restart_world.hpp"

#include "ov_sim/chunks.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_host/snapshot/event_section_writer.hpp"
#include "ov_sim/testing/resource_bytes.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"
#include "ov_sim/testing/town_sim.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ov_sim::testing {
namespace {

OptionsRecord record_of(GameType type, std::uint32_t seed) {
  OptionsRecord record{.seed = seed, .options = WorldOptions::offline_start()};
  record.options.type = type;
  return record;
}

// A plain ground of 2 × 2 flat chunks round the origin.
void lay_ground(Simulation& sim) {
  ground::insert_ground(sim.world, PlainWorld{});
  for (std::int32_t i = -1; i < 1; ++i) {
    for (std::int32_t j = -1; j < 1; ++j) add_chunk(sim.world, town_sim_internal::flat_chunk({i, j}));
  }
}

// Two knights and a horse, the host's events kept; gives the first knight.
std::uint32_t set_up(Simulation& sim) {
  ov_host::snapshot::keep_host_events(sim.world);
  const std::uint32_t own = spawn_player(sim.world, 0.0, 3.0, 0.0, 0.0);
  spawn_player(sim.world, 4.0, 3.0, 1.0, 0.5);
  give_horse(sim.world, spawn_horse(sim.world, -3.0, 2.0, 0.0), own);
  return own;
}

// The world's resources in bytes, each entity handle the resources hold (the id map's and the nearby index's)
// taken at its slot alone: a restarted world's entities are a generation on from a new world's.
std::vector<std::uint8_t> bytes_of(ov_ecs::World& world) {
  ids::IdMap& map = world.resource_mut<ids::Ids>().map;
  spatial::Nearby& nearby = world.resource_mut<spatial::Nearby>();
  const ids::IdMap kept_map = map;
  const std::vector<spatial::NearbyEntry> kept_entries = nearby.entries;
  for (const auto& [id, entity] : kept_map) map.at(id) = ov_ecs::Entity(entity.index(), 0);
  for (spatial::NearbyEntry& entry : nearby.entries) entry.entity = ov_ecs::Entity(entry.entity.index(), 0);
  std::vector<std::uint8_t> bytes = resource_bytes(world);
  map = kept_map;
  nearby.entries = kept_entries;
  return bytes;
}

resources::PlayerInput input_of(std::uint32_t own, int tick) {
  return resources::PlayerInput{.player = own, .move_y = 1.0, .attack = tick % 7 == 3, .attack_pressed = tick % 7 == 2};
}

// A simulation played for a while, then restarted, holds what a new one does, and the two play on alike; the
// options of the first may be of another kind of game, and its level curve of another progress (the curve the
// world holds is kept only when it is the one the new options make). One restarted with its ground kept holds
// what a new one holds once its ground and chunks are laid, and plays on as that one does.
TEST(RestartSimulation, LeavesWhatANewSimulationHoldsAndBothPlayOnAlike) {
  struct Case {
    GameType played;
    GameType next;
    bool keep_ground;
    bool other_curve = false;
  };
  for (const Case& c : {Case{GameType::Exploration, GameType::Exploration, false},
                        Case{GameType::Waves, GameType::Exploration, false},
                        Case{GameType::Exploration, GameType::Waves, false},
                        Case{GameType::Exploration, GameType::Exploration, true},
                        Case{GameType::Waves, GameType::Exploration, true},
                        Case{GameType::Exploration, GameType::Exploration, false, true},
                        Case{GameType::Waves, GameType::Exploration, true, true}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.played)) + " then " + std::to_string(static_cast<int>(c.next)) +
                 (c.keep_ground ? ", the ground kept" : "") + (c.other_curve ? ", another level curve" : ""));
    Simulation used = new_simulation(record_of(c.played, 5));
    lay_ground(used);
    const std::uint32_t first = set_up(used);
    for (int tick = 0; tick < 120; ++tick) {
      const StepOutput out = step(used, input_of(first, tick));
      ov_host::snapshot::keep_host_events(used.world).record(static_cast<std::uint32_t>(out.tick), out.events);
    }
    if (c.other_curve) {
      LevelCurve& curve = used.world.resource_mut<LevelCurve>();
      curve.params[0] *= 2.0;
      curve.thresholds.assign(3, 1.0);
    }
    const OptionsRecord next = record_of(c.next, 9);
    ov_host::testing::restart_simulation(used, next, c.keep_ground);
    Simulation fresh = new_simulation(next);
    EXPECT_EQ(used.world.entity_count(), 0u);
    EXPECT_EQ(used.world.get_resource<ov_host::snapshot::HostEvents>(), nullptr);
    EXPECT_EQ(used.world.get_resource<WaveState>() != nullptr, c.next == GameType::Waves);
    EXPECT_EQ(used.last_tick, 0u);
    EXPECT_TRUE(used.last_events.empty());
    if (c.keep_ground) {
      lay_ground(fresh);
      EXPECT_EQ(used.world.resource<world_data::Props>().arrived, fresh.world.resource<world_data::Props>().arrived);
    } else {
      ASSERT_EQ(resource_bytes(used.world), resource_bytes(fresh.world));
      lay_ground(used);
      lay_ground(fresh);
    }

    const std::uint32_t own = set_up(used);
    ASSERT_EQ(set_up(fresh), own);
    ov_host::snapshot::SnapshotWriter used_writer(own);
    ov_host::snapshot::SnapshotWriter fresh_writer(own);
    for (int tick = 0; tick < 90; ++tick) {
      step(used, input_of(own, tick));
      step(fresh, input_of(own, tick));
      if (tick % 30 != 0) continue;
      ASSERT_EQ(bytes_of(used.world), bytes_of(fresh.world)) << "tick " << tick;
      ASSERT_EQ(ov_host::snapshot::host_hash(used.world, own), ov_host::snapshot::host_hash(fresh.world, own)) << "tick " << tick;
      ASSERT_EQ(used_writer.write(used.world, 0), fresh_writer.write(fresh.world, 0)) << "tick " << tick;
    }
  }
}

}  // namespace
}  // namespace ov_sim::testing
