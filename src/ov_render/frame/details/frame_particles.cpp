/*
 * Records a frame's particle work, creating the particle system on the first frame that has a
 * burst queued. Before recording, it brings the system up to date with the emitter kinds and the
 * current render targets. Whichever early exit is taken, no queued bursts or emit count are left
 * for the next frame.
 */
#include "ov_render/frame/details/frame_particles.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/frame/details/world.hpp"

#include <span>

namespace ov_render {

particle_recording::ParticleGpu particle_gpu(const particles::ParticleSystem& system) {
  return {.step = system.step,
          .bursts = system.bursts,
          .arguments = system.draw_args,
          .compute = system.step_group,
          .draw = system.draw_group,
          .blend = system.blend_group,
          .emit = system.emit_pipeline,
          .step_pipeline = system.step_pipeline,
          .draw_pipeline = system.draw_pipeline,
          .blend_pipeline = system.blend_pipeline,
          .flat_pipeline = system.flat_pipeline};
}

bool record_frame_particles(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameInput& input,
                            const View& main_view) {
  FrameParticles& parts = renderer.particle_frame;
  if (!parts.system) {
    // This test applies only until the system exists; afterwards a frame without new bursts still
    // goes on to recording, as earlier particles may be alive.
    if (parts.state.bursts.empty()) {
      // Nothing can be alive before the first burst: the frame's counts are dropped as a recording would.
      parts.state.emit_count = 0;
      return false;
    }
    // A software rasteriser draws them flat, straight onto the scene.
    parts.system = particles::new_particles(renderer.device, renderer.queue, renderer.frame_view_layout,
                                            ov_gpu::TextureFormat::Rgba16Float, ov_gpu::TextureFormat::Rgba16Float,
                                            ground_detail(renderer));
  }
  // The kinds are uploaded once, and later edits to them reach the GPU only if the flag is
  // cleared. An empty table leaves the flag unset, so kinds filled in later are still uploaded.
  if (!parts.kinds_written && !parts.kinds.empty()) {
    parts.system->emitter_table = parts.kinds;
    timing::write_buffer(renderer.queue, parts.system->emitters, 0, std::as_bytes(std::span(parts.kinds)));
    parts.kinds_written = true;
  }
  const particles::ParticleTargets& targets = renderer.chain.particles;
  // Without an accumulation target nothing can be drawn, so the queued work is discarded: an emit
  // count of 40 becomes 0 instead of being added to the next frame's.
  if (!targets.accum.valid()) {
    parts.state.bursts.clear();
    parts.state.emit_count = 0;
    return false;
  }
  // Comparing the underlying handle detects recreated targets, so attaching is repeated only when
  // the accumulation texture changes. That texture stands for the whole set, so the targets must
  // be replaced together.
  if (parts.attached.impl() != targets.accum.impl()) {
    particles::attach_targets(*parts.system, renderer.device, targets);
    parts.attached = targets.accum;
  }
  const auto [width, height] = renderer.render_size;
  const particle_recording::ParticleFrame frame{
      .origin = input.camera.origin,
      .eye = {main_view.eye[0], main_view.eye[1], main_view.eye[2]},
      .view_proj = main_view.view_proj,
      .width = width,
      .height = height,
      .scene_color = renderer.hdr_scene_view,
      .velocity = renderer.velocity_view,
      .scene_depth = renderer.depth_view,
      .view_group = renderer.views.frame_view_group,
      .timer = renderer.timer ? &*renderer.timer : nullptr};
  return particle_recording::record(parts.state, particle_gpu(*parts.system),
                                    {targets.accum_view, targets.reveal_view, targets.glow_view}, renderer.queue,
                                    encoder, frame);
}

}  // namespace ov_render
