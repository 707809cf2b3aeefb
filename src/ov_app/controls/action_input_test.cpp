/*
 * Drives the action input frame by frame through a small fixture and checks the state and screen
 * presses it leaves behind. The fixture keeps its state, input and frame context between runs, so
 * a test can show what lasts from one frame to the next, such as unconsumed presses, latches and
 * leftover wheel movement. No tick runs here: `pressed` and the weapon's changed flag stay set
 * unless a test clears them, and `current_slot` moves only when a test sets it.
 */
#include "ov_app/controls/action_input.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_app::controls::action_input {
namespace {

using play::input_map::Action;
using play::input_map::bit;
using ov_platform::input::InputFrame;
using ov_platform::input::keys::code;
using ov_platform::input::keys::Key;
using ov_platform::input::pads_native::PadState;

// One frame of the action input over a state kept between frames.
struct Player {
  ActionState state;
  ScreenPresses presses;
  InputFrame input;
  play::input_map::KeyMap map = play::input_map::default_key_map();
  play::settings::PlaySettings settings;
  FrameContext frame;

  // Only the key lists are replaced on each run. Buttons, mouse motion, wheel and pad state stay
  // as last set, so a second run repeats them as new input.
  void run(std::vector<Key> down = {}, std::vector<Key> held = {}) {
    input.keys_pressed.clear();
    input.keys_held.clear();
    for (Key k : down) input.keys_pressed.push_back(code(k));
    for (Key k : held) input.keys_held.push_back(code(k));
    action_input(state, presses, input, map, settings, frame);
    // The time step is 0 by default, so the clock stands still unless a test sets `dt` or the
    // clock itself.
    frame.clock += frame.dt;
  }
};

TEST(ActionInputTest, PressesAndHoldsGoThroughTheKeyMap) {
  Player p;
  p.run({Key::Space, Key::KeyW}, {Key::Space, Key::KeyW, Key::ArrowRight});
  // Forward went down too but is missing here: it is not one of the presses kept for the ticks and
  // shows only in the held mask and the frame's actions.
  EXPECT_EQ(p.state.pressed, bit(Action::Jump));
  EXPECT_EQ(p.state.held, bit(Action::Jump) | bit(Action::Forward) | bit(Action::Right));
  EXPECT_EQ(p.presses.actions, bit(Action::Jump) | bit(Action::Forward));

  p.input.buttons_pressed = ov_platform::input::kLeftButton;
  p.input.buttons_held = ov_platform::input::kLeftButton | ov_platform::input::kRightButton;
  p.run();
  EXPECT_EQ(p.state.pressed, bit(Action::Jump) | bit(Action::Attack)) << "the ticks have not consumed the jump";
  EXPECT_EQ(p.state.held, bit(Action::Attack) | bit(Action::Block));
}

TEST(ActionInputTest, WithTheControlsHeldOnlyMuteAndTheFramePressesCount) {
  Player p;
  p.frame.controls = false;
  p.input.mouse_motion = {100.0f, 0.0f};
  p.run({Key::KeyN, Key::Space, Key::Digit3, Key::KeyP}, {Key::KeyW});
  EXPECT_TRUE(p.presses.mute);
  EXPECT_EQ(p.presses.actions, bit(Action::Mute) | bit(Action::Jump) | bit(Action::Weapon3) | bit(Action::ThirdPerson));
  // Space reached `presses.actions` above, yet nothing may be left for a tick to act on later.
  EXPECT_EQ(p.state.pressed, 0u);
  EXPECT_EQ(p.state.held, 0u);
  EXPECT_FALSE(p.state.weapon.chosen);
  EXPECT_FALSE(p.presses.third_person);
  EXPECT_EQ(p.state.yaw, 0.0);
}

TEST(ActionInputTest, SprintDoubleTap) {
  // The two gaps sit on either side of the limit, which itself still counts as a double tap.
  for (const auto& [gap, twice] : {std::pair{0.35, true}, std::pair{0.36, false}}) {
    Player p;
    p.frame.clock = 0.0;
    p.run({Key::ShiftLeft});
    EXPECT_FALSE(p.state.sprint_double_tap);
    p.frame.clock = gap;
    p.run({Key::ShiftLeft});
    EXPECT_EQ(p.state.sprint_double_tap, twice) << gap;
  }
}

TEST(ActionInputTest, ToggleModes) {
  Player p;
  p.settings.sprint_mode = play::settings::PressMode::Toggle;
  p.settings.crouch_mode = play::settings::PressMode::Toggle;
  // W has to be held here, since the sprint latch is dropped in a frame without movement.
  p.run({Key::ShiftLeft, Key::KeyC}, {Key::KeyW});
  EXPECT_EQ(p.state.held, bit(Action::Forward) | bit(Action::Sprint) | bit(Action::Crouch));
  EXPECT_TRUE(p.state.crouch_held);
  p.run({}, {Key::KeyW});
  EXPECT_EQ(p.state.held, bit(Action::Forward) | bit(Action::Sprint) | bit(Action::Crouch)) << "latched";
  p.run();
  EXPECT_EQ(p.state.held, bit(Action::Crouch)) << "stopping ends the sprint; crouch stays latched";
  // Walking again without a new Shift press shows that the latch itself was cleared, not just
  // hidden while standing.
  p.run({}, {Key::KeyW});
  EXPECT_EQ(p.state.held, bit(Action::Forward) | bit(Action::Crouch));
}

TEST(ActionInputTest, WeaponKeysChooseOrAnswer) {
  Player p;
  p.run({Key::Digit3});
  EXPECT_EQ(p.state.weapon, (WeaponChoice{true, 2, true}));
  p.frame.numbered_choices = true;
  // The same kind of key now answers the prompt with 4, counted from 0, and the slot chosen before
  // stays at 2.
  p.run({Key::Digit5});
  EXPECT_TRUE(p.presses.numbered);
  EXPECT_EQ(p.presses.choice, 4);
  EXPECT_EQ(p.state.weapon.slot, 2);
}

TEST(ActionInputTest, WheelNotchesZoomOrStepWeapons) {
  Player p;
  p.input.grabbed = true;
  p.frame.third_person = true;
  p.input.wheel = 2.5f;
  p.run();
  EXPECT_EQ(p.presses.zoom_steps, 2);
  EXPECT_FLOAT_EQ(p.state.wheel_accumulator, 0.5f);
  // The leftover 0.5 is dropped when the direction turns; were it kept, the sum would be 0 and not
  // -0.5.
  p.input.wheel = -0.5f;
  p.run();
  EXPECT_EQ(p.presses.zoom_steps, 0);
  EXPECT_FLOAT_EQ(p.state.wheel_accumulator, -0.5f);

  const std::vector<std::uint8_t> owned = {0, 2, 5};
  for (const auto& [notch, slot] : {std::pair{1.0f, 5}, std::pair{-1.0f, 2}}) {
    Player w;
    w.input.grabbed = true;
    w.frame.owned_slots = owned;
    // Slot 3 is not among the owned ones, so a step goes to the nearest owned slot on either side:
    // 5 upward, 2 downward.
    w.frame.current_slot = 3;
    w.input.wheel = notch;
    w.run();
    EXPECT_EQ(w.state.weapon, (WeaponChoice{true, static_cast<std::uint8_t>(slot), true})) << notch;
  }
  // Two notches in one frame: the second steps on from the first's choice. A choice of an earlier frame that
  // no tick has taken yet is no place to step from: the next notch starts from the current slot again.
  Player twice;
  twice.input.grabbed = true;
  twice.frame.owned_slots = owned;
  twice.frame.current_slot = 3;
  twice.input.wheel = 2.0f;
  twice.run();
  EXPECT_EQ(twice.state.weapon.slot, 0) << "3 -> 5 -> 0";
  Player later;
  later.input.grabbed = true;
  later.frame.owned_slots = owned;
  later.frame.current_slot = 3;
  later.input.wheel = 1.0f;
  later.run();
  ASSERT_EQ(later.state.weapon, (WeaponChoice{true, 5, true}));
  // The wheel still holds 1.0, so this run is a second notch. Continuing from the chosen 5 would
  // have wrapped to 0.
  later.run();
  EXPECT_EQ(later.state.weapon, (WeaponChoice{true, 5, true})) << "from the current slot 3, not the chosen 5";

  Player locked;
  locked.input.grabbed = true;
  locked.frame.owned_slots = owned;
  locked.frame.weapon_lock = true;
  locked.input.wheel = 1.0f;
  locked.run();
  EXPECT_FALSE(locked.state.weapon.chosen);
  EXPECT_FLOAT_EQ(locked.state.wheel_accumulator, 0.0f) << "the notch is dropped";
}

TEST(ActionInputTest, MouseLook) {
  Player p;
  // Upward motion of 1000 at 0.0022 radians a unit would raise the pitch by 2.2, well past the
  // limit of 1.45, while the accumulator keeps the raw motion.
  p.input.mouse_motion = {10.0f, -1000.0f};
  p.run();
  EXPECT_DOUBLE_EQ(p.state.yaw, -10.0f * 0.0022);
  EXPECT_EQ(p.state.pitch, kPitchLimit);
  EXPECT_FLOAT_EQ(p.state.look_accumulator[1], -1000.0f);
  p.frame.wheel_steers = true;
  // The same motion is still in the input, so an unchanged yaw shows that it was ignored.
  p.run();
  EXPECT_DOUBLE_EQ(p.state.yaw, -10.0f * 0.0022) << "the wheel takes the mouse";
}

TEST(ActionInputTest, DeadZone) {
  // A length equal to the dead zone still gives zero; it has to be exceeded.
  EXPECT_EQ(dead_zone(0.15, 0.0, 0.15), (std::array{0.0, 0.0}));
  EXPECT_EQ(dead_zone(0.0, 1.0, 0.15), (std::array{0.0, 1.0}));
  // (0.575 - 0.15) / (1 - 0.15) = 0.5.
  const auto half = dead_zone(0.0, 0.575, 0.15);
  EXPECT_NEAR(half[1], 0.5, 1e-12);
  EXPECT_EQ(dead_zone(1.0, 0.0, 0.99999997), (std::array{0.0, 0.0}));
}

TEST(ActionInputTest, PadMapping) {
  Player p;
  p.frame.dt = 1.0 / 60.0;
  p.input.pad_state = PadState{};
  PadState& pad = *p.input.pad_state;
  pad.sticks = {0.0f, 1.0f, 0.0f, 0.0f};
  pad.pressed = pad_bits::kA | pad_bits::kLeftStick | pad_bits::kMenu;
  // The right trigger is held without having gone down this frame, so it sets `pad_attack` but
  // adds no attack press.
  pad.held = pad_bits::kLt | pad_bits::kRt;
  p.run();
  EXPECT_EQ(p.state.movement, (std::array{0.0, 1.0}));
  EXPECT_EQ(p.state.pressed, bit(Action::Jump));
  EXPECT_TRUE(p.state.pad_block);
  EXPECT_TRUE(p.state.pad_attack);
  EXPECT_TRUE(p.state.pad_sprint_latch);
  EXPECT_TRUE(p.presses.pad_menu);

  // The dead zone can only shorten the 0.2 forward, so it stays under 0.3 whatever the setting.
  pad.sticks = {0.0f, 0.2f, 1.0f, 0.0f};
  pad.pressed = 0;
  p.run();
  EXPECT_FALSE(p.state.pad_sprint_latch) << "the latch ends below 0.3 forward";
  EXPECT_LT(p.state.yaw, 0.0);
  // The right stick was centred in the run before, so the ramp starts from 0 and holds one frame's
  // share, about 0.042.
  const double ramp = (1.0 / 60.0) / 0.4;  // the stick at its rim starts the turn boost
  EXPECT_NEAR(p.state.yaw, -3.2 / 60.0 * (1.0 + 0.7 * ramp * ramp), 1e-12);

  // View held: Y calls the horse; a quick release opens the items, a long hold the map.
  pad.sticks = {};
  pad.held = pad_bits::kView;
  pad.pressed = pad_bits::kView | pad_bits::kY;
  // Stands in for a tick: without it the jump from the first run would still be in the mask.
  p.state.pressed = 0;
  p.run();
  EXPECT_EQ(p.state.pressed, bit(Action::CallHorse));
  pad.held = 0;
  pad.pressed = 0;
  p.run();
  EXPECT_TRUE(p.presses.inventory);
  pad.held = pad_bits::kView;
  // Forty frames of 1/60 second are about 0.67 seconds, enough to pass the default hold time of
  // 0.5.
  for (int i = 0; i < 40 && !p.presses.map; ++i) p.run();
  EXPECT_TRUE(p.presses.map);
  pad.held = 0;
  p.run();
  // The hold has already opened the map, so the release must not count as a tap.
  EXPECT_FALSE(p.presses.inventory);
}

TEST(ActionInputTest, PadDPadStepsThroughQuickSlots) {
  Player p;
  const std::vector<std::uint8_t> owned = {0, 1, 3, 4};
  p.frame.owned_slots = owned;
  p.input.pad_state = PadState{};
  p.input.pad_state->pressed = pad_bits::kRight;
  p.run();
  EXPECT_EQ(p.state.weapon.slot, 1);
  p.frame.current_slot = 1;
  p.input.pad_state->pressed = pad_bits::kLeft;
  p.run();
  EXPECT_EQ(p.state.weapon.slot, 4) << "a back step from the bow enters at the last quick slot";
  p.frame.current_slot = 4;
  p.input.pad_state->pressed = pad_bits::kDown;
  p.run();
  // A forward step from 4, the last quick slot, wraps to 3, not to the sword in slot 0.
  EXPECT_EQ(p.state.weapon.slot, 3);

  // The choice of an earlier frame, not yet taken by a tick, is no place to step from.
  Player q;
  q.frame.owned_slots = owned;
  q.frame.current_slot = 1;
  q.input.pad_state = PadState{};
  q.input.pad_state->pressed = pad_bits::kDown;
  q.run();
  ASSERT_EQ(q.state.weapon, (WeaponChoice{true, 3, true}));
  q.run();
  EXPECT_EQ(q.state.weapon, (WeaponChoice{true, 3, true})) << "from the bow again: the first quick slot";
  // Up then down in one frame: the step goes on from the sword chosen this frame.
  q.input.pad_state->pressed = pad_bits::kUp | pad_bits::kDown;
  // With 3 as the current slot, a step that ignored the sword chosen by Up would land on 4.
  q.frame.current_slot = 3;
  q.run();
  EXPECT_EQ(q.state.weapon.slot, 3) << "from the sword, not the current 3";
}

}  // namespace
}  // namespace ov_app::controls::action_input
