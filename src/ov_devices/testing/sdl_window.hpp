// A real SDL window on the test display (scripts/with-display starts one), for tests of the input record,
// window modes and gamepads against SDL itself. There is no window manager: a test pumps SDL's events until
// SDL reports the state it waits for.
//
//   if (!testing::SdlWindow::display_available()) GTEST_SKIP() << "no X display";
//   testing::SdlWindow window;
//   Input input(window.get());
//   window.pump_until(input, [&] { return ...; });
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct SDL_Window;

namespace ov_platform::input {
class Input;
}

namespace ov_platform::testing {

class SdlWindow {
 public:
  // True when DISPLAY names a display; tests that need one skip without it (a plain `ctest` outside
  // scripts/test), and fail if it is set but unusable.
  static bool display_available();

  // Starts SDL's video and game controller parts and shows a 640x480 window.
  SdlWindow();
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* get() const { return window_; }
  // The X window id, for xdotool.
  std::uint64_t x11_id() const;

  // Passes SDL's events to `input` (when given) until `done` holds or five seconds have passed; returns
  // whether it held.
  bool pump_until(input::Input* input, const std::function<bool()>& done);

 private:
  SDL_Window* window_ = nullptr;
};

// Runs a command line through /bin/sh and gives its standard output; the exit status must be 0.
std::string run_command(const std::string& command, int* status = nullptr);

}  // namespace ov_platform::testing
