// This file defines how the renderer hands its model record to the models presenters
// (`passes/models/hand_over.hpp`), once the record is made.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/models/hand_over.hpp"

#include <optional>

namespace ov_render {

// The renderer's model record with its change count; none before the record is made
// (`renderer_models`), which this never does. Borrows the renderer for as long as the hand-over lives.
std::optional<models::HandOver> models_hand_over(Renderer& renderer);

}  // namespace ov_render
