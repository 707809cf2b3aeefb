// This file defines the own temporal upscaler's size-dependent record: its configuration, the table of its
// targets (label, size, format, copies, mips) for a render and a display size, the state `new_temporal`
// fills (present or absent, both sizes, parity, the reset flag, the previous frame's jitter and render
// size) and the per-frame step that writes the `Temporal` block from it (`frame_block`, `block.hpp`).
//
// Doubled targets (two copies) are read in the frame after the one that wrote them: parity p writes copy p
// and reads copy 1 − p, and the parity flips every frame.
#pragma once

#include "ov_gpu/types.hpp"
#include "ov_render/passes/post/temporal/block.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_render::temporal {

// What `new_temporal` makes: nothing when not enabled, else the targets for these sizes (each side at
// least 1).
struct Config {
  bool enabled = false;
  std::uint32_t render_width = 1, render_height = 1;
  std::uint32_t display_width = 1, display_height = 1;
  bool operator==(const Config&) const = default;
};

// One target of the temporal upscaler. `buffer_bytes` is set (and the rest describes nothing) for the
// one buffer, "temporal previous depth".
struct TargetSpec {
  std::string_view label;
  std::uint32_t width = 1, height = 1;
  ov_gpu::TextureFormat format = ov_gpu::TextureFormat::Undefined;
  std::uint32_t copies = 1;
  std::uint32_t mips = 1;
  std::uint64_t buffer_bytes = 0;
};

// The targets for a configuration's sizes, in the order of the state's table: dilated, depth, luma, masks,
// luma history, flicker, history, shading change (max(Rw / 2, 8) × max(Rh / 2, 8), 3 mips), previous
// depth (Rw × Rh × 4 bytes).
std::vector<TargetSpec> target_specs(const Config& config);

// The own temporal upscaler's state between frames.
struct TemporalState {
  bool present = false;
  Size render{1, 1};   // the allocated render size
  Size display{1, 1};
  std::vector<TargetSpec> targets;  // what the GPU side holds for these sizes; empty while absent
  std::uint32_t parity = 0;         // the copy this frame writes
  bool reset = true;                // the next frame takes no history
  std::array<float, 2> last_jitter{0.0f, 0.0f};
  std::optional<Size> previous;  // the previous frame's render size; none after (re)creation
};

// Enabled: the targets for the configuration's sizes replace the held ones and the state counts as
// present. Not enabled: the targets are released and the state is absent. Either way the next frame starts
// a fresh history (reset set, previous size forgotten).
void new_temporal(TemporalState& state, const Config& config);

// One frame's inputs besides the state.
struct FrameInputs {
  Size render{1, 1};  // this frame's render size (at most the allocated one)
  std::array<float, 2> jitter{0.0f, 0.0f};
  float near = 0.1f;
  std::uint32_t period = 0;
  bool history_reset = false;  // the renderer's request for this frame
};

// The frame's `Temporal` block; afterwards the parity flips, the reset flag is cleared and this frame's
// jitter and size become the previous ones.
std::array<std::byte, kTemporalBytes> frame_block(TemporalState& state, const FrameInputs& in);

}  // namespace ov_render::temporal
