/*
 * Builds one render pipeline for a ground mesh, with `draw` choosing between depth alone, colour
 * laid on existing depth, and colour that tests and writes its own depth.
 */
#include "ov_render/passes/ground/internal/scene_pipeline.hpp"

#include <string>

namespace ov_render::internal {

ov_gpu::RenderPipeline scene_pipeline(const ov_gpu::Device& device, std::string_view label,
                                      const ov_gpu::PipelineLayout& layout, const ov_gpu::ShaderModule& module,
                                      const ov_gpu::VertexBufferLayout& vertices, SceneDraw draw) {
  const bool colour = draw != SceneDraw::DepthOnly;
  // Colour on depth passes only where its depth equals the stored value, so a depth draw with
  // identical vertex positions must run first. The other modes keep the greater depth, meaning
  // larger values are nearer.
  const bool on_depth = draw == SceneDraw::ColourOnDepth;
  ov_gpu::RenderPipelineDescriptor d;
  d.label = std::string(label);
  d.layout = layout;
  d.module = module;
  d.entry = colour ? "fs_main" : "fs_depth";
  d.buffers = {vertices};
  d.cull_mode = ov_gpu::CullMode::Back;
  d.depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, !on_depth,
                                              on_depth ? ov_gpu::CompareFunction::Equal
                                                       : ov_gpu::CompareFunction::GreaterEqual};
  // Depth-only drawing keeps the colour target's format but masks every write, so the zero
  // `fs_depth` outputs never reaches the image.
  d.targets = {{.format = ov_gpu::TextureFormat::Rgba16Float,
                .write_mask = colour ? ov_gpu::ColorWrites::All : ov_gpu::ColorWrites::None}};
  return device.create_render_pipeline(d);
}

}  // namespace ov_render::internal
