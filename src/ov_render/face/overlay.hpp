// This file defines how the renderer hands the interface's presenters their overlay record
// (`face/overlay/hand_over.hpp`) and takes it back in the overlay's prepare step.
#pragma once

#include "ov_render/face/overlay/advance.hpp"
#include "ov_render/face/overlay/atlas.hpp"
#include "ov_render/face/overlay/hand_over.hpp"
#include "ov_render/face/overlay/quads.hpp"
#include "ov_render/face/renderer/fwd.hpp"

namespace ov_render {

// A record for this frame: no quads yet (with the storage of a list the renderer is done with), whether the
// overlay's GPU state is made, which pictures count as held (held by the overlay, or waiting to go up), and the
// display size.
overlay::HandOver overlay_hand_over(Renderer& renderer);

// The overlay's prepare step, right after the presenters: their quads join the frame's list behind any already
// there, their picture writes the queue behind what still waits (written before the studio and overlay passes
// read the overlay); the record is emptied and its list's storage kept for the next hand-over.
void prepare_overlay(Renderer& renderer, overlay::HandOver& handed);

}  // namespace ov_render
