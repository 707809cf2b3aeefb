// This file defines the shot of an SDL window that the GPU tools end with: its picture read back from the X
// server and written as an RGB PNG.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>

namespace ov_tools {

// Writes the window's width × height picture to `png_path`. On failure prints "<tool>: not an X11 window",
// "<tool>: XGetImage failed" or "<tool>: cannot write <path>" to standard error and gives false.
bool write_window_png(SDL_Window* window, std::uint32_t width, std::uint32_t height, const char* png_path,
                      std::string_view tool);

}  // namespace ov_tools
