// This file defines the upscale chain: `upscale_chain` (re)makes, in one fixed order, everything whose size
// follows the render size (the display size times the render scale): the scene depth, the post haze group,
// the particle targets, the post chain's targets, the velocity target with its depth group, the ambient
// occlusion, the scaled picture of supersampling, the upscaler's configuration and the world passes'
// targets. It runs at construction, when the output is resized and when the render scale changes; old targets
// live on while a frame still holds them (the GPU layer's handles are shared).
//
// `ChainState` holds what the chain makes and what it makes it from (layouts, uniform buffers, samplers and
// the two anti-aliasing lookups, made once at construction by `make_chain_state`).
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/passes/shadow/ao.hpp"
#include "ov_render/passes/particles/system.hpp"
#include "ov_render/core/post.hpp"
#include "ov_render/passes/post/temporal/passes.hpp"
#include "ov_render/frame/details/upscaler.hpp"
#include "ov_render/passes/post/upscaler_config.hpp"
#include "ov_render/core/vendor_upscalers.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_render {

struct Renderer;

using SizePair = std::pair<std::uint32_t, std::uint32_t>;

// The picture the world is drawn into while the render size exceeds the display size, with what the
// downscaling pass reads it through.
struct ScaledPicture {
  ov_gpu::Texture texture;          // "scaled picture": the output's format, its linear form as view format
  ov_gpu::TextureView view;         // the render target
  ov_gpu::TextureView linear_view;  // what the "upscale" group binds
  ov_gpu::BindGroup group;          // "upscale": 0 uniform, 1 linear view, 2 sampler
  SizePair render{0, 0};
  SizePair display{0, 0};
};

struct ChainState {
  // Made once.
  post::Layouts post_layouts;
  post::Samplers post_samplers;
  post::Uniforms post_uniforms;
  post::Target smaa_area;    // "smaa area"
  post::Target smaa_search;  // "smaa search"
  ao::Layouts ao_layouts;
  ov_gpu::Buffer ao_uniform;
  ov_gpu::BindGroupLayout velocity_depth_layout;  // "velocity depth": 0 the scene depth (texel loads)
  ov_gpu::BindGroupLayout upscale_layout;         // "upscale": 0 uniform `Up`, 1 picture, 2 sampler
  ov_gpu::Buffer upscale_uniform;                 // "upscale": 16 bytes
  ov_gpu::Sampler upscale_sampler;                // "upscale": linear, clamped
  // Made by the chain.
  ov_gpu::BindGroup post_haze;  // "post haze": 0 the haze uniform, 1 the scene depth
  particles::ParticleTargets particles;
  std::optional<post::PostTargets> post;
  ov_gpu::BindGroup velocity_depth;
  std::optional<ao::AoTargets> ao;
  std::vector<std::uint16_t> ao_fill;  // the first write of "ao", reused
  std::optional<ScaledPicture> scaled;
  // How many times the post targets were made, for the frame statistics and the tests.
  std::uint64_t post_builds = 0;
  // The upscaler: the chosen kind (none: no upscaler; the anti-aliasing writes the output), the vendor
  // add-ons asked, the vendor's state beside the own temporal upscaler's, and their GPU objects (the
  // temporal resources, pipelines and blit made on first use).
  std::optional<UpscalerKind> upscaler;
  vendor::VendorUpscalers* vendor_upscalers = &vendor::stand_in_upscalers();
  upscaler::VendorState vendor;
  std::optional<upscaler::Blit> blit;
  temporal::TemporalState temporal;
  std::optional<temporal::Resources> temporal_resources;
  std::optional<temporal::Pipelines> temporal_pipelines;
  std::optional<temporal::TemporalSet> temporal_set;
  std::uint32_t jitter_period = 0;  // the upscaler configuration's; the main view jitters only while one runs
  std::uint64_t mid_frame_submissions = 0;  // frames whose vendor work was submitted in the middle, for tests
};

// The layouts, buffers, samplers and lookups of the chain; the lookups are decoded from the embedded pictures
// (a picture that does not decode stops the program with "SMAA lookup picture").
ChainState make_chain_state(const ov_gpu::Device& device, const ov_gpu::Queue& queue);

// The `Up` block of the downscaling pass: render width, height, display width, height as f32.
std::array<std::byte, 16> up_bytes(SizePair render, SizePair display);

// Rebuilds everything listed above for the renderer's display size, render scale and AO scale.
void upscale_chain(Renderer& renderer);

// Stores the ambient-occlusion picture as the one the frame view binds and rebuilds the frame view's groups.
void set_ao_picture(Renderer& renderer, const ov_gpu::TextureView& picture);

}  // namespace ov_render
