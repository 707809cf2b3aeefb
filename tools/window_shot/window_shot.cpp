// window_shot: writes the X window whose title matches a pattern as a PNG, for a person to look at what a
// program showed and for process tests to check its pixels.
//
//   window_shot '^Ombrevel' shot.png   # exit 0 with the picture written
//   window_shot id:2097154 shot.png    # the window of that X id (xdotool search prints them), for two windows
//                                      # of one title
//
// The title is a POSIX extended regular expression matched anywhere in the title ("^Ombrevel: " for a title
// that starts so); the first viewable window that matches is taken, waiting up to 10 s for one to appear.
// Exit 1 when the pattern is bad or no window matches in time, 2 on other trouble (no display, the read-back
// or the file failing), each with one line on standard error.
#include "support/png_file.hpp"
#include "support/x_image.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

constexpr std::chrono::seconds kWait{10};

// The window an "id:" argument names, or nothing when the argument has no such form.
std::optional<Window> window_id(std::string_view argument) {
  if (!argument.starts_with("id:")) return std::nullopt;
  argument.remove_prefix(3);
  unsigned long id = 0;
  const auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), id);
  if (error != std::errc{} || end != argument.data() + argument.size() || id == 0) return std::nullopt;
  return static_cast<Window>(id);
}

int run(Display* display, const char* title, const char* png_path) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  const std::optional<Window> by_id = window_id(title);
  std::expected<Window, std::string> window =
      by_id ? std::expected<Window, std::string>(*by_id) : ov_tools::find_window(display, title);
  while (!window && window.error().starts_with("no window") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = ov_tools::find_window(display, title);
  }
  if (!window) {
    std::fprintf(stderr, "window_shot: %s\n", window.error().c_str());
    return 1;
  }
  const auto shot = ov_tools::read_whole_window(display, *window);
  if (!shot) {
    std::fprintf(stderr, "window_shot: XGetImage failed\n");
    return 2;
  }
  if (!ov_tools::write_png(png_path, shot->width, shot->height, 3, shot->rgb)) {
    std::fprintf(stderr, "window_shot: cannot write %s\n", png_path);
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_shot <title> <png>\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_shot: no X display\n");
    return 2;
  }
  const int status = run(display, argv[1], argv[2]);
  XCloseDisplay(display);
  return status;
}
