#include "ov_world/chunks_around.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_world::streaming {
namespace {

constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
// Metres a chunk's centre may lie behind the point along the heading before it is put back, and by how much.
constexpr double kBehind = -48.0;
constexpr double kBehindPenalty = 96.0;

// The key of chunk (i, j) seen from (x, z) with heading (hx, hz).
double score(std::int32_t i, std::int32_t j, double x, double z, double hx, double hz) {
  const double dx = static_cast<double>(i) * 64.0 + 32.0 - x;
  const double dz = static_cast<double>(j) * 64.0 + 32.0 - z;
  double key = std::sqrt(dx * dx + dz * dz);
  if (hx * dx + hz * dz < kBehind) key += kBehindPenalty;
  return key;
}

bool ranks_before(const ChunkCandidate& a, const ChunkCandidate& b) {
  if (const auto c = ov_base::total_cmp(a.score, b.score); c != 0) return c < 0;
  if (a.coord.j != b.coord.j) return a.coord.j < b.coord.j;
  return a.coord.i < b.coord.i;
}

}  // namespace

std::uint64_t RingBounds::size() const {
  if (empty()) return 0;
  const auto columns = static_cast<std::uint64_t>(std::int64_t{i_last} - i_first + 1);
  const auto rows = static_cast<std::uint64_t>(std::int64_t{j_last} - j_first + 1);
  return columns * rows;
}

RingBounds ring_bounds(ChunkCoord centre, std::uint32_t rings) {
  const auto r = static_cast<std::int64_t>(static_cast<std::int32_t>(rings));
  if (r < 0) return {};
  return {static_cast<std::int32_t>(std::max(std::int64_t{centre.i} - r, kLowest)),
          static_cast<std::int32_t>(std::min(std::int64_t{centre.i} + r, kHighest)),
          static_cast<std::int32_t>(std::max(std::int64_t{centre.j} - r, kLowest)),
          static_cast<std::int32_t>(std::min(std::int64_t{centre.j} + r, kHighest))};
}

void chunks_around_into(std::vector<ChunkCandidate>& out, double x, double z, double hx, double hz,
                        std::uint32_t rings) {
  out.clear();
  const RingBounds square = ring_bounds(ChunkCoord::containing(x, z), rings);
  if (square.empty()) return;
  out.reserve(square.size());
  // Loop counters are 64-bit so that a square ending at the i32 limit stops without overflowing.
  for (std::int64_t j = square.j_first; j <= square.j_last; ++j) {
    for (std::int64_t i = square.i_first; i <= square.i_last; ++i) {
      const ChunkCoord c{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)};
      out.push_back({c, score(c.i, c.j, x, z, hx, hz)});
    }
  }
  // No two entries compare equal (coordinates differ), so any sort gives the one order.
  std::sort(out.begin(), out.end(), ranks_before);
}

std::vector<ChunkCandidate> chunks_around(double x, double z, double hx, double hz, std::uint32_t rings) {
  std::vector<ChunkCandidate> out;
  chunks_around_into(out, x, z, hx, hz, rings);
  return out;
}

}  // namespace ov_world::streaming
