/*
 * Pairs the figures' hand-over with an empty list of studio records, then queues the filled
 * records behind those already waiting.
 */
#include "ov_render/face/studio.hpp"

#include "ov_render/face/figures.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <utility>

namespace ov_render {

studio::HandOver studio_hand_over(Renderer& renderer) {
  return {.figures = figures_hand_over(renderer), .records = {}};
}

void prepare_studio(Renderer& renderer, studio::HandOver& handed) {
  prepare_handed_figures(renderer, handed.figures);
  for (studio::StudioRecord& record : handed.records) renderer.studio_records.push_back(std::move(record));
  // Drops the moved-from records, so they cannot be queued again.
  handed.records.clear();
}

}  // namespace ov_render
