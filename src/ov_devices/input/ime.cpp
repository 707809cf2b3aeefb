#include "ov_devices/input/ime.hpp"

#include "ov_base/numeric.hpp"

#include <SDL.h>

#include <cmath>

namespace ov_platform::input::ime {

void allow_ime(SDL_Window* window, bool allowed) {
  if (window == nullptr) return;
  // SDL2's text input is one switch for the whole program; the game has one window, so it is the window's.
  if (allowed) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void set_ime_area(SDL_Window* window, bool editing, std::array<float, 4> area) {
  if (window == nullptr || !editing) return;
  // SDL takes whole pixels; logical and physical pixels are the same on X11 (scale factor 1).
  const auto whole = [](float v) { return ov_base::saturating_cast<int>(std::round(static_cast<double>(v))); };
  SDL_Rect rect{whole(area[0]), whole(area[1]), whole(area[2]), whole(area[3])};
  SDL_SetTextInputRect(&rect);
}

}  // namespace ov_platform::input::ime
