// This file defines how the renderer hands its models and figures to the presenters of moving groups on the
// water (`passes/models/moving_hand_over.hpp`), every frame; both records stay made on first use.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/models/moving_hand_over.hpp"

namespace ov_render {

models::MovingHandOver moving_hand_over(Renderer& renderer);

// The moving groups' prepare step: the hull shape and the hulls handed this frame (`HullsHanded`) into the
// water's hull mask (with the world passes not installed nothing is written there), and the group edits handed
// applied to the model record when it is made (`prepare_model_groups`); then both records are emptied.
void prepare_moving(Renderer& renderer);

}  // namespace ov_render
