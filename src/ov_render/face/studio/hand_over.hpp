// This file defines what the portraits' painter is handed of the studio (`HandOver`): the figures' hand-over,
// through which it queues the sheets its records draw (the pipelines made on first use, so that a frame without
// portraits builds no figure pipelines), and the painter's own list of the studio records it queues this frame,
// which the renderer's prepare step (`face/studio.hpp`: `prepare_studio`) puts behind the ones the
// studio passes have still to draw.
#pragma once

#include "ov_render/face/figures/hand_over.hpp"
#include "ov_render/face/studio/records.hpp"

#include <vector>

namespace ov_render::studio {

// The studio as the portraits reach it, for one frame.
struct HandOver {
  figures::HandOver figures;         // the figure sheets and their shapes
  std::vector<StudioRecord> records;  // queued this frame, oldest first
};

}  // namespace ov_render::studio
