// This file defines how the renderer hands its models and figures to the presenters of moving groups on the
// water (`face/models/moving.hpp`), every frame; both records stay made on first use.
#pragma once

#include "ov_render/face/models/moving.hpp"
#include "ov_render/face/renderer/fwd.hpp"

namespace ov_render {

// A record for the step, empty (with the storage the last one left), saying whether the model record is made.
models::MovingHandOver moving_hand_over(Renderer& renderer);

// The moving groups' prepare step, right after the presenter: the figures handed back to the renderer
// (`prepare_handed_figures`), the hull shape and the hulls handed (`HullsHanded`)
// into the water's hull mask (with the world passes not installed nothing is written there), then the models'
// record (`prepare_models`: the model record made when a slot is written, the slots written, the changes added,
// the group edits applied while the model record is made); then the record is emptied and its storage kept for
// the next step's.
void prepare_moving(Renderer& renderer, models::MovingHandOver& handed);

}  // namespace ov_render
