#include "ov_render/passes/models/draws.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <span>
#include <utility>

namespace ov_render::models {

namespace {

// List 0 is the camera's and the lists from 1 up belong to the shadow cascades, so the mirror
// comes after them.
constexpr std::size_t kMirrorList = 4;  // the model state's list of the water mirror

// View 0 is the camera and view 1 the mirror; any other number stops the program.
const std::vector<DrawRecord>& camera_list(const Models& models, std::uint32_t view) {
  if (view > 1) ov_base::fatal("model view {} of 2", view);
  return models.state.draws[view == 0 ? 0 : kMirrorList];
}

// For lists whose records must name a filled slot: an empty one is fatal here, while the cards
// look their slot up themselves and skip it. The reference points into the slot table, so it must
// not outlive a change to that table.
const ModelSlot& uploaded(const Models& models, std::uint32_t index) {
  const ModelSlot* slot = filled_slot(models.state.table, index);
  if (slot == nullptr) ov_base::fatal("model uploaded");
  return *slot;
}

// What a walk over a list last set, so that unchanged state is not set again.
class Binder {
 public:
  explicit Binder(ov_gpu::RenderPass& pass) : pass_(pass) {}

  // Compares the object behind the handle, so two handles to one pipeline count as the same.
  void pipeline(const ov_gpu::RenderPipeline& pipeline) {
    if (pipeline.impl().get() == pipeline_) return;
    pipeline_ = pipeline.impl().get();
    timing::set_pipeline(pass_, pipeline);
    tally_.pipelines += 1;
  }
  // The model's buffers when the model changed, its material group when model or material changed.
  void model(std::uint32_t slot_index, const ModelSlot& slot, std::uint32_t material, bool with_material) {
    // has_model_ is needed because model_ starts at 0, which is also a real slot: without it, a
    // walk that begins with slot 0 would draw with no buffers set.
    const bool new_model = !has_model_ || slot_index != model_;
    if (new_model) {
      pass_.set_vertex_buffer(0, slot.vertices);
      pass_.set_index_buffer(slot.indices, slot.index_format);
      tally_.model_buffers += 1;
    }
    // A material index counts within its own model, so index 0 of the next model is another
    // material and must be set again even though the number is equal.
    if (with_material && (new_model || material != material_)) {
      if (material >= slot.materials.size()) ov_base::fatal("material {} of {}", material, slot.materials.size());
      timing::set_bind_group(pass_, 1, slot.materials[material].bind_group);
      tally_.materials += 1;
    }
    has_model_ = true;
    model_ = slot_index;
    // Stored even when no group was set, so one walk must pass with_material the same way
    // throughout; otherwise a later call could take the group for already set.
    material_ = material;
  }
  RecordTally& tally() { return tally_; }

