// This file defines the light pools: soft additive discs lying on surfaces that glow green-cyan while the
// world's glow is up. The frame sync hands the pools near the view focus and the glow strength
// (`set_pools`); the frame records the scene pass "pools" after the far scenery and before the sky. The pool
// records the presenter gathers are plain data (`pool_instance.hpp`).
//
//   pools::PoolsPass pass = pools::pools_pass(device, view_layout, ov_gpu::TextureFormat::Rgba16Float);
//   pools::set_pools(pass, device, queue, instances, glow);
//   pools::record_pools(pass, renderer, encoder);
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/scene_pass.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/water/pool_instance.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace ov_render::pools {

struct PoolsPass {
  ov_gpu::BindGroupLayout layout;  // "pools": binding 0, uniform, fragment stage
  ov_gpu::Buffer block;            // "pools": the 16-byte colour
  ov_gpu::BindGroup group;
  ov_gpu::RenderPipeline pipeline;
  Vec4 uploaded{};  // the colour last written into `block`
  bool any_uploaded = false;
  ov_gpu::Buffer instances;  // "pools": grown to powers of two, never shrunk
  std::uint64_t capacity = 0;  // bytes
  std::uint32_t count = 0;
  float glow = 0.0f;
};

std::string_view pools_text();

// The layout, block, group and the pipeline "pools" (triangle strip, no culling, depth tested
// greater-or-equal without writes, added into `scene_format`'s red, green and blue).
PoolsPass pools_pass(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                     ov_gpu::TextureFormat scene_format);

// The frame's pools and glow strength: the instances written from offset 0 into a buffer made anew at the
// next power of two of their bytes when it is missing or too small.
void set_pools(PoolsPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
               std::span<const PoolInstance> instances, float glow);

// The glow colour of strength `glow`: 0.24 glow × (0.32, 1, 0.78).
Vec4 pool_colour(float glow);

// With pools and a glow above 0.02: the colour written when it changed, then the scene pass "pools" with 4
// vertices for each pool (when the instance buffer exists). Gives whether the pass was opened.
bool record_pools(PoolsPass& pass, const SceneContext& scene, ov_gpu::CommandEncoder& encoder);

}  // namespace ov_render::pools
