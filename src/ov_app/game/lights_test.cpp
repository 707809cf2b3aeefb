#include "ov_app/game/lights.hpp"

#include "ov_app/game/step.hpp"
#include "ov_app/game/sync_view.hpp"
#include "ov_app/present/lights/lamps.hpp"
#include "ov_app/testing/sync_frame_game.hpp"
#include "ov_render/face/view.hpp"

#include <gtest/gtest.h>

namespace ov_app::game {
namespace {

using lights::Lamp;
using lights::LightSet;

class LightsToTheFrame : public testing::SyncFrameGame {};

TEST_F(LightsToTheFrame, TheViewTakesTheLampsAndWindowsTheSelectionChoseThisFrame) {
  LightSet& set = game_.play_world.resource_mut<LightSet>();
  set.file_lamps = {Lamp{.x = 12.0, .y = 3.0, .z = -4.0, .flame = false}, Lamp{.x = 70.0, .y = 1.0, .z = 0.0, .flame = true}};
  lights::lights_setup(set);
  lights::LampInputs at_midnight;
  at_midnight.time_of_day = 0.73;
  at_midnight.origin = {2.0, 1.0, -1.0};
  lights::select_lamps_at(set, at_midnight);

  SyncInput input;
  fill_view(game_, ov_render::view_hand_over(*renderer_), input);
  const ov_render::FrameLight& light = input.frame.light;
  // The lamp 13 m away is lit by night, relative to the origin and 0.2 m under its point; the flame is beyond 55 m.
  EXPECT_EQ(light.lamps[0], (ov_render::Vec4{10.0f, 1.8f, -3.0f, 9.0f}));
  EXPECT_GT(light.lamp_colors[0][0], 0.0f);
  EXPECT_EQ(light.lamp_colors[0], set.block.lamp_colors[0]);
  for (std::size_t k = 1; k < light.lamps.size(); ++k) EXPECT_EQ(light.lamp_colors[k], (ov_render::Vec4{})) << k;
  // Windows: night 1, no gloom, hour 24, every lamp lit; then the sleepers' share and the gloom's.
  EXPECT_EQ(light.windows, (ov_render::Vec4{1.0f, 0.0f, 24.0f, 1.0f}));
  EXPECT_EQ(light.windows2, (std::array<float, 2>{0.12f, 0.42f}));
}

}  // namespace
}  // namespace ov_app::game
