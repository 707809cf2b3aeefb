#include "ov_rules/discovery.hpp"

#include "ov_base/fatal.hpp"

#include <cmath>
#include <limits>

namespace ov_rules::discovery {
namespace {

// Bits the grid needs, or nothing when n × n does not fit in 64 bits.
bool cell_count(std::uint64_t n, std::uint64_t& count) {
  if (n != 0 && n > std::numeric_limits<std::uint64_t>::max() / n) return false;
  count = n * n;
  return true;
}

void check_bits(const DiscoveryGrid& grid) {
  std::uint64_t count = 0;
  if (!cell_count(grid.n, count) || grid.seen.size() < count / 8 + (count % 8 != 0 ? 1 : 0)) {
    ov_base::fatal("discovery grid: {} bytes of seen bits for a side of {} cells", grid.seen.size(), grid.n);
  }
}

bool bit(const DiscoveryGrid& grid, std::uint64_t number) { return (grid.seen[number / 8] >> (number % 8) & 1u) != 0; }

// The range of cell indices, along one axis, that a span [lo, hi] of world coordinates touches, clipped to
// the grid. Empty when the span misses the grid or holds NaN.
bool cell_range(double lo, double hi, const DiscoveryGrid& grid, std::uint64_t& first, std::uint64_t& last) {
  const double a = std::floor((lo - grid.origin) / grid.cell);
  const double b = std::floor((hi - grid.origin) / grid.cell);
  if (std::isnan(a) || std::isnan(b)) return false;
  const double top = static_cast<double>(grid.n - 1);
  const double from = a < 0.0 ? 0.0 : a;
  const double to = b > top ? top : b;
  if (!(from <= to)) return false;
  // Both lie in [0, n − 1] here, so the conversions are exact for any grid that fits in memory.
  first = static_cast<std::uint64_t>(from);
  last = static_cast<std::uint64_t>(to);
  return true;
}

}  // namespace

DiscoveryGrid make_discovery_grid(std::uint64_t n, double cell, double origin, double radius) {
  std::uint64_t count = 0;
  if (!cell_count(n, count) || count / 8 > std::numeric_limits<std::uint32_t>::max()) {
    ov_base::fatal("discovery grid: a side of {} cells is too large", n);
  }
  DiscoveryGrid grid;
  grid.seen.assign(count / 8 + (count % 8 != 0 ? 1 : 0), 0);
  grid.n = n;
  grid.cell = cell;
  grid.origin = origin;
  grid.radius = radius;
  return grid;
}

std::uint32_t reveal_around(DiscoveryGrid& grid, double x, double z) {
  if (grid.n == 0) return 0;
  check_bits(grid);
  std::uint64_t j0 = 0, j1 = 0, i0 = 0, i1 = 0;
  if (!cell_range(x - grid.radius, x + grid.radius, grid, j0, j1)) return 0;
  if (!cell_range(z - grid.radius, z + grid.radius, grid, i0, i1)) return 0;
  const double radius_squared = grid.radius * grid.radius;
  std::uint32_t revealed = 0;
  for (std::uint64_t i = i0; i <= i1; ++i) {
    const double cz = (static_cast<double>(i) + 0.5) * grid.cell + grid.origin;
    for (std::uint64_t j = j0; j <= j1; ++j) {
      const double cx = (static_cast<double>(j) + 0.5) * grid.cell + grid.origin;
      const double dx = cx - x;
      const double dz = cz - z;
      if (!(dx * dx + dz * dz <= radius_squared)) continue;
      const std::uint64_t number = i * grid.n + j;
      if (bit(grid, number)) continue;
      grid.seen[number / 8] = static_cast<std::uint8_t>(grid.seen[number / 8] | (1u << (number % 8)));
      // Cell numbers travel as u32; grids are far smaller than 2^32 cells.
      grid.newly_seen.push_back(static_cast<std::uint32_t>(number));
      ++revealed;
    }
  }
  return revealed;
}

bool is_seen(const DiscoveryGrid& grid, double x, double z) {
  if (grid.n == 0) return false;
  check_bits(grid);
  const double j = std::floor((x - grid.origin) / grid.cell);
  const double i = std::floor((z - grid.origin) / grid.cell);
  const double size = static_cast<double>(grid.n);
  if (!(j >= 0.0 && j < size && i >= 0.0 && i < size)) return false;
  return bit(grid, static_cast<std::uint64_t>(i) * grid.n + static_cast<std::uint64_t>(j));
}

}  // namespace ov_rules::discovery
