// This file defines the recording of figure draws (the skinned, animated meshes of people, beasts, horses
// and held items): the camera draws of layer 0 into the depth prepass and into the pass "figures"
// (`draw_camera`, `record_figures_pass`), the sun-shadow draws of layer 1 into the near cascade
// (`draw_shadow`, one of the renderer's shadow casters), and the motion-vector draws of chosen layers (`draw_motion`), the
// view model's in their own pass "velocity held" (`record_velocity_held`).
//
// `Figures` holds what recording reads: the draw list the figure preparation writes, the uploaded figure
// models by key, the instance buffers, the palette groups of the two frame slots and the pipelines. Items
// come grouped by model, so a run of equal keys sets pipeline, material and buffers once.
//
// Layers: 0 the camera passes, 1 the near sun-shadow cascade only, 2 and 3 the first-person view model (drawn
// in the pass "viewmodel" in front of the world, 3 for pieces whose transform mirrors them).
//
// `make_pipelines` makes the figure shader's pipelines and resources; each frame `prepare` plans the frame's
// figures (figures_frame.hpp) and uploads the palette and the instances, leaving one item a batch. Tests may
// fill the record themselves with stand-in pipelines on the same layouts.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/scene_pass.hpp"
#include "ov_render/core/shadow_plan.hpp"
#include "ov_render/face/figures/figures_frame.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_render::figures {

