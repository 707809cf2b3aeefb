// This file defines the input record `Input`, kept per game window: the window's event handler records
// keys, mouse buttons, pointer, wheel, raw motion, touches, text-field events and gamepad connections into
// it, and once per frame the pump `Input::frame` turns them into the snapshot `InputFrame`, rebuilt in
// place so that a steady frame allocates nothing. The record also carries the window commands about input
// (cursor grab) and plays rumble on the active gamepad.
//
// Events come from SDL through `handle_event`; the recording functions it calls are public so that the
// shell (and tests) can record without SDL events too. Everything here runs on the main thread.
#pragma once

#include "ov_devices/haptics.hpp"
#include "ov_devices/input/pads_native.hpp"
#include "ov_devices/input/text.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace ov_platform::input {

// The device used last.
enum class InputDevice : std::uint8_t { KeyboardMouse = 0, Gamepad = 1, Touch = 2 };

// Mouse button bits of every button mask.
inline constexpr std::uint8_t kLeftButton = 1 << 0;
inline constexpr std::uint8_t kMiddleButton = 1 << 1;
inline constexpr std::uint8_t kRightButton = 1 << 2;
inline constexpr std::uint8_t kBackButton = 1 << 3;
inline constexpr std::uint8_t kForwardButton = 1 << 4;

using Vec2 = std::array<float, 2>;

enum class TouchPhase : std::uint8_t { Started = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

// A live touch contact, in logical pixels.
struct TouchContact {
  std::uint64_t id;
  Vec2 position;
  Vec2 start;
  Vec2 previous;        // position reported in the last snapshot
  std::int8_t end_state;  // -1 while down, 3 ended, 4 cancelled
  bool is_new;          // began since the last snapshot
};

// One contact in the snapshot.
struct TouchReport {
  std::uint64_t id;
  Vec2 position;
  Vec2 start;
  Vec2 movement;  // position minus previous
  TouchPhase phase;
};

// One frame's input, rebuilt in place by every pump. Lists marked "since the last pump" cover exactly the
// time between two pumps.
struct InputFrame {
  std::optional<text::TextView> text_view;     // absent while no text field is active
  std::vector<std::uint8_t> keys_held;         // key codes now down, in the order they went down
  std::vector<std::uint8_t> keys_pressed;      // since the last pump
  std::vector<std::uint8_t> keys_released;     // since the last pump
  std::vector<pads_native::PadEvent> pad_events;  // this frame's connection reports
  std::vector<TouchReport> touches;
  std::optional<pads_native::PadState> pad_state;  // the active pad; absent with none
  Vec2 mouse_motion{};                         // raw motion since the last pump (only while grabbed)
  std::optional<Vec2> pointer;                 // logical pixels; absent while grabbed or outside
  float wheel = 0;                             // lines since the last pump, positive toward the user
  bool grabbed = false;
  InputDevice last_device = InputDevice::KeyboardMouse;
  std::uint8_t buttons_held = 0;
  std::uint8_t buttons_pressed = 0;
  std::uint8_t buttons_released = 0;
};

// How the grab is made; the real one asks SDL. Tests swap in a window layer whose modes fail.
struct GrabOps {
  bool (*lock)(SDL_Window*);     // relative mode: only relative motion arrives; false when refused
  bool (*confine)(SDL_Window*);  // keep the cursor inside the window; false when refused
  void (*release)(SDL_Window*);
  void (*show_cursor)(bool shown);
  const char* (*error)();        // the window layer's text for the last refusal
};
GrabOps sdl_grab_ops();

// The input record of one window.
class Input {
 public:
  // A record for `window` (borrowed for the record's life), with the gamepad library started.
  explicit Input(SDL_Window* window, clipboard::Clipboard clip = clipboard::Clipboard(),
                 GrabOps grab = sdl_grab_ops());
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Records one SDL event.
  void handle_event(const SDL_Event& event);
  // Runs the pump; the caller copies the snapshot.
  const InputFrame& frame();

  // Recording, as `handle_event` does it. `key_char` is the first character of the key's meaning on the
  // current layout (absent for named keys).
  void key_pressed(std::uint8_t key, bool repeat, std::optional<char32_t> key_char = std::nullopt);
  void key_released(std::uint8_t key);
  void focus_lost();
  void pointer_moved(Vec2 position);
  void pointer_left();
  void wheel_lines(float lines);
  void wheel_pixels(float pixels);
  void button_pressed(std::uint8_t bit);
  void button_released(std::uint8_t bit);
  void touch_started(std::uint64_t id, Vec2 position);
  void touch_moved(std::uint64_t id, Vec2 position);
  void touch_ended(std::uint64_t id, Vec2 position);
  void touch_cancelled(std::uint64_t id);
  void raw_motion(double dx, double dy);
  // Text the keyboard or the input method produced: the field's modifier rule for typed text, then a commit.
  void text_typed(std::string_view text);

  // Grabs and hides (true) or releases and shows (false) the cursor; a release lets go of held keys and
  // buttons. Neither grab mode available: one warning "cursor grab: ...", nothing changes.
  void set_grab(bool grab);
  // The game's one-shot grab request after its step: a request sets the standing wish and applies it.
  void apply_grab_request(std::optional<bool> grab);
  // Plays a rumble on the active pad, replacing the one held.
  void rumble(const haptics::Rumble& rumble);

  text::TextInput& text_input() { return text_input_; }
  bool grab_wanted() const { return grab_wanted_; }
  bool grabbed() const { return grabbed_; }
  const pads_native::Gamepads* gamepads() const { return gamepads_.get(); }

 private:
  void pump_touches();
  void release_held();

  SDL_Window* window_;
  GrabOps grab_ops_;
  std::unique_ptr<pads_native::Gamepads> gamepads_;  // absent when the library could not start
  std::unique_ptr<haptics::RumbleEffect> rumble_effect_;
  InputFrame frame_;
  text::TextInput text_input_;
  std::vector<std::uint8_t> keys_held_;
  std::vector<std::uint8_t> keys_pressed_;
  std::vector<std::uint8_t> keys_released_;
  std::vector<TouchContact> touches_;
  Vec2 mouse_motion_{};
  std::optional<Vec2> pointer_;
  float wheel_ = 0;
  bool grab_wanted_ = false;
  bool grabbed_ = false;
  InputDevice last_device_ = InputDevice::KeyboardMouse;
  std::uint8_t buttons_held_ = 0;
  std::uint8_t buttons_pressed_ = 0;
  std::uint8_t buttons_released_ = 0;
};

}  // namespace ov_platform::input
