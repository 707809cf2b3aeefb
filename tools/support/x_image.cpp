/*
 * Reads window pixels and titles from the X server and finds a window by matching its title
 * against a regular expression. The search walks the window tree from the root, asking for the
 * title of each viewable window it reaches, and stops at the first match. Memory that Xlib hands
 * out is released here after its contents are copied.
 */
#include "support/x_image.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <regex.h>

#include <array>
#include <functional>

namespace ov_tools {
namespace {

// Moves the mask down to bit 0, then scales by its largest value. Mask 0xF800 gives shift 11 and
// mask 31, so a field of 31 becomes 255 and one of 16 becomes 131. A zero mask has no set bit to
// stop the loop, hence the early return.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while ((mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return static_cast<std::uint8_t>(((pixel >> shift) & mask) * 255 / mask);
}

// A compiled pattern, owned.
class Pattern {
 public:
  explicit Pattern(const std::string& source) : status_(regcomp(&regex_, source.c_str(), REG_EXTENDED | REG_NOSUB)) {}
  ~Pattern() {
    // Only a pattern that compiled has anything to free.
    if (status_ == 0) regfree(&regex_);
  }
  // A copy would free the same compiled pattern twice.
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  std::optional<std::string> error() const {
    if (status_ == 0) return std::nullopt;
    // regerror cuts a longer message to fit and ends it with a null.
    std::array<char, 128> text{};
    regerror(status_, &regex_, text.data(), text.size());
    return std::string(text.data());
  }
  bool matches(const std::string& text) const { return regexec(&regex_, text.c_str(), 0, nullptr, 0) == 0; }

 private:
  // Must stay declared before `status_`: members are initialised in this order, and regcomp fills
  // `regex_` while `status_` is being set.
  regex_t regex_{};
  int status_;
};

}  // namespace

std::optional<RgbImage> read_window(Display* display, Window window, std::uint32_t width, std::uint32_t height) {
  // Waits until the server has handled the requests already sent, so that drawing queued on this
  // connection is in the picture.
  XSync(display, False);
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  RgbImage picture{width, height, {}};
  picture.rgb.reserve(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
      picture.rgb.push_back(channel(pixel, image->red_mask));
      picture.rgb.push_back(channel(pixel, image->green_mask));
      picture.rgb.push_back(channel(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return picture;
}

std::optional<RgbImage> read_whole_window(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0) {
    return std::nullopt;
  }
  return read_window(display, window, static_cast<std::uint32_t>(attributes.width),
                     static_cast<std::uint32_t>(attributes.height));
}

std::optional<std::string> window_title(Display* display, Window window) {
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units, so 4096 asks for at most 16384 bytes.
  if (XGetWindowProperty(display, window, net_name, 0, 4096, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    std::optional<std::string> title;
    // With format 8, `count` is a number of bytes. Any other type or format falls through to the
    // older name below.
    if (type == utf8 && format == 8) title = std::string(reinterpret_cast<const char*>(data), count);
    XFree(data);
    if (title) return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    std::string title(name);
    XFree(name);
    return title;
  }
  return std::nullopt;
}

std::expected<Window, std::string> find_window(Display* display, std::string_view pattern) {
  const std::string source(pattern);
  const Pattern compiled(source);
  // Has to come before the walk, as a pattern that did not compile must not be matched.
  if (const auto error = compiled.error()) return std::unexpected("bad title pattern: " + *error);

  // A std::function because the lambda calls itself by name.
  const std::function<std::optional<Window>(Window)> walk = [&](Window window) -> std::optional<Window> {
    XWindowAttributes attributes{};
    // A window that is not viewable is passed over, but its children are still searched.
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable) {
      if (const auto title = window_title(display, window); title && compiled.matches(*title)) return window;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed query ends only this branch; the caller goes on with the next sibling.
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) found = walk(children[i]);
    // Freed after the loop, which still reads the list.
    if (children != nullptr) XFree(children);
    return found;
  };
  if (const auto found = walk(DefaultRootWindow(display))) return *found;
  return std::unexpected("no window title matches " + source);
}

}  // namespace ov_tools
