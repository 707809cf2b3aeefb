// The renderer's hand-overs to the water's and the air's presenters: the world passes' ones exist only once
// the world passes are in (none while none is built, none while a build runs), and what a presenter hands in
// lands in the installed passes through the prepare step, so that what a presenter writes is what the frame
// draws.
#include "ov_render/face/water.hpp"

#include "ov_render/core/timing.hpp"
#include "ov_render/face/weather.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world/slot.hpp"
#include "ov_render/passes/weather/cave_haze.hpp"
#include "ov_render/passes/weather/rain_passes.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace ov_render {
namespace {

TEST(WorldPassHandOvers, NoneBeforeTheWorldPassesAreInAndTheInstalledPassesAfter) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  EXPECT_FALSE(water_hand_over(*r).has_value()) << "no build yet";
  EXPECT_FALSE(pools_hand_over(*r).has_value());
  EXPECT_FALSE(weather_hand_over(*r).has_value());

  r->world.slot = std::make_shared<world::WorldSlot>();
  r->world.state = world::WorldState::Pending;
  EXPECT_FALSE(water_hand_over(*r).has_value()) << "a build running";
  EXPECT_FALSE(pools_hand_over(*r).has_value());
  EXPECT_FALSE(weather_hand_over(*r).has_value());

  // Passes without pipelines: the hand-overs do not depend on which groups a build made.
  r->world_ready(std::make_unique<world::WorldPasses>());
  world::WorldPasses& passes = r->world.passes();
  std::optional<water::HandOver> water = water_hand_over(*r);
  ASSERT_TRUE(water.has_value());
  EXPECT_EQ(water->waves_held, 0u) << "the installed pass holds no wave block yet";
  EXPECT_NE(water->waves_number, 0u);
  water->falls = falls::FallsRecord{.wind = {1.0f, 0.0f, 0.5f, 0.0f}};
  EXPECT_EQ(prepare_water(*r, *water).kept, 0u) << "no water record handed";
  EXPECT_EQ(passes.falls.pending.wind, (Vec4{1.0f, 0.0f, 0.5f, 0.0f})) << "the record lands in the installed pass";
  EXPECT_FALSE(water->falls.has_value()) << "taken by the prepare step";
  std::optional<pools::HandOver> pools = pools_hand_over(*r);
  ASSERT_TRUE(pools.has_value());
  EXPECT_FALSE(pools->drawn) << "a pools pass without its pipeline draws none";
  pools->record = pools::PoolsRecord{.glow = 0.4f};
  EXPECT_EQ(passes.pools.glow, 0.0f) << "nothing written before the prepare step";
  prepare_pools(*r, *pools);
  EXPECT_EQ(passes.pools.glow, 0.4f) << "the record lands in the installed pass";
  EXPECT_FALSE(pools->record.has_value());
  std::optional<weather::HandOver> weather = weather_hand_over(*r);
  ASSERT_TRUE(weather.has_value());
  EXPECT_EQ(weather->made, passes.weather.made);
  EXPECT_EQ(weather->rain_density, passes.weather.rain_state.density);
  weather->cave_haze = cave_haze::HazeRecord{.corner = {3.0f, -2.0f}, .active = true};
  EXPECT_FALSE(cave_haze::takes_light(*weather->cave_haze)) << "no light map to write";
  mist::MistState mist;
  mist.banks = 3;
  weather->mist = &mist;
  prepare_weather(*r, *weather);
  EXPECT_EQ(passes.cave_haze.corner, (std::array<float, 2>{3.0f, -2.0f})) << "the record lands in the installed pass";
  EXPECT_TRUE(passes.cave_haze.active);
  EXPECT_EQ(passes.weather.mist_state.banks, 3u);
  EXPECT_EQ(weather->mist, nullptr);
  EXPECT_FALSE(weather->cave_haze.has_value());
}

