/*
 * Carries each frame from its target to the screen, over a window surface or an offscreen texture.
 * Each frame takes a target from `acquire`, is drawn, and goes to `present`; `clear_frame` does
 * all of that in one call. Configuration changes after construction meet in
 * `apply_surface_config`, which hands them to a presenting link's worker or configures the surface
 * itself. An offscreen output has no surface, so its branch has to come before any use of
 * `surface`.
 */
#include "ov_render/core/output.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_gpu/command.hpp"

#include <algorithm>

namespace ov_render {

namespace {

// Whether the surface may be brought up to date at all: not while a worker is finishing, and not
// offscreen, where there is none. `apply_surface_config` still decides whether a worker does the
// configuring.
bool configure_directly(const Output& output) { return !output.retiring && !output.offscreen; }

// The reason a skipped frame is logged with; none for the statuses that reconfigure instead.
std::optional<std::string_view> skip_reason(ov_gpu::SurfaceStatus status) {
  switch (status) {
    case ov_gpu::SurfaceStatus::Timeout:
      return "timeout";
    case ov_gpu::SurfaceStatus::Occluded:
      return "occluded";
    case ov_gpu::SurfaceStatus::Validation:
      return "validation error";
    case ov_gpu::SurfaceStatus::Good:
    case ov_gpu::SurfaceStatus::Suboptimal:
    case ov_gpu::SurfaceStatus::Outdated:
    case ov_gpu::SurfaceStatus::Lost:
      return std::nullopt;
  }
  ov_base::fatal("ov_render: unknown surface status");
}

// Suboptimal is left out because its picture can still be drawn and shown; `reconfigure` is set
// for it instead.
bool needs_reconfiguration(ov_gpu::SurfaceStatus status) {
  return status == ov_gpu::SurfaceStatus::Outdated || status == ov_gpu::SurfaceStatus::Lost;
}

class GpuOutputSurface final : public OutputSurface {
 public:
  explicit GpuOutputSurface(ov_gpu::Surface surface) : surface_(std::move(surface)) {}
  ov_gpu::SurfaceCapabilities capabilities(const ov_gpu::Adapter& adapter) const override {
    return surface_.get_capabilities(adapter);
  }
  void configure(const ov_gpu::Device& device, const ov_gpu::SurfaceConfiguration& configuration) override {
    surface_.configure(device, configuration);
  }
  ov_gpu::SurfaceTexture get_current_texture() override { return surface_.get_current_texture(); }
  void present() override { surface_.present(); }

