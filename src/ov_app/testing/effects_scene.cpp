/*
 * Draws the lit backdrop and, when asked, plays a fixed set of particle bursts over it in equal
 * time steps. The requests pass from the effects presenter through its hand-over into a particle
 * system made for this call, whose targets share the renderer's depth view. Each step then records
 * the particles against the backdrop's colour, velocity and depth, so the backdrop has to be drawn
 * before the step is recorded.
 */
#include "ov_app/testing/effects_scene.hpp"

#include "ov_app/present/effects/effects.hpp"
#include "ov_app/present/effects/kinds.hpp"
#include "ov_render/frame/details/frame_particles.hpp"
#include "ov_render/passes/particles/particle_recording.hpp"
#include "ov_render/passes/particles/system.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/core/timing.hpp"

#include <span>

namespace ov_app::testing {
namespace {

// Six steps of 1/30 s give 0.2 s of simulated time.
constexpr int kSteps = 6;

void request_bursts(effects::Effects& e) {
  using effects::request_at;
  e.requests.push_back(request_at(7, kSceneFire));  // burst flames, 34
  effects::EffectRequest embers = request_at(8, kSceneFire);
  // Replaces the count that the request came with.
  embers.count = 24;
  e.requests.push_back(embers);
  e.requests.push_back(request_at(57, kSceneFire));  // fire flash
  e.requests.push_back(request_at(35, kSceneShatter));  // ice shards
  e.requests.push_back(request_at(36, kSceneShatter));  // frost ring twinkles
  e.requests.push_back(request_at(39, kSceneShatter));  // frost ring puff
  e.requests.push_back(request_at(37, kSceneShatter));  // ice flash
}

}  // namespace

ov_render::View draw_effects_scene(ov_render::Renderer& renderer, bool bursts) {
  namespace pt = ov_render::particles;
  const auto [w, h] = renderer.render_size;
  const ov_render::FrameInput input = ov_render::shots::light_input(w, h, ov_render::shots::Look::Lit);
  ov_render::View view = ov_render::shots::draw_light(renderer, input);
  if (!bursts) {
    // One backdrop is already drawn above, so starting at 1 makes six in all, as many as with
    // bursts. Both pictures thus come from the same frame count.
    for (int k = 1; k < kSteps; ++k) view = ov_render::shots::draw_light(renderer, input);
    return view;
  }
  const ov_gpu::Device& device = renderer.device;
  pt::ParticleSystem system = pt::new_particles(device, renderer.queue, renderer.frame_view_layout,
                                                ov_gpu::TextureFormat::Rgba16Float, ov_gpu::TextureFormat::Rgba16Float);
  const pt::ParticleTargets targets = pt::make_targets(device, w, h, renderer.depth_view);
  pt::attach_targets(system, device, targets);

  effects::Effects e;
  ov_render::particles::FrameParticles handed;
  request_bursts(e);
  ov_render::particles::HandOver particles{.share = 1.0f, .record = std::nullopt};
  effects::hand_over(e, particles, {0.0, 0.0, 0.0});
  ov_render::particles::hand_particles(handed, particles);
  // The kind table is set on the system and also written to its GPU buffer; both copies must hold
  // the same table before the first step is recorded.
  system.emitter_table = handed.kinds;
  ov_render::timing::write_buffer(renderer.queue, system.emitters, 0, std::as_bytes(std::span(handed.kinds)));
  for (int k = 0; k < kSteps; ++k) {
    // The first step uses the backdrop drawn at the top. Later steps redraw it, so that particles
    // are laid over a fresh picture instead of piling up on the previous step's.
    if (k > 0) view = ov_render::shots::draw_light(renderer, input);
    // Time moves before recording, so even the first step has 1/30 s to simulate.
    handed.state.step_time += 1.0f / 30.0f;
    handed.state.clock += 1.0 / 30.0;
    const ov_render::particle_recording::ParticleFrame frame{
        .origin = {0.0, 0.0, 0.0},
        .eye = {view.eye[0], view.eye[1], view.eye[2]},
        .view_proj = view.view_proj,
        .width = w,
        .height = h,
        .scene_color = renderer.hdr_scene_view,
        .velocity = renderer.velocity_view,
        .scene_depth = renderer.depth_view,
        .view_group = renderer.views.frame_view_group,
        .timer = nullptr};
    ov_gpu::CommandEncoder encoder = device.create_command_encoder("effects scene");
    ov_render::particle_recording::record(handed.state, ov_render::particle_gpu(system),
                                          {targets.accum_view, targets.reveal_view, targets.glow_view}, renderer.queue,
                                          encoder, frame);
    ov_render::submit(renderer.queue, {encoder.finish()});
  }
  device.poll(ov_gpu::PollType::Wait);
  return view;
}

}  // namespace ov_app::testing