// The cave haze presenter marks its map as taken as it hands it in: the prepare step writes exactly the maps
// `takes_light` says it takes, so that a refused map is offered again on the next frame, not a frame late.
TEST(WorldPassHandOvers, TheHazeMapIsTakenExactlyWhenTheRecordSaysSo) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  auto built = std::make_unique<world::WorldPasses>();
  built->cave_haze = cave_haze::cave_haze_pass(r->device);
  r->world_ready(std::move(built));
  struct Case {
    const char* name;
    bool write;
    std::size_t texels;
    bool taken;
  };
  for (const Case& c : {Case{"a whole map", true, cave_haze::kTexels, true},
                        Case{"a map one texel short", true, cave_haze::kTexels - 1, false},
                        Case{"a whole map not asked to be written", false, cave_haze::kTexels, false},
                        Case{"no map", true, 0, false}}) {
    std::optional<weather::HandOver> weather = weather_hand_over(*r);
    ASSERT_TRUE(weather.has_value());
    weather->cave_haze = cave_haze::HazeRecord{.active = true, .write_light = c.write};
    weather->cave_haze->light.assign(c.texels, cave_haze::LightTexel{0.5f, 2.0f});
    EXPECT_EQ(cave_haze::takes_light(*weather->cave_haze), c.taken) << c.name;
    timing::take_frame_counts();
    prepare_weather(*r, *weather);
    const timing::FrameCounts counts = timing::take_frame_counts();
    EXPECT_EQ(counts.queue_writes, c.taken ? 1u : 0u) << c.name;
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST(EveryFrameHandOvers, TheWakesAndMirrorAreTheRenderersOwnWithoutWorldPasses) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  r->mirror.enabled = true;
  r->wake.size = 48.0f;
  r->wake.splats.reserve(8);
  const wakes::Splat* storage = r->wake.splats.data();
  wakes::HandOver wakes = wakes_hand_over(*r);
  // The renderer's own record, lent for the step with its storage, and back with what the presenter wrote.
  EXPECT_EQ(wakes.wake.size, 48.0f);
  EXPECT_EQ(wakes.wake.splats.data(), storage);
  wakes.wake.steps = 2;
  prepare_wakes(*r, wakes);
  EXPECT_EQ(r->wake.size, 48.0f);
  EXPECT_EQ(r->wake.steps, 2u);
  EXPECT_EQ(r->wake.splats.data(), storage) << "no frame allocates for the splats";
  // Lavapipe is a CPU adapter: the water step runs the wakes lean, and the mirror's second look from under
  // the water is off there from the wakes' hand-over on, every frame.
  EXPECT_TRUE(wakes.software);
  EXPECT_FALSE(r->mirror.enabled);
}

// The trails presenter's window is its own, kept between frames, and the frame draws the copy the prepare step
// took, world passes or not. A request for a whole clear goes with the copy to the frame's pass and leaves the
// presenter's window, so its next `follow` stamps and fades as over a cleared picture; a clear still owed (a
// new renderer's picture, or a step's whose frame was not drawn) stands whatever the next window asks.
TEST(EveryFrameHandOvers, ThePreparedTrailWindowIsWhatTheFrameDrawsAndItsClearIsTakenOnce) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  TrailWindow window;
  window.follow(10.0, 10.0, 0.0f, true);
  window.stamp({.x = 20.0, .z = 20.0, .along = 0.2f, .across = 0.1f, .depth = 0.5f});
  ASSERT_EQ(window.quads.size(), 1u);
  prepare_trails(*r, window);
  EXPECT_FALSE(window.reset) << "the request went with the copy";
  ASSERT_EQ(r->trail_window.quads.size(), 1u);
  EXPECT_EQ(r->trail_window.quads[0], window.quads[0]);
  EXPECT_EQ(r->trail_window.origin, window.origin);
  EXPECT_TRUE(plan_trail_pass(r->trail_window).clear) << "the new picture's first clear";

  window.follow(10.0, 10.0, 0.0f, true);
  prepare_trails(*r, window);
  EXPECT_FALSE(plan_trail_pass(r->trail_window).clear) << "cleared once, then stamped over";

  window.follow(10.0, 10.0, 0.0f, false);  // marked, then off: the marks go in one whole clear
  ASSERT_TRUE(window.reset);
  prepare_trails(*r, window);
  window.follow(10.0, 10.0, 0.0f, false);
  ASSERT_FALSE(window.reset);
  prepare_trails(*r, window);
  EXPECT_TRUE(plan_trail_pass(r->trail_window).clear) << "the earlier step's request, no frame drawn since";
  EXPECT_FALSE(r->trail_window.active);
}

}  // namespace
}  // namespace ov_render
