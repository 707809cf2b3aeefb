// What the play flow reads of riding from the frame's views: whether the player rides, and whether a horse
// about can be called, which the touch controls show as the call-horse button.
#include "ov_app/game/flow/flow.hpp"

#include "ov_app/controls/hud_layout.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/in_play.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov_app::play::flow {
namespace {

using hud_layout::ButtonId;
using ov_sim::view::EntityView;

constexpr std::uint32_t kPlayer = 5;

EntityView knight(std::uint32_t id, std::uint32_t horse) {
  EntityView v;
  v.id = id;
  v.kind = ov_sim::components::kKindPlayer;
  v.state = 0;
  v.partner = horse;
  return v;
}

EntityView horse(std::uint32_t id, std::uint32_t rider) {
  EntityView v;
  v.id = id;
  v.kind = ov_sim::components::kKindHorse;
  v.horse_state = rider != 0 ? ov_sim::riding::kModeRidden : ov_sim::riding::kModeStand;
  v.partner = rider;
  return v;
}

bool shows(const hud_layout::TouchState& touch, ButtonId id) {
  const hud_layout::Layout layout = hud_layout::hud_layout(touch, 1280.0f, 720.0f, 1.0f);
  return std::ranges::any_of(layout.all(), [&](const hud_layout::TouchButton& b) { return b.id == id; });
}

TEST(FlowRidingTest, AHorseThatNoOneRidesCanBeCalledAndTheTouchControlsShowTheButton) {
  const struct {
    const char* situation;
    std::vector<EntityView> views;
    bool riding;
    bool callable;
  } cases[] = {
      {"no horse", {knight(kPlayer, 0)}, false, false},
      {"his horse stands by", {knight(kPlayer, 0), horse(7, 0)}, false, true},
      {"he rides it", {knight(kPlayer, 7), horse(7, kPlayer)}, true, false},
      {"another knight rides the only horse", {knight(kPlayer, 0), knight(6, 7), horse(7, 6)}, false, false},
      {"he rides one, another stands by", {knight(kPlayer, 7), horse(7, kPlayer), horse(8, 0)}, true, true},
      {"his mount out of view", {knight(kPlayer, 7)}, false, false},
  };
  for (const auto& c : cases) {
    PlayState play;
    hud_layout::TouchState touch;
    riding_from_views(play, touch, c.views, kPlayer);
    EXPECT_EQ(play.riding, c.riding) << c.situation;
    EXPECT_EQ(touch.horse_callable, c.callable) << c.situation;
    EXPECT_EQ(play.mount.has_value(), c.riding) << c.situation;
    // The frame's controls copy the riding flag into the touch state; the layout then shows the call button
    // only on foot, and the gait button in the block button's place while riding.
    touch.riding = play.riding;
    EXPECT_EQ(shows(touch, ButtonId::CallHorse), c.callable && !c.riding) << c.situation;
    EXPECT_EQ(shows(touch, ButtonId::Gait), c.riding) << c.situation;
  }
}

// In play a horse given to the knight, standing beside him, puts the call-horse button on the touch controls.
TEST(FlowRidingTest, InPlayTheKnightsHorseBesideHimCanBeCalled) {
  ov_platform::testing::ScratchDir data;
  ov_world::sample::write_sample_world(data.path());
  auto game = std::make_unique<GameState>();
  testing::enter_play(*game, data.path());
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) run(*game, 1.0 / 30.0, &game->input, 1280.0f, 720.0f);
  };
  frames(2);
  EXPECT_FALSE(game->controls.touch.horse_callable) << "no horse yet";
  sim_host::SimHost& host = game->play_world.resource_mut<sim_host::SimHost>();
  const ov_sim::components::Body& body =
      *ov_sim::find_entity(host.sim.world, host.player)->get<ov_sim::components::Body>();
  ov_sim::give_horse(host.sim.world, ov_sim::spawn_horse(host.sim.world, body.x - 2.2, body.z + 1.6, 0.0), host.player);
  frames(2);
  EXPECT_TRUE(game->play.horse_about);
  EXPECT_FALSE(game->play.riding);
  EXPECT_TRUE(game->controls.touch.horse_callable);
  EXPECT_TRUE(shows(game->controls.touch, ButtonId::CallHorse));
}

// Mounted in play, the first-person eye sits 0.34 m out to the left of the horse the knight rides, as the
// horse's view faces (-sin h, -cos h).
TEST(FlowRidingTest, InTheSaddleTheEyeSitsOutToTheLeftOfTheHorse) {
  ov_platform::testing::ScratchDir data;
  ov_world::sample::write_sample_world(data.path());
  auto game = std::make_unique<GameState>();
  testing::enter_play(*game, data.path());
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) run(*game, 1.0 / 30.0, &game->input, 1280.0f, 720.0f);
  };
  frames(2);
  sim_host::SimHost& host = game->play_world.resource_mut<sim_host::SimHost>();
  ov_ecs::World& sim = host.sim.world;
  const ov_sim::components::Body body = *ov_sim::find_entity(sim, host.player)->get<ov_sim::components::Body>();
  const std::uint32_t horse = ov_sim::spawn_horse(sim, body.x, body.z, 0.9);
  ov_sim::give_horse(sim, horse, host.player);
  *ov_sim::find_entity_mut(sim, host.player)->get_mut<ov_sim::riding::Rider>() = ov_sim::riding::Rider{.horse = horse};
  ov_sim::riding::Horse& ridden = *ov_sim::find_entity_mut(sim, horse)->get_mut<ov_sim::riding::Horse>();
  ridden.rider = host.player;
  ridden.mode = ov_sim::riding::kModeRidden;
  frames(3);
  ASSERT_TRUE(game->play.riding);
  ASSERT_TRUE(game->play.mount.has_value());
  const double h = game->play.mount->heading;
  const CameraPose& pose = game->play.camera.pose;
  const EntityView& me = game->play.shown_view;
  EXPECT_NEAR(pose.pos[0] - me.pos[0], -0.34 * std::cos(h), 1e-6);
  EXPECT_NEAR(pose.pos[2] - me.pos[2], 0.34 * std::sin(h), 1e-6);
}

}  // namespace
}  // namespace ov_app::play::flow
