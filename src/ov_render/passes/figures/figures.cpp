/*
 * Records the draws of the figure items for the camera, shadow, held and velocity passes. Each
 * draw function walks `items` in order, takes the layers it serves (0 camera, 1 shadow, 2 and 3
 * held) and binds a model again only when the key changes, so neighbours with the same key save
 * binds. Group 1 is the material, group 2 the palettes of the current frame slot, and vertex
 * buffer 1 the instances; group 0 must already be bound by whoever opened the pass. The `record_`
 * functions open and end their own pass around these draws.
 */
#include "ov_render/passes/figures/figures.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/core/scene_pass.hpp"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <array>

namespace ov_render::figures {

namespace {

// An item whose key has no model stops the program instead of being skipped. The reference points
// into the map, so it holds only while that entry stays.
const FigureModel& model_of(const Figures& figures, std::int32_t key) {
  const auto found = figures.models.find(key);
  if (found == figures.models.end()) ov_base::fatal("no entry found for key");
  return found->second;
}

const FigurePart& part_of(const FigureModel& model, std::uint32_t part) {
  if (part >= model.parts.size()) {
    ov_base::fatal("index out of bounds: the len is {} but the index is {}", model.parts.size(), part);
  }
  return model.parts[part];
}

// Checked before the slot indexes `palettes` or `palettes_motion`: only 0 and 1 are valid.
std::uint32_t slot_of(const Figures& figures) {
  if (figures.frame_slot > 1) ov_base::fatal("figure frame slot {} of 2", figures.frame_slot);
  return figures.frame_slot;
}

// The item's instances go out in one draw, so `draws` rises by 1 however many there are.
void draw_part(ov_gpu::RenderPass& pass, const FigurePart& part, const FigureItem& item, FigureTally& tally) {
  timing::draw_indexed(pass, part.first_index, part.first_index + part.index_count, part.base_vertex, item.first,
                       item.end);
  tally.draws += 1;
}

}  // namespace

// Slot 2 is set only for models with colours. `draw_motion` needs that slot for the earlier
// instances, so it binds the vertices and indices itself instead of calling this.
void bind_model(ov_gpu::RenderPass& pass, const FigureModel& model) {
  pass.set_vertex_buffer(0, model.vertices);
  if (model.colours.valid()) pass.set_vertex_buffer(2, model.colours);
  pass.set_index_buffer(model.indices, ov_gpu::IndexFormat::Uint32);
}

bool has_camera_items(const Figures& figures) {
  return std::any_of(figures.items.begin(), figures.items.end(), [](const FigureItem& i) { return i.layer == 0; });
}

FigureTally draw_camera(const Figures& figures, ov_gpu::RenderPass& pass, CameraPass which) {
  FigureTally tally;
  if (!has_camera_items(figures)) return tally;
  pass.set_vertex_buffer(1, figures.instances);
  timing::set_bind_group(pass, 2, figures.palettes[slot_of(figures)]);
  // `last` starts at 0, which could also be a real key, so this flag makes sure the first model is
  // bound.
  bool first = true;
  std::int32_t last = 0;
  for (const FigureItem& item : figures.items) {
    if (item.layer != 0) continue;
    const FigureModel& model = model_of(figures, item.key);
    // Keys 5, 5, 7, 5 give three binds and four draws. The pipeline is set on each key change,
    // even when the variant stays the same.
    if (first || item.key != last) {
      const std::uint32_t variant = model.variant != 0 ? 1 : 0;
      timing::set_pipeline(pass, which == CameraPass::Depth ? figures.pipelines.depth[variant]
                                                            : figures.pipelines.opaque[variant]);
      timing::set_bind_group(pass, 1, model.material);
      bind_model(pass, model);
      tally.pipelines += 1;
      tally.model_binds += 1;
      first = false;
      last = item.key;
    }
    draw_part(pass, part_of(model, item.part), item, tally);
  }
  return tally;
}

FigureTally record_figures_pass(const SceneContext& scene, ov_gpu::CommandEncoder& encoder, const Figures& figures) {
  // Returns before the pass is opened, so a frame without camera items records no empty pass.
  if (!has_camera_items(figures)) return {};
  ov_gpu::RenderPass pass = begin_scene_pass(scene, "figures", encoder, scene.hdr_scene, {.clear = false});
  const FigureTally tally = draw_camera(figures, pass, CameraPass::Opaque);
  pass.end();
  return tally;
}

FigureTally draw_shadow(const Figures& figures, ov_gpu::RenderPass& pass) {
  FigureTally tally;
  if (!figures.resources) return tally;
  bool first = true;
  std::int32_t last = 0;
  for (const FigureItem& item : figures.items) {
    if (item.layer != 1) continue;
    if (first) {
      // Bound at the first caster, so that a frame without any binds nothing.
      timing::set_pipeline(pass, figures.pipelines.shadow);
      tally.pipelines += 1;
      pass.set_vertex_buffer(1, figures.instances);
      timing::set_bind_group(pass, 2, figures.palettes[slot_of(figures)]);
    }
    const FigureModel& model = model_of(figures, item.key);
    // `first` is still true after the block above and is cleared only here, so the first caster
    // gets both the shared bindings and its model.
    if (first || item.key != last) {
      timing::set_bind_group(pass, 1, model.material);
      bind_model(pass, model);
      tally.model_binds += 1;
      first = false;
      last = item.key;
    }
    draw_part(pass, part_of(model, item.part), item, tally);
  }
  return tally;
}

bool has_held_items(const Figures& figures) {
  return std::any_of(figures.items.begin(), figures.items.end(),
                     [](const FigureItem& i) { return i.layer == 2 || i.layer == 3; });
}

FigureTally draw_held(const Figures& figures, ov_gpu::RenderPass& pass) {
  FigureTally tally;
  if (!has_held_items(figures)) return tally;
  pass.set_vertex_buffer(1, figures.instances);
  timing::set_bind_group(pass, 2, figures.palettes[slot_of(figures)]);
  // Pipelines are compared by address, which works because they stay in place inside the constant
  // `figures`.
  const ov_gpu::RenderPipeline* bound = nullptr;
  std::int32_t last_key = 0;
  bool first = true;
  // Two walks put every item of layer 2 before any of layer 3, whatever their order in `items`.
  // The last key carries over between the walks, so a model shared across them is not bound twice.
  for (const std::uint8_t layer : {std::uint8_t{2}, std::uint8_t{3}}) {
    for (const FigureItem& item : figures.items) {
      if (item.layer != layer) continue;
      const FigureModel& model = model_of(figures, item.key);
      // A nonzero variant takes entry 2 for both layers; otherwise layer 2 takes entry 0 and layer
      // 3 entry 1.
      const ov_gpu::RenderPipeline& pipeline = figures.pipelines.held[model.variant != 0 ? 2 : layer - 2];
      if (bound != &pipeline) {
        timing::set_pipeline(pass, pipeline);
        tally.pipelines += 1;
        bound = &pipeline;
      }
      if (first || item.key != last_key) {
        timing::set_bind_group(pass, 1, model.material);
        bind_model(pass, model);
        tally.model_binds += 1;
        first = false;
        last_key = item.key;
      }
      draw_part(pass, part_of(model, item.part), item, tally);
    }
  }
  return tally;
}

FigureTally record_view_model(const SceneContext& scene, ov_gpu::CommandEncoder& encoder, const Figures& figures) {
  if (!has_held_items(figures)) return {};
  ov_gpu::RenderPass pass = begin_scene_pass(scene, "viewmodel", encoder, scene.hdr_scene, {.clear = false});
  // `record_velocity_held` repeats this depth range, so the two must change together.
  set_scene_viewport(scene, pass, 0.9f, 1.0f);
  const FigureTally tally = draw_held(figures, pass);
  pass.end();
  return tally;
}

FigureTally draw_motion(const Figures& figures, ov_gpu::RenderPass& pass, std::span<const std::uint8_t> filter) {
  // Tested before the early return, so a bad filter stops the program even when there are no
  // items.
  if (filter.empty() || filter.size() > 2) ov_base::fatal("a figure motion filter of {} layers", filter.size());
  const auto matches = [&](const FigureItem& item) {
    return std::find(filter.begin(), filter.end(), item.layer) != filter.end();
  };
  FigureTally tally;
  if (std::none_of(figures.items.begin(), figures.items.end(), matches)) return tally;
  timing::set_pipeline(pass, figures.pipelines.velocity);
  tally.pipelines += 1;
  if (figures.no_material.impl()) timing::set_bind_group(pass, 1, figures.no_material);
  timing::set_bind_group(pass, 2, figures.palettes_motion[slot_of(figures)]);
  pass.set_vertex_buffer(1, figures.instances);
  // The item's instance range applies to both buffers, so an instance must have the same index in
  // `instances_before` as in `instances`.
  pass.set_vertex_buffer(2, figures.instances_before);
  bool first = true;
  std::int32_t last = 0;
  for (const FigureItem& item : figures.items) {
    if (!matches(item)) continue;
    const FigureModel& model = model_of(figures, item.key);
    if (first || item.key != last) {
      pass.set_vertex_buffer(0, model.vertices);
      pass.set_index_buffer(model.indices, ov_gpu::IndexFormat::Uint32);
      tally.model_binds += 1;
      first = false;
      last = item.key;
    }
    draw_part(pass, part_of(model, item.part), item, tally);
  }
  return tally;
}

FigureTally record_velocity_held(const SceneContext& scene, ov_gpu::CommandEncoder& encoder, const Figures& figures) {
  if (!figures.resources || !has_held_items(figures)) return {};
  auto writes = timing::scope_begin(scene.timer, "velocity held");
  // The velocity target is loaded to keep what earlier passes wrote, and depth is read-only
  // because this pass only tests against it.
  ov_gpu::RenderPass pass = encoder.begin_render_pass(
      {"velocity held",
       {{scene.velocity, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
       ov_gpu::RenderPassDepthStencilAttachment{.view = scene.depth, .depth_read_only = true},
       writes});
  // The viewport of "viewmodel", so that the equal test meets the depth the held pieces wrote there.
  set_scene_viewport(scene, pass, 0.9f, 1.0f);
  // This pass is opened straight on the encoder, so the group that `draw_motion` leaves to its
  // caller is bound here.
  timing::set_bind_group(pass, 0, scene.frame_view_group);
  constexpr std::array<std::uint8_t, 2> kHeld{2, 3};
  const FigureTally tally = draw_motion(figures, pass, kHeld);
  pass.end();
  return tally;
}

}  // namespace ov_render::figures
