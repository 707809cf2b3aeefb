// The cave haze and mist hand-overs of "sync land light", on an offscreen renderer with its world passes.
#include "ov_app/air.hpp"
#include "ov_app/cave_haze.hpp"
#include "ov_app/game/quality.hpp"
#include "ov_app/mist.hpp"
#include "ov_app/testing/sync_suite.hpp"
#include "ov_render/cave_haze.hpp"
#include "ov_render/frame.hpp"
#include "ov_render/renderer.hpp"
#include "ov_render/terrain_shots.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/timing.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ov_app::game {
namespace {

class SyncAirPasses : public ov_app::testing::SyncSuite {
 protected:
  void SetUp() override {
    SyncSuite::SetUp();
    air::init_air_resources(world_);
    world_.insert_resource(Clock{12.5});
    world_.insert_resource(cave_haze::CaveHaze{});
    world_.insert_resource(mist::MistState{});
  }
  // A field with one lit cell (3, 2) at top 20 m over a window at corner (100, −40).
  void haze_field() {
    cave_haze::CaveHaze& haze = world_.resource_mut<cave_haze::CaveHaze>();
    haze.origin = std::array<double, 2>{100.0, -40.0};
    haze.cells.assign(cave_haze::kCells, {});
    haze.cells[2 * 256 + 3] = {0.75f, 20.0f};
    haze.any = true;
    haze.version = 1;
  }
  std::uint64_t haze_writes() {
    return counted([&] { cave_haze::sync_cave_haze(world_, *renderer_); }).queue_writes;
  }
  ov_render::cave_haze::CaveHazePass& pass() { return renderer_->world.passes().cave_haze; }
};

TEST_F(SyncAirPasses, TheCaveHazeMapGoesUpOncePerVersionAndOriginHeight) {
  EXPECT_EQ(haze_writes(), 0u);
  EXPECT_FALSE(pass().active) << "no window yet";
  haze_field();
  EXPECT_EQ(haze_writes(), 1u);
  EXPECT_TRUE(pass().active);
  EXPECT_EQ(pass().corner, (std::array<float, 2>{100.0f, -40.0f}));
  // The texels: (light, top − origin y), the no-top mark unchanged.
  const std::vector<std::byte> texels = ov_render::testing::read_level(*renderer_, pass().light);
  ASSERT_EQ(texels.size(), cave_haze::kCells * 8);
  std::array<float, 4> first{};
  std::memcpy(first.data(), texels.data(), sizeof(first));
  EXPECT_EQ(first[1], cave_haze::kNoTop);
  std::array<float, 2> lit{};
  std::memcpy(lit.data(), texels.data() + (2 * 256 + 3) * 8, sizeof(lit));
  EXPECT_EQ(lit, (std::array<float, 2>{0.75f, 20.0f}));

  // A move in x and z moves the corner only; a move in height uploads again.
  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {64.0, 0.0, -64.0};
  EXPECT_EQ(haze_writes(), 0u);
  EXPECT_EQ(pass().corner, (std::array<float, 2>{36.0f, 24.0f}));
  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {64.0, 5.0, -64.0};
  EXPECT_EQ(haze_writes(), 1u);
  std::memcpy(lit.data(), ov_render::testing::read_level(*renderer_, pass().light).data() + (2 * 256 + 3) * 8,
              sizeof(lit));
  EXPECT_EQ(lit, (std::array<float, 2>{0.75f, 15.0f}));

  // A frame with the haze active records its pass over the scene depth.
  ov_render::FrameInput input;
  ov_render::frame(*renderer_, input);
  EXPECT_NE(pass().bound_to, 0u);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);

  // Off: no haze; on again with the same map: nothing uploaded.
  world_.resource_mut<cave_haze::CaveHaze>().any = false;
  EXPECT_EQ(haze_writes(), 0u);
  EXPECT_FALSE(pass().active);
  world_.resource_mut<cave_haze::CaveHaze>().any = true;
  EXPECT_EQ(haze_writes(), 0u);
  world_.resource_mut<cave_haze::CaveHaze>().version = 2;
  EXPECT_EQ(haze_writes(), 1u);
}

TEST_F(SyncAirPasses, TheMistBanksFollowTheSpotsAroundTheFocus) {
  world_.resource_mut<mist::MistState>().spots = {{30.0, 30.0, 4.0, 11.0f, 0, 0}, {500.0, 0.0, 4.0, 11.0f, 0, 0}};
  air::Air& a = world_.resource_mut<air::Air>();
  a.tail.switched_group[0] = 0.6f;
  a.tail.switched_group[1] = 0.4f;
  mist::sync_mist(world_, *renderer_);
  const ov_render::mist::MistState& out = renderer_->world.passes().weather.mist_state;
  EXPECT_EQ(out.banks, 0u) << "without a focus the banks stay";
  EXPECT_FLOAT_EQ(out.block.color[3], 12.5f);
  world_.spawn(ov_world::WorldPos{0.0, 0.0, 0.0}, ov_world::streaming::StreamFocus{});
  mist::sync_mist(world_, *renderer_);
  EXPECT_EQ(out.banks, 1u) << "the far spot lies beyond 120 m";
  EXPECT_FLOAT_EQ(out.block.alpha[0][0], 0.6f);
  EXPECT_EQ(out.block.banks[0], (ov_render::Vec4{30.0f, 4.0f, 30.0f, 11.0f}));
  EXPECT_TRUE(ov_render::mist::has_mist(out));
}

}  // namespace
}  // namespace ov_app::game
