// This file defines the upscaler's side of the frame: the configuration step `vendor_upscale`, which the
// upscale chain calls after the render size changed to keep the vendor upscaler (when one is chosen) in step
// with the render and display sizes, and `record_output_path`, which takes the graded frame to the output.
//
// No vendor upscaler runs on this platform and the own temporal upscaler's passes are not recorded yet, so the
// path is one of two: the anti-aliasing blend straight into the output, or, while the render size differs from
// the display size, the blend into the "scaled picture" followed by "upscale" to the display size.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/output.hpp"

namespace ov_render {
struct Renderer;
}

namespace ov_render::upscaler {

// Reconfigures the upscaler for the renderer's current sizes; `keep_temporal` keeps the own temporal state.
void vendor_upscale(Renderer& renderer, bool keep_temporal);

// The passes after the grade: "smaa" (three) into the output's main view, or into the scaled picture and then
// "upscale" into the output's linear view. Nothing while the renderer holds no post targets.
void record_output_path(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameTarget& target);

}  // namespace ov_render::upscaler
