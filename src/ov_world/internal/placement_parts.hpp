// This file defines the pieces shared by the two placement encodings of a chunk file (the compact body
// placements and the inside placements): the rotation rebuilt from three stored quaternion components.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace ov_world::internal {

// The quaternion whose component `omitted` (0 x, 1 y, 2 z, 3 w) was left out and whose other three are
// `stored`, in order x, y, z, w: each stored value is v / 32767 × 0.70710677, the omitted one the square root
// of what remains of 1, and the four are then normalised.
// `omitted` is at most 3 (the readers refuse larger values first). The components stay in registers: written
// into an array by a variable index and read back whole, they stalled on the store.
inline std::array<float, 4> rebuild_rotation(std::uint8_t omitted, const std::array<std::int16_t, 3>& stored) {
  const float a = static_cast<float>(stored[0]) / 32767.0f * 0.70710677f;
  const float b = static_cast<float>(stored[1]) / 32767.0f * 0.70710677f;
  const float c = static_cast<float>(stored[2]) / 32767.0f * 0.70710677f;
  const float sum = a * a + b * b + c * c;
  const float rest = std::sqrt(std::max(0.0f, 1.0f - sum));
  std::array<float, 4> q;
  switch (omitted) {
    case 0:
      q = {rest, a, b, c};
      break;
    case 1:
      q = {a, rest, b, c};
      break;
    case 2:
      q = {a, b, rest, c};
      break;
    default:
      q = {a, b, c, rest};
      break;
  }
  const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  return {q[0] / length, q[1] / length, q[2] / length, q[3] / length};
}

}  // namespace ov_world::internal
