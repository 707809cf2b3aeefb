/*
 * Packs one frame's sizes, jitter and tuning values into seven rows of four floats, in the order
 * the shaders declare them in the `Temporal` block.
 */
#include "ov_render/passes/post/temporal/block.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cstring>

namespace ov_render::temporal {

namespace {

std::array<float, 4> size_row(Size s) {
  // A side of 0 counts as 1, so the inverses below stay finite.
  const float w = static_cast<float>(std::max(s.first, 1u));
  const float h = static_cast<float>(std::max(s.second, 1u));
  return {w, h, 1.0f / w, 1.0f / h};
}

}  // namespace

float sharpening_reduction(std::uint32_t render_width, std::uint32_t display_width) {
  const float ratio = static_cast<float>(std::max(display_width, 1u)) / static_cast<float>(std::max(render_width, 1u));
  return ov_base::clamp((2.0f - ratio) * 0.5f, 0.0f, 0.5f);
}

std::array<std::byte, kTemporalBytes> temporal_bytes(const BlockInputs& in) {
  const std::array<float, 4> render = size_row(in.render);
  const std::array<float, 4> display = size_row(in.display);
  const std::array<float, 4> rows[7] = {
      render,
      display,
      {in.jitter[0], in.jitter[1], in.reset ? 1.0f : 0.0f, display[0] / render[0]},
      {in.last_jitter[0], in.last_jitter[1], std::max(in.near, 0.0001f), static_cast<float>(in.period)},
      {sharpening_reduction(in.render.first, in.display.first), 0.0f, 0.0f, 0.0f},
      size_row(in.allocated),
      size_row(in.previous.value_or(in.render)),
  };
  std::array<std::byte, kTemporalBytes> bytes{};
  // Seven rows of 16 bytes fill the 112 bytes exactly; vec4 members in a uniform block have no
  // padding between them, so the plain copy matches the shader's layout.
  for (std::size_t r = 0; r < 7; ++r) std::memcpy(bytes.data() + r * 16, rows[r].data(), 16);
  return bytes;
}

}  // namespace ov_render::temporal
