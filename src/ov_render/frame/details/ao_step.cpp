/*
 * Gathers what the ambient occlusion passes need from the renderer into a context built anew for
 * each call, then hands it to the overloads that take a context.
 */
#include "ov_render/frame/details/ao_step.hpp"

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render::gtao {

AoContext ao_context(Renderer& renderer) {
  // Timer and targets are null when the renderer has none; otherwise they point at objects it
  // still holds, so the context must not outlive them.
  return {.device = renderer.device,
          .queue = renderer.queue,
          .timer = renderer.timer ? &*renderer.timer : nullptr,
          .targets = renderer.chain.ao ? &*renderer.chain.ao : nullptr,
          .layouts = renderer.chain.ao_layouts,
          .uniform = renderer.chain.ao_uniform,
          .scene_size = renderer.scene_size(),
          .slices = renderer.quality.ao_slices,
          .jitter_phases = renderer.view_state.jitter_phases,
          .frame_counter = renderer.frame_counter};
}

ao::Frame frame_values(Renderer& renderer, const FrameInput& input) {
  // The AoContext argument selects the other overload, so this does not call itself.
  return frame_values(ao_context(renderer), input);
}

void record_ao(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameInput& input) {
  record_ao(ao_context(renderer), renderer.gtao, encoder, input);
}

}  // namespace ov_render::gtao
