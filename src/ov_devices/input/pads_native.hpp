// This file defines the gamepad side of the input record: the program's 17 buttons and four stick axes
// (`PadButton`, `PadReading`, `PadState`), connection reports (`PadEvent`), the display name rule, and
// `Gamepads`, the SDL GameController back end that opens every pad, filters its axes (SDL filters
// nothing, so the dead zones and the analog button thresholds are ours) and reads the active one.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace ov_platform::input::pads_native {

// The program's button order: bit i of every mask and element i of every value array.
enum class PadButton : std::uint8_t {
  South, East, West, North, LeftShoulder, RightShoulder, LeftTrigger, RightTrigger,
  Select, Start, LeftStick, RightStick, DPadUp, DPadDown, DPadLeft, DPadRight, Mode,
};
inline constexpr std::size_t kPadButtons = 17;

// One pad read out: name absent stands for no pad.
struct PadReading {
  std::optional<std::string_view> name;    // borrowed display name
  std::array<float, 4> sticks{};           // left X, left Y, right X, right Y; -1..1, Y up
  std::array<float, kPadButtons> values{};  // 0..1
  std::uint32_t pressed = 0;               // bit i: button i counts as pressed
};

// The active pad's state in the frame snapshot.
struct PadState {
  std::string name;
  std::array<float, 4> sticks{};
  std::array<float, kPadButtons> values{};
  std::uint32_t held = 0;
  std::uint32_t pressed = 0;   // went down since the previous frame
  std::uint32_t released = 0;  // went up since the previous frame

  // Feeds one frame's reading (none: no pad) to the state; true when the pad showed activity.
  static bool update(std::optional<PadState>& state, const PadReading* reading);
};

// A connection report.
struct PadEvent {
  enum class Kind : std::uint8_t { Connected = 0, Disconnected = 1 };
  Kind kind;
  std::string name;  // display name
};

// The name shown for a pad: trimmed, without a parenthesised tail or a leading "vvvv-pppp-" id,
// "Controller" when nothing is left.
std::string pad_display_name(std::string_view name);

// Activity as the active-pad choice counts it.
bool shows_activity(const PadReading& reading);

// Filters for raw axis values, as our gamepad library applies them (SDL reports raw values).
namespace filters {
inline constexpr float kDeadZone = 0.1f;       // the dead zone of a device that reports none
inline constexpr float kMinChange = 0.01f;     // smaller changes of an axis are dropped
inline constexpr float kPressAt = 0.75f;       // an analog button counts as pressed from here
inline constexpr float kReleaseAt = 0.65f;     // ... and as released below here
// Radial dead zone of a two-axis stick: both 0 inside, rescaled to start at 0 outside.
std::array<float, 2> stick(float x, float y, float dead_zone = kDeadZone);
// The same rule on one axis or analog button.
float single(float v, float dead_zone = kDeadZone);
}  // namespace filters

// The SDL GameController back end: every pad SDL offers, opened, with our filters and the active pad.
class Gamepads {
 public:
  // Opens the game controller subsystem; `ok` tells whether it worked (a warning says why not).
  Gamepads();
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;
  bool ok() const { return ok_; }

  // Records SDL's controller connection events for the next step.
  void handle_event(const SDL_Event& event);
  // The gamepad step of the pump. Fills `events`, updates the active pad and `state`; true when the active
  // pad showed activity.
  bool step(std::vector<PadEvent>& events, std::optional<PadState>& state);

  // The pad whose state is reported, if any.
  std::optional<std::int32_t> active_pad() const { return active_; }
  // The active pad's controller, null when none; for rumble.
  _SDL_GameController* active_controller() const;

 private:
  struct Pad {
    _SDL_GameController* controller;
    std::string name;
    std::array<float, 6> axes{};  // filtered SDL axes, in SDL's axis order
    std::uint32_t analog_pressed = 0;  // triggers past the press threshold, with hysteresis
  };
  void read(Pad& pad, PadReading& reading);
  void filter_axes(Pad& pad);

  bool ok_ = false;
  std::map<std::int32_t, Pad> pads_;  // by joystick instance id
  std::vector<std::pair<PadEvent::Kind, std::int32_t>> queued_;  // device index (added) or instance id
  std::optional<std::int32_t> active_;
};

}  // namespace ov_platform::input::pads_native
