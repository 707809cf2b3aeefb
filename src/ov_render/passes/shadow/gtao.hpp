// This file defines the ambient occlusion passes (ground-truth ambient occlusion): "ao depth" (the view-depth
// pyramid of five levels at the AO size, the first four from one dispatch through workgroup memory), "ao" (the
// horizon search along a few screen-space slices per AO texel, with packed edges) and "ao denoise" (an
// edge-aware smoothing at the AO size when it differs from the render size, then the edge-aware upsampling to
// the render size into "ao", which the scene prelude's occlusion lookup reads).
//
// The targets, groups and the `Gtao` block are `ao.hpp`'s; here are the shader text, the five compute
// pipelines over its layouts and the frame's recording.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/passes/shadow/ao.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace ov_render::gtao {

// The text of "gtao", entry points `cs_prefilter`, `cs_mip4`, `cs_main`, `cs_smooth` and `cs_denoise`.
std::string_view gtao_shader_text();

struct Pipelines {
  ov_gpu::ComputePipeline prefilter, mip4, main, smooth, denoise;
};
Pipelines make_pipelines(const ov_gpu::Device& device, const ao::Layouts& layouts);

// What the ambient occlusion reads of the frame besides its input: the device its pipelines are made on, the
// queue, the timer, the targets with their layouts and the "gtao" block, the scene size, the quality's slices,
// the views' jitter phases and the frame counter.
struct AoContext {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  timing::GpuTimer* timer = nullptr;
  const ao::AoTargets* targets = nullptr;  // none while the frame holds no AO targets
  const ao::Layouts& layouts;
  const ov_gpu::Buffer& uniform;
  std::pair<std::uint32_t, std::uint32_t> scene_size{1, 1};
  std::uint32_t slices = 1;
  std::uint32_t jitter_phases = 0;
  std::uint32_t frame_counter = 0;
};

// The `Gtao` values of this frame (the context has targets): the render size clamped to the targets', the
// projection's scales and near term, the jitter of the main view (none without jitter phases) and the
// quality's slices.
ao::Frame frame_values(const AoContext& context, const FrameInput& input);

// Writes the block and records the three passes, making the pipelines on first use; nothing while the
// context holds no AO targets.
void record_ao(const AoContext& context, std::optional<Pipelines>& pipelines, ov_gpu::CommandEncoder& encoder,
               const FrameInput& input);

}  // namespace ov_render::gtao
