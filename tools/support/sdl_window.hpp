// This file defines what the GPU tools need of their SDL window: its X11 handles and size as the renderer
// takes them, and a pump of its events. Header-only: only tools that draw with the renderer include it.
#pragma once

#include "ov_render/core/window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace ov_tools {

// The window's handles, read on its own thread.
class SdlRendererWindow final : public ov_render::RendererWindow {
 public:
  explicit SdlRendererWindow(SDL_Window* window) : window_(window) {}
  std::expected<ov_render::NativeWindow, std::string> native_handles() const override {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
      return std::unexpected(std::string("unavailable"));
    }
    return ov_render::X11Window{info.info.x11.display, info.info.x11.window};
  }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
  }

 private:
  SDL_Window* window_;
};

// Takes every waiting event, so that the window manager sees a live window.
inline void pump_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
  }
}

}  // namespace ov_tools
