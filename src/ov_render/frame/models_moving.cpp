/*
 * Passes a moving-model record out to a presenter and takes its storage back. `moving_hand_over`
 * moves the spare lists out, leaving the renderer's empty, and `prepare_moving` applies figures,
 * hulls and models before it stores the emptied lists again.
 */
#include "ov_render/face/models/moving_makers.hpp"

#include "ov_render/face/figures.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/passes/water/hull_mask.hpp"

#include <cstdint>
#include <utility>

namespace ov_render {

// `models_made` is a snapshot: a record made by the following prepare step shows only in the next
// hand-over.
models::MovingHandOver moving_hand_over(Renderer& renderer) {
  return models::MovingHandOver{
      .models_made = renderer.models.has_value(),
      .models = std::exchange(renderer.moving_spare, {}),
      .figures = figures_hand_over(renderer),
      .hulls = {},
  };
}

void prepare_moving(Renderer& renderer, models::MovingHandOver& handed) {
  prepare_handed_figures(renderer, handed.figures);
  models::HullsHanded& hulls = handed.hulls;
  if (renderer.world.ready()) {
    hull_mask::HullMaskPass& pass = renderer.world.passes().hull_mask;
    if (hulls.shape) hull_mask::set_shape(pass, renderer.device, renderer.queue, *hulls.shape);
    // An empty list still reaches `set_hulls` with a count of 0, while an absent one leaves the
    // mask's hulls as they were.
    if (hulls.hulls) {
      hull_mask::set_hulls(pass, renderer.device, renderer.queue, *hulls.hulls,
                           static_cast<std::uint32_t>(hulls.hulls->size()));
    }
  }
  hulls.shape.reset();
  hulls.hulls.reset();
  prepare_models(renderer, handed.models);
  // Emptied by `prepare_models`: its lists' storage, and the moving groups' spare instance lists, go to the
  // next step's record.
  renderer.moving_spare = std::exchange(handed.models, {});
}

}  // namespace ov_render
