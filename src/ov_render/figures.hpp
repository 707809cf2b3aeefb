// This file defines the recording of figure draws (the skinned, animated meshes of people, beasts, horses
// and held items): the camera draws of layer 0 into the depth prepass and into the pass "figures"
// (`draw_camera`, `record_figures_pass`), and the motion-vector draws of chosen layers (`draw_motion`).
//
// `Figures` holds what recording reads: the draw list the figure preparation writes, the uploaded figure
// models by key, the instance buffers, the palette groups of the two frame slots and the pipelines. Items
// come grouped by model, so a run of equal keys sets pipeline, material and buffers once.
//
// Layers: 0 the camera passes, 1 the near sun-shadow cascade only, 2 and 3 the first-person view model.
//
// The figure preparation, its pipelines and "figure.wgsl" fill this record when they land; until then
// tests fill it themselves with stand-in pipelines on the same layouts.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace ov_render {
struct Renderer;
}  // namespace ov_render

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

// An uploaded figure model: 32-bit indices, its material group (group 1) and its pipeline variant (0 or 1).
struct FigureModel {
  std::vector<FigurePart> parts;
  ov_gpu::Buffer vertices;
  ov_gpu::Buffer indices;
  ov_gpu::BindGroup material;
  std::uint8_t variant = 0;
};

struct FigurePipelines {
  std::array<ov_gpu::RenderPipeline, 2> depth;   // by variant
  std::array<ov_gpu::RenderPipeline, 2> opaque;  // by variant
  ov_gpu::RenderPipeline velocity;               // "figures velocity"
};

struct Figures {
  std::vector<FigureItem> items;
  std::map<std::int32_t, FigureModel> models;
  ov_gpu::Buffer instances;         // "figure instances", vertex slot 1
  ov_gpu::Buffer instances_before;  // "figure instances before", slot 2 of the velocity draws
  std::array<ov_gpu::BindGroup, 2> palettes;         // "figure palettes" by frame slot
  std::array<ov_gpu::BindGroup, 2> palettes_motion;  // "figure palettes, now and before"
  std::uint32_t frame_slot = 0;  // 0 or 1, alternating with each prepared frame
  FigurePipelines pipelines;
};

enum class CameraPass : std::uint8_t { Depth, Opaque };

// What a recorder set and drew.
struct FigureTally {
  std::uint32_t pipelines = 0;
  std::uint32_t model_binds = 0;  // runs of one key: buffers (and, for camera draws, the material)
  std::uint32_t draws = 0;
  friend bool operator==(const FigureTally&, const FigureTally&) = default;
};

// True when some item has layer 0.
bool has_camera_items(const Figures& figures);

// The camera draws of layer 0 into an open pass whose group 0 is bound: the depth pipelines in the prepass,
// the opaque ones in "figures". Nothing without layer-0 items.
FigureTally draw_camera(const Figures& figures, ov_gpu::RenderPass& pass, CameraPass which);

// The pass "figures" over the scene colour and the prepass's depth, begun only when there are layer-0 items.
FigureTally record_figures_pass(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const Figures& figures);

// The motion-vector draws of the items whose layer is one of `filter` (one or two layers).
FigureTally draw_motion(const Figures& figures, ov_gpu::RenderPass& pass, std::span<const std::uint8_t> filter);

}  // namespace ov_render::figures
