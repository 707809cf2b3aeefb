// This file defines the post chain as the frame graph records it: `record_chain` writes the chain's uniform
// blocks (only those whose bytes changed), records the bloom chain when the look asks for bloom, then the
// "grade" pass into "graded". The pipelines are made on first use for the output's sRGB format and again when
// it changes (`chain_passes`).
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/passes/post/passes.hpp"

namespace ov_render {
struct Renderer;
}

namespace ov_render::post {

// The renderer's pipelines of the chain, made when first asked for and again for a new sRGB format.
const Passes& chain_passes(Renderer& renderer);

// The haze block of a frame: the frame input's haze with the main view's inverse view-projection, on while
// its amount is above 0, its veil kept only while the sky is hidden.
Haze frame_haze(const FrameInput& input, const View& main_view);

// Records the uniform writes, the bloom chain and the grade for this frame's scene size. Nothing while the
// renderer holds no post targets.
void record_chain(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameInput& input, const View& main_view);

}  // namespace ov_render::post
