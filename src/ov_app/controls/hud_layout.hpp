// This file defines the touch controls' state (`TouchState`) and their layout (`hud_layout`): round buttons at
// the bottom right, two rows of small buttons at the top right, in interface units. The HUD draws the same
// layout; the frame's touches are turned into actions by `ov_app::play::touch_input`.
#pragma once

#include "ov_app/controls/settings.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_app::play::hud_layout {

// Button ids, as the layout lists them.
enum class ButtonId : std::uint8_t {
  Attack = 0, Block = 1, Jump = 2, Dodge = 3, Interact = 4, NextWeapon = 5, Crouch = 6, Gait = 7, CallHorse = 8,
  Pause = 9, Chat = 10, Inventory = 11, Item = 12, Map = 13, Sheet = 14, Camera = 15, Emote = 16, Talk = 17,
};

// One round button: centre and radius in interface units; lit while a touch that began on it is down.
struct TouchButton {
  float x = 0.0f;
  float y = 0.0f;
  float radius = 0.0f;
  ButtonId id = ButtonId::Attack;
  std::uint8_t lit = 0;
};

// The buttons of one frame, in layout order (a fixed list: laying out allocates nothing).
struct Layout {
  std::array<TouchButton, 18> buttons{};
  std::size_t count = 0;
  std::span<const TouchButton> all() const { return {buttons.data(), count}; }
};

struct Rect {
  float x, y, width, height;
  bool contains(float px, float py) const { return x <= px && px < x + width && y <= py && py < y + height; }
};

struct ButtonTouch {
  std::uint64_t id;
  std::array<float, 2> start;
  ButtonId button;
};

// The touch controls between frames.
struct TouchState {
  // The movement stick.
  bool stick_active = false;
  std::uint64_t stick_id = 0;
  std::array<float, 2> stick_origin{};
  std::array<float, 2> knob{};  // offset from the origin, at most the stick radius, for drawing
  std::vector<std::uint64_t> look_touches;
  std::vector<ButtonTouch> button_touches;
  // Held flags and latches for the ticks.
  bool attack = false;
  bool block = false;
  bool interact = false;
  bool talk = false;
  bool crouch_latch = false;
  bool run = false;
  std::array<double, 2> movement{};  // right and forward positive, each −1 to 1
  std::uint8_t gait = 0;             // 0, 1 or 2 (riding)
  double last_gait_tap = -1e300;     // play clock seconds
  // The camera button: a tap switches the view, a long press starts the showcase.
  bool camera_held = false;
  double camera_time = 0.0;
  bool long_press_fired = false;
  // Where touches go to the interface instead.
  bool interface_holds = false;
  std::vector<Rect> interface_rects;  // refilled every frame
  // From the views.
  bool riding = false;
  bool horse_callable = false;
  bool talk_button = false;
};

// The size factor of a touch button size: small 0.82, medium 1, large 1.22.
float size_factor(settings::TouchButtonSize size);

// The buttons for an interface of `width` × `height` units and the size factor `s`.
Layout hud_layout(const TouchState& state, float width, float height, float s);

}  // namespace ov_app::play::hud_layout
