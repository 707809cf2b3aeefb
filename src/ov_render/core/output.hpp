// This file defines the renderer's output group: where frames go (a window surface with its configuration,
// or an offscreen texture), the shared copy of the surface configuration that a frame-generation worker and
// the latency pacer read (`SurfaceShare`), and the steps around every frame: applying the configuration,
// acquiring the frame's target, presenting it with the latency markers, resizing, and `clear_frame`, the
// frame that only clears (loading screens, the first-run window).
//
// These are free functions over the parts of the renderer they need (`Output`, the device, `DeviceHealth`);
// the renderer's `Renderer::resize`, `Renderer::acquire`, `Renderer::present` and `clear_frame` call them.
// The surface itself is reached through `OutputSurface`, whose real form is `gpu_output_surface`.
//
// While frame generation runs, its worker owns the presents: the output keeps the link's surface share and
// a flag for a generation being retired, which the acquire and the configuration steps honour, and frames are
// drawn into the worker's frame slots (`FrameTarget::Kind::Slot`, see `frame_generation.hpp`).
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_gpu/surface.hpp"
#include "ov_render/core/health.hpp"
#include "ov_render/face/renderer/latency_hooks.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_render {

// The surface configuration shared with the frame-generation worker and the latency pacer. Written only
// under the lock, then a wake, then the counter: a reader that sees the new counter finds the new copy.
// The worker's part: a present hook deposited for it to take (under its own lock, never held with the
// configuration's), the configure requests it has to honour, the flag it raises when an acquire finds the
// surface out of date, and the stop request.
struct SurfaceShare {
  std::mutex mutex;
  std::condition_variable changed;
  ov_gpu::SurfaceConfiguration configuration;  // guarded by mutex
  std::atomic<std::uint64_t> generation{0};    // 1 more at each publication

  std::mutex hook_mutex;
  std::shared_ptr<PresentHook> hook;                 // guarded by hook_mutex
  std::atomic<std::uint64_t> configure_requested{0};  // raised by the renderer
  std::atomic<std::uint64_t> configured{0};           // set to the requested count once configured
  std::atomic<bool> reconfigure_needed{false};        // set by the worker: lost, outdated or suboptimal
  std::atomic<bool> stop{false};                      // set by the renderer to end the worker
};

// Replaces the share's copy (with a list of view formats of its own), wakes a waiting reader, then counts
// the publication.
void publish_surface(SurfaceShare& share, const ov_gpu::SurfaceConfiguration& configuration);

// A frame-generation link whose worker presents (kinds 0, 1 and 2): the surface is configured through it.
struct PresentingLink {
  std::shared_ptr<SurfaceShare> share;
  // Adds 1 to the worker's request count and messages it; empty when the link has no running worker.
  std::function<void()> wake_worker;
};

// The window surface as the output drives it: `ov_gpu::Surface`'s frame loop behind an interface, so that a
// test or a bench can put pictures of its own where a window's would be.
class OutputSurface {
 public:
  virtual ~OutputSurface() = default;
  // Every list empty when the adapter cannot present to the surface.
  virtual ov_gpu::SurfaceCapabilities capabilities(const ov_gpu::Adapter& adapter) const = 0;
  virtual void configure(const ov_gpu::Device& device, const ov_gpu::SurfaceConfiguration& configuration) = 0;
  // The next picture with its status; only `Good` and `Suboptimal` come with a texture.
  virtual ov_gpu::SurfaceTexture get_current_texture() = 0;
  // Presents the picture last acquired.
  virtual void present() = 0;
};

// The output surface of a real window surface.
std::unique_ptr<OutputSurface> gpu_output_surface(ov_gpu::Surface surface);

// The offscreen output: the texture "offscreen" (Rgba8UnormSrgb, its linear form as view format).
struct OffscreenTarget {
  ov_gpu::Texture texture;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};

