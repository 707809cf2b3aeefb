// The cave haze and mist hand-overs of "sync land light" and the rain's of "sync rest, view, HUD", on an
// offscreen renderer with its world passes.
#include "ov_app/frame/time.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/air/cave_haze.hpp"
#include "ov_app/present/air/mist.hpp"
#include "ov_app/present/air/rain.hpp"
#include "ov_app/testing/sync_suite.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/weather.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/weather/cave_haze.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ov_app::game {
namespace {

// A step of the air's presenters over the weather passes' hand-over, then the renderer's prepare step, as the
// frame sync runs them.
template <class Step>
void in_weather(ov_render::Renderer& renderer, Step&& step) {
  ov_render::weather::HandOver handed = *ov_render::weather_hand_over(renderer);
  step(handed);
  ov_render::prepare_weather(renderer, handed);
}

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
    return counted([&] {
             in_weather(*renderer_, [&](auto& w) { cave_haze::sync_cave_haze(world_, w); });
           }).queue_writes;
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

// The pass's answer to the light map comes back in the same step: a map it refuses (of the wrong size) is
// not taken for written, so the next frame offers the map again, and the one it takes only once.
TEST_F(SyncAirPasses, ACaveHazeMapThePassRefusesIsOfferedAgainNextFrame) {
  haze_field();
  world_.resource_mut<cave_haze::CaveHaze>().cells.pop_back();
  EXPECT_EQ(haze_writes(), 0u) << "refused";
  EXPECT_FALSE(world_.resource<cave_haze::CaveHaze>().uploaded.has_value());
  world_.resource_mut<cave_haze::CaveHaze>().cells.push_back({});
  EXPECT_EQ(haze_writes(), 1u) << "offered again";
  EXPECT_TRUE(world_.resource<cave_haze::CaveHaze>().uploaded.has_value());
  EXPECT_EQ(haze_writes(), 0u);
}

TEST_F(SyncAirPasses, TheMistBanksFollowTheSpotsAroundTheFocus) {
  world_.resource_mut<mist::MistState>().spots = {{30.0, 30.0, 4.0, 11.0f, 0, 0}, {500.0, 0.0, 4.0, 11.0f, 0, 0}};
  air::Air& a = world_.resource_mut<air::Air>();
  a.tail.switched_group[0] = 0.6f;
  a.tail.switched_group[1] = 0.4f;
  in_weather(*renderer_, [&](auto& w) { mist::sync_mist(world_, w); });
  const ov_render::mist::MistState& out = renderer_->world.passes().weather.mist_state;
  EXPECT_EQ(out.banks, 0u) << "without a focus the banks stay";
  EXPECT_FLOAT_EQ(out.block.color[3], 12.5f);
  world_.spawn(ov_world::WorldPos{0.0, 0.0, 0.0}, ov_world::streaming::StreamFocus{});
  in_weather(*renderer_, [&](auto& w) { mist::sync_mist(world_, w); });
  EXPECT_EQ(out.banks, 1u) << "the far spot lies beyond 120 m";
  EXPECT_FLOAT_EQ(out.block.alpha[0][0], 0.6f);
  EXPECT_EQ(out.block.banks[0], (ov_render::Vec4{30.0f, 4.0f, 30.0f, 11.0f}));
  EXPECT_TRUE(ov_render::mist::has_mist(out));
}

// A step left out over some frames takes up each input changed after them: the mist's block written over
// by hand stays while nothing changes (the step keeps what it handed over) and is written again, with the
// change, on the next frame after any one of them.
TEST_F(SyncAirPasses, TheMistTakesUpAnInputChangedAfterFramesItLeftAlone) {
  struct Case {
    std::string name;
    std::function<void(ov_ecs::World&, ov_ecs::Entity)> change;
    std::function<void(const ov_render::mist::MistState&)> check;
  };
  const std::vector<Case> cases = {
      {"the clock", [](ov_ecs::World& w, ov_ecs::Entity) { w.resource_mut<Clock>().seconds = 13.0; },
       [](const ov_render::mist::MistState& out) { EXPECT_FLOAT_EQ(out.block.color[3], 13.0f); }},
      {"the focus moved",
       [](ov_ecs::World& w, ov_ecs::Entity focus) { w.get_mut<ov_world::WorldPos>(focus)->x = 440.0; },
       [](const ov_render::mist::MistState& out) {
         ASSERT_EQ(out.banks, 1u);
         EXPECT_EQ(out.block.banks[0], (ov_render::Vec4{500.0f, 4.0f, 0.0f, 11.0f})) << "the far spot now";
       }},
      {"the spots", [](ov_ecs::World& w, ov_ecs::Entity) { w.resource_mut<mist::MistState>().spots.clear(); },
       [](const ov_render::mist::MistState& out) { EXPECT_EQ(out.banks, 0u); }},
      {"the air", [](ov_ecs::World& w, ov_ecs::Entity) { w.resource_mut<air::Air>().tail.switched_group[0] = 0.25f; },
       [](const ov_render::mist::MistState& out) { EXPECT_FLOAT_EQ(out.block.alpha[0][0], 0.25f); }},
      {"the render origin",
       [](ov_ecs::World& w, ov_ecs::Entity) {
         w.resource_mut<ov_world::origin::RenderOrigin>().origin = {10.0, 0.0, 0.0};
       },
       [](const ov_render::mist::MistState& out) {
         EXPECT_EQ(out.block.banks[0], (ov_render::Vec4{20.0f, 4.0f, 30.0f, 11.0f}));
       }},
  };
  const ov_render::mist::MistState& out = renderer_->world.passes().weather.mist_state;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ov_ecs::World world;
    world.insert_resource(ov_world::origin::RenderOrigin{});
    air::init_air_resources(world);
    world.insert_resource(Clock{12.5});
    world.insert_resource(mist::MistState{});
    world.resource_mut<mist::MistState>().spots = {{30.0, 30.0, 4.0, 11.0f, 0, 0}, {500.0, 0.0, 4.0, 11.0f, 0, 0}};
    world.resource_mut<air::Air>().tail.switched_group = {0.6f, 0.4f};
    const ov_ecs::Entity focus = world.spawn(ov_world::WorldPos{0.0, 0.0, 0.0}, ov_world::streaming::StreamFocus{});
    for (int frame = 0; frame < 4; ++frame) in_weather(*renderer_, [&](auto& w) { mist::sync_mist(world, w); });
    ASSERT_EQ(out.banks, 1u);
    EXPECT_EQ(out.block.banks[0], (ov_render::Vec4{30.0f, 4.0f, 30.0f, 11.0f}));
    renderer_->world.passes().weather.mist_state.block.color[3] = -1.0f;
    in_weather(*renderer_, [&](auto& w) { mist::sync_mist(world, w); });
    EXPECT_EQ(out.block.color[3], -1.0f) << "a frame with the same inputs leaves the block as it is";
    c.change(world, focus);
    in_weather(*renderer_, [&](auto& w) { mist::sync_mist(world, w); });
    EXPECT_NE(out.block.color[3], -1.0f) << "written again";
    c.check(out);
    // And again after more frames left out, back as the first frames made it.
    for (int frame = 0; frame < 3; ++frame) in_weather(*renderer_, [&](auto& w) { mist::sync_mist(world, w); });
    c.check(out);
  }
}

