// This file defines the window-less frame generation's picture: with no worker to present, the renderer shows
// the current slot's real picture, with its interface, in its offscreen target.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/passes/post/framegen/state.hpp"

namespace ov_render::framegen {

// The present blit of the current slot's real picture into `target` (a view in the pipelines' format);
// nothing before the pipelines, the resources and a current slot exist. False when nothing was drawn.
bool show_offscreen(const FramegenState& state, ov_gpu::CommandEncoder& encoder, const ov_gpu::TextureView& target);

}  // namespace ov_render::framegen
