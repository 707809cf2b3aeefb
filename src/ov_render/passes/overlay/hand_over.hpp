// This file defines what the interface's presenters are handed of the overlay each frame (`HandOver`): the
// device and queue for the atlas pictures and the layers, the frame's quad list they draw into, the overlay's GPU
// state once it is made, and the screen size in pixels.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/passes/overlay/pass.hpp"
#include "ov_render/passes/overlay/quads.hpp"

#include <cstdint>
#include <utility>

namespace ov_render::overlay {

// The overlay as the interface's presenters reach it, borrowed for one frame.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  QuadList& quads;                                // the quads queued for this frame
  OverlayState* state = nullptr;                  // none until quads are first queued
  std::pair<std::uint32_t, std::uint32_t> screen;  // the display size, pixels
};

}  // namespace ov_render::overlay
