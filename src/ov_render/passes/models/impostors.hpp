// This file defines the impostors' GPU objects and their baking: `ImpostorPipelines` (the bake layout and
// pipeline "impostor bake", the layout "impostor", the card pipelines "impostors" for the depth prepass and
// for shading, the sampler "impostors"), made once by `impostor_pipelines`; `impostor_measure`, which sizes a
// part's atlas from its first mesh's positions; and `bake_impostor`, which draws the atlas of a model part
// the models presenter uploads and gives the slot's `Impostor`.
//
// Atlas: 8 columns of cw texels; rows 0 .. ch hold the 8 side views (column k the part turned by k × 45°
// about the vertical axis), then a gap of 8 rows, then th rows of the 8 views tilted down by 0.7 rad. Four
// mip levels, each drawn directly (all 16 views in one instanced draw a level). Card records are drawn by
// `draw_cards` (`draws.hpp`).
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/passes/models/slots.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace ov_render::models {

inline constexpr std::uint32_t kCardStride = 48;
inline constexpr std::uint32_t kImpostorSides = 8;
inline constexpr std::uint32_t kImpostorLevels = 4;
inline constexpr double kTilt = 0.7;  // radians, the tilted views' look down

struct ImpostorPipelines {
  ov_gpu::BindGroupLayout bake_layout;  // "impostor bake": the measure uniform
  ov_gpu::RenderPipeline bake;          // "impostor bake"
  ov_gpu::BindGroupLayout layout;       // "impostor": measure, colour, normal, rest, sampler
  std::array<ov_gpu::RenderPipeline, 2> cards;  // "impostors": 0 depth prepass (`fs_depth`), 1 shading
  ov_gpu::Sampler sampler;                      // "impostors"
};

// `view_layout` is "frame view", `scene_format` the scene colour target's, `material_layout` "model
// material", `vertex` the model vertex record's layout.
ImpostorPipelines impostor_pipelines(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                                     ov_gpu::TextureFormat scene_format,
                                     const ov_gpu::BindGroupLayout& material_layout,
                                     const ov_gpu::VertexBufferLayout& vertex);

// The `Measure` block both impostor shaders read (32 bytes): m = (r, bottom, top, sides), t = (side band
// end, tilted band start, tilted low, tilted high) in texture rows of 0..1.
struct MeasureBlock {
  Vec4 m{};
  Vec4 t{};
};
static_assert(sizeof(MeasureBlock) == 32);

// A part's atlas, sized from its first mesh.
struct ImpostorMeasure {
  float radius = 0.0f;           // r = 1.08 × the largest horizontal reach (at least 0.05)
  float low = 0.0f, high = 0.0f;  // y0, y1: the height range (0 .. 0.1 when degenerate)
  float density = 0.0f;          // texels a metre
  std::uint32_t cell_width = 0, side_height = 0, tilted_height = 0;  // cw, ch, th
  float tilted_low = 0.0f, tilted_high = 0.0f;                       // lo, hi
  std::uint32_t width = 0, height = 0;  // 8 cw, ch + 8 + th
  MeasureBlock block;
  // The heights the cards reach (and are culled with): y0 − r tan(0.7) and y1 + r tan(0.7).
  float bottom = 0.0f, top = 0.0f;
};

// Non-finite positions are left out: they neither widen r nor move the heights.
ImpostorMeasure impostor_measure(std::span<const std::array<float, 3>> positions);

// What a bake draws: the model slot (its vertex and index buffers and materials), the mesh whose index
// range is drawn, and that mesh's positions.
struct BakeSource {
  const ModelSlot* slot = nullptr;
  std::uint32_t mesh = 0;
  std::span<const std::array<float, 3>> positions;
};

// Draws the atlas and submits it (one submission); the impostor is drawn from the next frame on.
Impostor bake_impostor(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const ImpostorPipelines& pipelines,
                       const BakeSource& source);

}  // namespace ov_render::models
