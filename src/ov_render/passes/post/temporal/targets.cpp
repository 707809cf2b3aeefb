/*
 * Turns a render and a display size into the table of targets, and carries the state that links
 * one frame to the next. `new_temporal` stores the table and marks the history as fresh. After
 * that, `frame_block` runs once per frame: it packs the block from what the last frame left, then
 * moves the state on.
 */
#include "ov_render/passes/post/temporal/targets.hpp"

#include <algorithm>

namespace ov_render::temporal {

std::vector<TargetSpec> target_specs(const Config& config) {
  using F = ov_gpu::TextureFormat;
  // A zero side becomes 1, so an empty configuration still yields 1 × 1 targets and a 4-byte
  // buffer.
  const std::uint32_t rw = std::max(config.render_width, 1u);
  const std::uint32_t rh = std::max(config.render_height, 1u);
  const std::uint32_t dw = std::max(config.display_width, 1u);
  const std::uint32_t dh = std::max(config.display_height, 1u);
  return {
      {.label = "temporal dilated", .width = rw, .height = rh, .format = F::Rgba16Float},
      {.label = "temporal depth", .width = rw, .height = rh, .format = F::R32Float},
      {.label = "temporal luma", .width = rw, .height = rh, .format = F::R32Float, .copies = 2},
      {.label = "temporal masks", .width = rw, .height = rh, .format = F::Rgba16Float, .copies = 2},
      {.label = "temporal luma history", .width = rw, .height = rh, .format = F::Rgba16Float, .copies = 2},
      {.label = "temporal flicker", .width = rw, .height = rh, .format = F::Rgba8Unorm},
      {.label = "temporal history", .width = dw, .height = dh, .format = F::Rgba16Float, .copies = 2},
      // Half size, never under 8 × 8, so that its eighth-size mip keeps at least one texel.
      {.label = "temporal shading change",
       .width = std::max(rw / 2, 8u),
       .height = std::max(rh / 2, 8u),
       .format = F::Rgba16Float,
       .mips = 3},
      {.label = "temporal previous depth", .width = rw, .height = rh, .buffer_bytes = std::uint64_t{rw} * rh * 4},
  };
}

void new_temporal(TemporalState& state, const Config& config) {
  if (config.enabled) {
    state.targets = target_specs(config);
    // Clamped as in `target_specs`, so the recorded sizes stay equal to those of the targets.
    state.render = {std::max(config.render_width, 1u), std::max(config.render_height, 1u)};
    state.display = {std::max(config.display_width, 1u), std::max(config.display_height, 1u)};
    state.present = true;
  } else {
    state.targets.clear();
    state.present = false;
  }
  // Parity and the last jitter keep their values; both copies count as stale until a frame has
  // run.
  state.reset = true;
  state.previous.reset();
}

std::array<std::byte, kTemporalBytes> frame_block(TemporalState& state, const FrameInputs& in) {
  // The flag is only raised here, so a reset pending from `new_temporal` survives a frame that
  // asks for none.
  if (in.history_reset) state.reset = true;
  const BlockInputs block{.render = in.render,
                          .display = state.display,
                          .allocated = state.render,
                          .jitter = in.jitter,
                          .last_jitter = state.last_jitter,
                          .reset = state.reset,
                          .near = in.near,
                          .period = in.period,
                          .previous = state.previous};
  const auto bytes = temporal_bytes(block);
  // The flip comes after the block is packed; from here on `state.parity` names the next frame's
  // copy.
  state.parity = 1 - state.parity;
  state.reset = false;
  state.last_jitter = in.jitter;
  state.previous = in.render;
  return bytes;
}

}  // namespace ov_render::temporal
