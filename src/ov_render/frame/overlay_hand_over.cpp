#include "ov_render/frame/overlay_hand_over.hpp"

#include "ov_render/frame/renderer.hpp"

namespace ov_render {

overlay::HandOver overlay_hand_over(Renderer& renderer) {
  return {.device = renderer.device,
          .queue = renderer.queue,
          .quads = renderer.overlay_quads,
          .state = renderer.overlay ? &*renderer.overlay : nullptr,
          .screen = renderer.display_size()};
}

}  // namespace ov_render
