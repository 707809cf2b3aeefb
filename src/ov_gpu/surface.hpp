// This file defines window surfaces on WebGPU's model: a `Surface` made from a window's native handles
// (X11 through Xlib or xcb, or Wayland), what it can do for an adapter (`SurfaceCapabilities`), its
// configuration, and the frame loop `get_current_texture` → draw → `present`.
//
//   auto surface = ov_gpu::Surface::create(instance, ov_gpu::SurfaceTarget::xlib(display, window));
//   surface->configure(device, {.format = caps.formats[0], .width = 640, .height = 360, ...});
//   SurfaceTexture frame = surface->get_current_texture();
//   if (frame.status == SurfaceStatus::Good || frame.status == SurfaceStatus::Suboptimal) {
//     ... render into frame.texture ...; surface->present();
//   }
//
// Underneath is a Vulkan swapchain with at most two frames in flight: an acquire waits until the GPU has
// finished the frame presented two presents before. The image is acquired with a semaphore that the next
// submission on the queue waits for, so drawing into it needs no extra call.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_gpu/instance.hpp"
#include "ov_gpu/types.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace ov_gpu {

namespace internal {
struct SurfaceImpl;
}

// The native handles of a window. The pointers are borrowed: the window (and its display connection) must
// outlive the surface and every texture acquired from it, which a submission may hold until it finishes.
struct SurfaceTarget {
  enum class Kind : std::uint8_t { Xlib, Xcb, Wayland };
  Kind kind = Kind::Xlib;
  void* display = nullptr;          // Xlib `Display*`, `xcb_connection_t*` or `wl_display*`
  std::uint64_t window = 0;         // Xlib `Window` or `xcb_window_t`
  void* wayland_surface = nullptr;  // `wl_surface*`

  static SurfaceTarget xlib(void* display, std::uint64_t window) { return {Kind::Xlib, display, window, nullptr}; }
  static SurfaceTarget xcb(void* connection, std::uint32_t window) { return {Kind::Xcb, connection, window, nullptr}; }
  static SurfaceTarget wayland(void* display, void* surface) { return {Kind::Wayland, display, 0, surface}; }
};

enum class PresentMode : std::uint8_t {
  // Vertical sync: FIFO relaxed where offered, else FIFO.
  AutoVsync,
  // Without vertical sync: immediate, else mailbox, else FIFO.
  AutoNoVsync,
  Fifo,
  FifoRelaxed,
  Immediate,
  Mailbox,
};

enum class CompositeAlphaMode : std::uint8_t { Auto, Opaque, PreMultiplied, PostMultiplied, Inherit };

// What a surface offers an adapter. Every list is empty when the adapter cannot present to it.
struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;  // in the driver's order, the preferred first
  std::vector<PresentMode> present_modes;
  std::vector<CompositeAlphaMode> alpha_modes;
  TextureUsage usages = TextureUsage::None;
};

struct SurfaceConfiguration {
  TextureUsage usage = TextureUsage::RenderAttachment;
  TextureFormat format = TextureFormat::Undefined;
  // Pixels; a size outside the extents the surface allows now is clamped to them, and the next acquire
  // then says suboptimal.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PresentMode present_mode = PresentMode::AutoVsync;
  // Images queued for presentation at most; the swapchain gets one more than this.
  std::uint32_t desired_maximum_frame_latency = 2;
  CompositeAlphaMode alpha_mode = CompositeAlphaMode::Auto;
  // Other formats views of the surface's textures may take: the sRGB or the linear form of `format`.
  std::vector<TextureFormat> view_formats{};
};

// The status of an acquire. Only `Good` and `Suboptimal` come with a texture.
enum class SurfaceStatus : std::uint8_t {
  Good,
  // The texture can be drawn and presented, but the surface should be configured again.
  Suboptimal,
  Timeout,
  // The surface has no area (a minimised window): nothing to draw.
  Occluded,
  // The surface changed (a resize): configure it again.
  Outdated,
  // The surface or its device is gone.
  Lost,
  // The call was invalid: not configured (no device to tell), or a texture not yet presented or a driver
  // error (one uncaptured error on the device says which).
  Validation,
};

// "Good", "Suboptimal", ... for messages.
std::string_view status_name(SurfaceStatus status);

struct SurfaceTexture {
  Texture texture{};
  SurfaceStatus status = SurfaceStatus::Validation;
};

class Surface {
 public:
  Surface() = default;
  explicit Surface(std::shared_ptr<internal::SurfaceImpl> impl) : impl_(std::move(impl)) {}

  // A surface for the window. Fails with a text when the instance has no Vulkan back end, lacks the
  // window system's surface extension, or Vulkan refuses.
  static std::expected<Surface, std::string> create(const Instance& instance, const SurfaceTarget& target);

  bool valid() const { return impl_ != nullptr; }
  SurfaceCapabilities get_capabilities(const Adapter& adapter) const;
  // Makes the swapchain for the configuration, replacing any earlier one. An invalid configuration (a
  // format, usage, present mode or view format the surface does not offer; a zero size) is one uncaptured
  // error on the device and leaves the surface unconfigured.
  void configure(const Device& device, const SurfaceConfiguration& configuration) const;
  // Drops the swapchain; acquires then fail until the next `configure`.
  void unconfigure() const;
  // The configuration in force, with the size actually used; none while unconfigured.
  std::optional<SurfaceConfiguration> configuration() const;
  // The next texture to draw into. The texture must be presented before the next call.
  SurfaceTexture get_current_texture() const;
  // Presents the texture of the last acquire; an uncaptured error when there is none.
  void present() const;

  const std::shared_ptr<internal::SurfaceImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::SurfaceImpl> impl_;
};

}  // namespace ov_gpu
