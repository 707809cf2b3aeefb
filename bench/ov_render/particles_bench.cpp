// One frame of the GPU particles on lavapipe at 1280 × 1024, submitted and waited for: the step, then the
// weighted-blend draw and its blend over the scene (`Full`), beside the software rasteriser's flat draw
// straight onto the scene (`Flat`). Each frame starts a glow, sparks, smoke and flames over the "light"
// scene, so that about two thousand particles live, steady after the three seconds of frames drawn before
// the timing. The flat draw is the one a processor adapter runs; the aim is that it costs a fraction of the
// full one, its particles the same.
// `BM_GameFrameParticles` draws the same bursts through the game's whole frame (`ov_render::frame`, the
// frame sync's bursts in `particle_frame`) and reads the frame graph's GPU timestamps: the counters
// `particles_ms` (the step, the draw and the blend passes together) and `frame_ms` (every timed pass of the
// frame) are the means of the frames read back.
// The machine is shared: compare with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/frame_particles.hpp"
#include "ov_render/passes/particles/system.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/core/timing.hpp"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

namespace {

using namespace ov_render;

constexpr std::uint32_t kWidth = 1280, kHeight = 1024;

std::unique_ptr<Renderer> make_renderer() {
  // The machine's own adapter: lavapipe where there is no other.
  auto made = renderer_new_offscreen(kWidth, kHeight, Construction{});
  if (!made) std::abort();
  return std::move(*made);
}

particles::Emitter emitter(std::uint32_t kind, std::uint32_t flags, particles::Vec4 colour, particles::Vec4 size,
                           particles::Vec4 life) {
  particles::Emitter e;
  e.count = {1, 0, static_cast<float>(kind), static_cast<float>(flags)};
  e.color_a = colour;
  e.color_b = colour;
  e.size = size;
  e.life = life;
  e.place = {0.1f, 0, 0.2f, 0.3f};
  e.speed = {1.5f, 0.3f, 1, 0};
  e.up = {0.3f, 0.8f, 0.5f, 0};
  return e;
}

void BM_ParticleFrame(benchmark::State& state) {
  const auto detail = static_cast<terrain::GroundDetail>(state.range(0));
  auto r = make_renderer();
  const View view = shots::draw_light(*r, shots::light_input(kWidth, kHeight, shots::Look::Lit));
  const ov_gpu::Device& device = r->device;
  particles::ParticleSystem system = particles::new_particles(
      device, r->queue, r->frame_view_layout, ov_gpu::TextureFormat::Rgba16Float, ov_gpu::TextureFormat::Rgba16Float,
      detail);
  const particles::ParticleTargets targets = particles::make_targets(device, kWidth, kHeight, r->depth_view);
  particles::attach_targets(system, device, targets);
  system.emitter_table = {
      emitter(particles::KIND_GLOW, 0, {3, 2, 0.8f, 1}, {0.15f, 0.2f, -1, -1}, {0.8f, 1.2f, 0, 1}),
      emitter(particles::KIND_SPARK, particles::FLAG_UP_ABS, {4, 2.2f, 0.6f, 1}, {0.02f, 0.03f, 0.01f, 0.01f},
              {0.6f, 0.9f, -9.8f, 0.8f}),
      emitter(particles::KIND_PUFF, particles::FLAG_DRIFTS, {0.4f, 0.4f, 0.42f, 0.5f}, {0.25f, 0.35f, 0.6f, 0.9f},
              {1.5f, 2.5f, 0.3f, 1.5f}),
      emitter(particles::KIND_FLAME, 0, {1, 0.7f, 0.3f, 0.9f}, {0.18f, 0.22f, 0.08f, 0.1f}, {0.5f, 0.8f, 1, 0.5f})};
  system.wind = {0.6f, 0, 0.2f};
  r->queue.write_buffer(system.emitters, 0, std::as_bytes(std::span(system.emitter_table)));
  const std::array<float, 3> eye = {view.eye[0], view.eye[1], view.eye[2]};
  const bool flat = detail == terrain::GroundDetail::Flat;
  const auto frame = [&] {
    for (std::uint32_t k = 0; k < 4; ++k) {
      const float x = -1.5f + static_cast<float>(k);
      particles::queue_burst(system, k, k == 1 ? 30 : 8, {x, 0.2f, 0.3f * static_cast<float>(k), 0}, {0, 1, 0, 1},
                             {0, 0, 0, 1}, {1, 1, 1, 1});
    }
    system.dt += 1.0f / 30.0f;
    const particles::Step step = particles::take_step(system, view.view_proj, eye, {0, 0, 0}, kWidth, kHeight);
    r->queue.write_buffer(system.step, 0, std::as_bytes(std::span(&step, 1)));
    r->queue.write_buffer(system.bursts, 0, std::as_bytes(std::span(system.burst_list)));
    system.burst_list.clear();
    const std::array<std::uint32_t, 4> reset = {6, 0, 0, 0};
    r->queue.write_buffer(system.draw_args, 0, std::as_bytes(std::span(reset)));
    ov_gpu::CommandEncoder encoder = device.create_command_encoder("particles");
    {
      ov_gpu::ComputePass pass = encoder.begin_compute_pass({"particles"});
      pass.set_bind_group(0, system.step_group);
      pass.set_pipeline(system.emit_pipeline);
      pass.dispatch_workgroups((static_cast<std::uint32_t>(step.screen[3]) + 63) / 64);
      pass.set_pipeline(system.step_pipeline);
      pass.dispatch_workgroups(particles::kCapacity / 64);
    }
    const auto depth = ov_gpu::RenderPassDepthStencilAttachment{.view = r->depth_view, .depth_read_only = true};
    if (flat) {
      ov_gpu::RenderPass pass = encoder.begin_render_pass(
          {.label = "particles draw",
           .color_attachments = {{r->hdr_scene_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store},
                                 {r->velocity_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store}},
           .depth_stencil_attachment = depth});
      pass.set_pipeline(system.flat_pipeline);
      pass.set_bind_group(0, r->views.frame_view_group);
      pass.set_bind_group(1, system.draw_group);
      pass.draw_indirect(system.draw_args, 0);
    } else {
      {
        ov_gpu::RenderPass pass = encoder.begin_render_pass(
            {.label = "particles draw",
             .color_attachments = {{targets.accum_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}},
                                   {targets.reveal_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {1, 1, 1, 1}},
                                   {targets.glow_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
             .depth_stencil_attachment = depth});
        pass.set_pipeline(system.draw_pipeline);
        pass.set_bind_group(0, r->views.frame_view_group);
        pass.set_bind_group(1, system.draw_group);
        pass.draw_indirect(system.draw_args, 0);
      }
      ov_gpu::RenderPass pass = encoder.begin_render_pass(
          {.label = "particles blend",
           .color_attachments = {{r->hdr_scene_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store},
                                 {r->velocity_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store}}});
      pass.set_pipeline(system.blend_pipeline);
      pass.set_bind_group(0, system.blend_group);
      pass.draw(3);
    }
    r->queue.submit({encoder.finish()});
    device.poll(ov_gpu::PollType::Wait);
  };
  // Three seconds of frames first, so that the pipelines are warm and as many particles die as are born.
  for (int k = 0; k < 90; ++k) frame();
  for (auto _ : state) frame();
}
// The frame waits for the GPU, so that its processor time is a sliver of its wall time: the iterations are
// chosen by the wall clock, else a run takes minutes.
BENCHMARK(BM_ParticleFrame)
    ->Arg(static_cast<int>(terrain::GroundDetail::Full))
    ->Arg(static_cast<int>(terrain::GroundDetail::Flat))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

void BM_GameFrameParticles(benchmark::State& state) {
  auto r = make_renderer();
  if (!r->timer) {
    state.SkipWithError("no timestamp queries on this adapter");
    return;
  }
  const FrameInput input = shots::light_input(kWidth, kHeight, shots::Look::Lit);
  FrameParticles& parts = r->particle_frame;
  parts.kinds = {
      emitter(particles::KIND_GLOW, 0, {3, 2, 0.8f, 1}, {0.15f, 0.2f, -1, -1}, {0.8f, 1.2f, 0, 1}),
      emitter(particles::KIND_SPARK, particles::FLAG_UP_ABS, {4, 2.2f, 0.6f, 1}, {0.02f, 0.03f, 0.01f, 0.01f},
              {0.6f, 0.9f, -9.8f, 0.8f}),
      emitter(particles::KIND_PUFF, particles::FLAG_DRIFTS, {0.4f, 0.4f, 0.42f, 0.5f}, {0.25f, 0.35f, 0.6f, 0.9f},
              {1.5f, 2.5f, 0.3f, 1.5f}),
      emitter(particles::KIND_FLAME, 0, {1, 0.7f, 0.3f, 0.9f}, {0.18f, 0.22f, 0.08f, 0.1f}, {0.5f, 0.8f, 1, 0.5f})};
  double particles_ms = 0.0, frame_ms = 0.0;
  std::uint64_t read = 0, last = 0;
  const auto frame = [&](bool count) {
    particle_recording::ParticleState& st = parts.state;
    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::uint32_t n = k == 1 ? 30 : 8;
      const float x = -1.5f + static_cast<float>(k);
      const particles::Burst burst{{x, 0.2f, 0.3f * static_cast<float>(k), 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1},
                                   {k, parts.ring, n, st.emit_count}};
      st.bursts.push_back(std::bit_cast<particle_recording::Burst>(burst));
      parts.ring = (parts.ring + n) % particles::kCapacity;
      st.emit_count += n;
    }
    st.step_time += 1.0f / 30.0f;
    st.clock += 1.0 / 30.0;
    st.life_end = st.clock + 3.0;
    ov_render::frame(*r, input);
    r->device.poll(ov_gpu::PollType::Wait);
    const std::optional<timing::TimingResult>& latest = r->timer->latest();
    if (!count || !latest || latest->frame == last) return;
    last = latest->frame;
    ++read;
    frame_ms += latest->total_ms;
    for (const timing::TimingSpan& span : latest->spans) {
      if (span.name.starts_with("particles")) particles_ms += span.ms;
    }
  };
  for (int k = 0; k < 90; ++k) frame(false);
  for (auto _ : state) frame(true);
  state.counters["particles_ms"] = read > 0 ? particles_ms / static_cast<double>(read) : -1.0;
  state.counters["frame_ms"] = read > 0 ? frame_ms / static_cast<double>(read) : -1.0;
  state.counters["gpu_frames"] = static_cast<double>(read);
}
BENCHMARK(BM_GameFrameParticles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
