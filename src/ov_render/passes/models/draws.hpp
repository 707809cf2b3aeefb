// This file defines the renderer's model record `Models` (the model state the preparation fills, the
// material resources, the pipelines, the fallback textures, the empty kit's group, the crown proxy and the
// two cull sets) and the recording of model draws: the depth prepass's subsets (`draw_depth`), the shaded
// pass (`draw_opaque`), the motion vectors (`draw_velocity`) and the cull lists of the main view
// (`build_cull_lists`), and the impostor cards' draws (`draw_cards`).
//
// Views: 0 the main camera (list 0 of the model state), 1 the water mirror (list 4). The culled lists are
// used only by view 0. Each recorder sets the pipeline only when it changes, the model's vertex and index
// buffers only when the model changes, and the material group only when model or material change; what it
// set is counted in the `RecordTally` it returns.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/passes/ground/building_kit_textures.hpp"
#include "ov_render/core/ground_detail.hpp"
#include "ov_render/passes/shadow/hiz.hpp"
#include "ov_render/passes/models/material.hpp"
#include "ov_render/passes/models/impostors.hpp"
#include "ov_render/passes/models/pipelines.hpp"
#include "ov_render/passes/models/prepare.hpp"

#include <cstdint>

namespace ov_render::models {

// Which depth-prepass items a depth pass draws: every one, only the plain opaque ones (no fade, variant 0 or
// 1), or what `All` has that `Occluders` has not.
enum class DepthSubset : std::uint8_t { All, Occluders, Rest };

struct CrownProxy {
  ov_gpu::Buffer vertices;  // "crown stand-in"
  ov_gpu::Buffer indices;   // "crown stand-in", 16-bit
  std::uint32_t index_count = 0;
  ModelMaterial material;
};

struct Models {
  ModelState state;
  MaterialResources materials;
  PipelineSet set;
  ModelPipelines pipelines;
  ImpostorPipelines impostors;
  ov_gpu::Texture white;        // 1 × 1 sRGB; its texel is written with the first slot (`write_slot`)
  ov_gpu::Texture flat_normal;  // 1 × 1; likewise
  ov_gpu::BindGroupLayout kit_layout;  // "kit surfaces": the draws bind the renderer's kit (`BuildingKit`) there
  CrownProxy crown;
  hiz::CullSet cull_models;  // 5 vectors an instance
  hiz::CullSet cull_cards;   // 3
  // The device and queue the record was made on, which the slots' uploads use (`slot_upload.hpp`); both
  // outlive the record.
  const ov_gpu::Device* device = nullptr;
  const ov_gpu::Queue* queue = nullptr;
};

// The model record of a renderer: `view_layout` is "frame view", `stone_layout` "stone maps",
// `shadow_view_layout` "shadow caster view"; `scene_format` the scene colour target's format; the model
// textures' anisotropy follows the land's `detail`.
Models create_models(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                     const ov_gpu::BindGroupLayout& view_layout, const ov_gpu::BindGroupLayout& stone_layout,
                     const ov_gpu::BindGroupLayout& shadow_view_layout, ov_gpu::TextureFormat scene_format,
                     terrain::GroundDetail detail = terrain::GroundDetail::Full);

// What a recorder set and drew.
struct RecordTally {
  std::uint32_t pipelines = 0;
  std::uint32_t model_buffers = 0;  // vertex and index buffer pairs
  std::uint32_t materials = 0;
  std::uint32_t draws = 0;
  std::uint32_t indirect = 0;  // of the draws, those from "cull args"
  friend bool operator==(const RecordTally&, const RecordTally&) = default;
};

// The depth-only draws of a view's camera list in `subset`. The caller has bound group 0.
RecordTally draw_depth(const Models& models, ov_gpu::RenderPass& pass, std::uint32_t view,
                       const ov_gpu::BindGroup& kit, const ov_gpu::BindGroup& stone, DepthSubset subset,
                       bool use_culled);
// The shaded draws of a view's camera list: stage 0 for materials outside the prepass, 2 for those in it.
RecordTally draw_opaque(const Models& models, ov_gpu::RenderPass& pass, std::uint32_t view,
                        const ov_gpu::BindGroup& kit, const ov_gpu::BindGroup& stone, bool use_culled);
// The motion-vector draws of the motion list.
RecordTally draw_velocity(const Models& models, ov_gpu::RenderPass& pass);
// The sun-shadow casts of cascade `cascade` (0 near, 1 mid, 2 far): the cascade's list with the caster of
// each material's class, then the cascade's crown proxies with the opaque caster. The caller has bound
// group 0 to the cascade's caster view.
RecordTally draw_shadow(const Models& models, ov_gpu::RenderPass& pass, std::size_t cascade);
// The card draws of one view with card pipeline `pipeline` (0 depth prepass, 1 shading). Culled (view 0 with
// `use_culled`): every main-view record takes the next draw of "cull args", drawn from "cull packed" when its
// impostor is baked; direct: the records of the view whose impostor is baked, from "impostors". The caller
// has bound group 0.
RecordTally draw_cards(const Models& models, ov_gpu::RenderPass& pass, std::uint32_t pipeline, std::uint32_t view,
                       bool use_culled);

// The pipeline an item of a depth pass is drawn with: the fading depth pipelines for fading items of variant
// 0 or 1, else stage 1; and of the shaded pass: stage 2 for materials in the prepass, else stage 0.
const ov_gpu::RenderPipeline& depth_pipeline(const ModelPipelines& pipelines, const DrawRecord& item);
const ov_gpu::RenderPipeline& opaque_pipeline(const ModelPipelines& pipelines, const DrawRecord& item,
                                              std::uint8_t prepass);

// Whether a draw item of variant `variant` (fading or not) belongs to `subset`, given its material's
// depth-prepass flag.
bool in_subset(DepthSubset subset, std::uint8_t prepass, bool fading, std::uint8_t variant);

// The cull sets' lists of the main view: a model draw per item of view 0's camera list, and a card draw per
// main-view impostor record (records of the mirror are never culled), in order, so a draw's index is its
// item's. A record whose model, impostor or bake is missing gets a draw of 0 instances. Gives the instance
// counts of the two sources: the last item's end, and the largest end among main-view records.
std::pair<std::uint64_t, std::uint64_t> fill_cull_lists(Models& models);

// `fill_cull_lists`, then the uploads over "model instances" and "impostors".
void build_cull_lists(Models& models, const ov_gpu::Device& device, const ov_gpu::Queue& queue, const hiz::HiZ& hiz);

}  // namespace ov_render::models
