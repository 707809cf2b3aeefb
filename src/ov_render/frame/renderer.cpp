/*
 * Makes, resizes, reads and adjusts a renderer for callers that hold only a reference or a handle
 * to it. Creation answers through a callback, and a health reading is a copy of state shared with
 * other threads. Installing a latency hook also remakes the swapchain and tells a running frame
 * generation, so that presents go through the new hook.
 */
#include "ov_render/face/renderer.hpp"

#include "ov_render/core/graphics_values.hpp"
#include "ov_render/core/health_record.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/gpu_face.hpp"
#include "ov_render/passes/post/framegen/state.hpp"

#include <mutex>
#include <utility>

namespace ov_render {

// Defined here, where `Renderer` is complete, so a handle can be destroyed by code that knows only
// the forward declaration.
void RendererDeleter::operator()(Renderer* renderer) const { std::default_delete<Renderer>()(renderer); }

namespace device {

// Calls `post` once on either path, on the calling thread and before returning: with the error
// text when making fails, otherwise with a handle that owns the renderer.
void create_renderer_blocking(const RendererWindow& window, std::uint32_t width, std::uint32_t height,
                              std::uint64_t attempt, const Construction& construction,
                              const std::function<void(std::expected<RendererHandle, std::string>)>& post) {
  std::expected<std::unique_ptr<Renderer>, std::string> made = renderer_new(window, width, height, attempt, construction);
  if (!made) {
    post(std::unexpected(std::move(made).error()));
    return;
  }
  post(RendererHandle(std::move(*made)));
}

}  // namespace device

void resize(Renderer& renderer, std::uint32_t width, std::uint32_t height) { renderer.resize(width, height); }

void set_present_mode(Renderer& renderer, PresentMode mode) { renderer.set_present_mode(gpu_present_mode(mode)); }

bool frames_stalled(const Renderer& renderer) { return renderer.frames_stalled(); }

bool world_ready(const Renderer& renderer) { return renderer.world.ready(); }

std::size_t terrain_chunk_count(const Renderer& renderer) {
  // The passes are read only behind `ready()`; until then the count is 0.
  return renderer.world.ready() ? renderer.world.passes().terrain.chunks.size() : 0;
}

const AdapterInfo& adapter_info(const Renderer& renderer) { return renderer.adapter_info; }

const ov_gpu::Adapter& adapter(const Renderer& renderer) { return renderer.adapter; }

HealthReading read_health(const Renderer& renderer) {
  DeviceHealth& health = *renderer.health;
  HealthReading reading{.frame_done = health.done->load(),
                        .lost = health.lost.load(),
                        .lost_message = std::nullopt,
                        .first_submission = health.first_submission};
  // The message is copied under its mutex, and only when the flag loaded above says lost. A loss
  // flagged after that load shows first in a later reading.
  if (reading.lost) {
    const std::lock_guard lock(health.lost_mutex);
    reading.lost_message = health.lost_message;
  }
  return reading;
}

std::uint64_t frame_number(const Renderer& renderer) { return renderer.frame_number; }

std::pair<std::uint32_t, std::uint32_t> render_size(const Renderer& renderer) { return renderer.render_size; }

std::pair<std::uint32_t, std::uint32_t> display_size(const Renderer& renderer) { return renderer.display_size(); }

const FrameStats& frame_stats(const Renderer& renderer) { return renderer.stats; }

std::vector<PresentMode> offered_present_modes(const Renderer& renderer) {
  // With no surface there are no capabilities to ask for, so the caller gets an empty list.
  if (!renderer.output.surface) return {};
  std::vector<PresentMode> offered;
  for (const ov_gpu::PresentMode mode : renderer.output.surface->capabilities(renderer.adapter).present_modes) {
    offered.push_back(present_mode_of(mode));
  }
  return offered;
}

PresentMode present_mode(const Renderer& renderer) { return present_mode_of(renderer.output.configuration.present_mode); }

PacerStart pacer_start(const Renderer& renderer) {
  return {.upscalers = renderer.chain.vendor_upscalers,
          .device = renderer.device,
          .offscreen = renderer.output.offscreen.has_value()};
}

bool draws_offscreen(const Renderer& renderer) { return renderer.output.offscreen.has_value(); }

const LatencyHook* latency_hook(const Renderer& renderer) { return renderer.latency_hook; }

void drop_latency_hook(Renderer& renderer) { renderer.latency_hook = nullptr; }

// Only the address of `hook` is kept: the caller owns it and must keep it alive until
// `drop_latency_hook` or another install replaces it.
void install_latency_hook(Renderer& renderer, LatencyHook& hook, std::shared_ptr<PresentHook> worker_presents) {
  renderer.latency_hook = &hook;
  // The swapchain is made again through the hooks now that the new pacer's context is installed.
  if (!renderer.output.retiring) apply_surface_config(renderer.output, renderer.device);
  // With no frame generation running, `worker_presents` is not stored and this reference to it is
  // let go.
  if (renderer.framegen.running) framegen::set_present_hook(*renderer.framegen.running, std::move(worker_presents));
}

}  // namespace ov_render
