// This file defines the X11 read-back of the project's small programs (gpu_probe, window_shot): a window's
// pixels as the X server holds them, as 8-bit RGB rows, and the search for a window by its title.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_tools {

// A picture of 8-bit RGB rows, top to bottom, without padding.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
};

// The top-left `width` × `height` pixels of `window` (XGetImage after an XSync), each channel scaled from
// the visual's mask to 0..255; none when the server refuses (an unmapped window, a size beyond the window's).
std::optional<RgbImage> read_window(Display* display, Window window, std::uint32_t width, std::uint32_t height);

// The whole of `window` at its current size.
std::optional<RgbImage> read_whole_window(Display* display, Window window);

// A window's title: _NET_WM_NAME (UTF-8) when set, else WM_NAME; none without either.
std::optional<std::string> window_title(Display* display, Window window);

// The first viewable window, in a depth-first walk of the tree under the root from the bottom of the stacking
// order, whose title the POSIX extended regular expression `pattern` matches somewhere ("^Ombrevel" for a
// title that starts so). Fails with "bad title pattern: {reason}" or "no window title matches {pattern}".
std::expected<Window, std::string> find_window(Display* display, std::string_view pattern);

}  // namespace ov_tools
