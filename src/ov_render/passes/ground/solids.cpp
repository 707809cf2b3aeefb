/*
 * Builds the render pipelines for the chunks' solids from one shader module text: three camera
 * variants that differ in entry, depth state and colour mask, and one for the shadow map. All of
 * them read the same vertex layout.
 */
#include "ov_render/passes/ground/solids.hpp"

#include "ov_render/passes/ground/internal/solids_text.hpp"
#include "ov_render/core/shader.hpp"

namespace ov_render::solids {

namespace {

ov_gpu::ShaderModule module_of(const ov_gpu::Device& device) {
  return device.create_shader_module("solids.wgsl", compose_shader(internal::solids_pieces()));
}

}  // namespace

ov_gpu::VertexBufferLayout vertex_layout() {
  using V = ov_gpu::VertexFormat;
  // Twelve bytes of position, then three groups of four at 12, 16 and 20, which end at byte 24.
  return {kVertexBytes,
          ov_gpu::VertexStepMode::Vertex,
          {{V::Float32x3, 0, 0}, {V::Snorm8x4, 12, 1}, {V::Unorm8x4, 16, 2}, {V::Unorm8x4, 20, 3}}};
}

ov_gpu::RenderPipeline pipeline(const ov_gpu::Device& device, ov_gpu::TextureFormat colour,
                                const ov_gpu::PipelineLayout& solids_layout, Variant variant) {
  using C = ov_gpu::CompareFunction;
  const bool depth_only = variant == Variant::Depth;
  ov_gpu::RenderPipelineDescriptor d;
  d.label = "solids";
  d.layout = solids_layout;
  d.module = module_of(device);
  d.entry = depth_only ? "fs_depth" : "fs_main";
  d.buffers = {vertex_layout()};
  d.cull_mode = ov_gpu::CullMode::None;
  // The camera passes treat a greater depth as nearer. The equal variant only tests against depth
  // laid earlier, so it has no reason to write it again.
  d.depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, variant != Variant::Equal,
                                              variant == Variant::Equal ? C::Equal : C::GreaterEqual};
  // The depth variant still names the colour target, since a pipeline's targets have to match its
  // pass; the mask keeps it from writing.
  d.targets = {{.format = colour, .write_mask = depth_only ? ov_gpu::ColorWrites::None : ov_gpu::ColorWrites::All}};
  return device.create_render_pipeline(d);
}

ov_gpu::RenderPipeline shadow_pipeline(const ov_gpu::Device& device, const ov_gpu::PipelineLayout& shadow_layout) {
  ov_gpu::RenderPipelineDescriptor s;
  s.label = "solids shadow";
  s.layout = shadow_layout;
  s.module = module_of(device);
  s.buffers = {vertex_layout()};
  // The shadow map runs the other way from the camera's depth: the smaller value wins.
  s.depth_stencil =
      ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, true, ov_gpu::CompareFunction::Less, 0, 1.0f, 0.0f};
  s.fragment = false;
  return device.create_render_pipeline(s);
}

}  // namespace ov_render::solids
