#include "ov_render/frame/studio_hand_over.hpp"

#include "ov_render/frame/figure_steps.hpp"
#include "ov_render/frame/renderer.hpp"

namespace ov_render {

studio::HandOver studio_hand_over(Renderer& renderer) {
  return {.device = renderer.device,
          .queue = renderer.queue,
          .figures = [&renderer]() -> figures::Figures& { return figures::renderer_figures(renderer); },
          .records = renderer.studio_records};
}

}  // namespace ov_render
