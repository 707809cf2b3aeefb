/*
 * Turns a native window handle into an output surface in two steps: `target_of` maps the handle to
 * the GPU layer's target, and `window_surface` creates the surface and wraps it.
 */
#include "ov_render/core/window.hpp"

#include "ov_gpu/surface.hpp"

namespace ov_render {

namespace {

ov_gpu::SurfaceTarget target_of(const NativeWindow& window) {
  // One overload per window system; `std::visit` does not compile if an alternative lacks one.
  struct Visitor {
    ov_gpu::SurfaceTarget operator()(const X11Window& w) const { return ov_gpu::SurfaceTarget::xlib(w.display, w.window); }
    ov_gpu::SurfaceTarget operator()(const XcbWindow& w) const {
      return ov_gpu::SurfaceTarget::xcb(w.connection, w.window);
    }
    ov_gpu::SurfaceTarget operator()(const WaylandWindow& w) const {
      return ov_gpu::SurfaceTarget::wayland(w.display, w.surface);
    }
  };
  return std::visit(Visitor{}, window);
}

}  // namespace

std::expected<std::unique_ptr<OutputSurface>, std::string> window_surface(const ov_gpu::Instance& instance,
                                                                          const NativeWindow& window) {
  auto surface = ov_gpu::Surface::create(instance, target_of(window));
  if (!surface) return std::unexpected(std::move(surface.error()));
  // Ownership of the surface moves into the returned wrapper.
  return gpu_output_surface(std::move(*surface));
}

}  // namespace ov_render
