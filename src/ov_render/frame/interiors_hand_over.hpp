// This file defines how the renderer hands the interiors presenter its share
// (`passes/models/interiors_hand_over.hpp`): only while the world passes are installed.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/models/interiors_hand_over.hpp"

#include <optional>

namespace ov_render {

// The interiors' share of the renderer; none until the world passes are ready (`Renderer::world_ready`).
// Borrows the renderer for as long as the hand-over lives.
std::optional<models::InteriorsHandOver> interiors_hand_over(Renderer& renderer);

// The interiors' prepare step: the group edits handed applied (`prepare_model_groups`), then a light block
// handed this frame (`InteriorsHandOver::indoors`) written whole to the "indoors" buffer, the slot emptied;
// no write without one.
void prepare_interiors(Renderer& renderer);

}  // namespace ov_render
