/*
 * Connects the renderer to the figure passes, building the pipelines lazily and forwarding each
 * pass with the scene context. Both frame functions call `take_figures` before acquiring a target,
 * so queued sheets upload even when no frame is drawn. `prepare_figures` then runs before the
 * passes are recorded.
 */
#include "ov_render/frame/details/figure_steps.hpp"

#include "ov_render/core/ground_detail.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world.hpp"

#include <cstddef>

namespace ov_render::figures {

Figures& renderer_figures(Renderer& renderer) {
  if (!renderer.figures.resources) {
    make_pipelines(renderer.figures, renderer.device, renderer.queue, renderer.frame_view_layout,
                   renderer.shadow_caster_view_layout, terrain::picture_anisotropy(ground_detail(renderer)));
    // The figures join the sun-shadow casters once, into the near cascade only.
    Renderer* owner = &renderer;
    // The callback keeps a raw pointer, so the renderer must stay at the same address while this
    // list can be called. Adding it again would draw each figure's shadow twice.
    renderer.shadow_casters.push_back([owner](ov_gpu::RenderPass& pass, std::size_t cascade) {
      if (cascade == 0) draw_shadow(owner->figures, pass);
    });
  }
  Figures& figures = renderer.figures;
  figures.wanted = false;
  if (!figures.waiting.sheets.empty()) upload_sheets(figures, renderer.device, renderer.queue, figures.waiting);
  return figures;
}

void take_figures(Renderer& renderer) {
  // Queued sheets are enough by themselves to trigger creation, even with `wanted` false.
  if (renderer.figures.wanted || !renderer.figures.waiting.sheets.empty()) renderer_figures(renderer);
}

void prepare_figures(Renderer& renderer, const PlanView& view) {
  if (!renderer.figures.resources) return;
  prepare(renderer.figures, renderer.device, renderer.queue, view);
}

void record_figures_alone(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  if (renderer.models) return;
  record_figures_pass(scene_context(renderer), encoder, renderer.figures);
}

// The scene context argument selects the other overload, so this does not recurse.
FigureTally record_figures_pass(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const Figures& figures) {
  return record_figures_pass(scene_context(renderer), encoder, figures);
}

FigureTally record_view_model(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  return record_view_model(scene_context(renderer), encoder, renderer.figures);
}

FigureTally record_velocity_held(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  return record_velocity_held(scene_context(renderer), encoder, renderer.figures);
}

}  // namespace ov_render::figures
