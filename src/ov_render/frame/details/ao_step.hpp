// This file defines the frame's ambient occlusion step: what the AO passes (`passes/shadow/gtao.hpp`) read of
// the renderer, and their recording over the renderer's targets and pipelines.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/passes/shadow/ao.hpp"
#include "ov_render/passes/shadow/gtao.hpp"

namespace ov_render {

struct Renderer;

namespace gtao {

// The renderer's AO context: its device, queue, timer, the upscale chain's AO targets, layouts and block, the
// scene size, the quality's slices, the views' jitter phases and the frame counter.
AoContext ao_context(Renderer& renderer);

// `frame_values` and `record_ao` over the renderer's context and its AO pipelines (made with the renderer).
ao::Frame frame_values(Renderer& renderer, const FrameInput& input);
void record_ao(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameInput& input);

}  // namespace gtao
}  // namespace ov_render
