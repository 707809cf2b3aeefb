/*
 * Records one frame of particles: uploads first, then a compute pass that emits and steps, then an
 * indirect draw of what that pass left. The draw either fills three weighted-blend targets that a
 * further pass lays over the scene, or, when a flat pipeline is set, goes straight onto the scene
 * and velocity. The particle state carries clocks, origin and seed counter from call to call,
 * while its bursts are used up by the call, even when nothing is recorded.
 */
#include "ov_render/passes/particles/particle_recording.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ov_render::particle_recording {
namespace {

bool groups_ready(const ParticleGpu& gpu) { return gpu.compute.impl() != nullptr && gpu.draw.impl() != nullptr; }

// All three are needed together, as one render pass attaches them all.
bool targets_ready(const ParticleTargets& t) { return t.accum.valid() && t.reveal.valid() && t.glow.valid(); }

}  // namespace

// The product wraps in unsigned arithmetic: n = 0 gives 2654435769 and n = 1 gives 1013904242.
// Adding 1 keeps the first seed from being 0.
std::uint32_t frame_seed(std::uint32_t n) { return kFrameSeedStep * (n + 1u); }

bool record(ParticleState& state, const ParticleGpu& gpu, const ParticleTargets& targets, const ov_gpu::Queue& queue,
            ov_gpu::CommandEncoder& encoder, const ParticleFrame& frame) {
  // The frame sync's counts are kept to what the buffers and one emit pass hold.
  const std::uint32_t emits = std::min(state.emit_count, kMaxEmits);
  // Emptied before the early return below, so a skipped frame's count does not use up the next
  // frame's room.
  state.emit_count = 0;
  const auto bursts = static_cast<std::uint32_t>(std::min<std::size_t>(state.bursts.size(), kMaxBursts));
  Vec3 shift{};
  if (state.has_previous) {
    // Subtracted in double and narrowed afterwards: near 10,000,000 a float steps by whole units,
    // so a shift of 0.25 would be lost the other way round.
    for (int k = 0; k < 3; ++k) shift[k] = static_cast<float>(state.previous_origin[k] - frame.origin[k]);
  }
  state.previous_origin = frame.origin;
  state.has_previous = true;
  const bool alive = state.life_end > state.clock;
  const bool flat = gpu.flat_pipeline.impl() != nullptr;
  // The flat draw has no use for the blend targets, so their absence stops only the other path.
  // This exit leaves step_time and counter alone, and the time goes into the next recording's
  // step.
  if ((bursts == 0 && !alive) || !groups_ready(gpu) || (!flat && !targets_ready(targets))) {
    state.bursts.clear();
    return false;
  }
  const std::uint32_t n = state.counter;
  state.counter += 1;
  const float step_time = state.step_time;
  state.step_time = 0.0f;
  Step step;
  step.view_proj = frame.view_proj;
  step.eye = {frame.eye[0], frame.eye[1], frame.eye[2], step_time};
  step.shift = {shift[0], shift[1], shift[2], static_cast<float>(bursts)};
  // Element 14 is column 3, row 2 of the column-major matrix (3 * 4 + 2), the near term from which
  // the shaders turn depth into distance.
  step.screen = {static_cast<float>(frame.width), static_cast<float>(frame.height), frame.view_proj[14],
                 static_cast<float>(emits)};
  // The seed travels as raw bits in a float slot; converting its value would round it, since a
  // float holds only 24 significant bits.
  step.wind = {state.wind[0], state.wind[1], state.wind[2], std::bit_cast<float>(frame_seed(n))};
  timing::write_buffer(queue, gpu.step, 0, std::as_bytes(std::span(&step, 1)));
  if (bursts > 0) {
    timing::write_buffer(queue, gpu.bursts, 0, std::as_bytes(std::span(state.bursts.data(), bursts)));
  }
  state.bursts.clear();
  // Six vertices for the quad's two triangles and no instances. The instance count restarts at 0
  // each recording, so last frame's count cannot be drawn again.
  constexpr std::array<std::uint32_t, 4> kReset = {6, 0, 0, 0};
  timing::write_buffer(queue, gpu.arguments, 0, std::as_bytes(std::span(kReset)));

  {
    ov_gpu::ComputePass pass = encoder.begin_compute_pass({"particles", timing::scope_begin(frame.timer, "particles")});
    timing::compute_set_bind_group(pass, gpu.compute);
    if (emits > 0) {
      timing::compute_set_pipeline(pass, gpu.emit);
      // Rounds up to whole workgroups: 65 emits take 2 groups, the limit of 8,192 takes 128.
      timing::dispatch(pass, (emits + kWorkgroup - 1) / kWorkgroup, 1);
    }
    // The step comes after the emit, so it works on a store that already holds this frame's new
    // particles.
    timing::compute_set_pipeline(pass, gpu.step_pipeline);
    // Covers the whole store, 32,768 / 64 = 512 groups, however few particles live; the capacity
    // has to stay a multiple of the workgroup size or the last slots would be missed.
    timing::dispatch(pass, kCapacity / kWorkgroup, 1);
    pass.end();
  }
  const auto width = static_cast<float>(frame.width);
  const auto height = static_cast<float>(frame.height);
  if (flat) {
    // Scene and velocity are loaded because the particles add to what is there. The depth is
    // attached read-only, since the fragment shader also fetches the scene depth for its soft
    // fade.
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {"particles draw",
         {{frame.scene_color, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {}},
          {frame.velocity, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {}}},
         ov_gpu::RenderPassDepthStencilAttachment{.view = frame.scene_depth, .depth_read_only = true},
         timing::scope_begin(frame.timer, "particles draw")});
    pass.set_viewport(0.0f, 0.0f, width, height, 0.0f, 1.0f);
    timing::set_pipeline(pass, gpu.flat_pipeline);
    timing::set_bind_group(pass, 0, frame.view_group);
    timing::set_bind_group(pass, 1, gpu.draw);
    timing::draw_indirect(pass, gpu.arguments, 0);
    pass.end();
    return true;
  }
  {
    // Accum and glow gather sums and start at 0. Reveal starts at 1, the scene fully seen, and
    // coverage lowers it from there.
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {"particles draw",
         {{targets.accum, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}},
          {targets.reveal, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {1, 1, 1, 1}},
          {targets.glow, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
         ov_gpu::RenderPassDepthStencilAttachment{.view = frame.scene_depth, .depth_read_only = true},
         timing::scope_begin(frame.timer, "particles draw")});
    pass.set_viewport(0.0f, 0.0f, width, height, 0.0f, 1.0f);
    timing::set_pipeline(pass, gpu.draw_pipeline);
    timing::set_bind_group(pass, 0, frame.view_group);
    timing::set_bind_group(pass, 1, gpu.draw);
    timing::draw_indirect(pass, gpu.arguments, 0);
    pass.end();
  }
  {
    // Runs after the draw pass has stored its three targets, which it reads through the blend
    // group. It needs no depth attachment, as the particles were already held against the depth
    // when drawn.
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {"particles blend",
         {{frame.scene_color, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {}},
          {frame.velocity, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {}}},
         std::nullopt,
         timing::scope_begin(frame.timer, "particles blend")});
    pass.set_viewport(0.0f, 0.0f, width, height, 0.0f, 1.0f);
    timing::set_pipeline(pass, gpu.blend_pipeline);
    timing::set_bind_group(pass, 0, gpu.blend);
    timing::draw(pass, 0, 3, 0, 1);
    pass.end();
  }
  return true;
}

}  // namespace ov_render::particle_recording
