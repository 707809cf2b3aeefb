/*
 * Drives `touch_input` with hand-made touch reports on a 1280 by 720 screen at scale 1, so that
 * pixels equal interface units. A `Screen` carries the touch and action states from one `run` to
 * the next, as the game does between frames. Button positions are asked from the layout rather
 * than written down, so most cases hold if the buttons move; the layout case pins sizes, order and
 * a few positions.
 */
#include "ov_app/play/touch_input.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_app::play::touch_input {
namespace {

using hud_layout::ButtonId;
using input_map::Action;
using input_map::bit;
using ov_platform::input::TouchPhase;
using ov_platform::input::TouchReport;

constexpr float kW = 1280.0f;
constexpr float kH = 720.0f;

// Each `run` is one frame. `presses` holds the last frame's result only, so a check must come
// before the next `run`.
struct Screen {
  hud_layout::TouchState touch;
  ov_app::controls::action_input::ActionState state;
  TouchPresses presses;
  settings::PlaySettings settings;
  ov_app::controls::action_input::FrameContext frame;

  void run(std::vector<TouchReport> touches) {
    touch_input(touch, state, presses, touches, 1.0, settings, frame, kW, kH);
  }
  // The layout depends on the touch state, so flags such as `riding` must be set before asking for
  // a button that needs them. A missing button fails the test and gives back an empty one.
  hud_layout::TouchButton button(ButtonId id) const {
    const hud_layout::Layout layout = hud_layout::hud_layout(touch, kW, kH, 1.0f);
    for (const auto& b : layout.all()) {
      if (b.id == id) return b;
    }
    ADD_FAILURE() << "no button " << static_cast<int>(id);
    return {};
  }
};

// The movement defaults to 0 because only look drags read it; the stick works from positions.
TouchReport report(std::uint64_t id, float x, float y, TouchPhase phase, float dx = 0, float dy = 0) {
  return {id, {x, y}, {x, y}, {dx, dy}, phase};
}

// At the large size the factor 1.22 turns the attack radius of 46 into 56.12, while the pause
// button keeps its 23. The second half checks the order: Gait replaces Block when riding, Talk
// comes last, and the call button takes index 7, moving Pause along.
TEST(HudLayoutTest, RoundButtonsScaleAndTopButtonsDoNot) {
  hud_layout::TouchState touch;
  const auto large = hud_layout::hud_layout(touch, kW, kH, hud_layout::size_factor(settings::TouchButtonSize::Large));
  EXPECT_FLOAT_EQ(large.buttons[0].radius, 56.12f);
  EXPECT_FLOAT_EQ(large.buttons[0].x, kW - 18.0f - 46.0f * 1.22f);
  EXPECT_EQ(large.buttons[1].id, ButtonId::Block);
  EXPECT_EQ(large.count, 15u);
  EXPECT_EQ(large.buttons[7].id, ButtonId::Pause);
  EXPECT_FLOAT_EQ(large.buttons[7].radius, 23.0f);
  EXPECT_FLOAT_EQ(large.buttons[12].x, kW - 305.0f);

  touch.riding = true;
  touch.talk_button = true;
  touch.button_touches.push_back({7, {0, 0}, ButtonId::Gait});
  const auto riding = hud_layout::hud_layout(touch, kW, kH, 1.0f);
  EXPECT_EQ(riding.buttons[1].id, ButtonId::Gait);
  EXPECT_EQ(riding.buttons[1].lit, 1);
  EXPECT_EQ(riding.buttons[riding.count - 1].id, ButtonId::Talk);
  touch.riding = false;
  touch.horse_callable = true;
  EXPECT_EQ(hud_layout::hud_layout(touch, kW, kH, 1.0f).buttons[7].id, ButtonId::CallHorse);
}

// An offset of 7 over a reach of 56 is 0.125, just past the dead zone, and 6 is 0.107, just inside
// it. The offset of 200 is beyond the reach and must count as exactly 1.
TEST(TouchInputTest, StickMovesWithADeadZoneAndRunsAtTheRim) {
  const StickMove slow = stick_move({7.0f, 0.0f}, 56.0f);
  EXPECT_NEAR(slow.movement[0], (0.125 - 0.12) / 0.88, 1e-9);
  EXPECT_FALSE(slow.run);
  EXPECT_EQ(stick_move({6.0f, 0.0f}, 56.0f).movement, (std::array{0.0, 0.0}));
  const StickMove full = stick_move({0.0f, -200.0f}, 56.0f);
  EXPECT_DOUBLE_EQ(full.movement[1], 1.0);
  EXPECT_TRUE(full.run);

  Screen s;
  s.run({report(1, 100, 500, TouchPhase::Started)});
  s.run({report(1, 100, 300, TouchPhase::Moved)});
  EXPECT_TRUE(s.touch.stick_active);
  EXPECT_EQ(s.touch.stick_origin, (std::array{100.0f, 500.0f}));
  EXPECT_FLOAT_EQ(s.touch.knob[1], -56.0f);
  EXPECT_DOUBLE_EQ(s.touch.movement[1], 1.0);
  // x = 150 lies in the stick's area, which ends at 0.42 * 1280 = 537.6, so only the stick being
  // taken sends this touch to the look.
  s.run({report(2, 150, 500, TouchPhase::Started)});
  EXPECT_EQ(s.touch.look_touches, std::vector<std::uint64_t>{2}) << "a second stick touch looks";
  s.run({report(1, 100, 300, TouchPhase::Ended)});
  EXPECT_FALSE(s.touch.stick_active);
  EXPECT_EQ(s.touch.movement, (std::array{0.0, 0.0}));
}

// Both touches start in the stick's area and would otherwise take the stick and the look. The
// first one's position is kept, not the second's.
TEST(TouchInputTest, InterfaceRectanglesTakeTheirTouches) {
  Screen s;
  s.touch.interface_rects.push_back({50, 450, 200, 100});
  s.run({report(1, 100, 500, TouchPhase::Started), report(2, 120, 500, TouchPhase::Started)});
  EXPECT_FALSE(s.touch.stick_active);
  EXPECT_TRUE(s.touch.look_touches.empty());
  EXPECT_EQ(s.presses.interface_press, (std::array{100.0f, 500.0f}));
}

TEST(TouchInputTest, ButtonsPressAndRelease) {
  Screen s;
  const auto attack = s.button(ButtonId::Attack);
  s.run({report(1, attack.x, attack.y, TouchPhase::Started)});
  EXPECT_TRUE(s.touch.attack);
  EXPECT_EQ(s.state.pressed, bit(Action::Attack));
  EXPECT_TRUE(s.presses.used);
  s.run({report(1, attack.x, attack.y, TouchPhase::Ended)});
  EXPECT_FALSE(s.touch.attack);

  // Chat acts on release, and only inside its circle: a finger that slides 40 units away cancels
  // it.
  const auto chat = s.button(ButtonId::Chat);
  s.run({report(2, chat.x, chat.y, TouchPhase::Started)});
  s.run({report(2, chat.x + 40, chat.y, TouchPhase::Ended)});
  EXPECT_FALSE(s.presses.chat) << "released outside its circle";
  s.run({report(3, chat.x, chat.y, TouchPhase::Started)});
  s.run({report(3, chat.x, chat.y, TouchPhase::Ended)});
  EXPECT_TRUE(s.presses.chat);

  const auto item = s.button(ButtonId::Item);
  s.run({report(4, item.x, item.y, TouchPhase::Started)});
  // 30 units sideways passes the swipe length of 24. The 200 units down are ignored, as is the
  // release outside the button.
  s.run({report(4, item.x + 30, item.y + 200, TouchPhase::Ended)});
  EXPECT_TRUE(s.presses.next_item) << "a swipe anywhere still acts";
}

// The frame with the press already counts 0.1 s, so the five empty frames reach 0.2 to 0.6 and
// pass 0.55 in the last. The release then must not switch the view as well.
TEST(TouchInputTest, CameraLongPressGivesTheShowcaseOnce) {
  Screen s;
  s.frame.dt = 0.1;
  const auto camera = s.button(ButtonId::Camera);
  s.run({report(1, camera.x, camera.y, TouchPhase::Started)});
  int showcases = 0;
  for (int i = 0; i < 5; ++i) {
    s.run({});
    showcases += s.presses.showcase;
  }
  EXPECT_EQ(showcases, 1);
  s.run({report(1, camera.x, camera.y, TouchPhase::Ended)});
  EXPECT_FALSE(s.presses.third_person);
}

// The first tap gives gait 1 and the second, 0.25 s later, gives 2. Lifting the finger between
// them must leave the gait as it is.
TEST(TouchInputTest, GaitTapsDoubleWithinTheDoubleTapTime) {
  Screen s;
  s.touch.riding = true;
  const auto gait = s.button(ButtonId::Gait);
  for (const double at : {1.0, 1.25}) {
    s.frame.clock = at;
    s.run({report(1, gait.x, gait.y, TouchPhase::Started)});
    s.run({report(1, gait.x, gait.y, TouchPhase::Ended)});
  }
  EXPECT_EQ(s.touch.gait, 2);
}

}  // namespace
}  // namespace ov_app::play::touch_input
