/*
 * Lazily builds the overlay's GPU state, then draws the frame's queued quads with it. Recording
 * goes through the state getter first, so pending pictures are written before the draw that may
 * sample them.
 */
#include "ov_render/frame/details/frame_overlay.hpp"

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render::overlay {

OverlayState& renderer_overlay(Renderer& r) {
  // A change of linear format replaces the whole state, since the quads are drawn into a view of
  // that format.
  if (!r.overlay || r.overlay_format != r.linear_format()) {
    const Atlas& tables = r.overlay_quads.atlas_tables();
    r.overlay = new_overlay(r.device, r.linear_format(), tables.width, tables.height);
    r.overlay_format = r.linear_format();
  }
  // The pictures the presenters queued go up before anything reads the state.
  if (!r.overlay_uploads.writes.empty()) write_pictures(*r.overlay, r.device, r.queue, r.overlay_uploads);
  return *r.overlay;
}

std::size_t record_overlay(Renderer& r, ov_gpu::CommandEncoder& encoder, const FrameTarget& target) {
  QuadList& list = r.overlay_quads;
  if (list.quads.empty()) return 0;
  renderer_overlay(r);
  // Quads are laid out against the display size, not the render size.
  const auto [w, h] = r.display_size();
  draw_quads(*r.overlay, list, r.device, r.queue, encoder, target.linear_view, static_cast<float>(w),
             static_cast<float>(h), r.timer ? &*r.timer : nullptr);
  return list.drawn;
}

}  // namespace ov_render::overlay
