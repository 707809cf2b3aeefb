// This file defines the own temporal upscaler's GPU side: the shader text "temporal" (GLSL, entry points
// chosen by `OV_ENTRY_*`: `cs_prepare`, `cs_shading`, `cs_reactivity`, `cs_accumulate`, and `fs_rcas` of the
// sharpen), the five layouts and pipelines, the set of targets and bind groups a `TemporalState` describes,
// and the frame's recording:
//
//   reconstruct  (render size)   nearest depth of the 3 × 3 neighbourhood, dilated motion, luma, and the
//                                 nearest depth scattered into the previous frame ("temporal previous depth")
//   shading change (half size)   luma change against the previous frame, three levels in one dispatch
//   reactivity   (render size)   disocclusion, shading, divergence and gathered history masks, thin-feature
//                                 locks and the luma history's flicker
//   accumulate   (display size)  Lanczos reconstruction of this frame, clipped bicubic history, the blend
//   sharpen      (display size)  contrast-adaptive sharpening of the new history into the output
//
// Paired targets alternate with the history index: the groups of index i write copy i and read copy 1 − i,
// so each pass has two groups.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/passes/post/temporal/targets.hpp"
#include "ov_render/core/timing.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace ov_render::temporal {

// The text of "temporal": the shared `rcas` piece, then the passes.
std::string_view temporal_shader_text();
// The shared piece: `rcas_luma` (g + (r + b) / 2) and the sharpening `rcas`, also the vendor blit's.
std::string_view rcas_luma_piece();

// What the temporal set is made from, made once: the "temporal" uniform buffer (112 bytes), the "temporal"
// sampler (linear, clamped) and the five layouts.
struct Resources {
  ov_gpu::Buffer uniform;
  ov_gpu::Sampler sampler;
  ov_gpu::BindGroupLayout reconstruct, shading, reactivity, accumulate, sharpen;
};
Resources make_resources(const ov_gpu::Device& device);

// The pipelines; the sharpen draws into `linear_format` (the output's linear view format).
struct Pipelines {
  ov_gpu::TextureFormat linear_format = ov_gpu::TextureFormat::Undefined;
  ov_gpu::ComputePipeline reconstruct, shading, reactivity, accumulate;
  ov_gpu::RenderPipeline sharpen;
};
Pipelines make_pipelines(const ov_gpu::Device& device, const Resources& resources, ov_gpu::TextureFormat linear_format);

// The frame's pictures the set reads.
struct Inputs {
  ov_gpu::TextureView depth;     // the scene depth
  ov_gpu::TextureView velocity;  // "velocity"
  ov_gpu::TextureView graded;    // "graded"
};

// The targets of `target_specs` on the GPU and the two groups of each pass.
struct TemporalSet {
  ov_gpu::Texture dilated, depth, flicker, shading_change;
  std::array<ov_gpu::Texture, 2> luma, masks, luma_history, history;
  ov_gpu::Buffer previous_depth;
  std::array<std::array<ov_gpu::BindGroup, 5>, 2> groups;  // [index][reconstruct, shading, reactivity, accumulate, sharpen]
  Size render{1, 1};
  Size display{1, 1};
};

// Makes the set for a present state's sizes; none for an absent state.
std::optional<TemporalSet> make_set(const ov_gpu::Device& device, const Resources& resources,
                                    const TemporalState& state, const Inputs& inputs);

// Writes the frame's block (through `frame_block`, which flips the state's parity), clears the previous
// depth and records the five passes, the sharpen into `output` (a linear view at the display size).
void record_temporal(ov_gpu::CommandEncoder& encoder, const ov_gpu::Queue& queue, timing::GpuTimer* timer,
                     const Resources& resources, const Pipelines& pipelines, const TemporalSet& set,
                     TemporalState& state, const FrameInputs& frame, const ov_gpu::TextureView& output);

}  // namespace ov_render::temporal
