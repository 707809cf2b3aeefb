/*
 * Hands the motion pass a context of the renderer's handles and a callback that draws moving
 * things into the pass while it is open. The callback draws figures first, then placed models,
 * then ground cover, and skips a group whose resources or pipeline are absent.
 */
#include "ov_render/frame/details/velocity_step.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/ground/cover.hpp"
#include "ov_render/passes/models/draws.hpp"

#include <array>
#include <cstdint>

namespace ov_render::post {

VelocityContext velocity_context(Renderer& renderer) {
  // The timer is a pointer into the renderer, null when there is none, so a context must not
  // outlive the renderer's timer.
  return {.device = renderer.device,
          .timer = renderer.timer ? &*renderer.timer : nullptr,
          .velocity = renderer.velocity_view,
          .depth = renderer.depth_view,
          .frame_view_layout = renderer.frame_view_layout,
          .frame_view_group = renderer.views.frame_view_group,
          .velocity_depth_layout = renderer.chain.velocity_depth_layout,
          .velocity_depth = renderer.chain.velocity_depth,
          .scene_size = renderer.scene_size()};
}

void record_velocity(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  // The context as first argument selects the pass's own overload, so this is no recursion.
  record_velocity(velocity_context(renderer), renderer.velocity_pipeline, encoder,
                  [&renderer](ov_gpu::RenderPass& pass) {
                    if (renderer.figures.resources) {
                      constexpr std::array<std::uint8_t, 1> kCamera{0};
                      figures::draw_motion(renderer.figures, pass, kCamera);
                    }
                    // Placed models that move (carts, boats' fittings, swinging doors) over the camera's motion:
                    // only where their depth won, so a model behind a figure leaves the figure's motion.
                    if (renderer.models) models::draw_velocity(*renderer.models, pass);
                    // The tests run left to right: the world must be ready before `passes()` is
                    // read, and the pipeline must be present before it is dereferenced below.
                    if (renderer.world.ready() && renderer.world.passes().cover.velocity) {
                      const cover::CoverPass& plants = renderer.world.passes().cover;
                      cover::draw(pass, plants, *plants.velocity, plants.wind_then_and_now);
                    }
                  });
}

}  // namespace ov_render::post
