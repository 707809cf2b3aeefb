// This file defines the hull mask: before the water is drawn, a flat shape spanning the inside of every
// boat's hull is drawn into the scene depth (depth only), so the one water sheet never shows inside a hull.
// The boat presenter sets the shape (12-byte boat-space positions, a triangle list) and, once a frame, the
// boats' model matrices through `set_hulls`; one instanced draw masks them all.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/scene_pass.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace ov_render {

namespace hull_mask {

inline constexpr std::uint32_t kInstanceBytes = 48;
inline constexpr std::uint32_t kLeastCapacity = 8;

struct HullMaskPass {
  ov_gpu::RenderPipeline pipeline;
  ov_gpu::Buffer shape;  // "hull mask shape": the presenter's
  std::uint32_t shape_vertices = 0;
  ov_gpu::Buffer boats;  // "hull mask boats": three matrix rows a boat
  std::uint32_t capacity = 0;
  std::uint32_t count = 0;
  std::vector<std::array<float, 12>> rows;  // the boats' rows on their way to the buffer, kept between frames
};

// The pipeline over the "frame view" layout (the shader reads the view block alone).
HullMaskPass hull_mask_pass(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout);
std::string_view hull_mask_text();

// Rows 0, 1 and 2 of a column-major model matrix, each as (m[0][k], m[1][k], m[2][k], m[3][k]).
std::array<float, 12> hull_rows(const Mat4& model);

// Replaces the shape with `positions` (the "hull mask shape" buffer, at least one vertex's 12 bytes; nothing
// written when empty) and stores its vertex count.
void set_shape(HullMaskPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
               std::span<const std::array<float, 3>> positions);

// Stores the count; with boats, grows the instance buffer to the next power of two of at least 8 boats when
// they do not fit, and writes their rows.
void set_hulls(HullMaskPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
               std::span<const Mat4> models, std::uint32_t count);

// Records "hull mask" into the scene depth when there are boats, a shape and the sky shows this frame.
void record_hull_mask(HullMaskPass& pass, const SceneContext& scene, ov_gpu::CommandEncoder& encoder, bool sky_hidden);

}  // namespace hull_mask
}  // namespace ov_render
