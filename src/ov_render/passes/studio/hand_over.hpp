// This file defines what the portraits' painter is handed of the studio (`HandOver`): the device and queue for
// the figure sheets it uploads, the figure record (made on first use, so that a frame without portraits builds no
// figure pipelines), and the queue of studio records the studio passes draw, oldest first.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/studio/studio_and_overlay.hpp"

#include <deque>
#include <functional>

namespace ov_render::studio {

// The studio as the portraits reach it, borrowed for one frame.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  std::function<figures::Figures&()> figures;  // the figure record, made by its first call
  std::deque<StudioRecord>& records;           // waiting for the studio passes, oldest first
};

}  // namespace ov_render::studio
