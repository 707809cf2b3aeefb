#include "ov_render/frame/figures_hand_over.hpp"

#include "ov_render/frame/figure_steps.hpp"
#include "ov_render/frame/renderer.hpp"

namespace ov_render {

figures::HandOver figures_hand_over(Renderer& renderer) {
  return {.device = renderer.device,
          .queue = renderer.queue,
          .record = renderer.figures,
          .made = [&renderer]() -> figures::Figures& { return figures::renderer_figures(renderer); }};
}

}  // namespace ov_render