// The same for the rain: the shafts' block and the near rain's stand while nothing changes, and follow the
// weather, the air's fall amount, the clock and the focus as soon as one changes.
TEST_F(SyncAirPasses, TheRainTakesUpAnInputChangedAfterFramesItLeftAlone) {
  world_.spawn(ov_world::WorldPos{0.0, 0.0, 0.0}, ov_world::streaming::StreamFocus{});
  ov_render::weather::WeatherPasses& passes = renderer_->world.passes().weather;
  const auto frames = [&](int n) {
    for (int frame = 0; frame < n; ++frame) in_weather(*renderer_, [&](auto& w) { rain::sync_rain(world_, w); });
  };
  frames(4);
  EXPECT_EQ(passes.rain_state.drops, 0u) << "a dry start";
  passes.rain_state.drops = 77;
  frames(2);
  EXPECT_EQ(passes.rain_state.drops, 77u) << "left as it is";
  // Passes made again where the old ones were (a renderer made anew after a lost device): filled at once,
  // the mist's too.
  for (int frame = 0; frame < 3; ++frame) in_weather(*renderer_, [&](auto& w) { mist::sync_mist(world_, w); });
  passes.mist_state.block.color[3] = -1.0f;
  in_weather(*renderer_, [&](auto& w) { mist::sync_mist(world_, w); });
  ASSERT_EQ(passes.mist_state.block.color[3], -1.0f) << "the mist left as it is";
  passes.made += 1;
  frames(1);
  in_weather(*renderer_, [&](auto& w) { mist::sync_mist(world_, w); });
  EXPECT_EQ(passes.rain_state.drops, 0u) << "passes made again";
  EXPECT_NE(passes.mist_state.block.color[3], -1.0f) << "passes made again";

  // Rain falling near the view: the air's fall row (its amount is what the near rain reads).
  world_.resource_mut<air::Air>().sky[ov_render::sky::row(offsetof(ov_render::View, weather))][0] = 0.8f;
  frames(1);
  const std::uint32_t drops = passes.rain_state.drops;
  EXPECT_GT(drops, 0u);
  EXPECT_NE(drops, 77u);
  const float eye_time = passes.rain_state.block.eye[3];
  frames(3);
  EXPECT_EQ(passes.rain_state.drops, drops);
  // Less rain, still falling: only the air's marks tell.
  world_.resource_mut<air::Air>().sky[ov_render::sky::row(offsetof(ov_render::View, weather))][0] = 0.4f;
  frames(1);
  EXPECT_LT(passes.rain_state.drops, drops) << "the air";
  EXPECT_GT(passes.rain_state.drops, 0u);
  frames(2);

  world_.resource_mut<Clock>().seconds = 20.0;
  frames(1);
  EXPECT_NE(passes.rain_state.block.eye[3], eye_time) << "the clock";
  EXPECT_FLOAT_EQ(passes.rain_state.block.eye[3], 20.0f);

  // Thick clouds and rain in the weather bring shafts (the clock's change above is settled after its second
  // frame, so the hand-written count stands).
  frames(1);
  passes.shafts_state.count = 999;
  frames(3);
  EXPECT_EQ(passes.shafts_state.count, 999u) << "left as it is";
  world_.resource_mut<ov_world::sky::Weather>() = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
  frames(1);
  EXPECT_NE(passes.shafts_state.count, 999u) << "the weather";

  // The air's fall row back to dry, after frames left out: the near rain stops.
  frames(3);
  world_.resource_mut<air::Air>().sky[ov_render::sky::row(offsetof(ov_render::View, weather))][0] = 0.0f;
  frames(1);
  EXPECT_EQ(passes.rain_state.drops, 0u);
}

}  // namespace
}  // namespace ov_app::game
