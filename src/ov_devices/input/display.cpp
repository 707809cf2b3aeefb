/*
 * Switches a window between normal, borderless and exclusive fullscreen, and picks the display
 * mode for the exclusive case. `set_window_mode` compares the request with the mode SDL's flags
 * imply and changes the window only if they differ. For exclusive fullscreen, `pick_display_mode`
 * lists the modes of the window's display and `choose_display_mode` ranks them without touching
 * SDL.
 */
#include "ov_devices/input/display.hpp"

#include "ov_base/fatal.hpp"

#include <SDL.h>

#include <vector>

namespace ov_platform::input::display {
namespace {

// Leaves out the display index and pixel format, so modes differing only in those count as one.
bool same_listing(const DisplayMode& a, const DisplayMode& b) {
  return a.width == b.width && a.height == b.height && a.refresh_mhz == b.refresh_mhz && a.bit_depth == b.bit_depth;
}

// True when `a` is preferred to `b`.
bool better(const DisplayMode& a, const DisplayMode& b) {
  // Widened to 64 bits first, since the product of two 32-bit sizes can overflow 32 bits.
  const std::uint64_t area_a = std::uint64_t{a.width} * a.height;
  const std::uint64_t area_b = std::uint64_t{b.width} * b.height;
  if (area_a != area_b) return area_a > area_b;
  if (a.refresh_mhz != b.refresh_mhz) return a.refresh_mhz > b.refresh_mhz;
  if (a.width != b.width) return a.width < b.width;
  return a.bit_depth < b.bit_depth;
}

SDL_DisplayMode native(const DisplayMode& mode) {
  return SDL_DisplayMode{mode.format, static_cast<int>(mode.width), static_cast<int>(mode.height), mode.refresh_hz,
                         nullptr};
}

}  // namespace

std::string_view to_text(WindowMode mode) {
  switch (mode) {
    case WindowMode::Windowed: return "windowed";
    case WindowMode::Borderless: return "borderless";
    case WindowMode::Exclusive: return "exclusive";
  }
  ov_base::fatal("window mode of unknown value {}", static_cast<int>(mode));
}

WindowMode effective_window_mode(SDL_Window* window, WindowMode last) {
  // SDL_WINDOW_FULLSCREEN_DESKTOP includes the SDL_WINDOW_FULLSCREEN bit: either kind answers here.
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0) return WindowMode::Windowed;
  return last == WindowMode::Windowed ? WindowMode::Borderless : last;
}

void set_window_mode(GameWindow& game_window, WindowMode mode) {
  // Must be read before the new mode is recorded. In borderless fullscreen, a request for
  // exclusive recorded first would make the window count as exclusive already, and nothing would
  // change.
  const WindowMode current = effective_window_mode(game_window.window, game_window.mode);
  game_window.mode = mode;
  if (mode == current) return;
  switch (mode) {
    case WindowMode::Windowed:
      SDL_SetWindowFullscreen(game_window.window, 0);
      return;
    case WindowMode::Borderless:
      SDL_SetWindowFullscreen(game_window.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    case WindowMode::Exclusive:
      if (const auto chosen = pick_display_mode(game_window.window)) {
        const SDL_DisplayMode applied = native(*chosen);
        // SDL takes the display mode before the switch to fullscreen. If it refuses, the code
        // falls through to borderless, while the recorded mode stays exclusive.
        if (SDL_SetWindowDisplayMode(game_window.window, &applied) == 0) {
          SDL_SetWindowFullscreen(game_window.window, SDL_WINDOW_FULLSCREEN);
          return;
        }
      }
      SDL_SetWindowFullscreen(game_window.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
  }
  ov_base::fatal("window mode of unknown value {}", static_cast<int>(mode));
}

std::optional<DisplayMode> choose_display_mode(std::span<const DisplayMode> listed) {
  std::optional<DisplayMode> best;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    bool seen = false;
    for (std::size_t j = 0; j < i && !seen; ++j) seen = same_listing(listed[j], listed[i]);
    if (seen) continue;
    // Only a strictly better mode replaces the best so far.
    if (!best || better(listed[i], *best)) best = listed[i];
  }
  return best;
}

std::optional<DisplayMode> pick_display_mode(SDL_Window* window) {
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0) return std::nullopt;
  // A negative count, SDL's error result, skips the loop and leaves the list empty, so nothing is
  // chosen.
  const int count = SDL_GetNumDisplayModes(display);
  std::vector<DisplayMode> listed;
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    // A failed query ends the listing, but the modes read so far still compete.
    if (SDL_GetDisplayMode(display, i, &m) != 0) break;
    listed.push_back(DisplayMode{static_cast<std::uint32_t>(m.w), static_cast<std::uint32_t>(m.h),
                                 static_cast<std::uint16_t>(SDL_BITSPERPIXEL(m.format)),
                                 static_cast<std::uint32_t>(m.refresh_rate) * 1000, display, m.format,
                                 m.refresh_rate});
  }
  return choose_display_mode(listed);
}

std::pair<bool, float> monitor_refresh_rate(SDL_Window* window) {
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_DisplayMode current;
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &current) != 0) return {false, 0.0f};
  return {true, static_cast<float>(static_cast<std::uint32_t>(current.refresh_rate) * 1000) / 1000.0f};
}

}  // namespace ov_platform::input::display
