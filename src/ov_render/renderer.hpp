// This file defines the `Renderer` record and its construction, `renderer_new`: every decision that
// depends on the GPU (instance, adapter, texture compression family, device features and limits, surface
// format) taken once, then the resources whose size does not depend on the world. The frame functions that
// use the record are in `frame.hpp`.
//
// The window surface is reached through `OutputSurface`, made by the `SurfaceMaker` a caller hands to
// `renderer_new`: the seam between construction and the surface code, which owns acquiring and presenting.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_gpu/instance.hpp"
#include "ov_render/device.hpp"
#include "ov_render/health.hpp"
#include "ov_render/timing.hpp"
#include "ov_render/vendor_services.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ov_render {

// The compressed texture family of the device; `Plain` when it has none.
enum class TextureCompression : std::uint8_t { Bc, Astc, Etc2, Plain };
// "Bc", "Astc", "Etc2", "Plain": also how the choice is logged.
std::string_view compression_name(TextureCompression compression);
// The first family whose feature the adapter has, in the order Bc, Astc, Etc2; else `Plain`.
TextureCompression choose_texture_compression(ov_gpu::Features adapter_features);
// The process-wide choice the presenters read when they transcode: 0 before any construction chose, else
// the family's index plus 1. Written once per construction, before any texture loader runs for its device.
std::uint8_t texture_compression_byte();

// The device request of a renderer: the family's one compression feature and the timestamp features the
// adapter has, nothing else; WebGPU's default limits with the adapter's own texture dimensions.
ov_gpu::DeviceDescriptor device_request(const ov_gpu::Adapter& adapter, TextureCompression compression);

// Native handles of a window, as the surface code takes them.
struct X11Window {
  void* display = nullptr;
  unsigned long window = 0;
};
struct WaylandWindow {
  void* display = nullptr;
  void* surface = nullptr;
};
using NativeWindow = std::variant<X11Window, WaylandWindow>;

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

enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync, Fifo, Mailbox, Immediate };

// The surface configuration the renderer holds; changed after construction only by the surface code.
struct SurfaceConfiguration {
  ov_gpu::TextureFormat format = ov_gpu::TextureFormat::Undefined;
  std::uint32_t width = 1;   // >= 1
  std::uint32_t height = 1;  // >= 1
  PresentMode present_mode = PresentMode::AutoVsync;
  std::uint32_t desired_maximum_frame_latency = 2;
  // The format's sRGB and linear forms, each listed only when it differs from the format.
  std::vector<ov_gpu::TextureFormat> view_formats;
};

// The configuration a surface gets at construction: `format` (the first the surface offers), the window
// size with each side at least 1, automatic present mode with vertical sync, latency 2.
SurfaceConfiguration initial_configuration(ov_gpu::TextureFormat format, std::uint32_t width, std::uint32_t height);

// What the surface offers the adapter: formats in driver order, and whether any composite alpha mode.
struct SurfaceCapabilities {
  std::vector<ov_gpu::TextureFormat> formats;
  bool has_alpha_mode = false;
};

// The picture a frame draws into.
struct AcquiredFrame {
  ov_gpu::TextureView main_view;    // in the sRGB form of the surface format
  ov_gpu::TextureView linear_view;  // the same texture in the linear form
};

// The window surface, seen from the renderer. Implemented by the surface code (acquire statuses,
// reconfiguring after a suboptimal frame and present belong there).
class OutputSurface {
 public:
  virtual ~OutputSurface() = default;
  // None when the capabilities cannot be read.
  virtual std::optional<SurfaceCapabilities> capabilities(const ov_gpu::Adapter& adapter) const = 0;
  virtual void configure(const ov_gpu::Device& device, const SurfaceConfiguration& configuration) = 0;
  // The next picture; none skips the frame (timeout, occluded, outdated, lost, ...).
  virtual std::optional<AcquiredFrame> acquire() = 0;
  // Presents the picture last acquired.
  virtual void present() = 0;
};

// Makes the window's surface on the instance; the error text goes into "surface: {}".
using SurfaceMaker = std::function<std::expected<std::unique_ptr<OutputSurface>, std::string>(
    const ov_gpu::Instance& instance, const NativeWindow& window)>;

