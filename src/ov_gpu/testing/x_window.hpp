// This file defines a plain X window for surface tests, on the test program's one connection to the test
// display (scripts/with-display starts one). The Vulkan driver asks the window's size on the same connection, so a
// resize made here is what the next capabilities query sees.
//
//   if (!ov_gpu::testing::XWindow::display_available()) GTEST_SKIP() << "no X display";
//   ov_gpu::testing::XWindow window(320, 240);
//   auto surface = ov_gpu::Surface::create(gpu.instance, window.target());
#pragma once

#include "ov_gpu/surface.hpp"

#include <cstdint>

namespace ov_gpu::testing {

class XWindow {
 public:
  // True when DISPLAY names a display; surface tests skip without one (a plain `ctest` outside
  // scripts/test).
  static bool display_available();

  // Connects and shows a window of this size; stops the test program when the display refuses.
  XWindow(std::uint32_t width, std::uint32_t height);
  ~XWindow();
  XWindow(const XWindow&) = delete;
  XWindow& operator=(const XWindow&) = delete;

  SurfaceTarget target() const;
  // Changes the window's size and waits until the server has done it.
  void resize(std::uint32_t width, std::uint32_t height);

 private:
  void* connection_ = nullptr;  // xcb_connection_t*
  std::uint32_t window_ = 0;
};

}  // namespace ov_gpu::testing
