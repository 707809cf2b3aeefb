// This file defines `scene_pipeline`, the render pipeline the world passes draw their geometry into the scene
// with: one vertex buffer, back faces culled, the HDR scene target (colour or no colour written) over the
// reversed 32-bit depth. `SceneDraw` names the three ways the frame uses it: drawing colour and depth at once,
// the depth-only prepass, and colour over that prepass where the depth is equal.
#pragma once

#include "ov_gpu/device.hpp"

#include <cstdint>
#include <string_view>

namespace ov_render::internal {

enum class SceneDraw : std::uint8_t {
  ColourAndDepth,  // "fs_main", depth written, greater or equal
  DepthOnly,       // "fs_depth", no colour, depth written, greater or equal
  ColourOnDepth,   // "fs_main", depth kept, equal
};

ov_gpu::RenderPipeline scene_pipeline(const ov_gpu::Device& device, std::string_view label,
                                      const ov_gpu::PipelineLayout& layout, const ov_gpu::ShaderModule& module,
                                      const ov_gpu::VertexBufferLayout& vertices, SceneDraw draw);

}  // namespace ov_render::internal
