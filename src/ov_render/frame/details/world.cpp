/*
 * Carries the world's passes from a background build into the renderer and records the ground with
 * them. `start_world_build` shares a slot with the build, `take_world_passes` polls that slot, and
 * `world_ready` installs what it finds, then brings stone maps, quality and targets into step. The
 * depth recording must precede `record_ground`, which draws the same visible chunks on the depth
 * it left.
 */
#include "ov_render/frame/details/world.hpp"

#include "ov_platform/logging.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/world/slot.hpp"
#include "ov_render/frame/details/world_scenery.hpp"

#include <utility>

namespace ov_render {

world::WorldBuildJob world_build_job(const Renderer& renderer, std::shared_ptr<world::WorldSlot> slot,
                                     const world::WorldParts& parts) {
  // Filled field by field: GCC 12 at -O2 takes a braced temporary's unnamed fourth layout for one it may
  // read uninitialised.
  world::WorldBuildJob job;
  job.device = renderer.device;
  job.queue = renderer.queue;
  job.layouts.view = renderer.frame_view_layout;
  job.layouts.shadow_view = renderer.shadow_caster_view_layout;
  job.layouts.third = renderer.sky.layout;
  job.layouts.kit = renderer.kit.layout;
  job.slot = std::move(slot);
  // Settled here on the calling thread, so the job carries the result and not the renderer.
  job.ground = ground_detail(renderer);
  job.parts = parts;
  return job;
}

void start_world_build(Renderer& renderer, const world::WorldParts& parts) {
  // A second call while a build is pending, or after the world is ready, changes nothing, so one
  // renderer starts at most one build.
  if (renderer.world.state != world::WorldState::None) return;
  auto slot = std::make_shared<world::WorldSlot>();
  // The slot is copied into the job and then moved into the renderer, so both own it and neither
  // can leave the other with a dangling slot.
  world::start_world_build(world_build_job(renderer, slot, parts));
  renderer.world.slot = std::move(slot);
  renderer.world.state = world::WorldState::Pending;
}

terrain::GroundDetail ground_detail(const Renderer& renderer) {
  // An empty adapter handle has no info to ask for, so this test comes first.
  if (renderer.adapter.impl() == nullptr) return terrain::GroundDetail::Full;
  return terrain::ground_detail_for(renderer.adapter.info().device_type);
}


void take_world_passes(Renderer& renderer) {
  if (renderer.world.state != world::WorldState::Pending) return;
  // A null result means the build has not delivered yet; the state stays pending and the next call
  // asks again.
  std::unique_ptr<world::WorldPasses> passes = renderer.world.slot->take();
  if (passes) renderer.world_ready(std::move(passes));
}

void Renderer::world_ready(std::unique_ptr<world::WorldPasses> passes) {
  // 1. Every sub-record into its place; an earlier hand-over's record goes first.
  const bool first = world.installed == nullptr;
  // `first` is read before this reset, which would otherwise make every hand-over look like the
  // first one.
  world.installed.reset();
  world.installed = std::move(passes);
  // 2. The slot goes with the pending state.
  if (world.state == world::WorldState::Pending) world.slot.reset();
  // Record and state are both set before the three calls below, as each of them returns at once
  // while the world isn't ready.
  world.state = world::WorldState::Ready;
  // 3 to 5.
  share_stone_maps(*this);
  // Comes before the resize, which reads the mirror and effects scales written here.
  apply_world_quality(*this);
  resize_world_targets(*this);
  // 6. The per-world counters.
  world.world_draws = 0;
  // The terrain and the cliffs join the sun-shadow casters once, reading this frame's cascade planes.
  if (first) shadow_casters.push_back([this](ov_gpu::RenderPass& pass, std::size_t cascade) {
    // The caster looks up the passes on each call, so it also serves a record installed later;
    // adding it again would draw these shadows twice. It captures the renderer's address, so the
    // renderer must not move. A cascade index at or past the number of plane sets draws nothing.
    if (!world.ready() || cascade >= world.cascade_planes.size()) return;
    terrain::draw_shadow_chunks(pass, world.passes().terrain, world.cascade_planes[cascade]);
    cliffs::draw_shadow(world.passes().cliff_faces, pass, world.cascade_planes[cascade]);
    walls::draw_cascade(world.passes().walls, world.passes().wall_draws, pass, cascade, world.cascade_planes[cascade]);
  });
  // 7.
  ov_platform::log_with_uptime("world ready");
}

void resize_world_targets(Renderer& renderer) {
  if (!renderer.world.ready()) return;
  // Uses the render scale alone; the dynamic scale does not enter the size of these targets.
  const auto render = render_size_for(renderer.display_size(), renderer.render_scale);
  world::size_targets(renderer.world.targets, renderer.device, render, renderer.world.quality.effects_scale,
                      renderer.world.quality.mirror_scale);
}

void apply_world_quality(Renderer& renderer) {
  if (!renderer.world.ready()) return;
  // Only the numbers change here: the targets keep their size until `resize_world_targets` runs.
  renderer.world.quality.mirror_scale = renderer.quality.mirror_scale;
  renderer.world.quality.effects_scale = renderer.quality.effects_scale;
  renderer.world.quality.rain_density = renderer.quality.particles;
  // The rain pass's drop and flake counts scale with it from the next rain update.
  renderer.world.passes().weather.rain_state.density = renderer.quality.particles;
  // The cover kinds' blocks follow the cover reach and the wild density.
  cover::apply_quality(renderer.world.passes().cover, renderer.quality.cover_reach, renderer.quality.wild_density,
                       [&renderer](cover::CoverKind& kind, const cover::Kind& block) {
                         cover::write_kind(renderer.queue, kind, block);
                       });
}

void share_stone_maps(Renderer& renderer) {
  if (!renderer.world.ready()) return;
  // Each pass has its own group field, so a new stone group reaches them only through another
  // call. The solids also depend on it: they are skipped while the terrain's group is empty.
  renderer.world.passes().terrain.stone_group = renderer.stones.group;
  renderer.world.passes().cliff_faces.stone_group = renderer.stones.group;
}

void draw_depth_ground(Renderer& renderer, ov_gpu::RenderPass& pass) {
  timing::GpuTimer* timer = renderer.timer ? &*renderer.timer : nullptr;
  // Nothing here tests for readiness; the caller must do so.
  const world::WorldPasses& w = renderer.world.passes();
  timing::scope_in_pass(timer, pass, "depth ground");
  terrain::draw_chunks(pass, w.terrain, w.terrain.depth_only, w.terrain.main_visible, w.cliffs.group);
  // The pipeline is absent when the build left the solids out. `record_ground` makes the matching
  // test, so solids are coloured under the same conditions as they wrote depth.
  if (w.solids.depth && w.terrain.stone_group.impl()) {
    terrain::draw_solids(pass, w.terrain, *w.solids.depth, w.terrain.main_visible);
  }
  draw_depth_scenery(renderer, pass);
}

void record_depth_ground(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  ov_gpu::RenderPass pass = begin_scene_pass(renderer, "depth", encoder, renderer.hdr_scene_view);
  draw_depth_ground(renderer, pass);
  pass.end();
}

void record_ground(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  const world::WorldPasses& w = renderer.world.passes();
  // Clearing is off because the pipelines below rely on the depth already in the target.
  ov_gpu::RenderPass pass = begin_scene_pass(renderer, "ground", encoder, renderer.hdr_scene_view, {.clear = false});
  // Uses the same `main_visible` list as the depth recording; a list changed in between would
  // leave chunks without their depth.
  terrain::draw_chunks(pass, w.terrain, w.terrain.colour_on_prepass, w.terrain.main_visible, w.cliffs.group);
  if (w.solids.equal && w.terrain.stone_group.impl()) {
    terrain::draw_solids(pass, w.terrain, *w.solids.equal, w.terrain.main_visible);
  }
  draw_ground_scenery(renderer, pass);
  pass.end();
  // Counts visible chunks, not draw calls: 40 chunks add 40, whether or not their solids were
  // drawn.
  renderer.world.world_draws += w.terrain.main_visible.size();
}

}  // namespace ov_render
