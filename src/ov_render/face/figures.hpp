// This file defines how the renderer lends its figure lists and sheet queue to the figure presenters
// (`face/figures/hand_over.hpp`), every frame, and takes them back in the figures' prepare step; the
// record's pipelines stay made on first use.
#pragma once

#include "ov_render/face/figures/figures_frame.hpp"
#include "ov_render/face/figures/hand_over.hpp"
#include "ov_render/face/figures/sheet_upload.hpp"
#include "ov_render/face/renderer/fwd.hpp"

namespace ov_render {

// A record for the step holding the renderer's figure lists, waiting sheets and wish for the pipelines, which
// are the presenter's until `prepare_handed_figures` takes them back: the renderer lends them to one presenter
// at a time, and lending them again before they are back stops the program.
figures::HandOver figures_hand_over(Renderer& renderer);

// The figures' prepare step, right after the presenter: the lists it filled become the renderer's frame, the
// sheets it queued wait (behind the earlier ones) for the renderer's next figure step (`figures::take_figures`),
// which makes what was asked for. The record is left empty. Taking back a record that was not lent stops the
// program.
void prepare_handed_figures(Renderer& renderer, figures::HandOver& handed);

}  // namespace ov_render
