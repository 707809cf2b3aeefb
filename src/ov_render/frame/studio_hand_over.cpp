/*
 * Joins the figures' hand-over and the renderer's queue of studio records for the portraits'
 * painter.
 */
#include "ov_render/frame/studio_hand_over.hpp"

#include "ov_render/frame/figures_hand_over.hpp"
#include "ov_render/frame/details/renderer.hpp"

namespace ov_render {

studio::HandOver studio_hand_over(Renderer& renderer) {
  return {.figures = figures_hand_over(renderer), .records = renderer.studio_records};
}

}  // namespace ov_render
