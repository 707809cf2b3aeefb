#include "ov_render/terrain.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>
#include <cstring>

namespace ov_render::terrain {
namespace {

// round(clamp(v, 0, 1) × scale): NaN and negatives 0, above 1 the largest code.
template <class Code>
Code unorm(float v, float scale) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return static_cast<Code>(scale);
  return ov_base::saturating_cast<Code>(ov_base::round_half_away(v * scale));
}

std::uint8_t unorm8(float v) { return unorm<std::uint8_t>(v, 255.0f); }

void put_u16(PackedVertex& vertex, std::size_t at, std::uint16_t value) {
  vertex[at] = static_cast<std::uint8_t>(value & 0xFF);
  vertex[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

void pack_vertex(const VertexAttributes& f, PackedVertex& vertex) {
  // snorm8 of the canopy: round(max(v, -1) × 127), 127 above 1; NaN packs as 0.
  const float canopy = f[20] > 1.0f ? 1.0f : ov_base::max_num(f[20], -1.0f);
  const auto snorm = ov_base::saturating_cast<std::int8_t>(ov_base::round_half_away(canopy * 127.0f));
  vertex[7] = static_cast<std::uint8_t>(snorm);
  for (std::size_t i = 0; i < 3; ++i) put_u16(vertex, 12 + 2 * i, unorm<std::uint16_t>(f[14 + i] / 8.0f, 65535.0f));
  put_u16(vertex, 18, unorm<std::uint16_t>(f[17], 65535.0f));
  const std::array<float, 16> bytes{f[18], f[19], f[12], f[13],                            // attrs
                                    f[0], f[1], f[2], f[3] / 2.0f,                         // floor
                                    (f[4] + 2.0f) / 4.0f, (f[5] + 1.0f) / 2.0f,            // cobble
                                    (f[6] + 1.0f) / 2.0f, f[7] / 5.0f,
                                    f[8], f[9], f[10], f[11]};                             // mats
  for (std::size_t i = 0; i < bytes.size(); ++i) vertex[20 + i] = unorm8(bytes[i]);
}

std::span<const std::uint16_t, kGridIndexCount> grid_indices() {
  static const std::array<std::uint16_t, kGridIndexCount> list = [] {
    std::array<std::uint16_t, kGridIndexCount> out{};
    std::size_t at = 0;
    for (std::uint16_t qr = 0; qr < 64; ++qr) {
      for (std::uint16_t qc = 0; qc < 64; ++qc) {
        const auto v = static_cast<std::uint16_t>(65 * qr + qc);
        for (const int step : {0, 65, 1, 1, 65, 66}) out[at++] = static_cast<std::uint16_t>(v + step);
      }
    }
    return out;
  }();
  return list;
}

}  // namespace ov_render::terrain
