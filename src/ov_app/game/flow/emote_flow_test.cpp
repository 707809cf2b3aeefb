// An emote in play on the sample world, through the play flow: the wheel's pick goes out with the next tick,
// the simulation starts the knight's social act, and the first-person camera draws out behind him while it
// runs and comes back into his eye when it ends.
#include "ov_app/game/flow/flow.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/in_play.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace ov_app::play::flow {
namespace {

constexpr double kEmoteFrame = 1.0 / 30.0;  // one tick a frame

// A game in play on the sample world, the knight standing where the world starts him, in first person.
class EmoteFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ov_world::sample::write_sample_world(data_.path());
    game_ = std::make_unique<GameState>();
    testing::enter_play(*game_, data_.path());
    frames(10);
  }

  sim_host::SimHost& host() { return game_->play_world.resource_mut<sim_host::SimHost>(); }
  std::uint8_t act() {
    const auto* social = ov_sim::find_entity(host().sim.world, host().player)->get<ov_sim::belongings::Social>();
    return social != nullptr ? social->act : ov_sim::belongings::kNoAct;
  }
  // How far the camera stands from the knight's feet, along the ground.
  double camera_out() {
    const CameraState& camera = game_->play.camera;
    const std::array<double, 3>& me = game_->play.shown_view.pos;
    return std::hypot(camera.pose.pos[0] - me[0], camera.pose.pos[2] - me[2]);
  }
  void frames(int n) {
    for (int k = 0; k < n; ++k) run(*game_, kEmoteFrame, &game_->input, 1280.0f, 720.0f);
  }

  ov_platform::testing::ScratchDir data_;
  std::unique_ptr<GameState> game_;
};

TEST_F(EmoteFlow, AWaveDrawsTheFirstPersonCameraOutBehindTheKnightAndItsEndBringsItBack) {
  ASSERT_FALSE(game_->live_settings.third_person);
  ASSERT_EQ(act(), ov_sim::belongings::kNoAct);
  EXPECT_LT(camera_out(), 0.2) << "first person: the camera at his eye";
  game_->controls.requests.emote = 0;  // Wave, as the wheel picks it
  frames(1);
  ASSERT_NE(act(), ov_sim::belongings::kNoAct) << "the tick started his wave";
  EXPECT_GT(game_->play.camera.emote_blend, 0.0);
  bool seen_out = false;
  for (int k = 0; k < 300 && act() != ov_sim::belongings::kNoAct; ++k) {
    frames(1);
    seen_out = seen_out || (game_->play.camera.third_person && camera_out() > 1.0);
  }
  EXPECT_TRUE(seen_out) << "his wave is seen from behind him while it runs";
  ASSERT_EQ(act(), ov_sim::belongings::kNoAct) << "the wave ends of itself";
  frames(30);
  EXPECT_EQ(game_->play.camera.emote_blend, 0.0);
  EXPECT_FALSE(game_->play.camera.third_person);
  EXPECT_LT(camera_out(), 0.2) << "back in his eye";
}

}  // namespace
}  // namespace ov_app::play::flow
