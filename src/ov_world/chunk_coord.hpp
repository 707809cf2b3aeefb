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

// How far from the origin a chunk coordinate reaches along x or z: 2^31 chunks of 64 m. A point with |x| or |z|
// at or past it has no chunk of its own (`ChunkCoord::containing` saturates there).
inline constexpr double kChunkReach = 64.0 * 2147483648.0;

// Whether the world point (x, z) is finite and within the reach of the chunk coordinates.
inline bool within_chunk_reach(double x, double z) {
  return std::isfinite(x) && std::isfinite(z) && std::fabs(x) < kChunkReach && std::fabs(z) < kChunkReach;
}

// Calls `visit(ChunkCoord)` for every chunk from `low` to `high` (both included; none when high is below low on
// either axis), j outer and i inner, and gives how many it visited. The counts are 64-bit, so a box that ends at
// INT32_MAX or starts at INT32_MIN ends too.
template <class Visit>
std::int64_t for_each_chunk(ChunkCoord low, ChunkCoord high, Visit&& visit) {
  std::int64_t visited = 0;
  for (std::int64_t j = low.j; j <= high.j; ++j) {
    for (std::int64_t i = low.i; i <= high.i; ++i) {
      visit(ChunkCoord{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)});
      ++visited;
    }
  }
  return visited;
}

}  // namespace ov_world

// Log lines and problem texts write a coordinate in its structure form: ChunkCoord { i: 3, j: -2 }.
template <>
struct fmt::formatter<ov_world::ChunkCoord> : fmt::formatter<fmt::string_view> {
  template <class Context>
  auto format(const ov_world::ChunkCoord& c, Context& ctx) const {
    return fmt::format_to(ctx.out(), "ChunkCoord {{ i: {}, j: {} }}", c.i, c.j);
  }
};
