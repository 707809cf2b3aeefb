// This file defines the GPU side of sun and cloud shadows: the resources made at construction (the three
// cascade layers "sun shadow maps" and their samplers, the "cloud shadow mask" and the land's shadow
// heights) and `record_sun_shadows`, one depth-only pass per cascade the plan redraws. Casters join the
// pass through `ShadowCaster`: each drawing pass adds one, drawn in the order added. The plan itself is
// `shadow_plan.hpp`; the shader side is the lighting text of the prelude (`shader.hpp`).
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/shadow_plan.hpp"
#include "ov_render/core/timing.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ov_render::shadow {

struct SunShadowMaps {
  ov_gpu::Texture texture;          // "sun shadow maps": S × S, three layers of 32-bit float depth
  ov_gpu::TextureView array_view;   // all three layers, bound at group 0 binding 1
  std::array<ov_gpu::TextureView, kCascades> ranges;  // "sun shadow range": one layer each, drawn into
  std::uint32_t size = 0;
};

// The maps at side `size`; made again whenever the quality's shadow size changes.
SunShadowMaps sun_shadow_maps(const ov_gpu::Device& device, std::uint32_t size);

struct ShadowResources {
  SunShadowMaps maps;
  ov_gpu::Sampler compare;  // "sun shadow compare": less-or-equal, linear, clamped
  ov_gpu::Sampler depths;   // "sun shadow depths": nearest, for depth gathers
  ov_gpu::Texture cloud_mask;  // 1024 × 1024 R8Unorm; drawn by the sky's cloud-mask pass
  ov_gpu::TextureView cloud_mask_view;
  ov_gpu::Sampler cloud_mask_sampler;  // mirror-repeat in u and v; also samples the wake textures
  ov_gpu::Texture land_heights;  // "land's shadow heights": Rg32Float, replaced by the land-light presenter
  ov_gpu::TextureView land_heights_view;
};

ShadowResources shadow_resources(const ov_gpu::Device& device, std::uint32_t shadow_size);

// One caster's share of a cascade pass: draws into the open pass with group 0 already bound to the
// cascade's caster view. `cascade` is 0 near, 1 mid, 2 far.
using ShadowCaster = std::function<void(ov_gpu::RenderPass& pass, std::size_t cascade)>;

// For each cascade whose bit is set, in order near, mid, far: timing scope "shadow near", "shadow mid" or
// "shadow far", the pass "sun shadow" over that layer cleared to 1, group 0 = caster view group i, then
// every caster in order.
void record_sun_shadows(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, const CascadePlan& plan,
                        const SunShadowMaps& maps, std::span<const ov_gpu::BindGroup> caster_groups,
                        std::span<const ShadowCaster> casters);

}  // namespace ov_render::shadow
