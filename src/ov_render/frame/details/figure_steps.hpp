// This file defines the renderer's side of the figures (`passes/figures/figures.hpp`): its figure record made
// on first use, the frame's figure steps, and the figure passes over the renderer's scene context.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/passes/figures/figures.hpp"

namespace ov_render {
struct Renderer;
}  // namespace ov_render

namespace ov_render::figures {

// The renderer's figure record with its pipelines, made on first use (a renderer that never draws a figure
// never compiles the figure shader), and the sheets the presenters queued uploaded; the sheets' sampler takes
// the land detail's anisotropy. Making them adds the figures' draws to the renderer's sun-shadow casters (the
// near cascade).
Figures& renderer_figures(Renderer& renderer);

// The figure step at the head of a frame: what the presenters asked for since the last one, the pipelines
// (`renderer_figures`) and the queued sheets' buffers, before any pass reads them. Nothing when nothing was asked.
void take_figures(Renderer& renderer);

// The renderer's frame steps for figures: `prepare` before the passes (nothing until the figure pipelines are
// made), and the pass "figures" when no model record draws them in its own passes (the depth prepass draws
// them in either case).
void prepare_figures(Renderer& renderer, const PlanView& view);
void record_figures_alone(Renderer& renderer, ov_gpu::CommandEncoder& encoder);

// The passes "figures", "viewmodel" and "velocity held" over the renderer's scene context and figure record
// ("figures" over the record given).
FigureTally record_figures_pass(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const Figures& figures);
FigureTally record_view_model(Renderer& renderer, ov_gpu::CommandEncoder& encoder);
FigureTally record_velocity_held(Renderer& renderer, ov_gpu::CommandEncoder& encoder);

}  // namespace ov_render::figures
