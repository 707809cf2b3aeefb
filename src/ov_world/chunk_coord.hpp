// This file defines `ChunkCoord`, the integer address of one 64 m chunk of the world, and its text form.
// Chunk (i, j) covers world x from 64i to 64i + 64 and z from 64j to 64j + 64.
#pragma once

#include "ov_base/numeric.hpp"

#include <fmt/format.h>

#include <cmath>
#include <compare>
#include <cstdint>

namespace ov_world {

// The address of a chunk: i along world x, j along world z.
struct ChunkCoord {
  std::int32_t i = 0;
  std::int32_t j = 0;

  // The chunk that holds the world point (x, z): the floors of x / 64 and z / 64, saturated to i32
  // (NaN gives 0).
  static ChunkCoord containing(double x, double z) {
    return {ov_base::saturating_cast<std::int32_t>(std::floor(x / 64.0)),
            ov_base::saturating_cast<std::int32_t>(std::floor(z / 64.0))};
  }

  // World x and z of the chunk's low corner.
  double origin_x() const { return 64.0 * static_cast<double>(i); }
  double origin_z() const { return 64.0 * static_cast<double>(j); }

  friend auto operator<=>(const ChunkCoord&, const ChunkCoord&) = default;
};

}  // namespace ov_world

// Log lines and problem texts write a coordinate in its structure form: ChunkCoord { i: 3, j: -2 }.
template <>
struct fmt::formatter<ov_world::ChunkCoord> : fmt::formatter<fmt::string_view> {
  template <class Context>
  auto format(const ov_world::ChunkCoord& c, Context& ctx) const {
    return fmt::format_to(ctx.out(), "ChunkCoord {{ i: {}, j: {} }}", c.i, c.j);
  }
};
