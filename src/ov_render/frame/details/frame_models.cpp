/*
 * Prepares the frame's models on the CPU, then records their depth and colour draws.
 * prepare_models runs first in a frame: it fills the model state and leaves its verdict in
 * renderer.cull, which record_depth_prepass and record_models both read to choose between full and
 * culled lists. The prepass clears the scene targets, and the passes after it load them, so the
 * shaded passes rely on the depth laid down before. The model and hi-Z records are made together,
 * so code that finds renderer.models set dereferences renderer.hiz without a check.
 */
#include "ov_render/frame/details/frame_models.hpp"

#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/shadow/hiz.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/studio/studio.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world_scenery.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace ov_render {

namespace {

timing::GpuTimer* timer_of(Renderer& renderer) { return renderer.timer ? &*renderer.timer : nullptr; }

// Cards made for the mirror have a non-zero mirror_copy and do not count: a frame with only those
// gives the main view's cull nothing to do.
bool has_main_cards(const models::ModelState& state) {
  return std::any_of(state.impostor_draws.begin(), state.impostor_draws.end(),
                     [](const models::ImpostorDraw& record) { return record.mirror_copy == 0; });
}

}  // namespace

models::Models& renderer_models(Renderer& renderer) { return renderer_models(renderer, ground_detail(renderer)); }

// The detail counts only on the call that makes the record; a later call with another detail gets
// the existing record unchanged.
models::Models& renderer_models(Renderer& renderer, terrain::GroundDetail detail) {
  if (!renderer.models) {
    renderer.models.emplace(models::create_models(renderer.device, renderer.queue, renderer.frame_view_layout,
                                                  renderer.stones.layout, renderer.shadow_caster_view_layout,
                                                  ov_gpu::TextureFormat::Rgba16Float, detail));
    renderer.hiz.emplace(hiz::create(renderer.device));
    Renderer* owner = &renderer;
    // Registered inside the first-use branch, so the models cast once per cascade. The callback
    // keeps the renderer's address, so the renderer must not move while the callback is held.
    renderer.shadow_casters.push_back([owner](ov_gpu::RenderPass& pass, std::size_t cascade) {
      models::draw_shadow(*owner->models, pass, cascade);
    });
  }
  return *renderer.models;
}

void prepare_models(Renderer& renderer, const FrameInput& input, const shadow::CascadePlan* plan) {
  // Without a model record the scenes land in this local list, and only a non-empty list makes the
  // record, so a frame without models does not pay for one.
  std::vector<models::StudioInstance> studio_models;
  std::vector<models::StudioInstance>& taken = renderer.models ? renderer.models->state.studio : studio_models;
  studio::take_scenes(renderer.studio, renderer.studio_figures, taken);
  if (!renderer.models && !taken.empty()) renderer_models(renderer).state.studio = std::move(taken);
  // Reset before the early return, so that the prepass never acts on the last frame's decision.
  renderer.cull = {};
  if (!renderer.models) return;
  models::Models& m = *renderer.models;

  models::PrepareView view;
  view.view_proj = input.camera.view_proj;
  view.eye = input.camera.eye;
  // At least 1, so that a scene of height 0 still gives a usable pixel scale.
  view.viewport_height = std::max(renderer.scene_size().second, 1u);
  view.time = input.camera.clock;
  view.origin_x = input.camera.origin[0];
  view.origin_y = static_cast<float>(input.camera.origin[1]);
  view.origin_z = input.camera.origin[2];
  std::array<models::ShadowViewInput, models::kShadowViews> shadows{};
  std::uint8_t mask = 0;
  if (plan != nullptr) {
    for (std::size_t i = 0; i < models::kShadowViews; ++i) {
      shadows[i] = {plan->entries[i].light_matrix, plan->entries[i].planes, plan->entries[i].range[3]};
    }
    mask = plan->redraw;
  }
  m.state.mirror_enabled = renderer.mirror.plan ? 1 : 0;
  if (renderer.mirror.plan) m.state.mirror_planes = renderer.mirror.plan->planes;
  // The "Detail distance" and "Small things" knobs, as the quality record holds them clamped.
  m.state.lod_distance_scale = renderer.quality.lod_bias;
  m.state.cull_size = renderer.quality.cull_px;
  // Without a cascade plan the span is empty and the mask stays 0, so the zeroed shadow inputs are
  // not passed on as views.
  const std::span<const models::ShadowViewInput> planned =
      plan != nullptr ? std::span<const models::ShadowViewInput>(shadows) : std::span<const models::ShadowViewInput>();
  models::prepare(m.state, renderer.device, renderer.queue, view, planned, mask, nullptr);

  hiz::HiZ& hiz = *renderer.hiz;
  // Asked after the preparation, since it looks at this frame's draw lists; index 0 is the main
  // view.
  renderer.cull = hiz::decide_cull(hiz, !m.state.draws[0].empty() || has_main_cards(m.state));
  if (!renderer.cull.run) return;
  const auto [width, height] = renderer.render_size;
  // The pointer comparison catches a depth target made anew at the same size: 1920 × 1080 again
  // passes both size checks, yet the pyramid would still be bound to the old texture.
  if (!hiz.has_pyramid() || hiz.source_width != width || hiz.source_height != height ||
      renderer.hiz_depth != renderer.depth.impl().get()) {
    hiz::build(hiz, renderer.device, renderer.depth_view, width, height);
    renderer.hiz_depth = renderer.depth.impl().get();
  }
  models::build_cull_lists(m, renderer.device, renderer.queue, hiz);
}

