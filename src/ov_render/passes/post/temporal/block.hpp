// This file defines the bytes of the temporal upscaler's `Temporal` uniform block (112 bytes), written once a
// frame before its passes: the current render size, the display size, this and the previous frame's jitter,
// the sharpening reduction, the allocated render-target size (larger than the render size under dynamic
// resolution) and the previous frame's render size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace ov_render::temporal {

inline constexpr std::uint64_t kTemporalBytes = 112;

using Size = std::pair<std::uint32_t, std::uint32_t>;

struct BlockInputs {
  Size render{1, 1};     // this frame's render size
  Size display{1, 1};
  Size allocated{1, 1};  // the render targets' size
  std::array<float, 2> jitter{0.0f, 0.0f};       // render pixels
  std::array<float, 2> last_jitter{0.0f, 0.0f};  // the previous frame's
  bool reset = false;
  float near = 0.1f;
  std::uint32_t period = 0;
  std::optional<Size> previous;  // the previous frame's render size; none after the targets were made
};

// The sharpening reduction in stops: clamp((2 − display width / render width) × 0.5, 0, 0.5).
float sharpening_reduction(std::uint32_t render_width, std::uint32_t display_width);

// The block: render (W, H, 1/W, 1/H); display likewise; jitter (x, y, reset 1 or 0, Dw / W); last (x, y,
// max(near, 0.0001), P); tune (reduction, 0, 0, 0); alloc and prev as sizes with their inverses, prev being
// this frame's size when there was none.
std::array<std::byte, kTemporalBytes> temporal_bytes(const BlockInputs& in);

}  // namespace ov_render::temporal
