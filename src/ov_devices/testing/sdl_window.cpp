/*
 * Opens a real SDL window and works its event queue by hand: pump_until() polls events, hands them
 * to the given input and tests a condition until it holds or time runs out. run_command() stands
 * apart and captures what a shell command prints.
 */
#include "ov_devices/testing/sdl_window.hpp"

#include "ov_devices/input.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace ov_platform::testing {

bool SdlWindow::display_available() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

SdlWindow::SdlWindow() {
  // Without this hint SDL drops joystick events while the program's window lacks the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
  }
  window_ = SDL_CreateWindow("ov test", 0, 0, 640, 480, SDL_WINDOW_SHOWN);
  if (window_ == nullptr) throw std::runtime_error(std::string("SDL_CreateWindow: ") + SDL_GetError());
}

SdlWindow::~SdlWindow() {
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

std::uint64_t SdlWindow::x11_id() const {
  SDL_SysWMinfo info;
  // SDL reads the version to learn which layout of the struct the caller was built with, so it
  // must be filled in before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

bool SdlWindow::pump_until(input::Input* input, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (true) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (input != nullptr) input->handle_event(event);
    }
    // Tested after the queue is drained, so the condition sees the effect of the events that were
    // waiting, and at least once even if none were.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string run_command(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int code = ::pclose(pipe);
  // This is the raw wait status: on Linux an exit code of 1 arrives as 256.
  if (status != nullptr) *status = code;
  return out;
}

}  // namespace ov_platform::testing
