// This file defines the window's modes (a normal window, borderless fullscreen, exclusive fullscreen with
// a display mode of its own), the choice of the display mode for exclusive fullscreen, and the refresh rate
// of the window's monitor. The shell keeps one `GameWindow` and asks for the mode of the player's settings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

struct SDL_Window;

namespace ov_platform::input::display {

// The window's mode; the text form is the settings file's word.
enum class WindowMode : std::uint8_t { Windowed = 0, Borderless = 1, Exclusive = 2 };
std::string_view to_text(WindowMode mode);

// The shell's record of the open window.
struct GameWindow {
  SDL_Window* window = nullptr;          // borrowed from the shell for the record's life
  bool pointer_cursor = false;           // the shell's own: it shows the pointing-hand cursor
  WindowMode mode = WindowMode::Windowed;  // the mode last asked for
};

// One mode of a display as SDL lists it.
struct DisplayMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bit_depth = 0;
  std::uint32_t refresh_mhz = 0;  // refresh rate in millihertz (SDL's whole hertz x 1000)
  int monitor = 0;                // SDL's display index
  std::uint32_t format = 0;       // SDL's pixel format, with the rest the record that is applied
  int refresh_hz = 0;

  friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// The mode the window is in, judged from whether it is fullscreen: a fullscreen window last asked to be
// windowed counts as borderless.
WindowMode effective_window_mode(SDL_Window* window, WindowMode last);

// Asks for a window mode; the mode is recorded whatever follows. Exclusive without a usable display mode
// gives borderless fullscreen.
void set_window_mode(GameWindow& game_window, WindowMode mode);

// The mode chosen among `listed`: each size, rate and depth counted once (the first listed kept); then the
// largest area, the highest rate, the smallest width, the lowest depth.
std::optional<DisplayMode> choose_display_mode(std::span<const DisplayMode> listed);

// The mode exclusive fullscreen uses on the window's display; nothing when it lists none.
std::optional<DisplayMode> pick_display_mode(SDL_Window* window);

// The current refresh rate of the window's display in whole hertz; (false, 0) when it cannot be asked.
std::pair<bool, float> monitor_refresh_rate(SDL_Window* window);

}  // namespace ov_platform::input::display
