/*
 * Gathers the display size, both scales and whether the GPU is a software one into one record.
 */
#include "ov_render/face/view.hpp"

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render {

ViewHandOver view_hand_over(const Renderer& renderer) {
  return {.display = renderer.display_size(),
          .render_scale = renderer.render_scale,
          .dynamic_scale = renderer.dynamic_scale,
          .software = renderer.software()};
}

}  // namespace ov_render