void record_depth_prepass(Renderer& renderer, ov_gpu::CommandEncoder& encoder, bool world_ready,
                          const Mat4& main_view_proj) {
  timing::GpuTimer* timer = timer_of(renderer);
  const hiz::CullDecision cull = renderer.cull;
  const ov_gpu::BindGroup& kit = renderer.kit.textures.surfaces;
  // One pass "depth" for the occluders, or for everything when the cull does not run: a pass per share would
  // store and load the whole depth target again for each.
  ov_gpu::RenderPass pass = begin_scene_pass(renderer, "depth", encoder, renderer.hdr_scene_view);
  if (world_ready) draw_depth_ground(renderer, pass);
  timing::scope_in_pass(timer, pass, "depth figures");
  figures::draw_camera(renderer.figures, pass, figures::CameraPass::Depth);
  if (renderer.models) {
    const models::Models& m = *renderer.models;
    timing::scope_in_pass(timer, pass, "depth models");
    // The last argument is false because this frame's cull has not been recorded yet, so there are
    // no culled lists to draw from.
    models::draw_depth(m, pass, 0, kit, renderer.stones.group,
                       cull.run ? models::DepthSubset::Occluders : models::DepthSubset::All, false);
    // With a cull the cards wait for "depth rest"; exactly one of the two branches draws them.
    if (!cull.run) {
      timing::scope_in_pass(timer, pass, "depth impostors");
      renderer.card_draws += models::draw_cards(m, pass, 0, 0, false).draws;
    }
  }
  // The cull reads the occluders' depth: the pass ends before the pyramid, and "depth rest" goes on from it.
  if (renderer.models && cull.run) {
    pass.end();
    const models::Models& m = *renderer.models;
    hiz::HiZ& hiz = *renderer.hiz;
    const auto [width, height] = renderer.scene_size();
    // The pyramid must come before the cull, which tests against the depth of the occluders just
    // drawn.
    hiz::record_pyramid(hiz, renderer.queue, encoder, timer, width, height);
    hiz::write_cull(hiz, renderer.queue, main_view_proj, m.cull_models, m.cull_cards);
    hiz::record_cull(hiz, encoder, timer, m.cull_models, m.cull_cards);
    pass = begin_scene_pass(renderer, "depth rest", encoder, renderer.hdr_scene_view, {.clear = false});
    timing::scope_in_pass(timer, pass, "depth models rest");
    // run and use_culled are separate: a cull may be recorded while its lists are not used for
    // drawing, and the rest then comes from the unculled ones.
    models::draw_depth(m, pass, 0, kit, renderer.stones.group, models::DepthSubset::Rest, cull.use_culled);
    timing::scope_in_pass(timer, pass, "depth impostors");
    renderer.card_draws += models::draw_cards(m, pass, 0, 0, cull.use_culled).draws;
  }
  if (world_ready) draw_depth_rest_scenery(renderer, pass);
  pass.end();
}

void record_models(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  if (!renderer.models) return;
  const models::Models& m = *renderer.models;
  {
    ov_gpu::RenderPass pass = begin_scene_pass(renderer, "models", encoder, renderer.hdr_scene_view, {.clear = false});
    models::draw_opaque(m, pass, 0, renderer.kit.textures.surfaces, renderer.stones.group, renderer.cull.use_culled);
    pass.end();
  }
  figures::record_figures_pass(renderer, encoder, renderer.figures);
  ov_gpu::RenderPass pass = begin_scene_pass(renderer, "impostors", encoder, renderer.hdr_scene_view, {.clear = false});
  // Cards count once per pass: 3 draws in the prepass and 3 here add 6 to card_draws.
  renderer.card_draws += models::draw_cards(m, pass, 1, 0, renderer.cull.use_culled).draws;
  pass.end();
}

}  // namespace ov_render
