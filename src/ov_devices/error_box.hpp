// This file defines the fatal error box: the last word to the user when the game cannot go on (for instance
// when the renderer lost its device for good).
#pragma once

#include <string_view>

namespace ov_platform {

// Writes `text` and a line feed to standard error, then, when a display is present ($DISPLAY or
// $WAYLAND_DISPLAY), shows it in a modal error box titled "Ombrevel" with one OK button and returns once the
// user has closed it. The box shows the text up to its first zero character. Any thread may call it.
void error_box(std::string_view text);

}  // namespace ov_platform
