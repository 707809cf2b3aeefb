/*
 * Builds the moving groups' hand-over from the renderer's moving-model record and hull slot, and
 * later applies what those hold: hull mask, then models, then the shared group edits.
 */
#include "ov_render/frame/moving_hand_over.hpp"

#include "ov_render/frame/figures_hand_over.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/frame/models_hand_over.hpp"
#include "ov_render/passes/water/hull_mask.hpp"

#include <cstdint>

namespace ov_render {

models::MovingHandOver moving_hand_over(Renderer& renderer) {
  return models::MovingHandOver{
      .models_made = renderer.models.has_value(),
      .models = renderer.moving_models,
      .figures = figures_hand_over(renderer),
      .hulls = renderer.world.hulls_handed,
  };
}

void prepare_moving(Renderer& renderer) {
  models::HullsHanded& handed = renderer.world.hulls_handed;
  // The pass is reached only once the world is ready.
  if (renderer.world.ready()) {
    hull_mask::HullMaskPass& pass = renderer.world.passes().hull_mask;
    if (handed.shape) hull_mask::set_shape(pass, renderer.device, renderer.queue, *handed.shape);
    if (handed.hulls) {
      hull_mask::set_hulls(pass, renderer.device, renderer.queue, *handed.hulls,
                           static_cast<std::uint32_t>(handed.hulls->size()));
    }
  }
  // Reset whether or not the world was ready, so hulls handed too early are dropped and do not
  // wait for the passes.
  handed.shape.reset();
  handed.hulls.reset();
  // Runs before the shared edits because a slot written here may make the model record, without
  // which the next call would drop them.
  prepare_models(renderer, renderer.moving_models);
  prepare_model_groups(renderer);
}

}  // namespace ov_render