// What construction is handed besides the window: how the instance is made (the renderer's own Vulkan
// instance by default) and how the window's surface is.
struct Construction {
  std::function<device::DeviceInstance()> instance = [] { return device::create_instance(); };
  SurfaceMaker surface;
  // Whose latency hooks' guard is held while a Vulkan device opens; borrowed for the construction.
  vendor::VendorServices* vendor = &vendor::stand_in_vendor();
};

// The statistics of the last drawn frame.
struct FrameStats {
  std::vector<timing::TimingSpan> cpu_spans;  // CPU spans in recording order, milliseconds
  std::optional<timing::TimingResult> gpu;    // the newest finished GPU timing
  timing::FrameCounts counts;
  std::uint64_t draws = 0;
  std::uint64_t triangles = 0;
  std::uint64_t instances = 0;
  double cpu_ms = 0.0;       // every span but "acquire" and "present", plus the application's own time
  double interval_ms = 0.0;  // since the previous frame's end (16.7 with none)
};

// The renderer's one record. Dropping it releases its GPU objects, then the device.
struct Renderer {
  // GPU core.
  ov_gpu::Instance instance;
  ov_gpu::Adapter adapter;
  ov_gpu::Device device;
  ov_gpu::Queue queue;
  TextureCompression compression = TextureCompression::Plain;

  // Output.
  std::unique_ptr<OutputSurface> surface;
  SurfaceConfiguration configuration;
  float render_scale = 1.0f;   // the quality knob; 1 until quality lands
  float dynamic_scale = 1.0f;  // from dynamic resolution; 1 until it lands
  std::pair<std::uint32_t, std::uint32_t> render_size{1, 1};

  // Device health, shared with the GPU layer's callbacks.
  std::shared_ptr<DeviceHealth> health;

  // Resource groups.
  ov_gpu::Texture depth;  // "depth": 32-bit float, at the render size
  ov_gpu::TextureView depth_view;
  ov_gpu::BindGroupLayout frame_view_layout;
  ov_gpu::BindGroupLayout shadow_caster_view_layout;
  std::optional<timing::GpuTimer> timer;  // none on a device without timestamps

  // Frame state.
  std::uint32_t frame_counter = 0;  // world frames
  std::uint64_t frame_number = 0;   // world and interface frames
  float lod_bias = 0.0f;            // texture level-of-detail bias of upscaled frames (log2)
  double app_ms = 0.0;              // the application's own time for the frame, added to the CPU time
  FrameStats stats;
  std::vector<timing::TimingSpan> spare_spans;  // the span list the next frame records into, reused
  std::optional<std::chrono::steady_clock::time_point> last_frame_end;

  // The display size: the surface configuration's.
  std::pair<std::uint32_t, std::uint32_t> display_size() const { return {configuration.width, configuration.height}; }
  // Where the scene is drawn: per side the smaller of the render size and the display size times the
  // dynamic scale (rounded, at least 1).
  std::pair<std::uint32_t, std::uint32_t> scene_size() const;
  // The frames' sRGB and linear view formats.
  ov_gpu::TextureFormat srgb_format() const { return ov_gpu::srgb_form(configuration.format); }
  ov_gpu::TextureFormat linear_format() const { return ov_gpu::linear_form(configuration.format); }
  // True once the device is lost, or when no frame finished after 60 submissions over 8 seconds.
  bool frames_stalled(std::chrono::steady_clock::time_point now) const { return needs_rebuild(*health, now); }
  bool frames_stalled() const { return frames_stalled(std::chrono::steady_clock::now()); }
  // Presents the picture of the frame last acquired.
  void present() { surface->present(); }
  // Keeps the mode in the configuration and reconfigures the surface with it.
  void set_present_mode(PresentMode mode);
};

// Builds a renderer for the window, blocking until done. `attempt` 0 asks for a high-performance adapter,
// any later one for a low-power adapter. Failure is one text: "surface: {}", "no GPU adapter (WebGPU
// unavailable?): {}", "device: {}" or "surface not supported by adapter".
std::expected<std::unique_ptr<Renderer>, std::string> renderer_new(const RendererWindow& window, std::uint32_t width,
                                                                   std::uint32_t height, std::uint64_t attempt,
                                                                   const Construction& construction);

// The render size: the display size times the render scale, each side rounded and at least 1; the display
// size itself (at least 1) when the scale is exactly 1.
std::pair<std::uint32_t, std::uint32_t> render_size_for(std::pair<std::uint32_t, std::uint32_t> display, float scale);

}  // namespace ov_render
