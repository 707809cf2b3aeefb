/*
 * Checks how a rumble request becomes motor strengths and a tick count, first as plain arithmetic,
 * then as the commands a virtual SDL pad receives through `Input::rumble`. The table tests call
 * `rumble_params` directly and need no display. The pad tests share a fixture that opens a window
 * and an input record, and those that use a pad pump frames until one is active, since a request
 * without an active pad is dropped.
 */
#include "ov_devices/haptics.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ov_platform::haptics {
namespace {

TEST(RumbleParams, DurationsBecomeTicksOfFiftyMilliseconds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A started tick counts in full: 0.12 s is 2.4 ticks and gives 3. The result stays within 1 to
  // 100, and NaN gives 1. 51 ms needs a second tick but 50.1 ms does not, so a fraction of a
  // millisecond opens no new tick.
  const struct {
    float duration;
    std::uint32_t ticks;
  } cases[] = {{0.12f, 3}, {12.0f, 100}, {-1.0f, 1}, {0.0f, 1}, {nan, 1}, {0.05f, 1}, {0.051f, 2}, {0.0501f, 1}, {0.0004f, 1}};
  for (const auto& c : cases) EXPECT_EQ(rumble_params({c.duration, 0, 0}).ticks, c.ticks) << c.duration;
}

TEST(RumbleParams, StrengthsAreKeptInRangeAndTruncated) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Half strength is 32767.5 of 65535 and loses its fraction; NaN counts as no strength.
  const struct {
    float strength;
    std::uint16_t motor;
  } cases[] = {{0.5f, 32767}, {-1.0f, 0}, {2.0f, 65535}, {nan, 0}, {1.0f, 65535}};
  for (const auto& c : cases) {
    const RumbleParams p = rumble_params({1.0f, c.strength, c.strength});
    EXPECT_EQ(p.strong, c.motor) << c.strength;
    EXPECT_EQ(p.weak, c.motor) << c.strength;
  }
}

}  // namespace
}  // namespace ov_platform::haptics

// Rumble on virtual SDL pads: a request replaced, then expired, and a pad without force feedback.
#include "ov_devices/input.hpp"
#include "ov_devices/testing/sdl_window.hpp"
#include "ov_devices/testing/virtual_pad.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <SDL.h>

namespace ov_platform::haptics {
namespace {

using Rumbles = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

class RumbleOnPadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::SdlWindow::display_available()) GTEST_SKIP() << "needs an X display (scripts/with-display)";
    window_.emplace();
    input_.emplace(window_->get());
  }
  // Frames until the record has an active pad.
  bool activate() {
    return window_->pump_until(&*input_, [&] { return input_->frame().pad_state.has_value(); });
  }
  // The input record borrows the window, so it is declared second and destroyed first.
  std::optional<testing::SdlWindow> window_;
  std::optional<input::Input> input_;
};

TEST_F(RumbleOnPadsTest, ANewRequestReplacesTheOldOneWhichThenExpires) {
  testing::VirtualPad pad("Rumble Pad");
  ASSERT_TRUE(activate());
  // The zero pair expected between the two requests comes from dropping the first effect.
  input_->rumble({5.0f, 0.5f, 1.0f});
  input_->rumble({0.12f, 1.0f, 0.25f});
  EXPECT_EQ(pad.rumbles(), (Rumbles{{32767, 65535}, {0, 0}, {65535, 16383}}));
  // 3 ticks of 50 ms: SDL stops the motors itself once they run out.
  ASSERT_TRUE(window_->pump_until(&*input_, [&] { return pad.rumbles().size() == 4; }));
  EXPECT_EQ(pad.rumbles().back(), (std::pair<std::uint16_t, std::uint16_t>{0, 0}));
}

TEST_F(RumbleOnPadsTest, APadWithoutForceFeedbackPlaysNothing) {
  testing::VirtualPad pad("Plain Pad", /*rumble=*/false);
  ASSERT_TRUE(activate());
  testing::CapturingLogger log;
  input_->rumble({1.0f, 1.0f, 1.0f});
  // The force feedback check returns before SDL is asked, so there is no refusal to log.
  EXPECT_TRUE(log.records().empty());
}

TEST_F(RumbleOnPadsTest, APadWithoutForceFeedbackTakingOverEndsTheHeldEffect) {
  testing::VirtualPad strong("Rumble Pad");
  testing::VirtualPad plain("Plain Pad", /*rumble=*/false);
  ASSERT_TRUE(activate());
  input_->rumble({5.0f, 1.0f, 1.0f});
  ASSERT_EQ(strong.rumbles().size(), 1u);
  // A button press makes the plain pad the active one.
  plain.set_button(SDL_CONTROLLER_BUTTON_A, true);
  ASSERT_TRUE(window_->pump_until(&*input_, [&] { return input_->frame().pad_state->name == "Plain Pad"; }));
  // This request plays nothing, yet it still drops the effect held on the first pad, which sends
  // that pad its zero pair.
  input_->rumble({1.0f, 1.0f, 1.0f});
  EXPECT_EQ(strong.rumbles().back(), (std::pair<std::uint16_t, std::uint16_t>{0, 0}));
}

TEST_F(RumbleOnPadsTest, NoPadsNothingHappens) {
  testing::CapturingLogger log;
  input_->rumble({1.0f, 1.0f, 1.0f});
  EXPECT_TRUE(log.records().empty());
}

}  // namespace
}  // namespace ov_platform::haptics
