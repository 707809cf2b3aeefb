// This file defines the play settings: the record `PlaySettings` with its defaults and ranges, the text of
// `settings.txt` (`read_settings`, `settings_text`), the one range rule every stored record passes
// (`clamp`), the interface scale derived from it each frame (`ui_scale`), and the frame-rate readout the
// HUD shows when `show_fps` is on (`FpsReadout`).
//
// Storing a record and writing the file is `ov_app::write_settings` (settings_files.hpp).
#pragma once

#include "ov_devices/input/display.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::play::settings {

enum class TouchButtonSize : std::uint8_t { Small = 0, Medium = 1, Large = 2 };
// How a press of sprint, crouch or block works: held down, or latched by one press until the next.
enum class PressMode : std::uint8_t { Hold = 0, Toggle = 1 };

// The player's choices about control, camera, interface and window. The comment of each number gives its
// range, which `clamp` enforces.
struct PlaySettings {
  double fov = 75.0;                   // degrees, 60 to 100
  double camera_shake = 1.0;           // 0 to 1.5
  double mouse_sensitivity = 0.0022;   // radians per mouse unit, 0.0005 to 0.006
  double pad_sensitivity = 1.0;        // 0.3 to 3
  double pad_deadzone = 0.15;          // fraction of stick travel, 0.05 to 0.35
  double touch_sensitivity = 1.0;      // 0.3 to 3
  double camera_distance = 3.0;        // metres, 1.5 to 6
  double hud_scale = 1.0;              // interface size, 0.75 to 1.5
  double brightness = 1.0;             // 0.6 to 1.6
  double fps_limit = 0.0;              // frames per second: 0 none, else a whole number from 30 to 240
  TouchButtonSize touch_button_size = TouchButtonSize::Medium;
  ov_platform::input::display::WindowMode window_mode = ov_platform::input::display::WindowMode::Windowed;
  bool view_bob = true;
  bool invert_y = false;
  bool pad_invert_y = false;
  bool third_person = false;
  bool vsync = true;
  bool show_fps = false;
  bool rumble = true;
  bool reduce_flashing = false;
  bool xp_bars = true;
  bool knight_voices = true;
  PressMode sprint_mode = PressMode::Hold;
  PressMode crouch_mode = PressMode::Hold;
  PressMode block_mode = PressMode::Hold;
  friend bool operator==(const PlaySettings&, const PlaySettings&) = default;
};

// The record with every number in its range: a value that is not finite becomes its range's lower end, any
// other is limited to the range; a frame-rate limit above 0 is then rounded (halves away from zero) and
// raised to at least 30.
PlaySettings clamp(PlaySettings settings);

// The record a `settings.txt` text holds: the defaults, each replaced by the last usable line of its key, then
// clamped. A line's first word is the key and its second the value; later words are ignored; unknown keys,
// unusable values (unparsable or infinite numbers, words outside a key's list) and shorter lines are skipped.
PlaySettings read_settings(std::string_view text);

// The `settings.txt` text of a record: all 25 keys, one "key value\n" line each, numbers in their shortest
// round-trip form.
std::string settings_text(const PlaySettings& settings);

// The interface scale for a window of `width` × `height` pixels and the interface size `hud_scale`: the
// size times the window's factor (its smaller ratio to 1280 × 720, to the power 0.75, when above 1; else 1),
// at least 0.25. Interface units are pixels divided by it.
double ui_scale(double width, double height, double hud_scale);

// What the renderer reports of frame generation for the readout.
struct FramegenReport {
  bool on = false;
  std::uint64_t presented = 0;  // frames presented by frame generation so far
  std::uint32_t multiplier = 0;  // 0 dynamic, 1, or the ×m of generated frames
};

// The frame-rate text shown with `show_fps`, rebuilt every half second from the frames counted meanwhile.
class FpsReadout {
 public:
  // Counts one frame of `dt` seconds (with a GPU time when one was sampled) and rebuilds the text once half
  // a second has gathered.
  void frame(double dt, const FramegenReport& framegen, std::optional<double> gpu_ms = std::nullopt);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::uint64_t frames_ = 0;
  double elapsed_ = 0.0;
  double gpu_sum_ = 0.0;
  std::uint64_t gpu_count_ = 0;
  std::uint64_t last_presented_ = 0;
};

}  // namespace ov_app::play::settings
