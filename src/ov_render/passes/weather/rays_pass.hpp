// This file defines the light shafts' GPU side: the "rays march" pipeline over the view and the scene depth,
// the depth-aware "rays blur" and the additive "rays apply", their four "rays" uniform buffers and sampler,
// the bind groups over the world's two reduced targets, and the five passes a frame records.
//
//   rays::RaysPass rays = rays::rays_pass(device, frame_view_layout);   // with the world passes
//   rays::bind_targets(rays, device, depth_view, raw_view, blurred_view, made);  // after each resize
//   rays::record_rays(rays, queue, encoder, timer, {...});           // march, three blurs, apply
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/passes/weather/rays.hpp"
#include "ov_render/core/timing.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

namespace ov_render::rays {

struct RaysPass {
  ov_gpu::BindGroupLayout depth_layout;  // "rays depth": the uniform and the scene depth
  ov_gpu::BindGroupLayout blur_layout;   // "rays blur": the uniform, a source picture, the sampler
  ov_gpu::RenderPipeline march, blur, apply;
  std::array<ov_gpu::Buffer, 4> buffers;  // "rays": march and apply, then the three blurs
  ov_gpu::Sampler sampler;                // "rays": clamped, linear
  float scale = 0.5f;                     // the shaft resolution scale, as the targets were made
  // Over the targets: "rays march", the three blurs' groups and the apply group.
  ov_gpu::BindGroup march_group;
  std::array<ov_gpu::BindGroup, 3> blur_groups;
  ov_gpu::BindGroup apply_group;
  std::uint64_t bound_to = 0;  // the targets' make count the groups were made over (0: none)
};

// The march text behind the prelude, and the blur and apply text on its own.
std::string_view march_text();
std::string_view blur_text();

RaysPass rays_pass(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& frame_view_layout);

// Remakes the groups over the scene depth and the two targets, made for the `made`-th time.
void bind_targets(RaysPass& pass, const ov_gpu::Device& device, const ov_gpu::TextureView& scene_depth,
                  const ov_gpu::TextureView& raw, const ov_gpu::TextureView& blurred, std::uint64_t made);

// One full-screen pass "rays" into `target`, cleared to 0 or loaded, timed as "rays"; with a viewport when
// given (the scene colour's render size).
void fullscreen_pass(timing::GpuTimer* timer, ov_gpu::CommandEncoder& encoder, const ov_gpu::TextureView& target,
                     const ov_gpu::RenderPipeline& pipeline, std::initializer_list<const ov_gpu::BindGroup*> groups,
                     ov_gpu::LoadOp load, std::optional<std::pair<std::uint32_t, std::uint32_t>> viewport);

// What a frame's shafts read besides the pass.
struct RaysFrame {
  bool world_ready = false;
  bool shadows_drawn = false;  // the sun shadow plan draws its maps this frame
  Vec3 sun_rays{};             // the sun-ray colour
  std::pair<std::uint32_t, std::uint32_t> render{1, 1};
  std::pair<std::uint32_t, std::uint32_t> target{1, 1};
  const ov_gpu::BindGroup* view_group = nullptr;
  const ov_gpu::TextureView* raw = nullptr;
  const ov_gpu::TextureView* blurred = nullptr;
  const ov_gpu::TextureView* scene = nullptr;
};

// Writes the four blocks and records the five passes when `rays_wanted` holds and the groups exist; else
// nothing. Gives whether it recorded.
bool record_rays(RaysPass& pass, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder,
                 timing::GpuTimer* timer, const RaysFrame& frame);

}  // namespace ov_render::rays
