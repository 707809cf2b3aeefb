// This file defines the sky's GPU side: its resources (the "sky" uniform with the inverse view-projection,
// the "cloud noise" texture with its full mip chain, the per-frame "cloud lives" map, their sampler, group
// and the two pipelines), the per-frame writes, and the two passes that use them: "cloud shadow mask", which
// draws the clouds' shadow from above into the shadow resources' 1024 × 1024 mask, and "sky", which fills
// every scene pixel no geometry wrote with the sky gradient, sun, moon, stars, clouds and storms.
//
//   sky::SkyResources sky = sky::sky_resources(device, queue, frame_view_layout, caster_view_layout);
//   const bool mask = sky::write_sky(sky, queue, input);        // "sky", then "cloud lives" when needed
//   if (mask) sky::record_cloud_mask(sky, encoder, timer, mask_view, cloud_mask_view_group);
//   ...
//   sky::record_sky(renderer, encoder, {});                      // a scene pass over "hdr scene"
//
// The shader text is `sky_text`; the rain shafts bind the same "sky" group as their group 1.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/scene_pass.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/passes/sky/sky_life.hpp"

#include <memory>
#include <string_view>

namespace ov_render::sky {

// The "sky" uniform block.
struct Sky {
  Mat4 inv_view_proj{};
};
static_assert(sizeof(Sky) == 64);

struct SkyResources {
  ov_gpu::Buffer sky;  // "sky": one `Sky`
  ov_gpu::Texture noise;  // "cloud noise": 128 × 128 Rgba8Unorm, 8 levels
  ov_gpu::TextureView noise_view;
  ov_gpu::Texture lives;  // "cloud lives": 64 × 64 Rgba8Unorm
  ov_gpu::TextureView lives_view;
  ov_gpu::Sampler sampler;  // "cloud noise": repeat in u and v, linear throughout
  ov_gpu::BindGroupLayout layout;
  ov_gpu::BindGroup group;
  ov_gpu::RenderPipeline sky_pipeline;
  ov_gpu::RenderPipeline mask_pipeline;
  // The processor's copy of "cloud lives", rewritten by the frames that need it.
  std::unique_ptr<LifeMap> life = std::make_unique<LifeMap>();
};

// The sky piece of `sky.wgsl`, put behind the prelude: `vs_main` and the entries `fs_main` and `fs_mask`.
std::string_view sky_text();

// Makes the resources and uploads the noise's eight levels, each with its own counted texture write.
SkyResources sky_resources(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                           const ov_gpu::BindGroupLayout& frame_view_layout,
                           const ov_gpu::BindGroupLayout& caster_view_layout);

// The frame's sky writes: `Sky` from the frame input's view-projection, then, when the mask is due or the
// cloud layer shows, the life map around the eye into "cloud lives". Gives whether the mask is due.
bool write_sky(SkyResources& sky, const ov_gpu::Queue& queue, const FrameInput& input);

// "cloud shadow mask": the mask cleared to zero and drawn from `mask_view_group` (the main view on the
// "shadow caster view" layout), timed as "cloud mask".
void record_cloud_mask(const SkyResources& sky, ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer,
                       const ov_gpu::TextureView& mask, const ov_gpu::BindGroup& mask_view_group);

// How the "sky" pass opens: loading the scene (after the scene passes) or clearing it and its depth (a frame
// with nothing drawn before the sky).
struct SkyPassStart {
  bool clear = false;
};

// The "sky" scene pass over the scene's "hdr scene": one full-screen triangle wherever the depth is still at
// the far plane.
void record_sky(const SceneContext& scene, const SkyResources& sky, ov_gpu::CommandEncoder& encoder,
                SkyPassStart start);

}  // namespace ov_render::sky
