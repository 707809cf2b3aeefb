/*
 * Fills one frame record from the renderer, the main view and the world's passes and targets, then
 * passes it to the water pass and returns that pass's answer. The record holds pointers into the
 * renderer and to a local, so it is valid only for this call.
 */
#include "ov_render/frame/details/water_frame.hpp"

#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/mirror_pass.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/water/water_pass.hpp"

namespace ov_render {

bool record_world_water(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const View& main_view) {
  // Must come before `passes()`, which needs an installed world.
  if (!renderer.world.ready()) return false;
  world::WorldPasses& passes = renderer.world.passes();
  const world::WorldTargets& targets = renderer.world.targets;
  const auto [w, h] = renderer.display_size();
  water::WaterFrame frame;
  frame.view_proj = main_view.view_proj;
  frame.eye = {main_view.eye[0], main_view.eye[1], main_view.eye[2]};
  // The scene's side follows from the display's side and both scales, the fixed and the dynamic
  // one.
  frame.width = scene_side(w, renderer.render_scale, renderer.dynamic_scale);
  frame.height = scene_side(h, renderer.render_scale, renderer.dynamic_scale);
  frame.scene = &renderer.hdr_scene;
  frame.scene_view = renderer.hdr_scene_view;
  frame.depth_view = renderer.depth_view;
  frame.velocity_view = renderer.velocity_view;
  frame.view_group = renderer.views.frame_view_group;
  frame.sky_group = renderer.sky.group;
  frame.below = &targets.water_below;
  frame.below_view = targets.water_below_view;
  frame.mirror_view = targets.water_mirror_view;
  frame.mirror_depth_view = targets.water_mirror_depth_view;
  frame.wind = passes.cover.wind;
  frame.near_mask = passes.far.mask_place;
  frame.near_chunks = passes.far.near_chunks;
  frame.timer = renderer.timer ? &*renderer.timer : nullptr;
  // Without a valid mirror texture the size is 0 by 0, so no size is asked of an empty handle.
  const ov_gpu::Extent3d mirror_size =
      targets.water_mirror.valid() ? targets.water_mirror.size() : ov_gpu::Extent3d{0, 0, 1};
  const water::MirrorFrame mirror = mirror::water_mirror(renderer.mirror, {mirror_size.width, mirror_size.height});
  // `mirror` is a named local because the frame keeps its address until `record_water` returns.
  frame.mirror = &mirror;
  return water::record_water(passes.water, renderer.device, renderer.queue, encoder, frame);
}

}  // namespace ov_render
