/*
 * Lends the renderer's figure lists, sheet queue and wish by reference, counting a wish for the
 * pipelines as already made.
 */
#include "ov_render/frame/figures_hand_over.hpp"

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render {

figures::HandOver figures_hand_over(Renderer& renderer) {
  figures::Figures& record = renderer.figures;
  return {.frame = record.frame,
          .sheets = record.waiting,
          .wanted = record.wanted,
          .made = record.resources.has_value() || record.wanted};
}

}  // namespace ov_render
