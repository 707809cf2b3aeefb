#include "ov_render/frame/moving_hand_over.hpp"

#include "ov_render/frame/figure_steps.hpp"
#include "ov_render/frame/frame_models.hpp"
#include "ov_render/frame/renderer.hpp"

namespace ov_render {

models::MovingHandOver moving_hand_over(Renderer& renderer) {
  Renderer* owner = &renderer;
  return models::MovingHandOver{
      .device = renderer.device,
      .queue = renderer.queue,
      .models = renderer.models,
      .make_models = [owner]() -> models::Models& { return renderer_models(*owner); },
      .model_changes = renderer.model_instance_changes,
      .figures = [owner]() -> figures::Figures& { return figures::renderer_figures(*owner); },
  };
}

}  // namespace ov_render
