/*
 * Draws the scene a second time from the mirrored camera so that the water can show reflections.
 * The steps share renderer.mirror: planning clears the last result and stores a plan when one is
 * possible, recording turns that plan into a uniform buffer, culled lists and one render pass, and
 * the water learns the outcome from the drawn flag. They must run in that order within a frame,
 * since recording without a plan draws nothing and reading before recording gives an absent
 * mirror.
 */
#include "ov_render/frame/details/mirror_pass.hpp"

#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/core/view.hpp"
#include "ov_render/core/view_planes.hpp"

#include <algorithm>
#include <span>

namespace ov_render::mirror {

namespace {

// Gives {0, 0} unless both the colour and the depth texture exist, because the pass attaches the
// pair. Callers test the width alone for this case.
std::array<std::uint32_t, 2> target_size(const Renderer& renderer) {
  const ov_gpu::Texture& t = renderer.world.targets.water_mirror;
  if (!t.valid() || !renderer.world.targets.water_mirror_depth.valid()) return {0, 0};
  const ov_gpu::Extent3d size = t.size();
  return {size.width, size.height};
}

// The "mirror view" group over the mirror's buffer beside the main view's current resources: made on the
// first mirror and again whenever the main group was remade (the shadow maps, the AO view or the wake
// textures it shares were replaced).
void keep_group(Renderer& renderer, MirrorState& state) {
  if (!state.view.valid()) {
    state.view = renderer.device.create_buffer(
        {"mirror view", kViewBytes, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  }
  // impl() tells which object a handle refers to, not what that object binds. The buffer is made
  // once and kept, so only a missing mirror group or a new main group leads to a rebuild.
  if (state.group.impl() && state.made_with.impl() == renderer.views.frame_view_group.impl()) return;
  state.group = frame_view_group(renderer, renderer.frame_view_layout, state.view, renderer.views.indoors);
  state.made_with = renderer.views.frame_view_group;
}

}  // namespace

void plan_frame_mirror(Renderer& renderer, const FrameInput& input) {
  MirrorState& state = renderer.mirror;
  // Cleared before the early returns, so a frame with the mirror off or the world not ready cannot
  // leave the previous frame's plan or drawn flag for the water to read.
  state.plan.reset();
  state.drawn = false;
  if (!state.enabled || !renderer.world.ready()) return;
  const std::array<std::uint32_t, 2> target = target_size(renderer);
  if (target[0] == 0) return;
  // The result may be empty, for instance while the sky is hidden; record_mirror then returns
  // without drawing.
  state.plan = plan_mirror(input, view_planes(input.camera.view_proj), renderer.world.passes().water.state, target,
                           state.candidates);
}

View mirror_view(const MirrorPlan& plan, const View& main, const shadow::CascadePlan* cascades) {
  View v = view::frame_uniforms(plan.input, cascades);
  // frame_uniforms is given only the mirrored input and the cascades, so these values are taken
  // over from the main view. Of shadow, reach, terrain_sun3 and params a single component is
  // replaced; the others keep what was computed for the mirrored camera.
  v.wake = main.wake;
  v.trail = main.trail;
  v.shelter_n = main.shelter_n;
  v.shelter = main.shelter;
  v.shadow[3] = main.shadow[3];
  v.reach[3] = main.reach[3];
  v.terrain_sun3[0] = main.terrain_sun3[0];
  v.params[3] = main.params[3];
  v.cloud_mask = main.cloud_mask;  // the cloud mask is placed for the real camera
  return v;
}

bool record_mirror(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const View& main,
                   const shadow::CascadePlan* cascades) {
  MirrorState& state = renderer.mirror;
  state.drawn = false;
  // The world and the targets are tested again because the plan was made earlier in the frame and
  // everything below uses both.
  if (!state.plan || !renderer.world.ready() || target_size(renderer)[0] == 0) return false;
  const MirrorPlan& plan = *state.plan;
  timing::GpuTimer* timer = renderer.timer ? &*renderer.timer : nullptr;

  // 1. The view.
  keep_group(renderer, state);
  const View view = mirror_view(plan, main, cascades);
  // keep_group has to run before this write, as it creates the buffer on the first mirror.
  timing::write_buffer(renderer.queue, state.view, 0, std::as_bytes(std::span(&view, 1)));

  // 2. The mirror's own lists, without the horizon (it stands for the real eye only).
  world::WorldPasses& w = renderer.world.passes();
  const Vec3 eye = plan.input.camera.eye;
  // The results go into mirror lists of their own, which leaves the main view's lists intact for
  // the passes recorded later. Walls are tested against the plan's planes, the other three against
  // its matrix.
  terrain::visible_chunks(w.terrain.chunks, plan.matrix, w.terrain.mirror_visible);
  cliffs::cull(w.cliff_faces.boxes, plan.matrix, w.cliff_faces.mirror_keys);
  far::visible_tiles(w.far.tiles, plan.matrix, eye, w.far.mirror_visible);
  walls::cull(w.walls, plan.planes, w.wall_draws.mirror_keys);

  // 3–4. The pass over the used region.
  auto writes = timing::scope_begin(timer, "mirror");
  const world::WorldTargets& t = renderer.world.targets;
  ov_gpu::RenderPass pass = encoder.begin_render_pass(
      {.label = "mirror",
       .color_attachments = {{t.water_mirror_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
       .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{t.water_mirror_depth_view,
                                                                            ov_gpu::LoadOp::Clear,
                                                                            ov_gpu::StoreOp::Store, 0.0f},
       .timestamp_writes = writes});
  // Drawing is confined to the plan's region at the target's top left corner, while the clear
  // covers the whole target.
  pass.set_viewport(0.0f, 0.0f, static_cast<float>(plan.region[0]), static_cast<float>(plan.region[1]), 0.0f, 1.0f);
  timing::set_bind_group(pass, 0, state.group);

  // 5a. Depth of the models, their cards and the far tiles.
  const models::Models* m = renderer.models ? &*renderer.models : nullptr;
  if (m != nullptr) {
    models::draw_depth(*m, pass, 1, renderer.kit.textures.surfaces, renderer.stones.group, models::DepthSubset::All,
                       false);
    renderer.card_draws += models::draw_cards(*m, pass, 0, 1, false).draws;
  }
  // Uses the same list as the coloured far tiles at the end of the pass, so the tiles shaded there
  // match the depth laid down here.
  if (w.far.depth_only) far::draw_tiles(pass, w.far, w.cliffs.group, *w.far.depth_only, w.far.mirror_visible);
  // 5b. The ground, its solids and the cliffs.
  timing::scope_in_pass(timer, pass, "mirror ground");
  // Terrain took no part in the depth step above, so it is drawn with colour_with_depth, unlike
  // the far tiles.
  terrain::draw_chunks(pass, w.terrain, w.terrain.colour_with_depth, w.terrain.mirror_visible, w.cliffs.group);
  if (w.solids.main) terrain::draw_solids(pass, w.terrain, *w.solids.main, w.terrain.mirror_visible);
  if (w.cliff_faces.main) {
    cliffs::draw(w.cliff_faces, pass, *w.cliff_faces.main, cliffs::Selector::All, w.cliff_faces.mirror_keys);
  }
  // 5c. The models shaded, then their cards.
  timing::scope_in_pass(timer, pass, "mirror models");
  if (m != nullptr) {
    models::draw_opaque(*m, pass, 1, renderer.kit.textures.surfaces, renderer.stones.group, false);
    renderer.card_draws += models::draw_cards(*m, pass, 1, 1, false).draws;
  }
  // 5d. The walls with the mirror's list, then the far tiles on their depth.
  timing::scope_in_pass(timer, pass, "mirror walls, far");
  if (w.wall_draws.main) {
    walls::draw(w.walls, w.wall_draws, pass, renderer.kit.textures.surfaces, *w.wall_draws.main, true);
  }
  if (w.far.colour_on_prepass) {
    far::draw_tiles(pass, w.far, w.cliffs.group, *w.far.colour_on_prepass, w.far.mirror_visible);
  }
  pass.end();
  // Set only after the pass has ended; the early return above leaves it false.
  state.drawn = true;
  return true;
}

water::MirrorFrame water_mirror(const MirrorState& state, std::array<std::uint32_t, 2> target) {
  water::MirrorFrame f;
  if (!state.drawn || !state.plan || target[0] == 0 || target[1] == 0) return f;
  const MirrorPlan& plan = *state.plan;
  f.present = true;
  f.view_proj = plan.matrix;
  f.inverse = plan.inverse;
  f.level = plan.level;
  // A region of 64 by 40 in a target of 64 by 64 gives {1.0, 0.625}. The zero test above keeps
  // these divisions defined.
  f.used = {static_cast<float>(plan.region[0]) / static_cast<float>(target[0]),
            static_cast<float>(plan.region[1]) / static_cast<float>(target[1])};
  return f;
}

}  // namespace ov_render::mirror