// One draw: part `part` of the model of `key` over instances [first, end) of "figure instances".
struct FigureItem {
  std::int32_t key = 0;
  std::uint32_t part = 0;
  std::uint8_t layer = 0;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

struct FigurePart {
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  std::int32_t base_vertex = 0;
};

// An uploaded figure model: its vertices (slot 0) and their colours (slot 2, unorm8 RGBA a vertex), 32-bit
// indices, its material group (group 1), the base-colour texture the group binds and its pipeline variant (0 or
// 1). A model made for stand-in pipelines that read no colours may leave `colours` unmade.
struct FigureModel {
  std::vector<FigurePart> parts;
  ov_gpu::Buffer vertices;
  ov_gpu::Buffer colours;
  ov_gpu::Buffer indices;
  ov_gpu::BindGroup material;
  ov_gpu::Texture sheet;  // "figure sheet"; unmade where the group binds the white texel
  std::uint8_t variant = 0;
};

struct FigurePipelines {
  std::array<ov_gpu::RenderPipeline, 2> depth;   // by variant
  std::array<ov_gpu::RenderPipeline, 2> opaque;  // by variant
  // The view model's: layer 2 (back faces culled), layer 3 (mirrored: front faces culled), and both layers of
  // a double-sided sheet; each writes depth and tests greater or equal.
  std::array<ov_gpu::RenderPipeline, 3> held;
  // The studio's by variant: lit in one draw, depth written and tested greater or equal.
  std::array<ov_gpu::RenderPipeline, 2> studio;
  ov_gpu::RenderPipeline velocity;  // "figures velocity"
  ov_gpu::RenderPipeline shadow;    // "figures shadow": depth only, less, both sides
};

// What the figure shader's pipelines share: the layouts, the sheets' sampler and white texel, and the two
// palette buffers with their capacities in rows and the instance capacity in records.
struct FigureResources {
  ov_gpu::BindGroupLayout material_layout;
  ov_gpu::BindGroupLayout palette_layout;
  ov_gpu::BindGroupLayout motion_layout;  // "figure palettes, now and before": this frame's at 0, last frame's at 1
  ov_gpu::PipelineLayout layout;
  ov_gpu::PipelineLayout velocity_layout;  // "figures velocity": the view, an empty group 1, both palettes
  ov_gpu::PipelineLayout shadow_layout;    // "figures shadow": the shadow caster view, material, palettes
  ov_gpu::Sampler sampler;
  ov_gpu::Texture white;
  ov_gpu::TextureView white_view;
  std::array<ov_gpu::Buffer, 2> palette_buffers;
  std::array<std::uint64_t, 2> palette_rows{};
  std::uint64_t instance_capacity = 0;
};

struct Figures {
  std::vector<FigureItem> items;
  std::map<std::int32_t, FigureModel> models;
  ov_gpu::Buffer instances;         // "figure instances", vertex slot 1
  ov_gpu::Buffer instances_before;  // "figure instances before", slot 2 of the velocity draws
  std::array<ov_gpu::BindGroup, 2> palettes;         // "figure palettes" by frame slot
  std::array<ov_gpu::BindGroup, 2> palettes_motion;  // "figure palettes, now and before"
  // The velocity layout's empty group 1, bound by the motion draws when made (stand-in pipelines of tests that
  // bind a group 1 of their own leave it unmade).
  ov_gpu::BindGroup no_material;
  std::uint32_t frame_slot = 0;  // 0 or 1, alternating with each prepared frame
  FigurePipelines pipelines;
  FigureFrame frame;
  std::optional<FigureResources> resources;  // made by `make_pipelines`
  // What the presenters asked for since the last figure step: the pipelines, and sheets to upload.
  bool wanted = false;
  SheetQueue waiting;
  // The frame, the waiting sheets and the wish are with a presenter's hand-over (`face/figures.hpp`)
  // until its prepare step takes them back; they are lent to one presenter at a time.
  bool lent = false;
};

// The figure text after the prelude (entry points `fs_main` and `fs_depth` over one vertex stage).
std::string_view figure_text();

// Makes the figure pipelines (depth prepass and colour on the prepass's depth, single- and double-sided; the
// view model's, the studio's, the motion vectors' and the sun shadow's), the layouts, sampler, white texel,
// palette buffers of 1024 rows and instance buffers of 256 records.
void make_pipelines(Figures& figures, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                    const ov_gpu::BindGroupLayout& frame_view_layout,
                    const ov_gpu::BindGroupLayout& shadow_view_layout, std::uint16_t anisotropy);

// Plans the frame's figures against the view and uploads them: the palette into the other palette buffer (grown
// to a power of two when short), the instance records into the two instance buffers (likewise), one item a
// batch. Returns the figures visible in the main view.
std::uint64_t prepare(Figures& figures, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                      const PlanView& view);

enum class CameraPass : std::uint8_t { Depth, Opaque };

// What a recorder set and drew.
struct FigureTally {
  std::uint32_t pipelines = 0;
  std::uint32_t model_binds = 0;  // runs of one key: buffers (and, for camera draws, the material)
  std::uint32_t draws = 0;
  friend bool operator==(const FigureTally&, const FigureTally&) = default;
};

// Binds a model's vertices (slot 0), their colours (slot 2, when made) and its indices for the figure
// pipelines' draws.
void bind_model(ov_gpu::RenderPass& pass, const FigureModel& model);

// True when some item has layer 0.
bool has_camera_items(const Figures& figures);

// The camera draws of layer 0 into an open pass whose group 0 is bound: the depth pipelines in the prepass,
// the opaque ones in "figures". Nothing without layer-0 items.
FigureTally draw_camera(const Figures& figures, ov_gpu::RenderPass& pass, CameraPass which);

// The pass "figures" over the scene colour and the prepass's depth, begun only when there are layer-0 items.
FigureTally record_figures_pass(const SceneContext& scene, ov_gpu::CommandEncoder& encoder, const Figures& figures);

// The planning view of a frame: its camera, and the near cascade of its shadow plan when it has one.
PlanView plan_view(const FrameCamera& camera, const shadow::CascadePlan* plan);

// The sun-shadow draws of layer 1 into an open cascade pass whose group 0 is bound to the near cascade's
// caster view, with "figures shadow". Nothing without such items or before the pipelines are made.
FigureTally draw_shadow(const Figures& figures, ov_gpu::RenderPass& pass);

// True when some item has layer 2 or 3 (the view model).
bool has_held_items(const Figures& figures);

// The view model's draws into an open pass whose group 0 is bound: the items of layer 2, then those of layer
// 3, each with the held pipeline of its layer and sheet. Nothing without such items.
FigureTally draw_held(const Figures& figures, ov_gpu::RenderPass& pass);

// The pass "viewmodel" over the scene colour and depth, begun only when there are held items: its viewport
// takes the depth range 0.9 to 1, so that under the reversed depth the held pieces lie in front of the world.
FigureTally record_view_model(const SceneContext& scene, ov_gpu::CommandEncoder& encoder, const Figures& figures);

// The motion-vector draws of the items whose layer is one of `filter` (one or two layers).
FigureTally draw_motion(const Figures& figures, ov_gpu::RenderPass& pass, std::span<const std::uint8_t> filter);

// The pass "velocity held" after "viewmodel", begun only when there are held items and the figure pipelines are
// made: the held pieces' motion over "velocity" (kept), on the depth they wrote (read only), in the same
// viewport and depth range 0.9 to 1.
FigureTally record_velocity_held(const SceneContext& scene, ov_gpu::CommandEncoder& encoder, const Figures& figures);

}  // namespace ov_render::figures
