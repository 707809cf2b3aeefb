// This file defines the recording of the own frame generation's GPU work over `FramegenResources`:
//
//   prepare       (main thread, per real frame)  dilated motion, nearest depth and the depth scattered to
//                                                 where each pixel was in the previous frame
//   luma pyramid  (worker)                        the slot's packed luminance, seven mips
//   flow          (worker)                        block matching from the coarsest level to level 1, each
//                                                 level filtered and scaled into the next; level 0 is the
//                                                 scaled level 1, filtered
//   made frame k  (worker)                        game vectors and flow scattered to the made frame's time,
//                                                 disocclusion, interpolation and the inpainting pyramid
//   present       (worker, or main thread offscreen) the made frame or the real picture with the interface
//                                                 laid over it, into a surface texture
//
// Motion vectors point from a pixel's place in the current frame to its place in the previous one, in texture
// units; depth is reversed (larger is nearer).
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/passes/post/framegen/resources.hpp"
#include "ov_render/core/timing.hpp"

#include <cstdint>
#include <optional>

namespace ov_render::framegen {

// Clears slot s's previous-depth buffer, then the compute pass "framegen prepare" (in the timing scope of that
// name when a timer is given). Nothing when the slot has no prepare group (no scene depth or velocity given).
void record_prepare(ov_gpu::CommandEncoder& encoder, const FramegenResources& resources, std::uint32_t slot,
                    timing::GpuTimer* timer = nullptr);

// Mip 0 of slot s's luma from its hud-less picture, then mips 1..6, one render pass each. A slot above 2 stops
// the program.
void luma_pyramid(ov_gpu::CommandEncoder& encoder, const FramegenResources& resources, std::uint32_t slot,
                  timing::GpuTimer* timer = nullptr);

// The compute pass "framegen flow" from slot (s + 2) mod 3 to slot s.
void record_flow(ov_gpu::CommandEncoder& encoder, const FramegenResources& resources, std::uint32_t slot);

// Writes made-frame uniform k: the template with t, the camera's near plane and half-field tangent and the
// consecutive count. One counted queue write.
void write_frame_uniform(const ov_gpu::Queue& queue, const FramegenResources& resources, std::uint32_t made,
                         float t, float near_plane, float half_fov_tangent, std::uint32_t consecutive);

// Made frame k of slot s (k below n, else the program stops): the accumulation buffers cleared, then the
// passes "framegen vectors", "framegen pyramid", "framegen interpolate" and "framegen inpainting".
void made_frame(ov_gpu::CommandEncoder& encoder, const FramegenResources& resources, std::uint32_t slot,
                std::uint32_t made);

// The present blit: one render pass "framegen present" into `target` (a view in the pipelines' surface format)
// drawing made frame `made` of slot s, or the slot's real picture when none, with the interface over it.
void present(ov_gpu::CommandEncoder& encoder, const FramegenResources& resources, const ov_gpu::TextureView& target,
             std::uint32_t slot, std::optional<std::uint32_t> made);

}  // namespace ov_render::framegen
