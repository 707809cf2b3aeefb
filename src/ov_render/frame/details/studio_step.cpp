/*
 * Portraits reach the screen in two stages joined by `studio_planned`. Planning pushes the figures
 * of the front records into the frame's figure lists and leaves their count there; the pass step
 * later takes that count and records passes for as many records. Only the count is carried over,
 * so the queue's front must stay unchanged in between.
 */
#include "ov_render/frame/details/studio_step.hpp"

#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_overlay.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace ov_render::studio {

void plan_studio(Renderer& renderer) {
  // Zeroed before the early return, so an empty queue can't leave an earlier plan's count for the
  // passes.
  renderer.studio_planned = 0;
  if (renderer.studio_records.empty()) return;
  figures::Figures& drawn = figures::renderer_figures(renderer);
  const std::size_t count = std::min(renderer.studio_records.size(), kStudioSlots);
  std::vector<const StudioRecord*> records;
  for (std::size_t i = 0; i < count; ++i) records.push_back(&renderer.studio_records[i]);
  plan_studio(drawn.frame, records);
  renderer.studio_planned = count;
}

void prepare_alone(Renderer& renderer) {
  if (renderer.studio_records.empty()) return;
  // Cutting has to come before planning, or it would drop the portraits' own figures.
  figures::clear_figures(figures::renderer_figures(renderer).frame);
  plan_studio(renderer);
  figures::PlanView view;
  view.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  view.origin = renderer.figures.frame.last_origin.value_or(std::array<double, 3>{});
  figures::prepare_figures(renderer, view);
}

StudioTally studio_and_overlay(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  // Taking the count also zeroes it: a second call without a new plan returns an empty tally.
  const std::size_t planned = std::exchange(renderer.studio_planned, 0);
  if (planned == 0 || renderer.studio_records.empty()) return {};
  const figures::Figures& drawn = renderer.figures;
  overlay::OverlayState& layers = overlay::renderer_overlay(renderer);
  const StudioContext context{.device = renderer.device,
                              .queue = renderer.queue,
                              .view_group = [&renderer](const ov_gpu::Buffer& view, const ov_gpu::Buffer& indoors) {
                                return frame_view_group(renderer, renderer.frame_view_layout, view, indoors);
                              }};
  return studio_and_overlay(context, renderer.studio_records, planned, renderer.studio_passes, drawn, layers, encoder);
}

}  // namespace ov_render::studio
