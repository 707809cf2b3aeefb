// This file defines how the models presenters' records (`face/models/hand_over.hpp`) reach the renderer's model
// record once it is made, and the step that applies the edits of its instance groups the other presenters hand
// over (`face/models/group_edits.hpp`).
#pragma once

#include "ov_render/face/models/group_edits.hpp"
#include "ov_render/face/models/hand_over.hpp"
#include "ov_render/face/models/instances.hpp"
#include "ov_render/face/models/interiors.hpp"
#include "ov_render/face/models/interiors_makers.hpp"
#include "ov_render/face/models/moving.hpp"
#include "ov_render/face/models/moving_makers.hpp"
#include "ov_render/face/models/seed_pick.hpp"
#include "ov_render/face/models/slot_records.hpp"
#include "ov_render/face/renderer/fwd.hpp"

namespace ov_render {

// Makes the renderer's model record (with the hi-Z record) when it is not made yet, at the land's detail
// (`ground_detail`: a software rasteriser's models take the lean light).
void make_models(Renderer& renderer);
// Whether the model record is made (`make_models`, or a prepare step that had a slot to write).
bool models_made(const Renderer& renderer);
// The models presenters' prepare step: makes the model record when the step writes a slot and it is not made
// yet, writes and empties the slots in their order (with the impostor bake of the record's own pipelines when the
// step asks for it), adds the step's changes to the renderer's change count and applies its group edits; then
// empties the record. Without the model record (and nothing to write) the edits are dropped.
void prepare_models(Renderer& renderer, models::HandOver& handed);
// Applies the group edits handed to the model record's groups, in their order, and empties them; without the
// model record they are dropped (a presenter hands edits only once `models_made`). The record is the frame
// sync's, kept between frames for its storage: the moving groups' instance lists go to its `spare`, so that
// the next frame's copies allocate nothing. The frame sync calls it right after each step that hands edits,
// so the groups are as those steps left them before the next step reads the model table.
void prepare_model_groups(Renderer& renderer, models::GroupEdits& handed);

}  // namespace ov_render
