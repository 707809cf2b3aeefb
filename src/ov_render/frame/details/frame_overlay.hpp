// This file defines the interface's place in a frame: after the output path (world frames) or the clear
// (interface frames), the quads queued for the frame in `Renderer::overlay_quads` are drawn over the frame's
// target through its linear view, interface colours blending as stored. The overlay's GPU state is made
// when quads are first queued; a frame without quads records nothing.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/core/output.hpp"
#include "ov_render/passes/overlay/pass.hpp"

#include <cstddef>

namespace ov_render {
struct Renderer;
}

namespace ov_render::overlay {

// The renderer's overlay state, made (or made anew) for the linear form of the output format, with the
// pictures the presenters queued written into it.
OverlayState& renderer_overlay(Renderer& renderer);

// Records "overlay" (within its timing scope) when quads are queued; gives the number of quads drawn.
std::size_t record_overlay(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameTarget& target);

}  // namespace ov_render::overlay
