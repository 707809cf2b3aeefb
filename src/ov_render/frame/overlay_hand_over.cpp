#include "ov_render/frame/overlay_hand_over.hpp"

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render {

overlay::HandOver overlay_hand_over(Renderer& renderer) {
  // What the overlay holds, and what still waits to go up into it, counts as held.
  overlay::PictureUploads& uploads = renderer.overlay_uploads;
  uploads.loaded = renderer.overlay ? renderer.overlay->loaded : std::array<bool, 2>{};
  for (const overlay::PictureWrite& w : uploads.writes) {
    if (w.picture < uploads.loaded.size()) uploads.loaded[w.picture] = true;
  }
  return {.quads = renderer.overlay_quads,
          .uploads = uploads,
          .made = renderer.overlay.has_value(),
          .screen = renderer.display_size()};
}

}  // namespace ov_render
