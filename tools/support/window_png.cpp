/*
 * Takes an SDL window to a PNG in three steps, X11 handles, pixels and file, stopping at the first
 * that fails with its own message.
 */
#include "support/window_png.hpp"

#include "support/png_file.hpp"
#include "support/x_image.hpp"

#include <SDL_syswm.h>
#include <fmt/format.h>

#include <cstdio>
#include <optional>

namespace ov_tools {

bool write_window_png(SDL_Window* window, std::uint32_t width, std::uint32_t height, const char* png_path,
                      std::string_view tool) {
  SDL_SysWMinfo info;
  // SDL reads the version from the struct to know its layout, so it must be set before the call.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    fmt::print(stderr, "{}: not an X11 window\n", tool);
    return false;
  }
  const std::optional<RgbImage> picture = read_window(info.info.x11.display, info.info.x11.window, width, height);
  if (!picture) {
    fmt::print(stderr, "{}: XGetImage failed\n", tool);
    return false;
  }
  // `rgb` holds exactly width × height × 3 bytes, as the encoder demands.
  if (!write_png(png_path, width, height, 3, picture->rgb)) {
    fmt::print(stderr, "{}: cannot write {}\n", tool, png_path);
    return false;
  }
  return true;
}

}  // namespace ov_tools