 private:
  ov_gpu::RenderPass& pass_;
  const void* pipeline_ = nullptr;
  bool has_model_ = false;
  std::uint32_t model_ = 0;
  std::uint32_t material_ = 0;
  RecordTally tally_;
};

// The reference points into the slot and lives as long as its mesh list.
const MeshRecord& mesh_of(const ModelSlot& slot, std::uint32_t mesh) {
  if (mesh >= slot.meshes.size()) ov_base::fatal("mesh {} of {}", mesh, slot.meshes.size());
  return slot.meshes[mesh];
}

// The item's draw: from the packed list and "cull args" when culled, else its own instances.
void draw_item(const Models& models, ov_gpu::RenderPass& pass, Binder& binder, const DrawRecord& item,
               std::size_t index, const MeshRecord& mesh, bool culled) {
  if (culled) {
    const hiz::CullSet& set = models.cull_models;
    // Both limits are checked before recording, since the draw reads its instances and its
    // arguments at offsets worked out from these numbers.
    if (std::uint64_t{item.end} > set.instance_capacity || index >= set.draw_capacity) {
      ov_base::fatal("a culled model draw of instances {}..{} beyond \"cull packed\" of {}", item.first, item.end,
                     set.instance_capacity);
    }
    // The arguments carry a first instance of 0, so the start is given by the buffer offset
    // instead: with item.first = 10, instance 0 of the draw reads packed entry 10. This rebinds
    // slot 1 for each item.
    pass.set_vertex_buffer(1, set.packed, std::uint64_t{item.first} * kInstanceStride);
    timing::draw_indexed_indirect(pass, set.args_buffer, index * sizeof(hiz::DrawArgs));
    binder.tally().indirect += 1;
  } else {
    // Takes ranges by their ends, not counts, for indices and instances alike. The instances come
    // from the buffer the caller put in slot 1 before the walk.
    timing::draw_indexed(pass, mesh.first_index, mesh.first_index + mesh.index_count, mesh.base_vertex, item.first,
                         item.end);
  }
  binder.tally().draws += 1;
}

}  // namespace

// The low two bits of the class are the variant, so class 6 is variant 2. Fading items have depth
// pipelines of their own only for variants 0 and 1; variants 2 and 3 use the plain depth pipeline
// whether they fade or not.
const ov_gpu::RenderPipeline& depth_pipeline(const ModelPipelines& pipelines, const DrawRecord& item) {
  const std::uint32_t winding = item.mirrored != 0 ? 1 : 0;
  const std::uint32_t variant = item.pipeline_class & 3u;
  if (item.fading != 0 && variant <= 1) return pipelines.fading_depth_pipelines[winding][variant];
  return pipelines.model_pipelines[1][winding][variant];
}

// The first index chooses the pass: 2 for a material that was in the depth prepass, 0 for one that
// was not. Index 1 holds the depth pipelines used above.
const ov_gpu::RenderPipeline& opaque_pipeline(const ModelPipelines& pipelines, const DrawRecord& item,
                                              std::uint8_t prepass) {
  return pipelines.model_pipelines[prepass == 1 ? 2 : 0][item.mirrored != 0 ? 1 : 0][item.pipeline_class & 3u];
}

// Materials outside the prepass belong to no subset. For the others, Occluders and Rest split All
// with no overlap: a solid item of variant 1 is an occluder, while the same item fading, or one of
// variant 2, is in Rest. Drawing both halves therefore gives the same items as drawing All once.
bool in_subset(DepthSubset subset, std::uint8_t prepass, bool fading, std::uint8_t variant) {
  if (prepass != 1) return false;
  const bool occluder = !fading && variant <= 1;
  switch (subset) {
    case DepthSubset::All: return true;
    case DepthSubset::Occluders: return occluder;
    case DepthSubset::Rest: return !occluder;
  }
  // Reached only by a value that is none of the enumerators.
  ov_base::fatal("depth subset {}", static_cast<int>(subset));
}

// The order follows the dependencies: the material and kit layouts go into the pipeline layouts,
// these into the shared set, and the set into the model and impostor pipelines.
Models create_models(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                     const ov_gpu::BindGroupLayout& view_layout, const ov_gpu::BindGroupLayout& stone_layout,
                     const ov_gpu::BindGroupLayout& shadow_view_layout, ov_gpu::TextureFormat scene_format,
                     terrain::GroundDetail detail) {
  Models models;
  // Only addresses are kept, so the device and the queue must outlive the returned value.
  models.device = &device;
  models.queue = &queue;
  models.state = model_state();
  models.materials = material_resources(device, terrain::picture_anisotropy(detail));
  models.kit_layout = kit_surfaces_layout(device);
  const PipelineLayouts layouts{view_layout, models.materials.layout, models.kit_layout, stone_layout,
                                shadow_view_layout};
  models.set = pipeline_set(device, layouts, scene_format, detail);
  models.pipelines = model_pipelines(device, models.set, layouts);
  models.impostors = impostor_pipelines(device, view_layout, scene_format, models.materials.layout, models.set.buffers[0]);
  const auto one_texel = [&](const char* label, ov_gpu::TextureFormat format) {
    return device.create_texture({.label = label, .size = {1, 1, 1}, .format = format,
                                  .usage = ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst});
  };
  models.white = one_texel("white", ov_gpu::TextureFormat::Rgba8UnormSrgb);
  models.flat_normal = one_texel("flat normal", ov_gpu::TextureFormat::Rgba8Unorm);

  const CrownMesh crown = crown_mesh();
  models.crown.vertices = device.create_buffer({"crown stand-in", crown.vertices.size() * sizeof(ModelVertex),
                                                ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
  // Two bytes per index, matching the Uint16 format with which the shadow pass binds this buffer.
  models.crown.indices = device.create_buffer({"crown stand-in", crown.indices.size() * 2,
                                               ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst});
  queue.write_buffer(models.crown.vertices, 0, std::as_bytes(std::span(crown.vertices)));
  queue.write_buffer(models.crown.indices, 0, std::as_bytes(std::span(crown.indices)));
  models.crown.index_count = static_cast<std::uint32_t>(crown.indices.size());
  // Built from the same material resources as the models' own, so the crown can be drawn with the
  // ordinary shadow pipeline and its group 1.
  models.crown.material = material(models.materials, device, models.white, models.flat_normal, MaterialUniform{},
                                   0, 1);

  // Models and cards are culled apart, each with its own arguments, so an index in one set means
  // nothing in the other.
  models.cull_models = hiz::CullSet::create(device, hiz::kModelVectors);
  models.cull_cards = hiz::CullSet::create(device, hiz::kCardVectors);
  return models;
}

// Draws the items of one subset into the depth pass. The kit and stone groups are set even when
// the list is empty; the tally leaves them out.
RecordTally draw_depth(const Models& models, ov_gpu::RenderPass& pass, std::uint32_t view,
                       const ov_gpu::BindGroup& kit, const ov_gpu::BindGroup& stone, DepthSubset subset,
                       bool use_culled) {
  Binder binder(pass);
  const std::vector<DrawRecord>& list = camera_list(models, view);
  timing::set_bind_group(pass, 2, kit);
  timing::set_bind_group(pass, 3, stone);
  if (list.empty()) return binder.tally();
  pass.set_vertex_buffer(1, models.state.instance_buffer.buffer);
  // The cull lists are filled from list 0 alone, so the mirror's draws always use their own
  // instances.
  const bool culled = view == 0 && use_culled;
  // index is the place in the full list and moves on for skipped items too. If item 1 is left out
  // of the subset, item 2 must still read arguments 2.
  for (std::size_t index = 0; index < list.size(); ++index) {
    const DrawRecord& item = list[index];
    const ModelSlot& slot = uploaded(models, item.model_slot);
    const MeshRecord& mesh = mesh_of(slot, item.mesh);
    // Checked here as well as in the binder, because the material is read first to decide the
    // subset.
    if (mesh.material >= slot.materials.size()) ov_base::fatal("material {} of {}", mesh.material, slot.materials.size());
    const ModelMaterial& material = slot.materials[mesh.material];
    const std::uint8_t variant = item.pipeline_class & 3u;
    if (!in_subset(subset, material.variant, item.fading != 0, variant)) continue;
    binder.pipeline(depth_pipeline(models.pipelines, item));
    binder.model(item.model_slot, slot, mesh.material, true);
    draw_item(models, pass, binder, item, index, mesh, culled);
  }
  return binder.tally();
}

// Draws the whole list, with no subsets: a material that took no part in the prepass gets its
// first and only draw here, through the pipeline that does not count on earlier depth.
RecordTally draw_opaque(const Models& models, ov_gpu::RenderPass& pass, std::uint32_t view,
                        const ov_gpu::BindGroup& kit, const ov_gpu::BindGroup& stone, bool use_culled) {
  Binder binder(pass);
  const std::vector<DrawRecord>& list = camera_list(models, view);
  timing::set_bind_group(pass, 2, kit);
  timing::set_bind_group(pass, 3, stone);
  if (list.empty()) return binder.tally();
  pass.set_vertex_buffer(1, models.state.instance_buffer.buffer);
  const bool culled = view == 0 && use_culled;
  for (std::size_t index = 0; index < list.size(); ++index) {
    const DrawRecord& item = list[index];
    const ModelSlot& slot = uploaded(models, item.model_slot);
    const MeshRecord& mesh = mesh_of(slot, item.mesh);
    if (mesh.material >= slot.materials.size()) ov_base::fatal("material {} of {}", mesh.material, slot.materials.size());
    binder.pipeline(opaque_pipeline(models.pipelines, item, slot.materials[mesh.material].variant));
    binder.model(item.model_slot, slot, mesh.material, true);
    draw_item(models, pass, binder, item, index, mesh, culled);
  }
  return binder.tally();
}

// Draws the moving items with a single pipeline. Their instances come from the motion buffer, not
// the shared instance buffer, and item.first and item.end count within it.
RecordTally draw_velocity(const Models& models, ov_gpu::RenderPass& pass) {
  Binder binder(pass);
  if (models.state.motion_draws.empty()) return binder.tally();
  binder.pipeline(models.pipelines.velocity);
  pass.set_vertex_buffer(1, models.state.motion_buffer.buffer);
  for (const MotionDraw& item : models.state.motion_draws) {
    const ModelSlot& slot = uploaded(models, item.model_slot);
    const MeshRecord& mesh = mesh_of(slot, item.mesh);
    // No material group is set, so the material index passed here has no effect.
    binder.model(item.model_slot, slot, 0, false);
    timing::draw_indexed(pass, mesh.first_index, mesh.first_index + mesh.index_count, mesh.base_vertex, item.first,
                         item.end);
    binder.tally().draws += 1;
  }
  return binder.tally();
}

RecordTally draw_shadow(const Models& models, ov_gpu::RenderPass& pass, std::size_t cascade) {
  if (cascade >= kShadowViews) ov_base::fatal("shadow cascade {} of {}", cascade, kShadowViews);
  Binder binder(pass);
  const std::vector<DrawRecord>& list = models.state.draws[1 + cascade];
  const ProxyRange& proxies = models.state.proxy_ranges[cascade];
  // A proxy range whose end is not past its first is empty.
  if (list.empty() && proxies.end <= proxies.first) return binder.tally();
  // Set before the walk because the proxies' instances lie in this buffer as well, and they may be
  // drawn when the list is empty.
  pass.set_vertex_buffer(1, models.state.instance_buffer.buffer);
  for (const DrawRecord& item : list) {
    const ModelSlot& slot = uploaded(models, item.model_slot);
    const MeshRecord& mesh = mesh_of(slot, item.mesh);
    binder.pipeline(shadow_pipeline(models.pipelines, item.pipeline_class));
    binder.model(item.model_slot, slot, mesh.material, true);
    timing::draw_indexed(pass, mesh.first_index, mesh.first_index + mesh.index_count, mesh.base_vertex, item.first,
                         item.end);
    binder.tally().draws += 1;
  }
  if (proxies.end > proxies.first) {
    binder.pipeline(models.pipelines.shadow);
    // These calls go past the binder, which no longer knows what is bound. That is fine only
    // because no list item follows; the tally is therefore raised by hand.
    pass.set_vertex_buffer(0, models.crown.vertices);
    pass.set_index_buffer(models.crown.indices, ov_gpu::IndexFormat::Uint16);
    timing::set_bind_group(pass, 1, models.crown.material.bind_group);
    binder.tally().model_buffers += 1;
    binder.tally().materials += 1;
    timing::draw_indexed(pass, 0, models.crown.index_count, 0, proxies.first, proxies.end);
    binder.tally().draws += 1;
  }
  return binder.tally();
}

// Draws the impostor cards of one view, with culled arguments for the camera or directly from the
// impostor buffer. Camera and mirror records share one list, told apart by mirror_copy.
RecordTally draw_cards(const Models& models, ov_gpu::RenderPass& pass, std::uint32_t pipeline, std::uint32_t view,
                       bool use_culled) {
  if (pipeline > 1 || view > 1) ov_base::fatal("card pipeline {} of view {}", pipeline, view);
  RecordTally tally;
  const std::vector<ImpostorDraw>& records = models.state.impostor_draws;
  if (records.empty()) return tally;
  timing::set_pipeline(pass, models.impostors.cards[pipeline]);
  tally.pipelines += 1;
  // Gives null for an empty slot, a part without an impostor or one not baked yet. Such a card is
  // simply not drawn in this frame, where a missing model would stop the program.
  const auto baked = [&](const ImpostorDraw& record) -> const Impostor* {
    const ModelSlot* slot = filled_slot(models.state.table, record.model_slot);
    if (slot == nullptr || !slot->has_impostor(record.part)) return nullptr;
    const Impostor& impostor = *slot->impostors[record.part];
    return impostor.baked ? &impostor : nullptr;
  };
  if (view == 0 && use_culled) {
    const hiz::CullSet& set = models.cull_cards;
    std::uint64_t g = 0;
    for (const ImpostorDraw& record : records) {
      // Mirror records are passed over before the count, as when the cull list is filled. Records
      // that are not drawn still take a number: with camera, unbaked camera, mirror, camera, the
      // last one is index 2.
      if (record.mirror_copy != 0) continue;
      const std::uint64_t index = g++;
      const Impostor* impostor = baked(record);
      // Cards beyond the cull set's capacity are left out, not treated as fatal as for models.
      if (impostor == nullptr || std::uint64_t{record.first} >= set.instance_capacity || index >= set.draw_capacity) {
        continue;
      }
      pass.set_vertex_buffer(0, set.packed, std::uint64_t{record.first} * kCardStride);
      timing::set_bind_group(pass, 1, impostor->cards);
      tally.materials += 1;
      timing::draw_indirect(pass, set.args_buffer, index * sizeof(hiz::DrawArgs));
      tally.draws += 1;
      tally.indirect += 1;
    }
    return tally;
  }
  pass.set_vertex_buffer(0, models.state.impostor_buffer.buffer);
  for (const ImpostorDraw& record : records) {
    if (record.mirror_copy != (view == 0 ? 0 : 1)) continue;
    const Impostor* impostor = baked(record);
    if (impostor == nullptr) continue;
    timing::set_bind_group(pass, 1, impostor->cards);
    tally.materials += 1;
    // Six vertices for each instance, without an index buffer; the record's range selects the
    // instances.
    timing::draw(pass, 0, 6, record.first, record.end);
    tally.draws += 1;
  }
  return tally;
}

// Rebuilds both cull lists on the CPU and returns how far the instances of each reach. One draw is
// pushed for every record that the culled walks number, in the same order; leaving one out would
// shift the arguments of all the draws after it.
std::pair<std::uint64_t, std::uint64_t> fill_cull_lists(Models& models) {
  hiz::CullSet& set = models.cull_models;
  set.clear();
  const std::vector<DrawRecord>& list = models.state.draws[0];
  for (const DrawRecord& item : list) {
    const ModelSlot& slot = uploaded(models, item.model_slot);
    const MeshRecord& mesh = mesh_of(slot, item.mesh);
    // The mesh's centre and radius form the bounds to test. The instance count in the arguments
    // starts at 0, and the cast keeps a negative base vertex by wrapping: −1 becomes 0xFFFFFFFF.
    set.push_draw(item.first, item.end - item.first, {mesh.centre[0], mesh.centre[1], mesh.centre[2], mesh.radius},
                  {mesh.index_count, 0, mesh.first_index, static_cast<std::uint32_t>(mesh.base_vertex), 0});
  }
  hiz::CullSet& cards = models.cull_cards;
  cards.clear();
  std::uint64_t card_end = 0;
  for (const ImpostorDraw& record : models.state.impostor_draws) {
    if (record.mirror_copy != 0) continue;
    // The largest end is kept, so the records may come in any order; those without a baked
    // impostor count too.
    card_end = std::max<std::uint64_t>(card_end, record.end);
    const ModelSlot* slot = filled_slot(models.state.table, record.model_slot);
    const Impostor* impostor =
        slot != nullptr && slot->has_impostor(record.part) ? &*slot->impostors[record.part] : nullptr;
    if (impostor != nullptr && impostor->baked) {
      cards.push_draw(record.first, record.end - record.first, {impostor->radius, impostor->bottom, impostor->top, 0},
                      {6, 0, 0, 0, 0});
    } else {
      // An empty draw of no instances holds the record's place, so the indices stay in step with
      // draw_cards.
      cards.push_draw(record.first, 0, {}, {6, 0, 0, 0, 0});
    }
  }
  // For models the last record's end stands for the whole list, which needs the list to be in
  // rising order of instances: ends of 4 and 9 give 9. An empty list gives 0.
  return {list.empty() ? 0 : list.back().end, card_end};
}

// Uploads each set with the instance buffer its ranges refer to. Call it again whenever the draw
// lists change, before a culled pass is recorded from them.
void build_cull_lists(Models& models, const ov_gpu::Device& device, const ov_gpu::Queue& queue, const hiz::HiZ& hiz) {
  const auto [model_end, card_end] = fill_cull_lists(models);
  models.cull_models.upload(device, queue, hiz, models.state.instance_buffer.buffer, model_end);
  models.cull_cards.upload(device, queue, hiz, models.state.impostor_buffer.buffer, card_end);
}

}  // namespace ov_render::models
