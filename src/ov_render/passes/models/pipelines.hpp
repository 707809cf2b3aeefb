// This file defines the model pipelines and the shared objects every model draw uses: `ModelPipelines`
// (`model_pipelines` [stage][winding][variant], `fading_depth_pipelines` [winding][cull], "models velocity"
// and the two casters "models shadow", opaque and cut out), made from one `PipelineSet` by `pipeline`, and
// the crown proxy, the cheap unit sphere tree crowns cast sun shadows with.
//
// Stages: 0 shaded with depth writes (materials outside the depth prepass), 1 the depth prepass, 2 shaded on
// the prepass's depth with an "equal" test. Windings: 0 counter-clockwise front faces, 1 clockwise (mirrored
// instances). Variants: bit 0 double-sided (no culling), bit 1 cut out (alpha-tested entries).
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/ground_detail.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_render::models {

inline constexpr std::uint32_t kVertexStride = 48;
inline constexpr std::uint32_t kInstanceStride = 80;
inline constexpr std::uint32_t kMotionStride = 96;
inline constexpr std::uint32_t kStages = 3;
inline constexpr std::uint32_t kWindings = 2;
inline constexpr std::uint32_t kVariants = 4;

// The model vertex (48 bytes): position, normal, uv, RGBA8 colour, extra (leaf weight, crown value, kit part
// or glow).
struct ModelVertex {
  std::array<float, 3> pos{};
  std::array<float, 3> normal{};
  std::array<float, 2> uv{};
  std::array<std::uint8_t, 4> color{255, 255, 255, 255};
  std::array<float, 3> extra{-1.0f, 0.0f, 0.0f};
};
static_assert(sizeof(ModelVertex) == kVertexStride);

// What every "models" pipeline is made from.
struct PipelineSet {
  ov_gpu::PipelineLayout layout;  // "models": view, "model material", "kit surfaces", "stone maps"
  ov_gpu::ShaderModule module;    // "model.wgsl"
  std::vector<ov_gpu::VertexBufferLayout> buffers;  // slot 0 the vertex, slot 1 the instance
  ov_gpu::ColorTargetState depth_target;    // the scene colour format, no colour writes
  ov_gpu::ColorTargetState shading_target;  // the same format, every colour written, no blending
};

// The layouts a pipeline set is made over.
struct PipelineLayouts {
  ov_gpu::BindGroupLayout view;          // "frame view"
  ov_gpu::BindGroupLayout material;      // "model material"
  ov_gpu::BindGroupLayout kit;           // "kit surfaces"
  ov_gpu::BindGroupLayout stone;         // "stone maps"
  ov_gpu::BindGroupLayout shadow_view;   // "shadow caster view"
};

// `detail` `Flat` (a software rasteriser) builds the shaded entries on the lean light of `kFlatModelsDefine`.
PipelineSet pipeline_set(const ov_gpu::Device& device, const PipelineLayouts& layouts,
                         ov_gpu::TextureFormat scene_format, terrain::GroundDetail detail);

// One pipeline "models" of `variant` (0..3), `winding` (0..1) and `stage` (0..2); anything else stops the
// program.
ov_gpu::RenderPipeline pipeline(const ov_gpu::Device& device, const PipelineSet& set, std::uint32_t variant,
                                std::uint32_t winding, std::uint32_t stage);

struct ModelPipelines {
  std::vector<std::vector<std::vector<ov_gpu::RenderPipeline>>> model_pipelines;  // [stage][winding][variant]
  std::vector<std::vector<ov_gpu::RenderPipeline>> fading_depth_pipelines;        // [winding][back, none]
  ov_gpu::RenderPipeline velocity;  // "models velocity"
  ov_gpu::RenderPipeline shadow;    // "models shadow", opaque casters (no fragment stage)
  ov_gpu::RenderPipeline shadow_cutout;  // "models shadow", cut-out casters (`fs_shadow` discards)
};

// Every pipeline of the set; stops with "internal error: entered unreachable code: " and "eight a stage",
// "three stages" or "four opaque" when a count comes out otherwise.
ModelPipelines model_pipelines(const ov_gpu::Device& device, const PipelineSet& set, const PipelineLayouts& layouts);

// The caster a material of pipeline class `pipeline_class` casts sun shadows with: classes 0 and 1 the opaque
// one, 2 and 3 the cut-out one.
const ov_gpu::RenderPipeline& shadow_pipeline(const ModelPipelines& pipelines, std::uint8_t pipeline_class);

// The crown proxy's mesh: 6 rings of 8 vertices on the unit sphere and 240 16-bit indices.
struct CrownMesh {
  std::vector<ModelVertex> vertices;
  std::vector<std::uint16_t> indices;
};
CrownMesh crown_mesh();

}  // namespace ov_render::models
