/*
 * Reads and changes the renderer's quality, upscaler and render rate, and gathers its state into
 * one `RendererStatus`. A change of upscaler reworks the upscale chain at once, while the render
 * rate's values are only stored here.
 */
#include "ov_render/face/settings.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/upscale_chain.hpp"

#include <mutex>

namespace ov_render {

const RenderQuality& render_quality(const Renderer& renderer) { return renderer.quality; }

std::optional<UpscalerKind> upscaler_in_use(const Renderer& renderer) { return renderer.chain.upscaler; }

void use_upscaler(Renderer& renderer, std::optional<UpscalerKind> kind) {
  // Asking for the kind already in use ends here, so repeated calls do not run `upscale_chain`
  // again.
  if (renderer.chain.upscaler == kind) return;
  renderer.chain.upscaler = kind;
  upscale_chain(renderer);
}

bool frame_generation_runs(const Renderer& renderer) {
  const framegen::FramegenState* running = renderer.framegen.running.get();
  // A state without its thread counts as running only when the renderer draws offscreen.
  return running != nullptr && (running->thread || renderer.output.offscreen);
}

void set_render_rate(Renderer& renderer, float scale_cap, float budget_ms, double app_ms) {
  renderer.dynamic.cap = scale_cap;
  renderer.dynamic.budget = budget_ms;
  renderer.app_ms = app_ms;
}

const timing::GpuTimer* gpu_timer(const Renderer& renderer) { return renderer.timer ? &*renderer.timer : nullptr; }

const timing::TimingResult* latest_gpu_timing(const Renderer& renderer) {
  // Null both without a timer and while the timer has no result yet.
  if (!renderer.timer || !renderer.timer->latest()) return nullptr;
  return &*renderer.timer->latest();
}

RendererStatus renderer_status(const Renderer& renderer) {
  // `upscaler_status` points into the renderer instead of copying, so the status must not be used
  // after the renderer is gone.
  RendererStatus status{.availability_mark = renderer.chain.vendor_upscalers->availability_mark(),
                        .vendor_context = renderer.chain.vendor_upscalers->has_context(),
                        .upscaler_status = &renderer.chain.vendor.status,
                        .gpu_vendor = renderer.adapter.info().vendor,
                        .framegen_pending = renderer.framegen.pending,
                        .framegen_running = std::nullopt,
                        .world_ready = renderer.world.ready(),
                        .dynamic_scale = renderer.dynamic_scale};
  if (const framegen::FramegenState* running = renderer.framegen.running.get()) {
    FramegenReading& read = status.framegen_running.emplace();
    read.requested = running->requested;
    read.effective = running->effective;
    // One lock covers both reads, so the present count and the interval belong to the same moment.
    std::lock_guard lock(running->stats->mutex);
    read.presents = running->stats->presents;
    read.smoothed_interval_ms = running->stats->smoothed_interval_ms;
  }
  return status;
}

void read_vendor_availability(const Renderer& renderer, vendor::Availability& into) {
  renderer.chain.vendor_upscalers->read_availability(into);
}

}  // namespace ov_render
