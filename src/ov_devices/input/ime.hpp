// This file defines the window commands for the input method (IME): letting it work on the window while a
// text field is edited, and placing its composition and candidate windows at the field.
#pragma once

#include <array>

struct SDL_Window;

namespace ov_platform::input::ime {

// Lets the input method work on `window` (true) or detaches it (false). A null window does nothing.
void allow_ime(SDL_Window* window, bool allowed);

// While `editing`, places the input method's area at x, y, width, height in logical pixels of the window's
// client area; the composition shows at its lower-left corner. Does nothing when not editing.
void set_ime_area(SDL_Window* window, bool editing, std::array<float, 4> area);

}  // namespace ov_platform::input::ime
