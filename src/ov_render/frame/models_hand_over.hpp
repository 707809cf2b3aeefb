// This file defines how the renderer hands its model record to the models presenters
// (`passes/models/hand_over.hpp`) once the record is made, and the edits of its instance groups the other
// presenters hand over (`passes/models/group_edits.hpp`) with the step that applies them.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/models/group_edits.hpp"
#include "ov_render/passes/models/hand_over.hpp"

#include <optional>

namespace ov_render {

// Makes the renderer's model record (with the hi-Z record) when it is not made yet, at the land's detail
// (`ground_detail`: a software rasteriser's models take the lean light).
void make_models(Renderer& renderer);

// The renderer's model record with its change count and its group edits; none before the record is made
// (`make_models`), which this never does. Borrows the renderer for as long as the hand-over lives.
std::optional<models::HandOver> models_hand_over(Renderer& renderer);

// The edits of the model groups handed this frame; none before the record is made.
models::GroupEdits* model_group_edits(Renderer& renderer);
// Applies the group edits handed since the last call to the model record's groups, in their order, and
// empties them; nothing is applied before the record is made. The frame sync calls it right after each step
// that hands edits, so the groups are as those steps left them before the next step reads the model table.
void prepare_model_groups(Renderer& renderer);

}  // namespace ov_render
