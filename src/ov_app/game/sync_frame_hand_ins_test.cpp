// What the water's and the air's presenters hand in reaches the renderer's passes within the same frame sync:
// the presenters fill records, and each area's prepare step, which the frame sync runs right after them, writes
// them into the passes. A frame sync that left one prepare step out would draw last frame's water, falls, wave
// block, wakes, pools, mist or rain, or a wake window at rest.
#include "ov_app/game/sync_frame.hpp"

#include "ov_app/present/air/air.hpp"
#include "ov_app/present/air/mist.hpp"
#include "ov_app/present/air/rain.hpp"
#include "ov_app/present/water/pools_step.hpp"
#include "ov_app/present/water/wakes_sync.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/sync_frame_game.hpp"
#include "ov_render/passes/water/falls.hpp"
#include "ov_render/passes/water/pools.hpp"
#include "ov_render/passes/water/water_pass.hpp"
#include "ov_render/passes/weather/rain_passes.hpp"
#include "ov_sim/boating.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

namespace ov_app::game {
namespace {

class SyncFrameHandIns : public testing::SyncFrameGame {};

TEST_F(SyncFrameHandIns, AFullFramePutsTheWaterAndWeatherRecordsIntoThePassesTheSameFrame) {
  renderer_->world.parts.water = true;
  renderer_->world.parts.falls = true;
  renderer_->world.parts.hull_mask = true;
  renderer_->world.parts.pools = true;
  renderer_->world.parts.weather = true;
  set_state(false, false, false);
  ov_ecs::World& world = game_.play_world;
  world.spawn(ov_world::WorldPos{.x = 40.0, .y = 2.0, .z = 24.0}, ov_world::streaming::StreamFocus{});
  frame();  // the short path: the world passes are made at its end
  ASSERT_TRUE(renderer_->world.ready());
  ov_render::world::WorldPasses& passes = renderer_->world.passes();
  // Values no step hands in, so that each record shows whether it was taken.
  passes.weather.rain_state.drops = 77;
  passes.weather.shafts_state.count = 77;
  passes.falls.pending.wind = {-7.0f, -7.0f, -7.0f, -7.0f};
  passes.water.origin = {-7.0, -7.0, -7.0};
  passes.pools.glow = -7.0f;
  frame();
  ASSERT_EQ(game_.loading.flags.passes, 1) << "the full path";
  // The wakes' record went back to the renderer with the lean window a software adapter runs (a record left
  // with the presenter would leave the renderer one at rest, of the default window).
  EXPECT_EQ(renderer_->wake.size, wakes::kLeanWindow);
  // The falls' wind, the water's origin and the boats' wave block.
  EXPECT_NE(passes.falls.pending.wind, (ov_render::Vec4{-7.0f, -7.0f, -7.0f, -7.0f})) << "the falls' record was taken";
  EXPECT_EQ(passes.water.origin, world.resource<ov_world::origin::RenderOrigin>().origin)
      << "the water's record was taken";
  EXPECT_TRUE(passes.water.waves_written.has_value()) << "the wave block was taken";
  // The mist's record and the rain's, as the presenters left them, and not as the passes were made.
  const ov_render::weather::WeatherPasses made{};
  const mist::MistHanding* mist = world.get_resource<mist::MistHanding>();
  ASSERT_NE(mist, nullptr) << "the mist's step ran";
  EXPECT_NE(mist->out.block.color, made.mist_state.block.color);
  EXPECT_EQ(passes.weather.mist_state.block.color, mist->out.block.color) << "the mist's record was taken";
  const rain::RainHanding* rain = world.get_resource<rain::RainHanding>();
  ASSERT_NE(rain, nullptr) << "the rain's step ran";
  EXPECT_EQ(passes.weather.rain_state.drops, rain->rain_state.drops) << "the rain's record was taken";
  EXPECT_EQ(passes.weather.shafts_state.count, rain->shafts_state.count) << "the shafts' record was taken";
  // The pools' glow, the night share of the air.
  EXPECT_EQ(passes.pools.glow, water::pool_glow(world.resource<air::Air>())) << "the pools' record was taken";
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::game
