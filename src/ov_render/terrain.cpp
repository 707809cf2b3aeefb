#include "ov_render/terrain.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>
#include <cstring>

namespace ov_render::terrain {
namespace {

// clamp(v, 0, 1), NaN 0.
float unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// round(clamp(v, 0, 1) × scale), halves up: NaN and negatives 0, above 1 the largest code. The product is
// never negative, so it rounds as its truncation plus one where the (exact) fraction reaches a half; written
// without branches, as the fractions follow no pattern a branch predictor could learn.
std::int32_t unorm(float v, float scale) {
  const float p = unit(v) * scale;
  const auto whole = static_cast<std::int32_t>(p);
  return whole + static_cast<std::int32_t>(p - static_cast<float>(whole) >= 0.5f);
}

}  // namespace

void pack_vertex(const VertexAttributes& f, PackedVertex& vertex) {
  // snorm8 of the canopy: round(max(v, -1) × 127), 127 above 1.
  const float canopy = f[20] > 1.0f ? 1.0f : ov_base::max_num(f[20], -1.0f);
  vertex[7] = static_cast<std::uint8_t>(static_cast<std::int8_t>(ov_base::round_half_away(canopy * 127.0f)));
  const std::array<float, 4> wide{f[14] / 8.0f, f[15] / 8.0f, f[16] / 8.0f, f[17]};  // tint, sown
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const std::int32_t code = unorm(wide[i], 65535.0f);
    vertex[12 + 2 * i] = static_cast<std::uint8_t>(code & 0xFF);
    vertex[13 + 2 * i] = static_cast<std::uint8_t>(code >> 8);
  }
  const std::array<float, 16> bytes{f[18], f[19], f[12], f[13],                            // attrs
                                    f[0], f[1], f[2], f[3] / 2.0f,                         // floor
                                    (f[4] + 2.0f) / 4.0f, (f[5] + 1.0f) / 2.0f,            // cobble
                                    (f[6] + 1.0f) / 2.0f, f[7] / 5.0f,
                                    f[8], f[9], f[10], f[11]};                             // mats
  for (std::size_t i = 0; i < bytes.size(); ++i) vertex[20 + i] = static_cast<std::uint8_t>(unorm(bytes[i], 255.0f));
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
