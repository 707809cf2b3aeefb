#include "ov_app/stones.hpp"

#include "ov_app/testing/held_world.hpp"
#include "ov_world/testing/stream_chunks.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace ov_app::stones {
namespace {

using ov_world::chunk_data::ChunkContent;

struct StonesWorld : ov_app::testing::HeldWorld {
  explicit StonesWorld(unsigned processors = 8) : HeldWorld("stones") {
    world.init_resource<ov_world::streaming::ChunkIndex>();
    world.init_resource<ov_world::MenusOnly>();
    world.insert_resource(models::new_registry(std::nullopt));
    StoneState state;
    state.start_job = hold_jobs();
    state.processors = [processors] { return processors; };
    world.insert_resource(std::move(state));
    schedule.add_systems(ov_ecs::system<update_stones>());
    if (!initialize()) ADD_FAILURE();
  }
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j) {
    const ov_ecs::Entity e = world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = {i, j}},
                                         ChunkContent::make(ov_world::testing::stream_chunk_data({i, j})));
    auto& index = world.resource_mut<ov_world::streaming::ChunkIndex>();
    index.chunks[{i, j}] = e;
    index.generation += 1;
    return e;
  }
  StoneState& state() { return world.resource_mut<StoneState>(); }
};

std::size_t stones_of(const BuiltStones& b) {
  std::size_t n = 0;
  for (const auto& block : b.blocks) n += block.size();
  return n;
}

TEST(UpdateStones, BuildsTheFocusChunkAndItsNeighboursNearestFirst) {
  StonesWorld w(4);  // 2 workers: 4 jobs at once
  for (std::int32_t j = -2; j <= 2; ++j) {
    for (std::int32_t i = -2; i <= 2; ++i) w.chunk(i, j);
  }
  w.world.spawn(ov_world::WorldPos{32.0, 0.0, 32.0}, ov_world::streaming::StreamFocus{});
  EXPECT_EQ(w.run(), 9u) << "the 3 × 3 block, 4 running and 5 waiting";
  ASSERT_EQ(w.state().running.size(), 4u);
  EXPECT_EQ(w.state().running[0].coord, (ov_world::ChunkCoord{0, 0})) << "nearest first";
  EXPECT_EQ(w.world.resource<models::ModelRegistry>().entries.count("baked/rock/stream.glb"), 1u);
  while (!w.held.empty()) {
    w.run_jobs();
    w.run();
  }
  EXPECT_EQ(w.run(), 0u);
  EXPECT_EQ(w.state().built.size(), 9u);
  ASSERT_TRUE(w.state().built.contains({0, 0}));
  EXPECT_GT(stones_of(w.state().built.at({0, 0}).first), 0u) << "the stream has stones";
  EXPECT_FALSE(w.state().built.contains({2, 0}));
}

TEST(UpdateStones, AReloadedChunkDropsItsStonesAndALateResult) {
  StonesWorld w;
  const ov_ecs::Entity home = w.chunk(0, 0);
  w.world.spawn(ov_world::WorldPos{32.0, 0.0, 32.0}, ov_world::streaming::StreamFocus{});
  w.run();
  w.run_jobs();
  w.run();
  ASSERT_TRUE(w.state().built.contains({0, 0}));
  w.world.insert(home, ChunkContent::make(ov_world::testing::stream_chunk_data({0, 0}, {.slope = 0.0})));
  w.run();
  EXPECT_EQ(w.state().running.size(), 1u) << "rebuilt for the new content";
  EXPECT_FALSE(w.state().built.contains({0, 0}));
  w.world.insert(home, ChunkContent::make(ov_world::testing::stream_chunk_data({0, 0})));
  w.run_jobs();  // the job of the second content finishes after the third arrived
  w.run();
  EXPECT_FALSE(w.state().built.contains({0, 0})) << "a result for content that went is dropped";
}

TEST(UpdateStones, WaitsForTheRegionsAndNeedsOneFocus) {
  StonesWorld w;
  w.world.resource_mut<ov_world::regions::RegionMapSet>().loaded = false;
  w.chunk(0, 0);
  EXPECT_EQ(w.run(), 0u) << "no focus";
  EXPECT_TRUE(w.state().model_requested);
  w.world.spawn(ov_world::WorldPos{32.0, 0.0, 32.0}, ov_world::streaming::StreamFocus{});
  EXPECT_EQ(w.run(), 1u) << "queued, not started";
  EXPECT_TRUE(w.held.empty());
  w.world.spawn(ov_world::WorldPos{0.0, 0.0, 0.0}, ov_world::streaming::StreamFocus{});
  EXPECT_EQ(w.run(), 0u) << "two foci: nothing";
}

}  // namespace
}  // namespace ov_app::stones
