// This file defines how the renderer hands its model record to the models presenters
// (`passes/models/hand_over.hpp`), once the record is made.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/models/hand_over.hpp"

#include <optional>

namespace ov_render {

// The renderer's model record, made (with the hi-Z record) the first time it is asked for, at the land's
// detail (`ground_detail`: a software rasteriser's models take the lean light).
models::Models& renderer_models(Renderer& renderer);
// The model record once made; none before (nothing is made here).
models::Models* made_models(Renderer& renderer);

// The renderer's model record with its change count; none before the record is made
// (`renderer_models`), which this never does. Borrows the renderer for as long as the hand-over lives.
std::optional<models::HandOver> models_hand_over(Renderer& renderer);

}  // namespace ov_render