 private:
  ov_gpu::Surface surface_;
};

// The storage is sRGB and the linear form is listed as a view format, so that `acquire` can make
// both views over the same texels. CopySrc lets the finished picture be copied out.
ov_gpu::Texture make_offscreen_texture(const ov_gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  return device.create_texture({"offscreen",
                                {width, height, 1},
                                1,
                                1,
                                ov_gpu::TextureFormat::Rgba8UnormSrgb,
                                ov_gpu::TextureUsage::CopySrc | ov_gpu::TextureUsage::RenderAttachment,
                                ov_gpu::TextureFormat::Rgba8Unorm});
}

}  // namespace

void publish_surface(SurfaceShare& share, const ov_gpu::SurfaceConfiguration& configuration) {
  {
    std::lock_guard lock(share.mutex);
    share.configuration = configuration;
    share.configuration.view_formats = std::vector(configuration.view_formats);
  }
  share.changed.notify_all();
  share.generation.fetch_add(1);
}

void send_marker(LatencyHook* hook, std::uint32_t marker) {
  if (hook == nullptr) return;
  if (const std::uint64_t id = hook->frame_id(); id != 0) hook->marker(id, marker);
}

std::unique_ptr<OutputSurface> gpu_output_surface(ov_gpu::Surface surface) {
  return std::make_unique<GpuOutputSurface>(std::move(surface));
}

std::vector<ov_gpu::TextureFormat> view_formats_of(ov_gpu::TextureFormat format) {
  std::vector<ov_gpu::TextureFormat> out;
  // A format that is its own sRGB and linear form, such as `Rgba16Float`, passes neither
  // comparison and gives an empty list.
  for (ov_gpu::TextureFormat form : {ov_gpu::srgb_form(format), ov_gpu::linear_form(format)}) {
    if (form != format) out.push_back(form);
  }
  return out;
}

std::expected<Output, std::string> window_output(std::unique_ptr<OutputSurface> surface, const ov_gpu::Adapter& adapter,
                                                 const ov_gpu::Device& device, std::uint32_t width,
                                                 std::uint32_t height) {
  const ov_gpu::SurfaceCapabilities caps = surface->capabilities(adapter);
  // This check is what allows `front()` below. On failure the surface, which this function owns,
  // is destroyed on return.
  if (caps.formats.empty() || caps.alpha_modes.empty()) {
    return std::unexpected(std::string("surface not supported by adapter"));
  }
  Output output;
  output.surface = std::move(surface);
  const ov_gpu::TextureFormat format = caps.formats.front();
  output.configuration = {ov_gpu::TextureUsage::RenderAttachment,
                          format,
                          std::max(width, 1u),
                          std::max(height, 1u),
                          ov_gpu::PresentMode::AutoVsync,
                          2,
                          ov_gpu::CompositeAlphaMode::Auto,
                          view_formats_of(format)};
  output.srgb_view_format = ov_gpu::srgb_form(format);
  output.linear_view_format = ov_gpu::linear_form(format);
  output.surface->configure(device, output.configuration);
  return output;
}

Output offscreen_output(const ov_gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  Output output;
  const std::uint32_t w = std::max(width, 1u), h = std::max(height, 1u);
  output.offscreen = OffscreenTarget{make_offscreen_texture(device, w, h), w, h};
  output.srgb_view_format = ov_gpu::TextureFormat::Rgba8UnormSrgb;
  output.linear_view_format = ov_gpu::TextureFormat::Rgba8Unorm;
  return output;
}

std::pair<std::uint32_t, std::uint32_t> display_size(const Output& output) {
  if (output.offscreen) return {output.offscreen->width, output.offscreen->height};
  return {output.configuration.width, output.configuration.height};
}

// Needs a surface: callers must have ruled out an offscreen output and a retiring worker. A link's
// share is updated whether or not a worker can be woken; without one, control falls through to
// configure directly.
void apply_surface_config(Output& output, const ov_gpu::Device& device) {
  if (output.presenting_link) {
    publish_surface(*output.presenting_link->share, output.configuration);
    if (output.presenting_link->wake_worker) {
      output.presenting_link->wake_worker();
      return;  // the worker configures the surface
    }
  }
  output.surface->configure(device, output.configuration);
}

bool resize(Output& output, const ov_gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return false;
  if (output.offscreen) {
    // The old texture goes with its last user; frames already submitted keep it until they finish.
    output.offscreen = OffscreenTarget{make_offscreen_texture(device, width, height), width, height};
    return true;
  }
  output.configuration.width = width;
  output.configuration.height = height;
  // While a frame generation is retired the configuration waits for its end, where the acquire applies it.
  if (!output.retiring) apply_surface_config(output, device);
  return true;
}

FrameTarget acquire(Output& output, const ov_gpu::Device& device) {
  // The flag is taken and cleared before a picture is asked for, so that a surface configured
  // directly gives this frame its new configuration already.
  if (std::exchange(output.reconfigure, false) && configure_directly(output)) apply_surface_config(output, device);
  if (output.offscreen) {
    const ov_gpu::Texture& texture = output.offscreen->texture;
    return {FrameTarget::Kind::Offscreen, texture, texture.create_view({.label = "offscreen"}),
            texture.create_view({.label = "offscreen linear", .format = output.linear_view_format})};
  }
  ov_gpu::SurfaceTexture current = output.surface->get_current_texture();
  switch (current.status) {
    case ov_gpu::SurfaceStatus::Suboptimal:
      // The picture is still used this frame; reconfiguring now would replace the swapchain it
      // belongs to, so that waits for the next acquire.
      output.reconfigure = true;
      [[fallthrough]];
    case ov_gpu::SurfaceStatus::Good:
      // Two views of one texture: the same texels, written with sRGB encoding through the first
      // and without it through the second.
      return {FrameTarget::Kind::Surface, current.texture,
              current.texture.create_view({.label = "surface", .format = output.srgb_view_format}),
              current.texture.create_view({.label = "surface linear", .format = output.linear_view_format})};
    case ov_gpu::SurfaceStatus::Outdated:
    case ov_gpu::SurfaceStatus::Lost:
      // The frame is given up rather than acquired again; the next `acquire` asks for a picture
      // under the new configuration.
      if (configure_directly(output)) apply_surface_config(output, device);
      return {};
    case ov_gpu::SurfaceStatus::Timeout:
    case ov_gpu::SurfaceStatus::Occluded:
    case ov_gpu::SurfaceStatus::Validation:
      ov_base::log(ov_base::LogLevel::Debug, "ov_render", "frame skipped: {}", *skip_reason(current.status));
      return {};
  }
  ov_base::fatal("ov_render: unknown surface status");
}

void present(Output& output, FrameTarget& frame, LatencyHook* hook) {
  // Offscreen frames have nothing to show and slot frames are presented by the worker; the empty
  // target of a skipped frame ends here too.
  if (frame.kind != FrameTarget::Kind::Surface) return;
  send_marker(hook, kMarkerPresentStart);
  output.surface->present();
  send_marker(hook, kMarkerPresentEnd);
  // Back to `Kind::None` with its handles dropped: the picture must not be drawn to once
  // presented, and a second call with this target does nothing.
  frame = {};
}

void clear_frame(Output& output, const ov_gpu::Device& device, const ov_gpu::Queue& queue, DeviceHealth& health,
                 LatencyHook* hook, std::chrono::steady_clock::time_point now) {
  if (output.offscreen) return;
  ov_gpu::SurfaceTexture current = output.surface->get_current_texture();
  if (needs_reconfiguration(current.status)) {
    if (!output.retiring) apply_surface_config(output, device);
    return;
  }
  // Suboptimal clears and presents all the same and only leaves a request for the next `acquire`;
  // timeout, occluded and validation errors drop the frame without a log line.
  if (current.status == ov_gpu::SurfaceStatus::Suboptimal) {
    output.reconfigure = true;
  } else if (current.status != ov_gpu::SurfaceStatus::Good) {
    return;
  }
  ov_gpu::TextureView view = current.texture.create_view({.label = "clear frame", .format = output.srgb_view_format});
  ov_gpu::CommandEncoder encoder = device.create_command_encoder("clear frame");
  // The pass has no draws: the load operation does the clearing and the store keeps it for the
  // present.
  encoder
      .begin_render_pass({.label = "clear frame",
                          .color_attachments = {{view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}}})
      .end();
  queue.submit({encoder.finish()});
  send_marker(hook, kMarkerSubmitted);
  send_marker(hook, kMarkerPresentStart);
  output.surface->present();
  send_marker(hook, kMarkerPresentEnd);
  // Reached only when something was submitted, so skipped frames are not tracked.
  track_frame_done(health, device, queue, now);
}

}  // namespace ov_render
