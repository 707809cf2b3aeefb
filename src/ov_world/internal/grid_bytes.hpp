// This file defines the size check the layer file readers share: the bytes of a square grid whose side a
// header gives, computed without wrapping. A wrapped size can equal a small body, pass the reader's length
// check and then make it allocate for side² points.
#pragma once

#include <cstdint>
#include <optional>

namespace ov_world::internal {

// side × side × bytes_per_point, or nothing when it does not fit in 64 bits.
constexpr std::optional<std::uint64_t> grid_bytes(std::uint64_t side, std::uint64_t bytes_per_point) {
  std::uint64_t points = 0;
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(side, side, &points) || __builtin_mul_overflow(points, bytes_per_point, &bytes)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace ov_world::internal
