// A phone held upright holds the game in the play flow's frame: its offline world, its controls and its menu
// page wait behind the turn hint.
#include "ov_app/game/flow/flow.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/play/menus.hpp"
#include "ov_app/testing/in_play.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace ov_app::play::flow {
namespace {

using ov_platform::input::InputDevice;

// The sample world's view world in play, the pointer captured, on a 1280 × 720 window until the test turns it.
class UprightPhone : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ov_world::sample::write_sample_world(data_->path()); }
  static void TearDownTestSuite() { data_.reset(); }

  void SetUp() override { ov_app::testing::enter_play(*game_, data_->path()); }

  // One frame on the window as it is held.
  FrameOutcome frame() { return run(*game_, 1.0 / 30.0, &game_->input, window_[0], window_[1]); }

  static inline std::unique_ptr<ov_platform::testing::ScratchDir> data_ =
      std::make_unique<ov_platform::testing::ScratchDir>();
  std::unique_ptr<GameState> game_ = std::make_unique<GameState>();
  std::array<float, 2> window_ = {1280.0f, 720.0f};
};

// A phone held upright on a touch screen: the offline world does not advance, the controls are held and the
// pause page stays as it was behind the turn hint, though the play view has the focus; turned on its side,
// the game goes on and the page gives way to the controls.
TEST_F(UprightPhone, APhoneHeldUprightHoldsTheGameAndKeepsItsPage) {
  ov_platform::input::InputFrame& in = game_->input;
  in.last_device = InputDevice::Touch;
  in.grabbed = false;  // no focus: the pause page comes over the game
  frame();
  ASSERT_EQ(game_->play.pages, std::vector<MenuPage>{MenuPage::Pause});
  ASSERT_GT(frame().ticks, 0u) << "the offline world goes on behind the page";

  in.grabbed = true;  // the focus back, as the page's resume would give it
  window_ = {390.0f, 844.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(frame().ticks, 0u) << "frame " << i << ": upright, the world waits";
    EXPECT_FALSE(game_->play.last_controls);
    EXPECT_EQ(game_->play.pages, std::vector<MenuPage>{MenuPage::Pause}) << "the page is kept";
  }
  EXPECT_TRUE(game_->play.hud.phone_hint);
  EXPECT_GT(game_->play.hud.phone_clock, 0.0) << "the turn hint is timed";

  window_ = {844.0f, 390.0f};
  const FrameOutcome turned = frame();
  EXPECT_FALSE(game_->play.hud.phone_hint);
  EXPECT_GT(turned.ticks, 0u) << "on its side the world goes on";
  EXPECT_TRUE(game_->play.last_controls);
  EXPECT_TRUE(game_->play.pages.empty()) << "the controls are the player's again";
}

// On the title the menus wait too while the phone is upright, and run again once it is turned.
TEST_F(UprightPhone, TheTitlesPagesWaitWhileThePhoneIsUpright) {
  game_->input.last_device = InputDevice::Touch;
  game_->play.mode = AppMode::Menu;
  game_->play.pages.assign(1, MenuPage::Main);
  game_->play.menu_frames = 0;
  window_ = {390.0f, 844.0f};
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(game_->play.menu_frames, 0u) << "no menu frame ran";
  EXPECT_EQ(game_->play.pages, std::vector<MenuPage>{MenuPage::Main});
  window_ = {844.0f, 390.0f};
  frame();
  EXPECT_EQ(game_->play.menu_frames, 1u);
}

}  // namespace
}  // namespace ov_app::play::flow
