// This file defines how the renderer takes the interiors presenter's record
// (`face/models/interiors.hpp`): made only while the world passes are installed.
#pragma once

#include "ov_render/face/models/interiors.hpp"
#include "ov_render/face/renderer/fwd.hpp"

#include <optional>

namespace ov_render {

// An empty record for the interiors presenter, saying whether the model record is made; none until the world
// passes are ready (`Renderer::world_ready`).
std::optional<models::InteriorsHandOver> interiors_hand_over(const Renderer& renderer);

// The interiors' prepare step, right after the presenter: the record's group edits applied in their order
// (dropped without a model record) and its changes added to the casters' generation; a light block handed
// written whole to the "indoors" buffer (no write without one); the shelter rows handed into the view; the
// shown list handed made the world passes' when it differs from theirs, raising their count of changes. The
// record is emptied.
void prepare_interiors(Renderer& renderer, models::InteriorsHandOver& handed);

}  // namespace ov_render
