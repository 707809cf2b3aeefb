/*
 * Applies a presenter's record of model changes to the renderer: slots, then the change count,
 * then group edits. Within a prepare step only a slot to write makes the model record; group edits
 * that find none are dropped.
 */
#include "ov_render/face/models.hpp"

#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/passes/models/slot_upload.hpp"

namespace ov_render {

void make_models(Renderer& renderer) { renderer_models(renderer); }

bool models_made(const Renderer& renderer) { return renderer.models.has_value(); }

void prepare_models(Renderer& renderer, models::HandOver& handed) {
  if (!handed.slots.empty()) {
    models::Models& made = renderer_models(renderer);
    const models::ImpostorBake bake = handed.bake_impostors ? models::impostor_bake(made) : models::ImpostorBake{};
    models::apply_slot_changes(made, handed.slots, handed.bake_impostors ? &bake : nullptr);
  }
  renderer.model_instance_changes += handed.instance_changes;
  // Zeroed so that preparing the same record twice adds its changes once.
  handed.instance_changes = 0;
  // Tested after the slots, because writing the first slot may just have made the record its group
  // edits need.
  if (renderer.models) {
    models::apply_group_edits(renderer.models->state.groups, renderer.models->state.table, handed.groups);
  }
  handed.groups.edits.clear();
}

void prepare_model_groups(Renderer& renderer, models::GroupEdits& handed) {
  if (renderer.models) {
    models::apply_group_edits(renderer.models->state.groups, renderer.models->state.table, handed);
  }
  handed.edits.clear();
}

}  // namespace ov_render
