// This file defines the scene's way to the window until the post chain takes it over: one full-screen pass
// "scene out" that draws the lit "hdr scene" over the frame's target, each channel clamped to 1 and written
// through the target's sRGB view, so that the world frame shows what its passes drew.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/output.hpp"

#include <optional>

namespace ov_render {

struct Renderer;

// The pass's layout ("scene out": the picture at binding 0, its sampler at binding 1), sampler and pipeline,
// made for one target format.
struct SceneOut {
  ov_gpu::BindGroupLayout layout;
  ov_gpu::Sampler sampler;
  ov_gpu::RenderPipeline pipeline;
  ov_gpu::TextureFormat format = ov_gpu::TextureFormat::Rgba8UnormSrgb;
};

// Records "scene out" into `encoder` over `target`'s main view (loaded, not cleared), making the pipeline
// the first time and again when the renderer's sRGB format changed.
void record_scene_out(Renderer& renderer, std::optional<SceneOut>& held, ov_gpu::CommandEncoder& encoder,
                      const FrameTarget& target);

}  // namespace ov_render
