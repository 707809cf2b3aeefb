// This file defines `chunks_around`, the list of chunks in the square of rings around a world point, nearest
// and most ahead first, and `ring_bounds`, the square itself. Streaming loads and keeps chunks in this order
// around its focus; the settle counter counts the square's chunks that have no entity yet.
#pragma once

#include "ov_world/chunk_coord.hpp"

#include <cstdint>
#include <vector>

namespace ov_world::streaming {

// The square of chunks within a number of rings of a centre chunk, both ends of each range included. Near
// the i32 limits the square is cut at the limit, so it may hold fewer than (2r + 1)² chunks.
struct RingBounds {
  std::int32_t i_first = 0;
  std::int32_t i_last = -1;
  std::int32_t j_first = 0;
  std::int32_t j_last = -1;

  bool empty() const { return i_first > i_last || j_first > j_last; }
  // The number of chunks in the square (0 when empty); 64-bit since a square may span the whole i32 range.
  std::uint64_t size() const;
  bool contains(ChunkCoord c) const { return c.i >= i_first && c.i <= i_last && c.j >= j_first && c.j <= j_last; }
};

// The square of `rings` rings around `centre`. `rings` is taken as a signed count, so a count above
// 2,147,483,647 gives an empty square. The bounds are worked out in 64 bits, so a centre at the i32 limit
// overflows nothing.
RingBounds ring_bounds(ChunkCoord centre, std::uint32_t rings);

// One listed chunk and how urgently it is wanted: metres from the point to its centre, plus 96 when that
// centre lies more than 48 m behind the point along the heading.
struct ChunkCandidate {
  ChunkCoord coord;
  double score = 0;
  friend bool operator==(const ChunkCandidate&, const ChunkCandidate&) = default;
};

// Every chunk of the square of `rings` rings around the chunk of (x, z), once each, sorted by score (IEEE
// total order), equal scores by j and then by i. The heading (hx, hz) is used as given, unnormalised;
// (0, 0) means none and gives plain distances.
std::vector<ChunkCandidate> chunks_around(double x, double z, double hx, double hz, std::uint32_t rings);

// As `chunks_around`, into `out` (cleared first), so that a caller running every frame reuses its room.
void chunks_around_into(std::vector<ChunkCandidate>& out, double x, double z, double hx, double hz,
                        std::uint32_t rings);

}  // namespace ov_world::streaming
