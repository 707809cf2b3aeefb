/*
 * Hands the world's figures to the renderer, then paints the portraits into a studio hand-over,
 * which is prepared last, once the portraits are in it.
 */
#include "ov_app/testing/figures_step.hpp"

#include "ov_app/game/sync_portraits.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_render/face/studio.hpp"

namespace ov_app::testing {

void sync_figures_span(ov_ecs::World& play_world, ov_render::Renderer& renderer) {
  people::hand_over_figures(play_world, LentFigures(renderer));
  ov_render::studio::HandOver studio = ov_render::studio_hand_over(renderer);
  game::paint_portraits(play_world, studio);
  ov_render::prepare_studio(renderer, studio);
}

}  // namespace ov_app::testing
