// The frame sync with the world passes built on their own thread: the frames before they arrive run the
// short path, and the frame after the one whose call installed them runs the full one.
#include "ov_app/game/sync_frame.hpp"

#include "ov_app/present/ground/terrain.hpp"
#include "ov_app/testing/sync_frame_game.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace ov_app::game {
namespace {

using namespace std::chrono_literals;

class SyncFrameThreads : public testing::SyncFrameGame {};

TEST_F(SyncFrameThreads, ThePassesInstallInAFrameCallAndTheFullPathRunsFromTheNextFrame) {
  let_threads_run_ = true;
  set_state(false, false, false);
  ov_world::streaming::Chunk chunk;
  chunk.coord = {1, 2};
  auto mesh = std::make_shared<ov_world::ground::GroundMesh>();
  mesh->vertices.resize(65 * 65);
  const ov_ecs::Entity entity = game_.play_world.spawn(std::move(chunk), terrain::TerrainMesh{mesh, 1});

  frame();
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(renderer_->world.state, ov_render::world::WorldState::Pending);
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (!renderer_->world.ready() && std::chrono::steady_clock::now() < deadline) {
    frame();
    if (!renderer_->world.ready()) {
      EXPECT_EQ(game_.loading.flags.passes, 0);
      std::this_thread::sleep_for(100ms);
    }
  }
  ASSERT_TRUE(renderer_->world.ready());
  // The frame whose call installed the passes still ran the short path.
  EXPECT_EQ(game_.loading.flags.passes, 0);
  EXPECT_TRUE(renderer_->world.passes().terrain.chunks.empty());
  frame();
  EXPECT_EQ(game_.loading.flags.passes, 1);
  EXPECT_TRUE(renderer_->world.passes().terrain.chunks.contains(entity.to_bits()));
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::game
