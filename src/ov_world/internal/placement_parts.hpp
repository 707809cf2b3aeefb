// This file defines the pieces shared by the two placement encodings of a chunk file (the compact body
// placements and the inside placements): the rotation rebuilt from three stored quaternion components.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace ov_world::internal {

// The quaternion whose component `omitted` (0 x, 1 y, 2 z, 3 w) was left out and whose other three are
// `stored`, in order x, y, z, w: each stored value is v / 32767 × 0.70710677, the omitted one the square root
// of what remains of 1, and the four are then normalised.
inline std::array<float, 4> rebuild_rotation(std::uint8_t omitted, const std::array<std::int16_t, 3>& stored) {
  std::array<float, 4> q{};
  float sum = 0;
  std::size_t k = 0;
  for (std::size_t c = 0; c < 4; ++c) {
    if (c == omitted) continue;
    q[c] = static_cast<float>(stored[k++]) / 32767.0f * 0.70710677f;
    sum += q[c] * q[c];
  }
  q[omitted] = std::sqrt(std::max(0.0f, 1.0f - sum));
  const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (float& v : q) v /= length;
  return q;
}

}  // namespace ov_world::internal
