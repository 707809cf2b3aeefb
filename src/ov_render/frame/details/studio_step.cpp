#include "ov_render/frame/details/studio_step.hpp"

#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_overlay.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/renderer.hpp"

namespace ov_render::studio {

StudioTally studio_and_overlay(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  if (renderer.studio_records.empty()) return {};
  figures::Figures& drawn = figures::renderer_figures(renderer);
  overlay::OverlayState& layers = overlay::renderer_overlay(renderer);
  const StudioContext context{.device = renderer.device,
                              .queue = renderer.queue,
                              .view_group = [&renderer](const ov_gpu::Buffer& view, const ov_gpu::Buffer& indoors) {
                                return frame_view_group(renderer, renderer.frame_view_layout, view, indoors);
                              }};
  return studio_and_overlay(context, renderer.studio_records, renderer.studio_passes, drawn, layers, encoder);
}

}  // namespace ov_render::studio
