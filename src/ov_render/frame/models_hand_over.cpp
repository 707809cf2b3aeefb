#include "ov_render/frame/models_hand_over.hpp"

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render {

std::optional<models::HandOver> models_hand_over(Renderer& renderer) {
  if (!renderer.models) return std::nullopt;
  return models::HandOver{.models = *renderer.models,
                          .instance_changes = renderer.model_instance_changes};
}

}  // namespace ov_render
