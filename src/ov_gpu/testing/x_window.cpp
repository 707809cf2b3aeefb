#include "ov_gpu/testing/x_window.hpp"

#include "ov_base/fatal.hpp"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ov_gpu::testing {

namespace {

xcb_connection_t* as_connection(void* c) { return static_cast<xcb_connection_t*>(c); }

// One connection for the whole test program, never closed. Xvfb resets itself when its last client leaves
// and refuses connections while it does; a connection held throughout keeps that from happening between
// two tests, and the first connect tries again for a while in case another program just left.
xcb_connection_t* shared_connection(int* screen_number) {
  static int screen = 0;
  static xcb_connection_t* connection = [] {
    for (int attempt = 0; attempt < 100; ++attempt) {
      xcb_connection_t* c = xcb_connect(nullptr, &screen);
      if (xcb_connection_has_error(c) == 0) return c;
      xcb_disconnect(c);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ov_base::fatal("ov_gpu tests: cannot connect to the X display");
  }();
  *screen_number = screen;
  return connection;
}

// Waits for every request sent so far to be handled: a round trip through the server.
void round_trip(xcb_connection_t* connection) {
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace

bool XWindow::display_available() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

XWindow::XWindow(std::uint32_t width, std::uint32_t height) {
  int screen_number = 0;
  xcb_connection_t* connection = shared_connection(&screen_number);
  connection_ = connection;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  const xcb_screen_t* screen = screens.data;
  window_ = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
                    nullptr);
  xcb_map_window(connection, window_);
  round_trip(connection);
}

XWindow::~XWindow() {
  xcb_destroy_window(as_connection(connection_), window_);
  round_trip(as_connection(connection_));
}

SurfaceTarget XWindow::target() const { return SurfaceTarget::xcb(connection_, window_); }

void XWindow::resize(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t values[2] = {width, height};
  xcb_configure_window(as_connection(connection_), window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  round_trip(as_connection(connection_));
}

}  // namespace ov_gpu::testing
