// The renderer's hand-overs to the water's and the air's presenters: the world passes' ones exist only once
// the world passes are in (none while none is built, none while a build runs), and each hands the renderer's
// own records, not copies, so that what a presenter writes is what the frame draws.
#include "ov_render/frame/water_hand_over.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/weather_hand_over.hpp"
#include "ov_render/frame/details/world/slot.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <memory>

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
  const std::optional<water::HandOver> water = water_hand_over(*r);
  ASSERT_TRUE(water.has_value());
  EXPECT_EQ(&water->uploads, &r->uploads);
  EXPECT_EQ(&water->pass, &passes.water);
  EXPECT_EQ(&water->falls, &passes.falls);
  EXPECT_EQ(&water->hull_mask, &passes.hull_mask);
  const std::optional<pools::HandOver> pools = pools_hand_over(*r);
  ASSERT_TRUE(pools.has_value());
  EXPECT_FALSE(pools->drawn()) << "a pools pass without its pipeline draws none";
  pools->hand_pools({.glow = 0.4f});
  EXPECT_EQ(passes.pools.glow, 0.4f) << "the record lands in the installed pass";
  const std::optional<weather::HandOver> weather = weather_hand_over(*r);
  ASSERT_TRUE(weather.has_value());
  EXPECT_EQ(weather->made(), passes.weather.made);
  EXPECT_EQ(weather->made(), passes.weather.made);
  cave_haze::HazeRecord haze{.corner = {3.0f, -2.0f}, .active = true};
  EXPECT_FALSE(weather->hand_cave_haze(haze)) << "no light map to write";
  EXPECT_EQ(passes.cave_haze.corner, (std::array<float, 2>{3.0f, -2.0f})) << "the record lands in the installed pass";
  EXPECT_TRUE(passes.cave_haze.active);
  mist::MistState mist;
  mist.banks = 3;
  weather->hand_mist(mist);
  EXPECT_EQ(passes.weather.mist_state.banks, 3u);
}

TEST(EveryFrameHandOvers, TheWakesMirrorAndTrailsAreTheRenderersOwnWithoutWorldPasses) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  r->mirror.enabled = true;
  const wakes::HandOver wakes = wakes_hand_over(*r);
  EXPECT_EQ(&wakes.wake, &r->wake);
  // Lavapipe is a CPU adapter: the water step runs the wakes lean, and the mirror's second look from under
  // the water is off there from the wakes' hand-over on, every frame.
  EXPECT_TRUE(wakes.software);
  EXPECT_FALSE(r->mirror.enabled);
  EXPECT_EQ(&trails_hand_over(*r), &r->trail_window);
}

}  // namespace
}  // namespace ov_render
