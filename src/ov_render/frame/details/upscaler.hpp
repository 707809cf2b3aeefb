// This file defines the upscaler's side of the frame: the configuration step `vendor_upscale`, which the
// upscale chain calls after the render size changed (and the frame after a failed or empty vendor run) to
// keep the chosen upscaler in step with the render and display sizes, and `record_output_path`, which takes
// the graded frame to the output.
//
// The path, recorded right after the grade:
//
//   no upscaler set up               "smaa" (three) into the output, or into the "scaled picture" followed by
//                                    "upscale" while the render size differs from the display size
//   a vendor upscaler                an empty "vendor upscaler" pass for its timing, the vendor's evaluation,
//                                    a mid-frame submission of its command buffer, then "vendor blit"; a
//                                    failed or empty evaluation reconfigures and takes the next row
//   the own temporal upscaler        "reconstruct", "shading change", "reactivity", "accumulate", "sharpen"
//
// Which upscaler is set up is the renderer's chosen kind (`ChainState::upscaler`, none while no kind is
// chosen) through `upscaler::configure`; no vendor upscaler runs on this platform.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/output.hpp"
#include "ov_render/face/renderer/frame_input.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace ov_render {
struct Renderer;
}

namespace ov_render::upscaler {

// The "vendor blit" text: the shared `rcas` piece and the blit.
std::string_view blit_shader_text();

// The vendor blit's objects, made when a vendor kind is first set up: layout "vendor blit" (0 the vendor
// output, texel loads; 1 uniform `Blit`), its 16-byte buffer, the pipeline for the output's linear form, and
// the last sharpness written (none yet).
struct Blit {
  ov_gpu::BindGroupLayout layout;
  ov_gpu::Buffer uniform;
  ov_gpu::RenderPipeline pipeline;
  ov_gpu::TextureFormat format = ov_gpu::TextureFormat::Undefined;
  std::optional<float> written;
};
Blit make_blit(const ov_gpu::Device& device, ov_gpu::TextureFormat linear_format);

// The `Blit` block: (sharpness, 0, 0, 0).
std::array<std::byte, 16> blit_bytes(float sharpness);

// Reconfigures the upscaler for the renderer's current sizes and chosen kind; `keep_temporal` keeps the own
// temporal state while it stays enabled. Sets the jitter period (0 while neither upscaler runs) and the
// main view's texture mip bias: log2(render width / display width), 0 above a render scale of 1 or while
// no kind is chosen.
void vendor_upscale(Renderer& renderer, bool keep_temporal);

// The passes after the grade (see above). Nothing while the renderer holds no post targets. `input` gives
// the near distance and nothing else (0.1 without one); the history reset is the main view's camera cut.
void record_output_path(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameTarget& target,
                        const FrameInput* input = nullptr);

}  // namespace ov_render::upscaler