struct Output {
  // The window surface and the configuration the renderer holds; unused when `offscreen` is set. Shared with
  // a frame-generation worker while one presents.
  std::shared_ptr<OutputSurface> surface;
  ov_gpu::SurfaceConfiguration configuration;
  // Set for an offscreen output, which never becomes a surface one (nor the reverse).
  std::optional<OffscreenTarget> offscreen;
  // The frame's main view is in the sRGB form of the output's format, its second view in the linear form.
  ov_gpu::TextureFormat srgb_view_format = ov_gpu::TextureFormat::Bgra8UnormSrgb;
  ov_gpu::TextureFormat linear_view_format = ov_gpu::TextureFormat::Bgra8Unorm;
  // Set by a suboptimal acquire; honoured (and cleared) at the next acquire.
  bool reconfigure = false;
  // Frame generation: the active link that presents through its worker, and whether an old one is being
  // retired (its worker finishing), during which the surface is left alone.
  std::optional<PresentingLink> presenting_link;
  bool retiring = false;
};

// The view formats a surface format lists: its sRGB and its linear form, each only when it differs from
// the format (`Bgra8Unorm` lists `Bgra8UnormSrgb`; `Bgra8UnormSrgb` lists `Bgra8Unorm`).
std::vector<ov_gpu::TextureFormat> view_formats_of(ov_gpu::TextureFormat format);

// A window output as construction configures it: render attachment only, the first format the surface
// offers, the size (each side at least 1), automatic present mode with vertical sync, frame latency 2,
// automatic alpha, `view_formats_of` the format. Fails with "surface not supported by adapter" when the
// surface offers no format or no alpha mode. Configures the surface.
std::expected<Output, std::string> window_output(std::unique_ptr<OutputSurface> surface, const ov_gpu::Adapter& adapter,
                                                 const ov_gpu::Device& device, std::uint32_t width,
                                                 std::uint32_t height);
// An offscreen output of the size (each side at least 1).
Output offscreen_output(const ov_gpu::Device& device, std::uint32_t width, std::uint32_t height);

// The display size: the configuration's for a window, the texture's for offscreen.
std::pair<std::uint32_t, std::uint32_t> display_size(const Output& output);

// Brings the surface up to the configuration held: through the presenting link's share (and its worker,
// which then configures the surface) when there is one, else directly.
void apply_surface_config(Output& output, const ov_gpu::Device& device);

// Stores the new size and applies it; a size with a zero side does nothing (a minimised window keeps its
// targets). True when the size-dependent targets (the upscale chain) must be made again, which the
// renderer's own resize then does.
bool resize(Output& output, const ov_gpu::Device& device, std::uint32_t width, std::uint32_t height);

// Where this frame is drawn. A frame-generation slot frame draws its scene into the slot's picture without
// interface (`texture`, `view`, `linear_view`) and its interface into `interface_view`; the worker presents.
struct FrameTarget {
  enum class Kind : std::uint8_t { None, Surface, Offscreen, Slot };
  Kind kind = Kind::None;
  ov_gpu::Texture texture{};   // the surface texture (surface frames)
  ov_gpu::TextureView view{};  // the main view: sRGB for a surface frame, the texture's own for offscreen
  ov_gpu::TextureView linear_view{};
  ov_gpu::TextureView interface_view{};  // slot frames only: linear, cleared to transparent black
};

// The frame's target. Honours the reconfigure flag first; offscreen output gives its texture's views; a
// surface status other than good or suboptimal gives no frame (timeout, occluded and validation errors are
// logged at debug level as "frame skipped: {reason}"; outdated or lost reconfigure the surface).
FrameTarget acquire(Output& output, const ov_gpu::Device& device);

// Presents a surface frame between latency markers 5 and 6; other frames are not presented.
void present(Output& output, FrameTarget& frame, LatencyHook* hook);

// A frame that only clears the surface to transparent black: acquire, one pass "clear frame", submit,
// markers 4 and 5, present, marker 6, frame-done tracking. Does nothing for an offscreen output.
void clear_frame(Output& output, const ov_gpu::Device& device, const ov_gpu::Queue& queue, DeviceHealth& health,
                 LatencyHook* hook, std::chrono::steady_clock::time_point now);

}  // namespace ov_render
