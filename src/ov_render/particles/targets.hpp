// This file defines the render-size targets of the particles' weighted blending: the accumulation colour,
// the revealage and the glow, with the "particles blend" group the blend pass reads them through. The upscale
// chain remakes them through `resize_targets` whenever the render size changes; the particle system itself
// (its buffers and its "particles step" and "particles draw" groups over the scene depth) calls the same
// function from its own resize and rebuilds those two groups over the depth view it is handed.
#pragma once

#include "ov_gpu/device.hpp"

#include <cstdint>
#include <utility>

namespace ov_render::particles {

struct ParticleTargets {
  ov_gpu::Texture accum;  // "particles accum": Rgba16Float
  ov_gpu::TextureView accum_view;
  ov_gpu::Texture reveal;  // "particles reveal": R16Float
  ov_gpu::TextureView reveal_view;
  ov_gpu::Texture glow;  // "particles glow": Rgba16Float
  ov_gpu::TextureView glow_view;
  ov_gpu::BindGroup blend;  // "particles blend": 0 accum, 1 reveal, 2 glow
  std::pair<std::uint32_t, std::uint32_t> size{0, 0};
};

// The "particles blend" layout: three float textures read by the fragment stage at bindings 0..2.
ov_gpu::BindGroupLayout blend_layout(const ov_gpu::Device& device);

// Makes the three targets anew at the render size (each side at least 1; texture binding and render
// attachment) and the blend group over their views on `layout`. The depth view is the one the particle
// system's own groups are rebuilt over; the targets themselves do not read it.
void resize_targets(ParticleTargets& targets, const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& layout,
                    const ov_gpu::TextureView& depth_view, std::pair<std::uint32_t, std::uint32_t> render_size);

}  // namespace ov_render::particles
