#include "ov_render/frame/moving_hand_over.hpp"

#include "ov_render/frame/figures_hand_over.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/passes/models/groups.hpp"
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
      .groups = renderer.world.groups_handed,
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
  if (renderer.models) {
    models::ModelState& state = renderer.models->state;
    for (const models::GroupHanded& group : renderer.world.groups_handed) {
      if (group.instances) {
        models::set_moving_group(state.groups, state.table, group.key, {0.0f, 0.0f, 0.0f}, *group.instances);
      } else {
        models::remove_moving_group(state.groups, group.key);
      }
    }
  }
  renderer.world.groups_handed.clear();
}

}  // namespace ov_render
