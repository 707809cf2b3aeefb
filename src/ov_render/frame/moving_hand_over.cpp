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
  Renderer* owner = &renderer;
  return models::MovingHandOver{
      .models = renderer.models,
      .make_models = [owner]() -> models::Models& { return renderer_models(*owner); },
      .model_changes = renderer.model_instance_changes,
      .figures = figures_hand_over(renderer),
      .hulls = renderer.world.hulls_handed,
      .groups = renderer.model_edits,
  };
}

void prepare_moving(Renderer& renderer) {
  models::HullsHanded& handed = renderer.world.hulls_handed;
  if (renderer.world.ready()) {
    hull_mask::HullMaskPass& pass = renderer.world.passes().hull_mask;
    if (handed.shape) hull_mask::set_shape(pass, renderer.device, renderer.queue, *handed.shape);
    if (handed.hulls) {
      hull_mask::set_hulls(pass, renderer.device, renderer.queue, *handed.hulls,
                           static_cast<std::uint32_t>(handed.hulls->size()));
    }
  }
  handed.shape.reset();
  handed.hulls.reset();
  prepare_model_groups(renderer);
}

}  // namespace ov_render
