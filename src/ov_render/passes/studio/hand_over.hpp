// This file defines what the portraits' painter is handed of the studio (`HandOver`): the figures' hand-over,
// through which it queues the sheets its records draw (the pipelines made on first use, so that a frame without
// portraits builds no figure pipelines), and the queue of studio records the studio passes draw, oldest first.
#pragma once

#include "ov_render/passes/figures/hand_over.hpp"
#include "ov_render/passes/studio/records.hpp"

#include <deque>

namespace ov_render::studio {

// The studio as the portraits reach it, borrowed for one frame.
struct HandOver {
  figures::HandOver figures;         // the figure sheets and their shapes
  std::deque<StudioRecord>& records;  // waiting for the studio passes, oldest first
};

}  // namespace ov_render::studio
