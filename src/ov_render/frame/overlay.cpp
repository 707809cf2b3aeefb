#include "ov_render/face/overlay.hpp"

#include "ov_render/frame/details/renderer.hpp"

#include <array>
#include <iterator>
#include <span>
#include <utility>

namespace ov_render {

overlay::HandOver overlay_hand_over(Renderer& renderer) {
  // What the overlay holds, and what still waits to go up into it, counts as held.
  std::array<bool, 2> loaded = renderer.overlay ? renderer.overlay->loaded : std::array<bool, 2>{};
  for (const overlay::PictureWrite& w : renderer.overlay_uploads.writes) {
    if (w.picture < loaded.size()) loaded[w.picture] = true;
  }
  return {.quads = std::exchange(renderer.overlay_spare, {}),
          .uploads = {.writes = {}, .loaded = loaded},
          .made = renderer.overlay.has_value(),
          .screen = renderer.display_size()};
}

void prepare_overlay(Renderer& renderer, overlay::HandOver& handed) {
  overlay::QuadList& frame = renderer.overlay_quads;
  // Nearly every frame the presenters' list is the frame's only one: it is taken whole, and the frame's emptied
  // list kept for the next hand-over.
  if (frame.quads.empty()) std::swap(frame, handed.quads);
  else overlay::append_quads(frame, handed.quads.quads);
  handed.quads.reset();
  renderer.overlay_spare = std::exchange(handed.quads, {});
  std::vector<overlay::PictureWrite>& waiting = renderer.overlay_uploads.writes;
  waiting.insert(waiting.end(), std::make_move_iterator(handed.uploads.writes.begin()),
                 std::make_move_iterator(handed.uploads.writes.end()));
  handed.uploads.writes.clear();
}

}  // namespace ov_render
