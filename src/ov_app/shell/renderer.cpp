/*
 * Carries the shell's calls over to the `ov_render` functions and ties the low-latency pacer to
 * the renderer it owns. `hook_` holds the pacer and the current frame number, and the renderer is
 * given that hook while a pacer runs. Code that replaces or removes the pacer therefore drops the
 * renderer's hook first. At the end, the outcome of building a renderer is posted to the event
 * loop as an event.
 */
#include "ov_app/shell/renderer.hpp"

#include "ov_app/shell/event_loop.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_vendor/latency/pacing.hpp"
#include "ov_vendor/renderers.hpp"

#include <algorithm>

namespace ov_app {

bool GpuRenderer::frame_completed() const { return ov_render::read_health(*renderer_).frame_done; }

std::optional<std::string> GpuRenderer::lost_report() const {
  // One reading serves both the flag and the text, so the two belong to the same moment.
  const ov_render::HealthReading health = ov_render::read_health(*renderer_);
  if (!health.lost) return std::nullopt;
  // A loss without a message still needs a text, because an empty result means that the device is
  // fine.
  return health.lost_message.value_or(std::string("device lost"));
}

void GpuRenderer::apply_vsync(bool vsync) {
  ov_render::PresentMode mode = ov_render::PresentMode::AutoVsync;
  if (!vsync) {
    // The offered modes matter only without vertical sync. If only Immediate is offered, it is
    // chosen; if neither mode is, the automatic one set above stays.
    const std::vector<ov_render::PresentMode> offered = ov_render::offered_present_modes(*renderer_);
    const auto offers = [&](ov_render::PresentMode m) { return std::ranges::find(offered, m) != offered.end(); };
    if (offers(ov_render::PresentMode::Mailbox)) {
      mode = ov_render::PresentMode::Mailbox;
    } else if (offers(ov_render::PresentMode::Immediate)) {
      mode = ov_render::PresentMode::Immediate;
    }
  }
  if (mode != ov_render::present_mode(*renderer_)) ov_render::set_present_mode(*renderer_, mode);
}

void GpuRenderer::clear_frame() { ov_render::clear_frame(*renderer_); }

void GpuRenderer::world_frame() { ov_render::frame(*renderer_, ov_render::FrameInput{}); }

void GpuRenderer::interface_frame() { ov_render::interface_frame(*renderer_, ov_render::InterfaceInput{}); }

GpuRenderer::~GpuRenderer() {
  // Members are destroyed in reverse order, `hook_` before `renderer_`. Without this step the
  // pacer would be released while the renderer still had the hook installed.
  ov_render::drop_latency_hook(*renderer_);
  hook_.pacer.reset();
}

namespace {

// A frame-generation worker's presents, marked for the pacer.
struct WorkerPresents final : ov_render::PresentHook {
  // A share of its own keeps the pacer alive for as long as the renderer holds this object.
  std::shared_ptr<ov_vendor::latency::pacer::LatencyPacer> pacer;
  void mark(std::uint64_t frame_id, std::uint32_t marker) override {
    // The marker arrives as a plain number and must be a value of LatencyMarker.
    ov_vendor::latency::marker(*pacer, frame_id, static_cast<ov_vendor::latency::pacer::LatencyMarker>(marker));
  }
};

}  // namespace

void GpuRenderer::start_pacer(bool own, ov_vendor::latency::pacer::WakeCallback wake) {
  ov_render::Renderer& r = *renderer_;
  // Leaves before anything is dropped, so an offscreen renderer's state stays as it was.
  if (ov_render::draws_offscreen(r)) return;
  ov_render::drop_latency_hook(r);
  ov_vendor::latency::start_pacer(hook_.pacer, r, own, std::move(wake));
  // Starting may yield no pacer; the renderer then simply runs without a hook.
  if (!hook_.pacer) return;
  auto presents = std::make_shared<WorkerPresents>();
  presents->pacer = hook_.pacer;
  ov_render::install_latency_hook(r, hook_, std::move(presents));
}

std::optional<std::string> GpuRenderer::take_pacer() {
  if (!hook_.pacer) return std::nullopt;
  // The renderer must let go of the hook before the pacer is handed over to be retired.
  ov_render::drop_latency_hook(*renderer_);
  return ov_vendor::latency::retire(std::move(hook_.pacer));
}

void GpuRenderer::latency_marker(ov_vendor::latency::pacer::LatencyMarker marker) {
  // Frame 0 means that no low-latency frame has begun, so there is nothing to attach a marker to.
  if (hook_.pacer && hook_.frame != 0) ov_vendor::latency::marker(*hook_.pacer, hook_.frame, marker);
}

std::optional<std::uint64_t> GpuRenderer::request_low_latency_wake() {
  if (!hook_.pacer) return std::nullopt;
  ov_vendor::latency::frame_done(*hook_.pacer, hook_.frame);
  // After frame 41 this gives 42, the number that the next `begin_latency_frame` will set.
  return hook_.frame + 1;
}

RendererBuilder gpu_renderer_builder() {
  return [](ShellWindow& window, std::uint32_t width, std::uint32_t height, std::uint64_t attempt,
            LoopProxy& proxy) { create_renderer_blocking(window.renderer_window(), width, height, attempt, proxy); };
}

void create_renderer_blocking(const ov_render::RendererWindow& window, std::uint32_t width, std::uint32_t height,
                              std::uint64_t attempt, LoopProxy& proxy) {
  // The callback refers to the proxy without owning it, so the proxy must live until the outcome
  // has been posted.
  ov_vendor::create_renderer_blocking(
      window, width, height, attempt,
      [&proxy](std::expected<ov_render::RendererHandle, std::string> made) {
        // A failed construction is posted too, since the event loop learns of the outcome only
        // through this event.
        if (!made) {
          proxy.post(RendererBuilt{std::unexpected(std::move(made).error())});
          return;
        }
        proxy.post(RendererBuilt{std::unique_ptr<ShellRenderer>(std::make_unique<GpuRenderer>(std::move(*made)))});
      });
}

}  // namespace ov_app
