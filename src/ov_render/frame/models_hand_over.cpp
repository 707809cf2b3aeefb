/*
 * Gives out the model record with the renderer's own change count and edit list, and applies that
 * list on request. Edits gather in the shared `model_edits` until `prepare_model_groups` runs.
 */
#include "ov_render/frame/models_hand_over.hpp"

#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/models/groups.hpp"

namespace ov_render {

void make_models(Renderer& renderer) { renderer_models(renderer); }

std::optional<models::HandOver> models_hand_over(Renderer& renderer) {
  if (!renderer.models) return std::nullopt;
  return models::HandOver{.models = *renderer.models,
                          .instance_changes = renderer.model_instance_changes,
                          .groups = renderer.model_edits};
}

models::GroupEdits* model_group_edits(Renderer& renderer) { return renderer.models ? &renderer.model_edits : nullptr; }

void prepare_model_groups(Renderer& renderer) {
  if (renderer.models) {
    models::apply_group_edits(renderer.models->state.groups, renderer.models->state.table, renderer.model_edits);
  }
  // Cleared outside the check, so edits queued before the record exists are dropped, not applied
  // once it is made.
  renderer.model_edits.edits.clear();
}

}  // namespace ov_render
