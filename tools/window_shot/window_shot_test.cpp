/*
 * Opens a plain coloured window on the test display, runs the built window_shot against it as a
 * separate process and decodes the PNG to check its size and every pixel. The window belongs to
 * this process's X connection, so it has to stay alive while the tool runs and be destroyed before
 * the connection closes. A second test checks the exit statuses for a bad pattern and a missing
 * argument.
 */
#include "ov_assets/image/png.hpp"
#include "ov_base/testing/source_tree.hpp"

#include <gtest/gtest.h>

// Xlib defines macros (None, Bool, Status) that GoogleTest's own names would meet: it comes after.
#include "support/x_image.hpp"

#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned kWidth = 96;
constexpr unsigned kHeight = 64;

// std::system packs the exit code into a wait status: exit 1 arrives as 256 on Linux and leaves
// here as 1. Anything but a normal exit gives -1, which no test expects.
int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A window of one colour on the test display, away from the corner where other test programs open theirs
// (a covered region reads back undefined).
class ColourWindow {
 public:
  ColourWindow(Display* display, const std::string& title, unsigned long rgb) : display_(display) {
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 1100, 600, kWidth, kHeight, 0, 0, rgb);
    XStoreName(display, window_, title.c_str());
    // Exposure events must be selected before mapping, or the first one could be missed and the
    // loop below would wait forever.
    XSelectInput(display, window_, ExposureMask);
    XMapRaised(display, window_);
    XEvent event;
    do {
      XNextEvent(display, &event);
    } while (event.type != Expose);
  }
  ~ColourWindow() {
    XDestroyWindow(display_, window_);
    // Waits until the server has handled the destruction, so the window is gone when the
    // destructor returns.
    XSync(display_, False);
  }
  // A copy would destroy the same X window twice.
  ColourWindow(const ColourWindow&) = delete;
  ColourWindow& operator=(const ColourWindow&) = delete;
  Window id() const { return window_; }

 private:
  Display* display_;
  Window window_;
};

TEST(WindowShot, WritesTheMatchingWindowAsAPng) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) GTEST_SKIP() << "no X display (scripts/test starts one)";
  // The colour is passed to X directly as a pixel value, which needs a 24-bit display to mean
  // 0x3366cc.
  if (DefaultDepth(display, DefaultScreen(display)) != 24) GTEST_SKIP() << "the test display is not 24 bits";
  const std::string title = "window shot test " + std::to_string(::getpid());
  {
    const ColourWindow window(display, title, 0x3366cc);
    EXPECT_EQ(ov_tools::window_title(display, *ov_tools::find_window(display, "^" + title + "$")), title);

    // Found by its title, and by its X id (the form for two windows of one title).
    for (const std::string& which : {"'^window shot test " + std::to_string(::getpid()) + "$'",
                                     "id:" + std::to_string(window.id())}) {
      const std::filesystem::path png =
          std::filesystem::temp_directory_path() / ("window_shot_" + std::to_string(::getpid()) + ".png");
      // The title form of which carries its own single quotes, since the shell would otherwise
      // split it at the spaces.
      ASSERT_EQ(run(ov_base::testing::built_program(OV_WINDOW_SHOT) + " " + which + " " + png.string()), 0) << which;
      std::ifstream file(png, std::ios::binary);
      const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      // Removed before the checks, so a failed one leaves no picture behind.
      std::filesystem::remove(png);
      const auto decoded = ov_assets::image::decode_png(bytes);
      ASSERT_TRUE(decoded.has_value()) << decoded.error();
      EXPECT_EQ(decoded->width, kWidth);
      EXPECT_EQ(decoded->height, kHeight);
      const auto pixels = decoded->pixels.bytes();
      // Counting gives one failure message instead of up to 6144, one for each pixel.
      std::size_t other = 0;
      for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i] != 0x33 || pixels[i + 1] != 0x66 || pixels[i + 2] != 0xcc || pixels[i + 3] != 255) ++other;
      }
      EXPECT_EQ(other, 0u) << which;
    }
  }
  XCloseDisplay(display);
}

TEST(WindowShot, ABadPatternFailsAtOnce) {
  // Without a display the tool exits with 2 before it looks at the pattern.
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (scripts/test starts one)";
  EXPECT_EQ(run(ov_base::testing::built_program(OV_WINDOW_SHOT) + " '(unclosed' /dev/null 2>/dev/null"), 1);
  // With one argument the usage check answers before a display is opened.
  EXPECT_EQ(run(ov_base::testing::built_program(OV_WINDOW_SHOT) + " only-one-argument 2>/dev/null"), 2);
}

}  // namespace
