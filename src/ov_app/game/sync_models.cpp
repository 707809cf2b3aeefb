/*
 * Bundles the renderer's device, queue, model record and change count into one target and runs the
 * models presenter's step on it.
 */
#include "ov_app/game/sync_models.hpp"

namespace ov_app::game {

void sync_models(ov_ecs::World& play_world, ov_render::Renderer& renderer, ov_render::models::Models* models,
                 const models::ImpostorBake* bake) {
  if (models == nullptr) return;
  models::ModelTarget target{renderer.device, renderer.queue, *models, renderer.model_instance_changes, bake};
  models::sync_models(play_world, target);
}

}  // namespace ov_app::game
