/*
 * Reports a text on standard error, then in a modal box if a display variable is set and not
 * empty.
 */
#include "ov_devices/error_box.hpp"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ov_platform {
namespace {

bool display_present() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

void error_box(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  // Flushed before the box, which blocks until it is closed, so the text is out by then.
  std::fflush(stderr);
  if (!display_present()) return;
  const std::string message(text);  // c_str() ends the box's text at the first zero character
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Ombrevel", message.c_str(), nullptr);
}

}  // namespace ov_platform
