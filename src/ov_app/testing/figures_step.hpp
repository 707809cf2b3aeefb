// This file defines `sync_figures_span`, the frame sync's span "sync figures" as tests and the offscreen tools
// run it over a whole renderer: the world's figures handed over (`people::hand_over_figures`), then the
// portraits (`game::paint_portraits`), in the frame sync's order; and `LentFigures`, the figures' hand-over
// around one presenter's call, as the frame sync makes it and takes it back.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/face/renderer.hpp"

namespace ov_app::testing {

// The renderer's figures lent to a presenter for as long as this lives (a temporary: to the end of the
// expression that calls the presenter), then taken back by the figures' prepare step. One at a time.
//
//   people::push_people(world, LentFigures(renderer));
class LentFigures {
 public:
  explicit LentFigures(ov_render::Renderer& renderer)
      : renderer_(renderer), handed_(ov_render::figures_hand_over(renderer)) {}
  LentFigures(const LentFigures&) = delete;
  LentFigures& operator=(const LentFigures&) = delete;
  ~LentFigures() { ov_render::prepare_handed_figures(renderer_, handed_); }

  // NOLINTNEXTLINE(google-explicit-constructor): passed where a presenter takes the hand-over itself
  operator ov_render::figures::HandOver&() { return handed_; }

 private:
  ov_render::Renderer& renderer_;
  ov_render::figures::HandOver handed_;
};

void sync_figures_span(ov_ecs::World& play_world, ov_render::Renderer& renderer);

}  // namespace ov_app::testing
