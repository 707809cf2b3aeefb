// The world passes built on their own thread: taken by the renderer once done, or left in their slot when
// the renderer has gone first.
#include "ov_render/frame/details/world.hpp"

#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace ov_render {
namespace {

using world::WorldState;

// The terrain alone: its caster is what the hand-over joins, and a full build would only add pipelines.
constexpr world::WorldParts kTerrain{.terrain = true};

class HandOverThreads : public ::testing::Test {
 protected:
  void SetUp() override { r_ = testing::offscreen_renderer(64, 48); }
  std::unique_ptr<world::WorldPasses> built() {
    return std::make_unique<world::WorldPasses>(world::build_world_passes(
        r_->device, r_->queue, {r_->frame_view_layout, r_->shadow_caster_view_layout, r_->sky.layout, r_->kit.layout},
        ground_detail(*r_), kTerrain));
  }
  std::unique_ptr<Renderer> r_;
};

TEST_F(HandOverThreads, ABuildIsTakenFromItsThreadAndTheCastersJoinOnce) {
  start_world_build(*r_, kTerrain);
  EXPECT_EQ(r_->world.state, WorldState::Pending);
  start_world_build(*r_, kTerrain);  // a build already runs: nothing new starts
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!r_->world.ready() && std::chrono::steady_clock::now() < deadline) {
    take_world_passes(*r_);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(r_->world.ready());
  const std::size_t casters = r_->shadow_casters.size();
  r_->world_ready(built());  // a second hand-over replaces the passes; the terrain caster stays one
  EXPECT_EQ(r_->shadow_casters.size(), casters);
}

TEST_F(HandOverThreads, TheBuildThreadOutlivesADroppedRenderer) {
  start_world_build(*r_, kTerrain);
  const std::shared_ptr<world::WorldSlot> slot = r_->world.slot;
  r_.reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::unique_ptr<world::WorldPasses> passes;
  while (!passes && std::chrono::steady_clock::now() < deadline) {
    passes = slot->take();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(passes, nullptr);
}

}  // namespace
}  // namespace ov_render
