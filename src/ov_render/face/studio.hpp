// This file hands out the studio's share of the renderer (`studio_hand_over`) to the portraits' painter, and
// takes the records it queued (`prepare_studio`).
#pragma once

#include "ov_render/face/renderer/fwd.hpp"
#include "ov_render/face/studio/hand_over.hpp"
#include "ov_render/face/studio/records.hpp"

namespace ov_render {

// The studio this frame: the figures' hand-over (pipelines made on first use) and an empty list of records.
studio::HandOver studio_hand_over(Renderer& renderer);
// The figures handed back to the renderer (`prepare_handed_figures`), then the records queued, in their order,
// behind those the studio passes have still to draw; the list is emptied.
void prepare_studio(Renderer& renderer, studio::HandOver& handed);

}  // namespace ov_render
