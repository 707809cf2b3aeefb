#include "ov_devices/input/pads_native.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_platform::input::pads_native {
namespace {

TEST(PadDisplayName, TrimsIdsAndParenthesisedTails) {
  const struct {
    std::string_view raw;
    std::string_view shown;
  } cases[] = {
      {" 045e-028e-Pad X (USB) ", "Pad X"},
      {"(x)", "Controller"},
      {"", "Controller"},
      {"   ", "Controller"},
      {"045e-028e-Xbox 360 Controller", "Xbox 360 Controller"},
      {"ab-cd-Pad", "ab-cd-Pad"},       // the first dash is not at byte 4
      {"wxyz-0001-Pad", "wxyz-0001-Pad"},  // not hexadecimal digits
      {"BEEF-Pad", "Pad"},               // no second dash: only the id goes
      {"Pad (a) (b)", "Pad (a)"},        // cut at the last "("
      {"Pad)", "Pad)"},
  };
  for (const auto& c : cases) EXPECT_EQ(pad_display_name(c.raw), c.shown) << '"' << c.raw << '"';
}

PadReading reading(std::string_view name) {
  PadReading r;
  r.name = name;
  return r;
}

TEST(PadStateUpdate, TriggersCountFromTheirValueAndNewPadsHaveNoEdges) {
  std::optional<PadState> state;
  PadReading r = reading("Pad");
  r.pressed = 1u << 0;
  r.values[0] = 1.0f;
  EXPECT_TRUE(PadState::update(state, &r));
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->held, 1u);
  EXPECT_EQ(state->pressed, 0u);  // first frame of a pad

  r.values[6] = 0.3f;
  PadState::update(state, &r);
  EXPECT_EQ(state->held & (1u << 6), 0u);
  r.values[6] = 0.5f;  // the library does not count it as pressed, the threshold here does
  PadState::update(state, &r);
  EXPECT_EQ(state->pressed, 1u << 6);
  r.pressed = 0;
  r.values[6] = 0;
  PadState::update(state, &r);
  EXPECT_EQ(state->released, (1u << 0) | (1u << 6));

  PadReading other = reading("Other");
  other.pressed = 1u << 3;
  PadState::update(state, &other);
  EXPECT_EQ(state->name, "Other");
  EXPECT_EQ(state->pressed, 0u);
  EXPECT_EQ(state->released, 0u);

  EXPECT_FALSE(PadState::update(state, nullptr));
  EXPECT_FALSE(state.has_value());
}

TEST(PadStateUpdate, StickActivityStartsAboveHalf) {
  std::optional<PadState> state;
  PadReading r = reading("Pad");
  r.sticks[1] = -0.45f;
  EXPECT_FALSE(PadState::update(state, &r));
  r.sticks[1] = -0.55f;
  EXPECT_TRUE(PadState::update(state, &r));
}

TEST(PadFilters, DeadZonesRescaleWhatIsLeft) {
  EXPECT_EQ(filters::stick(0.05f, 0.05f), (std::array<float, 2>{0, 0}));
  const auto full = filters::stick(1.0f, 0.0f);
  EXPECT_FLOAT_EQ(full[0], 1.0f);
  // Past full deflection (a square stick's corner) nothing is scaled: the capped magnitude gives 1.
  EXPECT_EQ(filters::stick(0.8f, 0.8f), (std::array<float, 2>{0.8f, 0.8f}));
  EXPECT_NEAR(filters::stick(0.55f, 0.0f)[0], 0.5f, 1e-6f);
  EXPECT_EQ(filters::single(-0.1f), 0.0f);
  EXPECT_NEAR(filters::single(-0.55f), -0.5f, 1e-6f);
}

}  // namespace
}  // namespace ov_platform::input::pads_native

// Real SDL with virtual pads: connections, the active pad's choice and an unplug in the middle of a frame.
#include "ov_devices/input.hpp"
#include "ov_devices/testing/sdl_window.hpp"
#include "ov_devices/testing/virtual_pad.hpp"

#include <SDL.h>

namespace ov_platform::input::pads_native {
namespace {

class VirtualPadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::SdlWindow::display_available()) GTEST_SKIP() << "needs an X display (scripts/with-display)";
    window_.emplace();
    input_.emplace(window_->get());
  }
  // Pumps SDL's events and then the input record, as one frame does.
  const InputFrame& frame() {
    window_->pump_until(&*input_, [] { return true; });
    return input_->frame();
  }
  // Frames until `n` pads have been reported connected.
  bool connect(std::size_t n) {
    std::size_t seen = 0;
    return window_->pump_until(&*input_, [&] {
      for (const auto& e : input_->frame().pad_events) seen += e.kind == PadEvent::Kind::Connected;
      return seen >= n;
    });
  }
  std::optional<testing::SdlWindow> window_;
  std::optional<Input> input_;
};

TEST_F(VirtualPadsTest, TheLastPadUsedTakesOverAndAnUnplugHandsBackToTheLowest) {
  testing::VirtualPad pad0("Pad Zero");
  testing::VirtualPad pad1("Pad One");
  ASSERT_TRUE(connect(2));
  ASSERT_TRUE(frame().pad_state.has_value());
  EXPECT_EQ(frame().pad_state->name, "Pad Zero");  // the lowest connected pad while nobody plays

  pad1.set_button(SDL_CONTROLLER_BUTTON_A, true);
  const InputFrame& f1 = frame();
  EXPECT_EQ(f1.pad_state->name, "Pad One");
  EXPECT_EQ(f1.last_device, InputDevice::Gamepad);
  EXPECT_EQ(f1.pad_state->pressed, 0u);  // the first frame of a pad has no edges

  pad0.set_button(SDL_CONTROLLER_BUTTON_B, true);  // both in use: the active pad stays
  EXPECT_EQ(frame().pad_state->name, "Pad One");
  pad1.set_button(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_EQ(frame().pad_state->name, "Pad Zero");  // pad 0 used alone takes over

  pad1.set_button(SDL_CONTROLLER_BUTTON_A, true);  // both in use with pad 0 active: pad 1 takes over
  EXPECT_EQ(frame().pad_state->name, "Pad One");

  pad1.unplug();
  std::vector<PadEvent> events;
  ASSERT_TRUE(window_->pump_until(&*input_, [&] {
    const InputFrame& f = input_->frame();
    events.insert(events.end(), f.pad_events.begin(), f.pad_events.end());
    return !f.pad_events.empty();
  }));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, PadEvent::Kind::Disconnected);
  EXPECT_EQ(events[0].name, "Pad One");
  const auto& state = input_->frame().pad_state;
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->name, "Pad Zero");
  EXPECT_EQ(state->held, 1u << static_cast<unsigned>(PadButton::East));
}

TEST_F(VirtualPadsTest, SticksAreFilteredAndPointUp) {
  testing::VirtualPad pad("Stick Pad");
  ASSERT_TRUE(connect(1));
  pad.set_axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // full up in SDL's terms
  pad.set_axis(SDL_CONTROLLER_AXIS_RIGHTX, 2000);   // inside the dead zone
  pad.set_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  const InputFrame& f = frame();
  ASSERT_TRUE(f.pad_state.has_value());
  EXPECT_FLOAT_EQ(f.pad_state->sticks[1], 1.0f);
  EXPECT_EQ(f.pad_state->sticks[2], 0.0f);
  EXPECT_FLOAT_EQ(f.pad_state->values[6], 1.0f);
  EXPECT_NE(f.pad_state->held & (1u << static_cast<unsigned>(PadButton::LeftTrigger)), 0u);
}

}  // namespace
}  // namespace ov_platform::input::pads_native
