// This file defines the emote and quick-message wheel: one ring of eight slots that opens from the emote or
// quick-chat key, the pad or the touch emote button, is steered by the mouse, the stick, a tap or the number
// keys, and takes effect when the opening key or button is let go (`wheel_step`). The HUD draws it from
// `WheelState` and `wheel_geometry`.
#pragma once

#include "ov_app/controls/action_input.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::controls::wheel {

enum class WheelKind : std::uint8_t { Emotes = 0, QuickMessages = 1 };
enum class WheelMode : std::uint8_t { KeysAndMouse = 0, Pad = 1, Touch = 2 };
enum class Phase : std::uint8_t { Open = 0, Picked = 1, Closed = 2 };

// The emotes by slot, and those a rider may do.
inline constexpr std::array<std::string_view, 8> kEmotes = {"Wave", "Cheer", "Point", "Salute",
                                                            "Sit",  "Dance", "Laugh", "Bow"};
bool allowed_on_horseback(std::uint8_t emote);

// The pick the mouse gathers is cut to this length (interface units); it must travel 0.3 of it to pick.
inline constexpr float kMouseReach = 90.0f;
// LB held this long opens the emote wheel on a pad.
inline constexpr float kPadHold = 0.3f;

struct WheelState {
  Phase phase = Phase::Closed;
  std::uint8_t slot = 0;  // 0 to 7 while picked
  WheelKind kind = WheelKind::Emotes;
  bool riding_at_open = false;
  WheelMode mode = WheelMode::KeysAndMouse;
  std::array<float, 2> offset{};  // mouse movement since opening, interface units
  bool hold_running = false;
  float hold_time = 0.0f;  // seconds
  bool open() const { return phase != Phase::Closed; }
  // Whether the mouse or the right stick steers the wheel rather than the camera.
  bool steers() const { return open() && mode != WheelMode::Touch; }
};

// The ring's size on an interface of `width` × `height` units.
struct Geometry {
  float size;                // the smallest of 0.86 W, 0.86 H and 400
  std::array<float, 2> centre;
  float radius;              // ring radius
  float box_width, box_height;
  // The centre of slot k, k × 45° clockwise from straight up.
  std::array<float, 2> slot_centre(std::uint8_t k) const;
};
Geometry wheel_geometry(const WheelState& wheel, float width, float height);

// The first slot whose box holds the point, if any.
std::optional<std::uint8_t> wheel_slot_at(const Geometry& geometry, std::array<float, 2> point);

// What the flow knows of the frame for the wheel.
struct WheelFrame {
  bool closes = false;  // the frame's hold flag, no controls, the fall on death, or the chat is open
  const action_input::ScreenPresses* presses = nullptr;
  bool riding = false;
  bool movement_asked = false;  // the movement keys, the pad's or the touch stick's movement give a direction
  bool touch_emote_tap = false;
  std::optional<std::array<float, 2>> interface_tap;  // a tap the interface took this frame, interface units
  const ov_platform::input::pads_native::PadState* pad = nullptr;
  std::array<float, 2> mouse_motion{};  // logical pixels
  double scale = 1.0;                   // the interface scale
  float width = 1280.0f;                // interface units
  float height = 720.0f;
  double dt = 0.0;
};

// What a confirmed pick asks of the flow.
struct WheelOutcome {
  std::optional<std::uint8_t> quick_message;  // send this quick message
  std::optional<std::uint8_t> emote;          // request this emote in the next tick
  std::optional<std::string> feed;            // tell the player this in the HUD feed
};

// Runs the wheel for one frame.
WheelOutcome wheel_step(WheelState& wheel, const WheelFrame& frame);

}  // namespace ov_app::controls::wheel
