// This file defines what the figure presenters are handed of the renderer each frame: the device and queue
// their sheets are uploaded with and the figure record whose lists they fill. The record's pipelines are made
// on first use, so that a renderer that never draws a figure never compiles the figure shader: the hand-over
// holds the record as it stands and the maker. The renderer makes it (`frame/figures_hand_over.hpp`).
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/passes/figures/figures.hpp"

#include <functional>

namespace ov_render::figures {

// By reference for one step.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  // The figure record as it stands: `resources` is empty until `made` first ran.
  Figures& record;
  // Makes the pipelines on first use (the figures then join the sun-shadow casters) and gives the record.
  std::function<Figures&()> made;
};

}  // namespace ov_render::figures
