/*
 * Chooses what the main view sees of the scenery and records its draws into the frame's passes.
 * `update_horizon` refreshes the renderer's horizon, `prepare_scenery` culls against it and leaves
 * its lists in the installed world passes, and the draw and record functions read those lists, so
 * they run in that order within a frame. A pipeline that is absent skips its draws. Several of the
 * functions add to the record's `world_draws` as they go.
 */
#include "ov_render/frame/details/world_scenery.hpp"

#include "ov_render/core/view_planes.hpp"

namespace ov_render {

namespace {

timing::GpuTimer* scenery_timer(Renderer& renderer) { return renderer.timer ? &*renderer.timer : nullptr; }

// The cover's treaders of the frame: every figure record the frame sync pushed (people, riders, beasts), a
// walker at its place with the record's scale as its size; the eight nearest the eye become the current
// block, last frame's the block before.
void tread_cover(Renderer& renderer, cover::CoverPass& pass, Vec3 eye) {
  pass.walkers.clear();
  for (const figures::FigureInstance& f : renderer.figures.frame.instances) {
    // Elements 0 and 2 of `transform[3]` are the figure's x and z; its height is not passed on.
    pass.walkers.push_back({f.transform[3][0], f.transform[3][2], f.scale});
  }
  cover::write_treaders(renderer.queue, pass, cover::pick_treaders(pass.walkers, eye));
}

}  // namespace

void update_horizon(Renderer& renderer, Vec3 eye) {
  const world::WorldPasses& w = renderer.world.passes();
  // Each source is a version beside a walk over the data. The walks copy nothing here: they hold
  // the installed passes by reference and must not outlive them.
  horizon::Sources sources;
  sources.near_version = w.terrain.version;
  sources.each_chunk = [&w](const std::function<void(Vec3, const std::array<float, 64>&)>& visit) {
    for (const auto& [key, chunk] : w.terrain.chunks) visit(chunk.offset, chunk.block_heights);
  };
  sources.far_version = w.far.version;
  sources.each_tile = [&w](const std::function<void(const horizon::FarHeights&)>& visit) {
    far::each_heights(w.far, visit);
  };
  horizon::update(renderer.horizon, eye, sources);
}

void prepare_scenery(Renderer& renderer, const View& main_view) {
  world::WorldPasses& w = renderer.world.passes();
  const horizon::Horizon& h = renderer.horizon;
  const Vec3 eye{main_view.eye[0], main_view.eye[1], main_view.eye[2]};
  const terrain::HorizonTest test = [&h](float x0, float z0, float x1, float top, float z1) {
    // The chunk test passes x0, z0, x1, top, z1 as plain floats; the last three are regrouped into
    // the far corner, with the top as its y.
    return horizon::rect_beyond(h, x0, z0, {x1, top, z1});
  };
  terrain::visible_chunks(w.terrain.chunks, main_view.view_proj, w.terrain.main_visible, &test);
  far::visible_tiles(w.far.tiles, main_view.view_proj, eye, w.far.main_visible, &h);
  cliffs::cull(w.cliff_faces.boxes, main_view.view_proj, w.cliff_faces.main_keys, &h);
  const std::array<Vec4, 5> planes = view_planes(main_view.view_proj);
  walls::cull(w.walls, planes, w.wall_draws.main_keys, &h);
  cover::visible_items(w.cover, main_view.view_proj, eye, h);
  // Reads this frame's figure records, so the frame sync has to have pushed them before
  // `prepare_scenery` runs.
  tread_cover(renderer, w.cover, eye);
}

void draw_depth_scenery(Renderer& renderer, ov_gpu::RenderPass& pass) {
  world::WorldPasses& w = renderer.world.passes();
  // The span is asked for before the pipeline is tested, so it is marked even when no cliffs are
  // drawn. The other spans here follow the same order.
  timing::scope_in_pass(scenery_timer(renderer), pass, "depth cliffs");
  if (w.cliff_faces.depth) {
    cliffs::draw(w.cliff_faces, pass, *w.cliff_faces.depth, cliffs::Selector::Prepass, w.cliff_faces.main_keys);
  }
  timing::scope_in_pass(scenery_timer(renderer), pass, "depth walls");
  if (w.wall_draws.depth) {
    const walls::DrawTotals t =
        walls::draw(w.walls, w.wall_draws, pass, renderer.kit.textures.surfaces, *w.wall_draws.depth, false);
    renderer.world.world_draws += t.draws;
  }
}

void draw_depth_rest_scenery(Renderer& renderer, ov_gpu::RenderPass& pass) {
  world::WorldPasses& w = renderer.world.passes();
  timing::scope_in_pass(scenery_timer(renderer), pass, "depth far");
  // The bind group comes from `cliffs`, which is a different member from `cliff_faces`;
  // `record_far` hands the same group to the colour draw of these tiles.
  if (w.far.depth_only) far::draw_tiles(pass, w.far, w.cliffs.group, *w.far.depth_only, w.far.main_visible);
  timing::scope_in_pass(scenery_timer(renderer), pass, "depth cover");
  if (w.cover.depth) cover::draw(pass, w.cover, *w.cover.depth, w.cover.wind_group);
}

void draw_ground_scenery(Renderer& renderer, ov_gpu::RenderPass& pass) {
  world::WorldPasses& w = renderer.world.passes();
  timing::scope_in_pass(scenery_timer(renderer), pass, "cliffs");
  // Both pipelines are required, since the faces are split between them. Those drawn in the depth
  // pass under `Prepass` are drawn again with `equal`, and the `NoPrepass` ones with `main`. Both
  // calls walk the same keys, which are counted once.
  if (w.cliff_faces.equal && w.cliff_faces.main) {
    cliffs::draw(w.cliff_faces, pass, *w.cliff_faces.equal, cliffs::Selector::Prepass, w.cliff_faces.main_keys);
    cliffs::draw(w.cliff_faces, pass, *w.cliff_faces.main, cliffs::Selector::NoPrepass, w.cliff_faces.main_keys);
    renderer.world.world_draws += w.cliff_faces.main_keys.size();
  }
  timing::scope_in_pass(scenery_timer(renderer), pass, "cover");
  if (w.cover.main) {
    cover::draw(pass, w.cover, *w.cover.main, w.cover.wind_group);
    renderer.world.world_draws += w.cover.items.size();
  }
}

void record_depth_rest(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  ov_gpu::RenderPass pass =
      begin_scene_pass(renderer, "depth rest", encoder, renderer.hdr_scene_view, {.clear = false});
  draw_depth_rest_scenery(renderer, pass);
  pass.end();
}

void record_walls(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  world::WorldPasses& w = renderer.world.passes();
  // The pass is begun and ended even without a pipeline, leaving an empty pass in the encoder;
  // `record_far` does the same, while `record_glass` begins one only when there is glass to draw.
  ov_gpu::RenderPass pass = begin_scene_pass(renderer, "walls", encoder, renderer.hdr_scene_view, {.clear = false});
  if (w.wall_draws.equal) {
    const walls::DrawTotals t =
        walls::draw(w.walls, w.wall_draws, pass, renderer.kit.textures.surfaces, *w.wall_draws.equal, false);
    renderer.world.world_draws += t.draws;
  }
  pass.end();
}

void record_far(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  world::WorldPasses& w = renderer.world.passes();
  ov_gpu::RenderPass pass = begin_scene_pass(renderer, "far", encoder, renderer.hdr_scene_view, {.clear = false});
  if (w.far.colour_on_prepass) {
    far::draw_tiles(pass, w.far, w.cliffs.group, *w.far.colour_on_prepass, w.far.main_visible);
    // Counts one draw for each visible tile, from the list `prepare_scenery` filled.
    renderer.world.world_draws += w.far.main_visible.size();
  }
  pass.end();
}

void record_glass(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  world::WorldPasses& w = renderer.world.passes();
  if (!w.wall_draws.glass) return;
  bool any = false;
  for (const std::uint64_t key : w.wall_draws.main_keys) {
    // `at` throws for a missing key, so no chunk listed in `main_keys` may be removed between the
    // culling and this pass.
    const walls::WallsChunk& chunk = w.walls.chunks.at(key);
    // The range is half open: first 12 and end 12 hold no glass, first 12 and end 18 hold some.
    // One chunk with a valid `main` and a non-empty range is enough to open the pass.
    any = any || (chunk.main.valid() && chunk.glass_range.first < chunk.glass_range.end);
  }
  if (!any) return;
  ov_gpu::RenderPass pass = begin_scene_pass(renderer, "glass", encoder, renderer.hdr_scene_view, {.clear = false});
  const walls::DrawTotals t =
      walls::draw_glass(w.walls, w.wall_draws, pass, renderer.kit.textures.surfaces, *w.wall_draws.glass);
  renderer.world.world_draws += t.draws;
  pass.end();
}

}  // namespace ov_render
