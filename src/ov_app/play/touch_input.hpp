// This file defines how the frame's touches drive the player (`touch_input`): the stick on the left part of the
// screen, look drags elsewhere, and the buttons of `hud_layout`. Touches on the interface's rectangles (the
// pause banner, a prompt's answers) go to the interface instead. What the ticks read lands in the touch state
// and the action state; the screen presses of the touch buttons come back in `TouchPresses`.
#pragma once

#include "ov_app/controls/action_input.hpp"
#include "ov_app/controls/hud_layout.hpp"
#include "ov_devices/input.hpp"

#include <array>
#include <optional>
#include <span>

namespace ov_app::play::touch_input {

// The stick's dead zone and the run threshold, as fractions of its reach.
inline constexpr double kStickDeadZone = 0.12;

// The screen presses of the touch buttons in one frame.
struct TouchPresses {
  bool pause = false;
  bool chat = false;
  bool inventory = false;
  bool use_item = false;
  bool next_item = false;
  bool map = false;
  bool sheet = false;
  bool third_person = false;
  bool showcase = false;  // the camera button's long press
  bool emote = false;
  bool began = false;     // a touch began this frame (it ends a running showcase)
  bool used = false;      // the player used touch: it becomes the input device
  std::optional<std::array<float, 2>> interface_press;  // the first touch handed to the interface, in units
};

// Runs the frame's touches (in logical pixels; `scale` is the interface scale) over the touch state.
void touch_input(hud_layout::TouchState& touch, ov_app::controls::action_input::ActionState& state, TouchPresses& presses,
                 std::span<const ov_platform::input::TouchReport> touches, double scale,
                 const settings::PlaySettings& settings, const ov_app::controls::action_input::FrameContext& frame, float width,
                 float height);

// The stick's movement and run flag for an offset `v` from its origin with reach `r`.
struct StickMove {
  std::array<double, 2> movement;
  bool run;
};
StickMove stick_move(std::array<float, 2> v, float r);

// Clears what a taken-away control leaves behind: the held flags, the run flag, the gait and the movement
// (the crouch latch stays).
void release_holds(hud_layout::TouchState& touch);

}  // namespace ov_app::play::touch_input
