/*
 * Carries the shell's calls over to the GPU renderer and builds that renderer. A build attempt
 * returns nothing: its result, a renderer or an error, is posted to the loop's proxy. The device's
 * health record, shared with the renderer, answers whether a frame is done and whether the device
 * is lost.
 */
#include "ov_app/shell_renderer.hpp"

#include "ov_app/event_loop.hpp"
#include "ov_render/frame.hpp"
#include "ov_vendor/services.hpp"

#include <algorithm>
#include <mutex>

namespace ov_app {

bool GpuRenderer::frame_completed() const { return renderer_->health->done->load(); }

std::optional<std::string> GpuRenderer::lost_report() const {
  ov_render::DeviceHealth& health = *renderer_->health;
  if (!health.lost.load()) return std::nullopt;
  // The message is copied out while the lock is held. The flag was read before it, so a device
  // that is not lost costs no locking.
  std::lock_guard lock(health.lost_mutex);
  return health.lost_message.value_or(std::string("device lost"));
}

void GpuRenderer::apply_vsync(bool vsync) {
  // This mode stays when vsync is wanted, when there is no surface, or when the surface offers
  // neither mode below. A surface offering both gets Mailbox.
  ov_gpu::PresentMode mode = ov_gpu::PresentMode::AutoVsync;
  if (!vsync && renderer_->output.surface) {
    const std::vector<ov_gpu::PresentMode> offered =
        renderer_->output.surface->capabilities(renderer_->adapter).present_modes;
    const auto offers = [&](ov_gpu::PresentMode m) { return std::ranges::find(offered, m) != offered.end(); };
    if (offers(ov_gpu::PresentMode::Mailbox)) {
      mode = ov_gpu::PresentMode::Mailbox;
    } else if (offers(ov_gpu::PresentMode::Immediate)) {
      mode = ov_gpu::PresentMode::Immediate;
    }
  }
  // A mode already configured is not set again.
  if (mode != renderer_->output.configuration.present_mode) renderer_->set_present_mode(mode);
}

void GpuRenderer::clear_frame() { ov_render::clear_frame(*renderer_); }

void GpuRenderer::world_frame() { ov_render::frame(*renderer_, ov_render::FrameInput{}); }

void GpuRenderer::interface_frame() { ov_render::interface_frame(*renderer_, ov_render::InterfaceInput{}); }

RendererBuilder gpu_renderer_builder() {
  return [](ShellWindow& window, std::uint32_t width, std::uint32_t height, std::uint64_t attempt,
            LoopProxy& proxy) { create_renderer_blocking(window.renderer_window(), width, height, attempt, proxy); };
}

void create_renderer_blocking(const ov_render::RendererWindow& window, std::uint32_t width, std::uint32_t height,
                              std::uint64_t attempt, LoopProxy& proxy) {
  auto made = ov_render::renderer_new(window, width, height, attempt, ov_vendor::construction());
  if (!made) {
    // Failure takes the same road as success, so the loop gets one message for each attempt.
    proxy.post(RendererBuilt{std::unexpected(std::move(made).error())});
    return;
  }
  proxy.post(RendererBuilt{std::unique_ptr<ShellRenderer>(std::make_unique<GpuRenderer>(std::move(*made)))});
}

}  // namespace ov_app
