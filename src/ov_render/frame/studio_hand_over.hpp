// This file hands out the studio's share of the renderer (`studio_hand_over`) to the portraits' painter.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/studio/hand_over.hpp"

namespace ov_render {

// The studio this frame: the figures' hand-over (pipelines made on first use) and the queue of studio records.
studio::HandOver studio_hand_over(Renderer& renderer);

}  // namespace ov_render
