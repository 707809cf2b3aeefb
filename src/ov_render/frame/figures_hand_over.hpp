// This file defines how the renderer hands its figure lists and sheet queue to the figure presenters
// (`passes/figures/hand_over.hpp`), every frame; the record's pipelines stay made on first use.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/figures/hand_over.hpp"

namespace ov_render {

// The renderer's figures as the presenters fill them; what they ask for is made in the renderer's next figure
// step (`figures::take_figures`). Borrows the renderer for as long as the hand-over lives.
figures::HandOver figures_hand_over(Renderer& renderer);

}  // namespace ov_render
