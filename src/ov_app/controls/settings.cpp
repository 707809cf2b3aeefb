/*
 * Reads and writes the player's settings as lines of a key and a value, and works out the
 * interface scale and the frame-rate text. Tables that pair a key with a member pointer drive both
 * directions, so a row added to one is read and written alike. Reading starts from the defaults of
 * `PlaySettings`, lets recognised lines overwrite them and ends in `clamp`. `FpsReadout` stands
 * apart and gathers totals over frames until half a second has built up.
 */
#include "ov_app/controls/settings.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <iterator>
#include <vector>

namespace ov_app::play::settings {
namespace {

using ov_platform::input::display::WindowMode;

struct NumberKey {
  std::string_view key;
  // A pointer to member, applied as `s.*n.field`, so that one loop can parse, clamp and write all
  // the numbers.
  double PlaySettings::*field;
  double lo, hi;
};
// The ten numbers in file order, with their ranges.
constexpr std::array<NumberKey, 10> kNumbers = {{
    {"fov", &PlaySettings::fov, 60.0, 100.0},
    {"cameraShake", &PlaySettings::camera_shake, 0.0, 1.5},
    {"mouseSensitivity", &PlaySettings::mouse_sensitivity, 0.0005, 0.006},
    {"padSensitivity", &PlaySettings::pad_sensitivity, 0.3, 3.0},
    {"padDeadzone", &PlaySettings::pad_deadzone, 0.05, 0.35},
    {"touchSensitivity", &PlaySettings::touch_sensitivity, 0.3, 3.0},
    {"cameraDistance", &PlaySettings::camera_distance, 1.5, 6.0},
    {"hudScale", &PlaySettings::hud_scale, 0.75, 1.5},
    {"brightness", &PlaySettings::brightness, 0.6, 1.6},
    {"fpsLimit", &PlaySettings::fps_limit, 0.0, 240.0},
}};

struct SwitchKey {
  std::string_view key;
  bool PlaySettings::*field;
};
constexpr std::array<SwitchKey, 10> kSwitches = {{
    {"viewBob", &PlaySettings::view_bob},
    {"invertY", &PlaySettings::invert_y},
    {"padInvertY", &PlaySettings::pad_invert_y},
    {"thirdPerson", &PlaySettings::third_person},
    {"vsync", &PlaySettings::vsync},
    {"showFps", &PlaySettings::show_fps},
    {"rumble", &PlaySettings::rumble},
    {"reduceFlashing", &PlaySettings::reduce_flashing},
    {"xpBars", &PlaySettings::xp_bars},
    {"knightVoices", &PlaySettings::knight_voices},
}};

struct ModeKey {
  std::string_view key;
  PressMode PlaySettings::*field;
};
constexpr std::array<ModeKey, 3> kModes = {{
    {"sprintMode", &PlaySettings::sprint_mode},
    {"crouchMode", &PlaySettings::crouch_mode},
    {"blockMode", &PlaySettings::block_mode},
}};

// `read_line` casts a position here to `TouchButtonSize` and `word_of` indexes by the value, so
// the order must match the enum. The next table is tied to `WindowMode` in the same way.
constexpr std::array<std::string_view, 3> kButtonSizes = {"small", "medium", "large"};
constexpr std::array<std::string_view, 3> kWindowModes = {"windowed", "borderless", "exclusive"};

// The place of `word` in `words`, if it is one of them.
std::optional<std::uint8_t> choice(std::span<const std::string_view> words, std::string_view word) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == word) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// A known key with an unusable value leaves the field as it was: "vsync yes" changes nothing. If a
// key is repeated, its last usable value stays.
void read_line(PlaySettings& s, std::string_view key, std::string_view value) {
  for (const NumberKey& n : kNumbers) {
    if (n.key != key) continue;
    const std::optional<double> v = ov_base::parse_f64(value);
    // A NaN or infinity let through here would become the lower bound in `clamp` instead of
    // leaving the field alone.
    if (v && std::isfinite(*v)) s.*n.field = *v;
    return;
  }
  for (const SwitchKey& k : kSwitches) {
    if (k.key != key) continue;
    if (value == "true") s.*k.field = true;
    if (value == "false") s.*k.field = false;
    return;
  }
  for (const ModeKey& m : kModes) {
    if (m.key != key) continue;
    if (value == "toggle") s.*m.field = PressMode::Toggle;
    if (value == "hold") s.*m.field = PressMode::Hold;
    return;
  }
  if (key == "touchButtonSize") {
    if (const auto c = choice(kButtonSizes, value)) s.touch_button_size = static_cast<TouchButtonSize>(*c);
  } else if (key == "windowMode") {
    if (const auto c = choice(kWindowModes, value)) s.window_mode = static_cast<WindowMode>(*c);
  }
}

template <class Enum>
std::string_view word_of(std::span<const std::string_view> words, Enum value) {
  // There is no range check, so the value must have a word in the table, 0 to 2 for the two used
  // here.
  return words[static_cast<std::size_t>(value)];
}

}  // namespace

