/*
 * Builds the render pipelines that draw models and the sphere mesh for crowns. `pipeline_set`
 * comes first: it compiles one shader module and gathers the layouts, vertex buffers and colour
 * targets. `model_pipelines` then makes the pipelines from that set, calling `pipeline` for the
 * main stages and describing the fading, velocity and shadow ones itself. Sharing the module and
 * buffer layouts matters, since the stages that test depth for equality need the positions the
 * depth stage produced.
 */
#include "ov_render/passes/models/pipelines.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/passes/models/internal/model_text.hpp"
#include "ov_render/core/shader.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

namespace ov_render::models {

namespace {

using ov_gpu::VertexFormat;

// The attributes are packed without gaps: offsets 0, 12, 24, 32 and 36, the last ending at 48.
// They take shader locations 0 to 4, so per-instance data starts at 5.
ov_gpu::VertexBufferLayout vertex_layout() {
  return {kVertexStride,
          ov_gpu::VertexStepMode::Vertex,
          {{VertexFormat::Float32x3, 0, 0},
           {VertexFormat::Float32x3, 12, 1},
           {VertexFormat::Float32x2, 24, 2},
           {VertexFormat::Unorm8x4, 32, 3},
           {VertexFormat::Float32x3, 36, 4}}};
}

ov_gpu::VertexBufferLayout instance_layout() {
  return {kInstanceStride,
          ov_gpu::VertexStepMode::Instance,
          {{VertexFormat::Float32x4, 0, 5},
           {VertexFormat::Float32x4, 16, 6},
           {VertexFormat::Float32x4, 32, 7},
           {VertexFormat::Float32x4, 48, 8},
           {VertexFormat::Float32x4, 64, 9}}};
}

// Locations 5 to 7 match the instance layout, but the other three vectors take 10 to 12 and leave
// 8 and 9 unused. Six vectors of 16 bytes make 96.
ov_gpu::VertexBufferLayout motion_layout() {
  return {kMotionStride,
          ov_gpu::VertexStepMode::Instance,
          {{VertexFormat::Float32x4, 0, 5},
           {VertexFormat::Float32x4, 16, 6},
           {VertexFormat::Float32x4, 32, 7},
           {VertexFormat::Float32x4, 48, 10},
           {VertexFormat::Float32x4, 64, 11},
           {VertexFormat::Float32x4, 80, 12}}};
}

[[noreturn]] void unreachable(const char* what) {
  ov_base::fatal("internal error: entered unreachable code: {}", what);
}

}  // namespace

PipelineSet pipeline_set(const ov_gpu::Device& device, const PipelineLayouts& layouts,
                         ov_gpu::TextureFormat scene_format, terrain::GroundDetail detail) {
  PipelineSet set;
  // The order gives the shader's group numbers: view 0, material 1, kit 2, stone 3. Reordering the
  // list would bind resources to the wrong groups.
  set.layout = device.create_pipeline_layout(
      {"models", {layouts.view, layouts.material, layouts.kit, layouts.stone}});
  std::vector<std::string_view> pieces = internal::model_pieces();
  // The define goes in front because the preprocessor must see it before the text that tests it.
  if (detail == terrain::GroundDetail::Flat) pieces.insert(pieces.begin(), internal::kFlatModelsDefine);
  set.module = device.create_shader_module("model.wgsl", compose_shader(pieces));
  set.buffers = {vertex_layout(), instance_layout()};
  // The depth stage keeps a colour target of the scene's format but writes nothing to it.
  set.depth_target = {.format = scene_format, .write_mask = ov_gpu::ColorWrites::None};
  set.shading_target = {.format = scene_format};
  return set;
}

// Stage 0 shades and writes depth in one go, stage 1 writes depth alone, and stage 2 shades where
// the stored depth is equal, leaving it unchanged. Bit 0 of `variant` turns culling off and bit 1
// selects the cutout entries: variant 3 in stage 1 is an unculled `fs_cutout_depth`. Depth passes
// on greater or equal, so larger values are nearer. An index out of range is fatal.
ov_gpu::RenderPipeline pipeline(const ov_gpu::Device& device, const PipelineSet& set, std::uint32_t variant,
                                std::uint32_t winding, std::uint32_t stage) {
  if (variant >= kVariants || winding >= kWindings || stage >= kStages) {
    ov_base::fatal("model pipeline of variant {}, winding {}, stage {}", variant, winding, stage);
  }
  const bool cutout = (variant & 2u) != 0;
  const char* entry = stage == 1 ? (cutout ? "fs_cutout_depth" : "fs_depth") : (cutout ? "fs_cutout" : "fs_opaque");
  return device.create_render_pipeline(
      {.label = "models",
       .layout = set.layout,
       .module = set.module,
       .entry = entry,
       .buffers = set.buffers,
       .front_face = winding == 0 ? ov_gpu::FrontFace::Ccw : ov_gpu::FrontFace::Cw,
       .cull_mode = (variant & 1u) != 0 ? ov_gpu::CullMode::None : ov_gpu::CullMode::Back,
       .depth_stencil = ov_gpu::DepthStencilState{.depth_write_enabled = stage != 2,
                                                  .depth_compare = stage == 2 ? ov_gpu::CompareFunction::Equal
                                                                              : ov_gpu::CompareFunction::GreaterEqual},
       .targets = {stage == 1 ? set.depth_target : set.shading_target}});
}

// The main pipelines are indexed by stage, then winding, then variant, so the loop nesting is part
// of the contract with whoever looks them up. The checks stop the program if the constants stop
// giving eight pipelines a stage and three stages.
ModelPipelines model_pipelines(const ov_gpu::Device& device, const PipelineSet& set, const PipelineLayouts& layouts) {
  ModelPipelines made;
  for (std::uint32_t stage = 0; stage < kStages; ++stage) {
    auto& windings = made.model_pipelines.emplace_back();
    std::size_t count = 0;
    for (std::uint32_t winding = 0; winding < kWindings; ++winding) {
      auto& variants = windings.emplace_back();
      for (std::uint32_t variant = 0; variant < kVariants; ++variant) {
        variants.push_back(pipeline(device, set, variant, winding, stage));
        ++count;
      }
    }
    if (count != 8) unreachable("eight a stage");
  }
  if (made.model_pipelines.size() != 3) unreachable("three stages");
  std::size_t fading = 0;
  for (std::uint32_t winding = 0; winding < kWindings; ++winding) {
    auto& culls = made.fading_depth_pipelines.emplace_back();
    // Back comes before None so that the inner index equals bit 0 of a variant: 0 culls, 1 does
    // not.
    for (const ov_gpu::CullMode cull : {ov_gpu::CullMode::Back, ov_gpu::CullMode::None}) {
      culls.push_back(device.create_render_pipeline(
          {.label = "models",
           .layout = set.layout,
           .module = set.module,
           .entry = "fs_depth_fading",
           .buffers = set.buffers,
           .front_face = winding == 0 ? ov_gpu::FrontFace::Ccw : ov_gpu::FrontFace::Cw,
           .cull_mode = cull,
           .depth_stencil = ov_gpu::DepthStencilState{.depth_write_enabled = true,
                                                      .depth_compare = ov_gpu::CompareFunction::GreaterEqual},
           .targets = {set.depth_target}}));
      ++fading;
    }
  }
  if (fading != 4) unreachable("four opaque");

  // Velocity binds the view group alone and reads motion records in place of instances. The equal
  // test without depth writes limits it to surfaces whose depth is already stored, so it has to
  // run after them.
  made.velocity = device.create_render_pipeline(
      {.label = "models velocity",
       .layout = device.create_pipeline_layout({"models velocity", {layouts.view}}),
       .module = set.module,
       .entry = "fs_velocity",
       .buffers = {vertex_layout(), motion_layout()},
       .depth_stencil = ov_gpu::DepthStencilState{.depth_write_enabled = false,
                                                  .depth_compare = ov_gpu::CompareFunction::Equal},
       .targets = {{.format = ov_gpu::TextureFormat::Rgba16Float}}});
  const ov_gpu::PipelineLayout shadow_layout =
      device.create_pipeline_layout({"models shadow", {layouts.shadow_view, layouts.material}});
  // Solid casters run without a fragment stage; cutout ones need it to discard texels, which is
  // why the shadow layout includes the material group. Here the depth test is Less, opposite to
  // the scene's, and the slope bias pushes steep faces away from the light to limit
  // self-shadowing.
  const auto caster = [&](bool cutout) {
    return device.create_render_pipeline(
        {.label = "models shadow",
         .layout = shadow_layout,
         .module = set.module,
         .entry = "fs_shadow",
         .buffers = set.buffers,
         .depth_stencil = ov_gpu::DepthStencilState{.depth_write_enabled = true,
                                                    .depth_compare = ov_gpu::CompareFunction::Less,
                                                    .depth_bias = 0,
                                                    .depth_bias_slope_scale = 1.0f},
         .fragment = cutout,
         .depth_fragment = cutout});
  };
  made.shadow = caster(false);
  made.shadow_cutout = caster(true);
  return made;
}

// Bit 1 of the class means cutout, as in `pipeline`; the culling bit is ignored, so classes 0 and
// 1 share a pipeline.
const ov_gpu::RenderPipeline& shadow_pipeline(const ModelPipelines& pipelines, std::uint8_t pipeline_class) {
  return (pipeline_class & 2u) != 0 ? pipelines.shadow_cutout : pipelines.shadow;
}

// A unit sphere of six rings with eight points each: 48 vertices and 240 indices. The rings lie at
// -90, -54, -18, 18, 54 and 90 degrees, so the first and last shrink to the poles and one triangle
// of each quad there has practically no area.
CrownMesh crown_mesh() {
  CrownMesh mesh;
  for (int k = 0; k < 6; ++k) {
    const double a = (static_cast<double>(k) / 5.0 - 0.5) * std::numbers::pi;
    for (int j = 0; j < 8; ++j) {
      const double b = static_cast<double>(j) * std::numbers::pi / 4.0;
      ModelVertex v;
      v.pos = {static_cast<float>(std::cos(a) * std::cos(b)), static_cast<float>(std::sin(a)),
               static_cast<float>(std::cos(a) * std::sin(b))};
      // On a unit sphere about the origin the position is already the outward unit normal.
      v.normal = v.pos;
      mesh.vertices.push_back(v);
    }
  }
  for (std::uint16_t k = 0; k < 5; ++k) {
    for (std::uint16_t j = 0; j < 8; ++j) {
      const auto a = static_cast<std::uint16_t>(8 * k + j);
      // The modulo closes the ring: for k = 0 and j = 7, a is 7 and b is 0, not 8, which belongs
      // to the next ring.
      const auto b = static_cast<std::uint16_t>(8 * k + (j + 1) % 8);
      // Both triangles run counter-clockwise seen from outside; swapping two indices would turn
      // the faces inward.
      mesh.indices.insert(mesh.indices.end(), {a, static_cast<std::uint16_t>(a + 8), b, b,
                                               static_cast<std::uint16_t>(a + 8), static_cast<std::uint16_t>(b + 8)});
    }
  }
  return mesh;
}

}  // namespace ov_render::models
