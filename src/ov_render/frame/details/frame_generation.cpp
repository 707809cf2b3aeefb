#include "ov_render/frame/details/frame_generation.hpp"

#include "ov_base/log.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/settings.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/post/framegen/offscreen.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace ov_render {

namespace {

// The output's presenting link follows the modes: the running worker's share while one presents, retired
// while a stopping worker finishes, none otherwise (the renderer configures and presents by itself).
void link_output(Renderer& r) {
  framegen::Modes& m = r.framegen;
  Output& out = r.output;
  if (m.stopping) {
    out.presenting_link.reset();
    out.retiring = true;
    return;
  }
  if (m.running && m.running->thread && m.running->share) {
    const std::shared_ptr<SurfaceShare> share = m.running->share;
    if (out.presenting_link && out.presenting_link->share == share) return;
    const bool was_retiring = std::exchange(out.retiring, false);
    out.presenting_link = PresentingLink{
        share, [share, messages = m.running->messages] {
          share->configure_requested.fetch_add(1);
          // A worker that is gone configures nothing: the request counts as done.
          if (!messages->send(framegen::FrameMessage{})) share->configured.store(share->configure_requested.load());
        }};
    // A configuration changed while the old worker retired reaches the surface through the new one.
    if (was_retiring) apply_surface_config(out, r.device);
    return;
  }
  out.presenting_link.reset();
  out.retiring = false;
}

// A worker that ended without being asked to (it stopped before its pipelines came, or its channel closed)
// presents nothing more: its thread is let go, and the output takes the surface back with the configuration
// held, so that a resize made meanwhile reaches it. The state stays, without a thread, so the mode is not
// started again every frame; the renderer presents by itself as it does for a worker never made.
void take_surface_back(Renderer& r) {
  framegen::FramegenState& s = *r.framegen.running;
  if (!s.thread || !s.thread_running || s.thread_running->load() || (s.share && s.share->stop.load())) return;
  ov_base::log(ov_base::LogLevel::Warn, "ov_render::framegen",
               "framegen: {}: the thread \"present\" ended; frames are presented without it",
               framegen::mode_name(s.requested));
  if (s.thread->joinable()) s.thread->join();
  s.thread.reset();
  if (s.messages) s.messages->close();
  r.output.presenting_link.reset();
  r.output.retiring = false;
  apply_surface_config(r.output, r.device);
}

FrameTarget slot_target(const framegen::FramegenState& s) {
  const framegen::FrameSlot& slot = s.resources->slots.at(s.pending.slot);
  return {FrameTarget::Kind::Slot, slot.hudless, slot.hudless_srgb_view, slot.hudless_view, slot.interface_view};
}

}  // namespace

framegen::ModeHost mode_host(Renderer& r) {
  framegen::ModeHost host;
  host.device = r.device;
  host.queue = r.queue;
  const auto [w, h] = r.display_size();
  if (r.output.offscreen) {
    host.description = {.format = ov_gpu::TextureFormat::Rgba8UnormSrgb, .width = w, .height = h};
  } else {
    host.surface = r.output.surface;
    host.description = r.output.configuration;
  }
  host.inputs = {.depth = r.depth_view,
                 .velocity = r.velocity_view,
                 .display = {std::max(w, 1u), std::max(h, 1u)},
                 .render = {std::max(r.render_size.first, 1u), std::max(r.render_size.second, 1u)},
                 .depth_target = r.depth,
                 .velocity_target = r.velocity};
  host.vendor = r.framegen_vendor;
  host.configure_for_renderer = [&r] {
    r.output.presenting_link.reset();
    r.output.retiring = false;
    apply_surface_config(r.output, r.device);
  };
  return host;
}

void set_frame_generation(Renderer& r, std::uint8_t mode) {
  // Asked every frame with the mode in force: the host (device and queue handles, the surface's description,
  // the functions) is made only for a request that changes something.
  if (!framegen::mode_asked(r.framegen, mode)) {
    framegen::ModeHost host = mode_host(r);
    framegen::set_mode(r.framegen, host, mode);
  }
  link_output(r);
}

std::uint8_t frame_generation_mode(const Renderer& r) {
  return r.framegen.running ? r.framegen.running->effective : framegen::kModeOff;
}

FrameTarget acquire_frame(Renderer& r) {
  framegen::Modes& m = r.framegen;
  if (m.stopping) {
    framegen::ModeHost host = mode_host(r);
    const bool done = framegen::finish_switch(m, host);
    link_output(r);
    if (!done) return {};
  }
  if (m.running) {
    take_surface_back(r);
    framegen::FramegenState& s = *m.running;
    // A window's mode without its worker: nothing would present a slot, so the renderer draws as without one.
    if (s.messages && !s.thread) return ov_render::acquire(r.output, r.device);
    if (s.share && s.share->reconfigure_needed.exchange(false)) apply_surface_config(r.output, r.device);
    if (framegen::poll_ready(s)) {
      if (!framegen::take_frame(s, std::chrono::steady_clock::now())) return {};
      return slot_target(s);
    }
    // A worker owns the surface from its start; until its pipelines come no frame is drawn.
    if (s.thread && s.thread_running && s.thread_running->load()) return {};
  }
  return ov_render::acquire(r.output, r.device);
}

void record_clear_interface(Renderer& r, ov_gpu::CommandEncoder& encoder, const FrameTarget& target) {
  if (target.kind != FrameTarget::Kind::Slot) return;
  auto writes = timing::scope_begin(r.timer ? &*r.timer : nullptr, "clear interface");
  encoder
      .begin_render_pass({"clear interface",
                          {{target.interface_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
                          {},
                          writes})
      .end();
}

FrameTarget overlay_target(const FrameTarget& target) {
  if (target.kind != FrameTarget::Kind::Slot) return target;
  FrameTarget overlay = target;
  overlay.view = target.interface_view;
  overlay.linear_view = target.interface_view;
  return overlay;
}

void record_frame_generation(Renderer& r, ov_gpu::CommandEncoder& encoder, const FrameTarget& target, bool reset,
                             std::chrono::steady_clock::time_point instant, const framegen::VendorCamera* camera) {
  if (target.kind != FrameTarget::Kind::Slot || !r.framegen.running) return;
  framegen::FramegenState& s = *r.framegen.running;
  std::uint64_t latency_id = r.latency_hook ? r.latency_hook->frame_id() : 0;
  if (latency_id == 0) latency_id = r.frame_counter;
  const auto [scene_width, scene_height] = r.scene_size();
  framegen::frame(s, encoder, reset, instant, latency_id, {scene_width, scene_height}, camera);
  if (r.output.offscreen) {
    const ov_gpu::TextureView view = r.output.offscreen->texture.create_view(
        {.label = "offscreen linear", .format = r.output.linear_view_format});
    framegen::show_offscreen(s, encoder, view);
  }
}

void hand_over_frame(Renderer& r, const FrameTarget& target) {
  if (target.kind != FrameTarget::Kind::Slot || !r.framegen.running) return;
  framegen::hand_over(*r.framegen.running);
}

}  // namespace ov_render
