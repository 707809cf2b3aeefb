// This file defines the application window as the renderer's construction reads it, without the GPU layer:
// its native handles (`NativeWindow`) and the interface construction reads them and the size through
// (`RendererWindow`). The window's surface on a GPU instance is `window.hpp`.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <variant>

namespace ov_render {

// Native handles of a window, as the surface code takes them. The pointers are borrowed: the window and its
// display connection outlive the renderer made on them.
struct X11Window {
  void* display = nullptr;  // Xlib `Display*`
  unsigned long window = 0;
};
struct XcbWindow {
  void* connection = nullptr;  // `xcb_connection_t*`
  std::uint32_t window = 0;
};
struct WaylandWindow {
  void* display = nullptr;
  void* surface = nullptr;
};
using NativeWindow = std::variant<X11Window, XcbWindow, WaylandWindow>;

// The application window as construction sees it.
class RendererWindow {
 public:
  virtual ~RendererWindow() = default;
  // The native handles, which are only given on the window's own thread; elsewhere the error
  // "unavailable".
  virtual std::expected<NativeWindow, std::string> native_handles() const = 0;
  // Inner size in pixels; either side may be 0 (a minimised window).
  virtual std::pair<std::uint32_t, std::uint32_t> inner_size() const = 0;
};

}  // namespace ov_render
