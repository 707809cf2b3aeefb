/*
 * Simulates four emitters on the GPU over the light scene and draws them once, after the last
 * step. draw_particle_scene first renders the light scene and clears the velocity target, then
 * uploads the table from scene_emitters and queues one burst for each entry. Each run takes a step
 * on the CPU, uploads it, and submits the compute work before the next run rewrites the same
 * buffers. The last run adds the draw to its encoder, either straight into the scene or through
 * blending targets.
 */
#include "ov_render/testing/shots/particles.hpp"

#include "ov_render/passes/particles/system.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/core/timing.hpp"

#include <span>

namespace ov_render::shots {
namespace {

using particles::Emitter;

// Both colours get the same value, so a particle has one colour whichever of the two is read. Kind
// and flags are stored as floats because the table is uploaded as raw bytes of Vec4 rows. Movement
// is not set here: scene_emitters fills in motion, place, speed and up afterwards where an emitter
// needs them.
Emitter emitter(std::uint32_t kind, std::uint32_t flags, particles::Vec4 colour, particles::Vec4 size,
                particles::Vec4 life) {
  Emitter e;
  e.count = {1, 0, static_cast<float>(kind), static_cast<float>(flags)};
  e.color_a = colour;
  e.color_b = colour;
  e.size = size;
  e.life = life;
  return e;
}

// The order matters: the bursts in draw_particle_scene name their emitters by index, 0 glow, 1
// sparks, 2 puff, 3 flame. A new emitter goes at the end, or the burst numbers must change with
// it.
std::vector<Emitter> scene_emitters() {
  Emitter glow = emitter(particles::KIND_GLOW, particles::FLAG_POINT_GLOW, {3, 2, 0.8f, 1}, {0.15f, 0.15f, -1, -1},
                         {5, 5, 0, 0});
  Emitter sparks = emitter(particles::KIND_SPARK, particles::FLAG_UP_ABS, {4, 2.2f, 0.6f, 1}, {0.02f, 0.03f, 0.01f, 0.01f},
                           {0.6f, 0.9f, -9.8f, 0.8f});
  sparks.place = {0.05f, 0, 0, 2};
  sparks.speed = {5, 0.3f, 1, 0};
  sparks.up = {1, 2, 1, 0};
  Emitter puff = emitter(particles::KIND_PUFF, particles::FLAG_DRIFTS | particles::FLAG_UP_ABS, {0.6f, 0.6f, 0.62f, 0.7f},
                         {0.25f, 0.35f, 0.5f, 0.7f}, {2, 3, 0.3f, 1.5f});
  puff.motion = {0.3f, 0, 0, 0.15f};
  puff.place = {0.2f, 0, 0.1f, 0.1f};
  puff.speed = {0.5f, 0, 1, 0.5f};
  puff.up = {0.2f, 0.4f, 0.5f, 0};
  Emitter flame = emitter(particles::KIND_FLAME, 0, {1, 0.7f, 0.3f, 0.9f}, {0.18f, 0.22f, 0.08f, 0.1f}, {0.8f, 1.2f, 1, 0.5f});
  flame.motion = {0, 0, 0, 0.05f};
  flame.speed = {0.2f, 0, 1, 0};
  flame.up = {0.4f, 0.6f, 0.2f, 0};
  return {glow, sparks, puff, flame};
}

}  // namespace

// The light scene's pipeline does not write depth, so its ray-cast spheres leave nothing in the
// depth buffer for the particles to be tested against.
void draw_particle_scene(Renderer& renderer, terrain::GroundDetail detail) {
  const auto [w, h] = renderer.render_size;
  const View view = draw_light(renderer, light_input(w, h, Look::Lit));
  const ov_gpu::Device& device = renderer.device;
  // The light scene leaves the velocity target as it was made, its texels undefined: cleared to no motion
  // first, as a frame's velocity pass leaves it before the particles mark their pixels.
  {
    ov_gpu::CommandEncoder encoder = device.create_command_encoder("particles velocity clear");
    {
      ov_gpu::RenderPass pass = encoder.begin_render_pass(
          {.label = "particles velocity clear",
           .color_attachments = {
               {renderer.velocity_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}}});
    }
    // Submitted ahead of the run loop, because the later passes load this target instead of
    // clearing it.
    submit(renderer.queue, {encoder.finish()});
  }
  particles::ParticleSystem system = particles::new_particles(
      device, renderer.queue, renderer.frame_view_layout, ov_gpu::TextureFormat::Rgba16Float,
      ov_gpu::TextureFormat::Rgba16Float, detail);
  const particles::ParticleTargets targets = particles::make_targets(device, w, h, renderer.depth_view);
  particles::attach_targets(system, device, targets);
  system.emitter_table = scene_emitters();
  system.wind = {0.6f, 0, 0.2f};
  // Written once, since the table stays the same through all the runs.
  timing::write_buffer(renderer.queue, system.emitters, 0, std::as_bytes(std::span(system.emitter_table)));
  // The four bursts are queued before the loop and together ask for 24 + 400 + 60 + 40 = 524
  // particles.
  particles::queue_burst(system, 0, 24, {0.2f, 1.6f, -0.4f, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
  particles::queue_burst(system, 1, 400, {0.1f, 0.3f, 0.4f, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
  particles::queue_burst(system, 2, 60, {1.8f, 0.2f, -0.6f, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
  particles::queue_burst(system, 3, 40, {-0.4f, 0.1f, 1.2f, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
  const std::array<float, 3> eye = {view.eye[0], view.eye[1], view.eye[2]};
  constexpr int kRuns = 10;
  for (int run = 0; run < kRuns; ++run) {
    system.dt += 1.0f / 30.0f;
    // The step is taken while burst_list still holds the bursts. The list is then uploaded and
    // cleared last, so that the next run does not send the same bursts again.
    const particles::Step step = particles::take_step(system, view.view_proj, eye, {0, 0, 0}, w, h);
    timing::write_buffer(renderer.queue, system.step, 0, std::as_bytes(std::span(&step, 1)));
    if (!system.burst_list.empty()) {
      timing::write_buffer(renderer.queue, system.bursts, 0, std::as_bytes(std::span(system.burst_list)));
    }
    system.burst_list.clear();
    // Indirect draw arguments: six vertices (two triangles) per instance, and zero instances. The
    // compute work has to raise the instance count, or the draw would show nothing; resetting it
    // each run keeps counts from adding up.
    const std::array<std::uint32_t, 4> reset = {6, 0, 0, 0};
    timing::write_buffer(renderer.queue, system.draw_args, 0, std::as_bytes(std::span(reset)));
    ov_gpu::CommandEncoder encoder = device.create_command_encoder("particles");
    {
      ov_gpu::ComputePass pass = encoder.begin_compute_pass({"particles"});
      pass.set_bind_group(0, system.step_group);
      // Rounds up to whole groups of 64: a count of 524 gives (524 + 63) / 64 = 9 groups, where
      // plain division would give 8 and leave 12 out. Emitting comes before stepping, and both
      // pipelines share the bind group set above.
      if (step.screen[3] > 0) {
        pass.set_pipeline(system.emit_pipeline);
        pass.dispatch_workgroups((static_cast<std::uint32_t>(step.screen[3]) + 63) / 64);
      }
      pass.set_pipeline(system.step_pipeline);
      // Divides without rounding up, so kCapacity has to be a multiple of 64 for the groups to
      // reach the last slots.
      pass.dispatch_workgroups(particles::kCapacity / 64);
    }
    // The flat draw goes directly into the scene and velocity targets. Both are loaded to keep
    // what is there, and depth is read but not written.
    if (run + 1 == kRuns && detail == terrain::GroundDetail::Flat) {
      ov_gpu::RenderPass pass = encoder.begin_render_pass(
          {.label = "particles draw",
           .color_attachments = {{renderer.hdr_scene_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store},
                                 {renderer.velocity_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store}},
           .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{.view = renderer.depth_view,
                                                                                .depth_read_only = true}});
      pass.set_viewport(0, 0, static_cast<float>(w), static_cast<float>(h), 0, 1);
      pass.set_pipeline(system.flat_pipeline);
      pass.set_bind_group(0, renderer.views.frame_view_group);
      pass.set_bind_group(1, system.draw_group);
      pass.draw_indirect(system.draw_args, 0);
    } else if (run + 1 == kRuns) {
      {
        // Starting values of a weighted blend: the sums begin at 0, and the share of the
        // background still showing begins at 1, so a pixel without particles leaves the scene as
        // it was.
        ov_gpu::RenderPass pass = encoder.begin_render_pass(
            {.label = "particles draw",
             .color_attachments = {{targets.accum_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}},
                                   {targets.reveal_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {1, 1, 1, 1}},
                                   {targets.glow_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
             .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{.view = renderer.depth_view,
                                                                                  .depth_read_only = true}});
        pass.set_viewport(0, 0, static_cast<float>(w), static_cast<float>(h), 0, 1);
        pass.set_pipeline(system.draw_pipeline);
        pass.set_bind_group(0, renderer.views.frame_view_group);
        pass.set_bind_group(1, system.draw_group);
        pass.draw_indirect(system.draw_args, 0);
      }
      {
        // A pass of its own, since a texture cannot be sampled in the pass that renders into it.
        // Three vertices are enough to cover the target.
        ov_gpu::RenderPass pass = encoder.begin_render_pass(
            {.label = "particles blend",
             .color_attachments = {{renderer.hdr_scene_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store},
                                   {renderer.velocity_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store}}});
        pass.set_pipeline(system.blend_pipeline);
        pass.set_bind_group(0, system.blend_group);
        pass.draw(3);
      }
    }
    submit(renderer.queue, {encoder.finish()});
  }
  device.poll(ov_gpu::PollType::Wait);
}

}  // namespace ov_render::shots