PlaySettings clamp(PlaySettings settings) {
  for (const NumberKey& n : kNumbers) {
    double& v = settings.*n.field;
    // Values that are not finite go to the lower bound, positive infinity included.
    v = std::isfinite(v) ? ov_base::clamp(v, n.lo, n.hi) : n.lo;
  }
  // Zero stays zero, while a positive limit becomes a whole number of at least 30: 59.5 gives 60,
  // and 0.3 rounds to 0 and is then raised to 30.
  if (settings.fps_limit > 0.0) settings.fps_limit = std::max(ov_base::round_half_away(settings.fps_limit), 30.0);
  return settings;
}

PlaySettings read_settings(std::string_view text) {
  PlaySettings settings;
  for (const std::string_view line : ov_base::split_lines(text)) {
    const std::vector<std::string_view> words = ov_base::split_whitespace(line);
    if (words.size() == 2) read_line(settings, words[0], words[1]);  // any other line is no setting
  }
  return clamp(settings);
}

// Values are written as they stand, without clamping; ranges are applied again on reading.
std::string settings_text(const PlaySettings& s) {
  std::string text;
  const auto line = [&](std::string_view key, std::string_view value) {
    fmt::format_to(std::back_inserter(text), "{} {}\n", key, value);
  };
  for (const NumberKey& n : kNumbers) line(n.key, ov_base::format_f64(s.*n.field));
  for (const SwitchKey& k : kSwitches) line(k.key, s.*k.field ? "true" : "false");
  line("touchButtonSize", word_of(kButtonSizes, s.touch_button_size));
  line("windowMode", word_of(kWindowModes, s.window_mode));
  for (const ModeKey& m : kModes) line(m.key, s.*m.field == PressMode::Toggle ? "toggle" : "hold");
  return text;
}

double ui_scale(double width, double height, double hud_scale) {
  const double across = width / 1280.0;
  const double down = height / 720.0;
  const double s = std::isnan(down) ? across : ov_base::min_num(across, down);
  // Growth above 1280 by 720 is damped: 2560 by 1440 gives s = 2 and a factor of about 1.68.
  // Smaller windows keep a factor of 1, so only `hud_scale` can shrink the interface.
  const double factor = s > 1.0 ? ov_base::pow(s, 0.75) : 1.0;
  return ov_base::max_num(hud_scale * factor, 0.25);
}

// The text changes only when a span of half a second closes; until then the previous text stands.
// Frames without a GPU time are left out of the GPU average.
void FpsReadout::frame(double dt, const FramegenReport& framegen, std::optional<double> gpu_ms) {
  frames_ += 1;
  elapsed_ += dt;
  if (gpu_ms) {
    gpu_sum_ += *gpu_ms;
    gpu_count_ += 1;
  }
  // The small allowance lets frame times that add up to a rounding error short of 0.5 close the
  // span without waiting for another frame.
  if (elapsed_ + 1e-9 < 0.5) return;
  const double frames = static_cast<double>(frames_);
  const double f = frames / elapsed_;
  text_.clear();
  auto out = std::back_inserter(text_);
  // The counter is unsigned, so a value lower than the last one must give 0 here instead of
  // wrapping to a huge difference. With 0 the plain text below is used.
  const std::uint64_t d = framegen.presented > last_presented_ ? framegen.presented - last_presented_ : 0;
  if (framegen.on && d > 0) {
    const double r = static_cast<double>(d) / elapsed_;
    const std::uint32_t m = framegen.multiplier;
    if (m == 0) {
      fmt::format_to(out, "{:.0f} real fps (DLSS Dynamic) \u00b7 {:.1f} ms", r, elapsed_ * 1000.0 / frames);
    } else if (m == 1) {
      fmt::format_to(out, "{:.0f} fps ({:.0f} real) \u00b7 {:.1f} ms", r, f, 1000.0 / r);
    } else {
      // For 30 presented frames in 0.5 s and a multiplier of 2, r is 60, g is 120 and the time
      // shown is 8.3 ms.
      const double g = static_cast<double>(d) * m / elapsed_;
      fmt::format_to(out, "~{:.0f} fps ({:.0f} real, DLSS \u00d7{}) \u00b7 {:.1f} ms", g, r, m, 1000.0 / g);
    }
  } else {
    fmt::format_to(out, "{:.0f} fps \u00b7 {:.1f} ms", f, elapsed_ * 1000.0 / frames);
  }
  if (gpu_count_ > 0) fmt::format_to(out, " \u00b7 GPU {:.1f} ms", gpu_sum_ / static_cast<double>(gpu_count_));
  frames_ = 0;
  elapsed_ = 0.0;
  gpu_sum_ = 0.0;
  gpu_count_ = 0;
  // Stored even while frame generation is off, so that once it is on the difference covers the
  // latest span only.
  last_presented_ = framegen.presented;
}

}  // namespace ov_app::play::settings
