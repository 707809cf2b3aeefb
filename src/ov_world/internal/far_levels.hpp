// This file defines the height coding that the far terrain and far rock files share: one u16 residual a
// point, row by row, each summed (modulo 65536) onto a neighbour's level, the level then scaled between the
// file's lowest and highest heights. Both readers decode through it, so the two files cannot drift apart.
#pragma once

#include "ov_base/bytes.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ov_world::internal {

// Decodes `columns` × `rows` residuals, stored as little-endian u16 at the start of `residuals` (which holds
// at least 2 bytes a point), into heights. The first point of a row builds on the point above it, every
// other point on its left neighbour; level q stands for q × ((highest − lowest) / 65535) + lowest, in
// single precision with the scale formed once, as the baking tools compute it.
inline void decode_far_levels(std::span<const std::uint8_t> residuals, std::uint64_t columns, std::uint64_t rows,
                              float lowest, float highest, std::vector<float>& heights) {
  const float scale = (highest - lowest) / 65535.0f;
  heights.resize(columns * rows);
  if (columns == 0) return;
  const std::uint8_t* in = residuals.data();
  float* out = heights.data();
  std::uint16_t row_start = 0;  // the level of the first point of the row above
  for (std::uint64_t r = 0; r < rows; ++r) {
    std::uint16_t level = static_cast<std::uint16_t>(row_start + ov_base::load_u16le(in));
    row_start = level;
    *out++ = static_cast<float>(level) * scale + lowest;
    in += 2;
    for (std::uint64_t c = 1; c < columns; ++c) {
      level = static_cast<std::uint16_t>(level + ov_base::load_u16le(in));
      *out++ = static_cast<float>(level) * scale + lowest;
      in += 2;
    }
  }
}

}  // namespace ov_world::internal
