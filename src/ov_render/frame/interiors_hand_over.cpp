#include "ov_render/frame/interiors_hand_over.hpp"

#include "ov_render/frame/frame_models.hpp"
#include "ov_render/frame/renderer.hpp"

namespace ov_render {

std::optional<models::InteriorsHandOver> interiors_hand_over(Renderer& renderer) {
  if (!renderer.world.ready()) return std::nullopt;
  return models::InteriorsHandOver{.queue = renderer.queue,
                                   .models = made_models(renderer),
                                   .model_changes = renderer.model_instance_changes,
                                   .indoors = renderer.views.indoors,
                                   .shelter = renderer.view_state.shelter,
                                   .shown = renderer.world.interiors,
                                   .shown_changes = renderer.world.interior_changes};
}

}  // namespace ov_render
