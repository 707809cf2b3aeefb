/*
 * Checks what `world_plugin` leaves in an ECS world and how the systems from `world_systems` are
 * ordered in an initialised schedule. One test installs on an empty world; the next installs twice
 * with changes in between, so that state which survives the second call can be told from state
 * which is replaced. The last builds a schedule without running it and reads back its order and
 * sync points. Each test starts its assets on a scratch folder, whose path identifies the handle.
 */
#include "ov_world/world_plugin.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_world/chunk_loading.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
namespace ov_world {
namespace {

TEST(WorldPlugin, InstallsTheEightResourcesOnAFreshWorld) {
  ov_platform::testing::ScratchDir dir;
  ov_ecs::World world;
  world_plugin(world, ov_platform::assets::Assets::start(dir.path().string()));
  EXPECT_EQ(world.resource<streaming::WorldAssets>().assets.root(), dir.path().string());
  // The parentheses keep the macro from splitting its argument at the comma inside the braces.
  EXPECT_EQ(world.resource<streaming::StreamConfig>(), (streaming::StreamConfig{8, 8}));
  EXPECT_TRUE(std::holds_alternative<streaming::ChunkCatalog::Unrequested>(world.resource<streaming::ChunkCatalog>().state));
  EXPECT_FALSE(world.resource<MenusOnly>().value);
  const auto& index = world.resource<streaming::ChunkIndex>();
  EXPECT_TRUE(index.chunks.empty() && index.pending.empty() && !index.last_pass && index.generation == 0);
  EXPECT_EQ(world.resource<origin::RenderOrigin>(), origin::RenderOrigin{});
  EXPECT_EQ(world.resource<settle::Pending>().get(), 0u);
  const auto& lane = world.resource<chunk_file::ChunkDecodeLane>();
  EXPECT_EQ(lane.lane.name(), "chunk-decode");
  EXPECT_EQ(lane.lane.next_ticket(), 0u);
  EXPECT_TRUE(lane.requests.empty() && lane.requested.empty());
}

TEST(WorldPlugin, KeepsTheStateItFindsAndReplacesTheHandleSettingsAndLane) {
  ov_platform::testing::ScratchDir first;
  ov_platform::testing::ScratchDir second;
  ov_ecs::World world;
  world_plugin(world, ov_platform::assets::Assets::start(first.path().string()));
  // From here to the second install, each value set differs from what a fresh install gives
  // (generation 12 against 0, pending 5 against 0), so a reset would show.
  world.resource_mut<streaming::ChunkCatalog>().state = streaming::ChunkCatalog::Ready{{{1, 1}}};
  world.resource_mut<MenusOnly>().value = true;
  world.resource_mut<streaming::ChunkIndex>().generation = 12;
  world.resource_mut<origin::RenderOrigin>() = {{64, 0, 128}, 3};
  world.resource<settle::Pending>().add(5);
  world.resource_mut<streaming::StreamConfig>() = {2, 3};
  // One made-up request marks the old lane: an empty map after the second install means the lane
  // was replaced.
  world.resource_mut<chunk_file::ChunkDecodeLane>().requests.emplace(4, ov_ecs::Entity());

  world_plugin(world, ov_platform::assets::Assets::start(second.path().string()));
  EXPECT_TRUE(world.resource<streaming::ChunkCatalog>().has_file({1, 1}));
  EXPECT_TRUE(world.resource<MenusOnly>().value);
  EXPECT_EQ(world.resource<streaming::ChunkIndex>().generation, 12u);
  EXPECT_EQ(world.resource<origin::RenderOrigin>(), (origin::RenderOrigin{{64, 0, 128}, 3}));
  EXPECT_EQ(world.resource<settle::Pending>().get(), 5u);
  EXPECT_EQ(world.resource<streaming::WorldAssets>().assets.root(), second.path().string());
  EXPECT_EQ(world.resource<streaming::StreamConfig>(), (streaming::StreamConfig{8, 8}));
  EXPECT_TRUE(world.resource<chunk_file::ChunkDecodeLane>().requests.empty());

  // The far set-up finds the plugin's MenusOnly and keeps it.
  far::install_far_resources(world, ov_platform::assets::Assets::start(first.path().string()));
  // A fresh install gives false, so true here is still the value set before the second install.
  EXPECT_TRUE(world.resource<MenusOnly>().value);
}

TEST(WorldSystems, RunAsOneChainInTheirOrder) {
  ov_platform::testing::ScratchDir dir;
  ov_ecs::World world;
  world_plugin(world, ov_platform::assets::Assets::start(dir.path().string()));
  ov_ecs::Schedule schedule("play");
  schedule.add_systems(world_systems());
  ASSERT_TRUE(schedule.initialize(world).has_value());
  const auto order = schedule.system_order();
  // Stops the test on another count, since the loop below indexes entries 0 to 4.
  ASSERT_EQ(order.size(), 5u);
  const char* names[] = {"move_origin", "stream_chunks", "receive_files", "load_chunk_files", "count_pending"};
  // Looks for each name as a substring, so a system's full name may carry more text around it.
  for (std::size_t k = 0; k < 5; ++k) EXPECT_NE(order[k].find(names[k]), std::string::npos) << order[k];
  // Spawns and despawns of stream_chunks, and insertions of load_chunk_files, apply before the next system.
  EXPECT_EQ(schedule.sync_point_count(), 2u);
}

}  // namespace
}  // namespace ov_world
