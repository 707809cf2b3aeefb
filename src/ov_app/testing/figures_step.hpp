// This file defines `sync_figures_span`, the frame sync's span "sync figures" as tests and the offscreen tools
// run it over a whole renderer: the world's figures handed over (`people::hand_over_figures`), then the
// portraits (`game::paint_portraits`), in the frame sync's order.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/frame/fwd.hpp"

namespace ov_app::testing {

void sync_figures_span(ov_ecs::World& play_world, ov_render::Renderer& renderer);

}  // namespace ov_app::testing
