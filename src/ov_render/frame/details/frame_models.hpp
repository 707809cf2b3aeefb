// This file defines the frame's model, figure and impostor steps: the preparation (studio scenes, model
// preparation, the cull decision and lists), the depth prepass's model, figure and card draws with the
// hi-Z pyramid and the GPU cull between its two halves, and the shaded passes "models", "figures" and
// "impostors". The model record is made on first use, with the hi-Z record, and joins the sun-shadow
// casters then; a renderer without it records none of these passes.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/core/ground_detail.hpp"
#include "ov_render/core/shadow_plan.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/passes/models/draws.hpp"

namespace ov_render {

struct Renderer;

// The renderer's model record at `detail`, made (with the hi-Z record) the first time it is asked for; at the
// land's detail (`make_models`, `face/models.hpp`, is the frame sync's).
models::Models& renderer_models(Renderer& renderer, terrain::GroundDetail detail);
models::Models& renderer_models(Renderer& renderer);

// The model and figure preparation of a frame: the studio scenes taken, the models prepared for the main
// view and the planned cascades (with the mirror's planes and the quality record's detail distance and cull
// size in pixels), the cull decision and, when the cull runs, the cull lists.
void prepare_models(Renderer& renderer, const FrameInput& input, const shadow::CascadePlan* plan);

// The depth prepass: the pass "depth" over the scene colour and depth, cleared, with the world's ground,
// cliffs and walls (when it is ready), the figures, the models (all of them, or the occluders when the cull
// runs) and, without a cull, the cards. When the cull runs the pass ends there; the pyramid and the cull
// (for the main view's `main_view_proj`) follow, then "depth rest" with the other models and the cards.
// The world's far tiles and cover (when ready) close whichever of the two passes is open.
void record_depth_prepass(Renderer& renderer, ov_gpu::CommandEncoder& encoder, bool world_ready,
                          const Mat4& main_view_proj);

// The shaded passes "models", "figures" (only with camera items) and "impostors" over the prepass's depth.
void record_models(Renderer& renderer, ov_gpu::CommandEncoder& encoder);

}  // namespace ov_render
