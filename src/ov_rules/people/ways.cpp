/*
 * Answers questions about the way network and about polylines taken from it. The way nodes are
 * sorted into square cells once, and a nearest-node search then visits just the listed cells
 * around a point. Routes come from a cache inside the index or from an A* search whose result,
 * found or not, is stored there. The cache key holds no graph, so an index must be used with the
 * graph it was built from. The polyline functions keep no state.
 */
#include "ov_rules/people/ways.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/people/index.hpp"

#include <cmath>

namespace ov_rules::people::ways {

PointAlong point_along(std::span<const double> points, std::span<const double> lengths, double d) {
  const std::size_t count = points.size() / 2;
  if (count < 2) {
    PointAlong along;
    if (!points.empty()) along.x = points[0];
    if (points.size() >= 2) along.z = points[1];
    return along;
  }
  // The check comes after the short-polyline return, so fewer than two points need no lengths.
  // Surplus lengths are allowed, as the total is read at count - 1 and not at the end of the list.
  if (lengths.size() < count) {
    ov_base::fatal("index out of bounds: the len is {} but the index is {}", lengths.size(), count - 1);
  }
  const double total = lengths[count - 1];
  if (!(total >= 0.0)) ov_base::fatal("point_along: total length {} of a polyline", ov_base::debug_f64(total));
  // NaN passes through both tests and stays NaN.
  if (d < 0.0) d = 0.0;
  if (d > total) d = total;
  std::size_t lo = 0;
  std::size_t hi = count - 1;
  // Halving keeps lengths[lo] <= d, and lengths[hi] > d unless hi is still the last point. With
  // lengths 0, 10, 30 and d = 10, mid is 1 and lo becomes 1, so a distance exactly on a corner
  // belongs to the segment that starts there. A NaN d fails each comparison and ends in segment 0.
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (d >= lengths[mid]) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  double s = lengths[hi] - lengths[lo];
  if (s == 0.0) s = 1.0;
  const double t = (d - lengths[lo]) / s;
  const double vx = points[2 * hi] - points[2 * lo];
  const double vz = points[2 * hi + 1] - points[2 * lo + 1];
  double len = std::sqrt(vx * vx + vz * vz);
  if (len == 0.0) len = 1.0;
  return PointAlong{points[2 * lo] + t * vx, points[2 * lo + 1] + t * vz, vx / len, vz / len, lo};
}

WayIndex build_way_index(const ov_realm::Path& nodes) {
  WayIndex index;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    index.cells[nav::cell_of(nodes[i].x, nodes[i].z, kWayCell)].push_back(i);
  }
  return index;
}

std::optional<std::uint32_t> nearest_way_node(const WayIndex& index, const ov_realm::WayGraph& graph, double x, double z,
                                              double radius, bool flagged_only) {
  // Rounding up makes the square cover the whole radius: 600 / 64 = 9.375 gives 10 cells each way.
  // The additions below clamp at the integer limits, so a huge radius cannot wrap the bounds.
  const std::int64_t n = ov_base::saturating_cast<std::int64_t>(std::ceil(radius / kWayCell));
  const nav::CellKey c0 = nav::cell_of(x, z, kWayCell);
  const auto add = [](std::int64_t a, std::int64_t b) {
    std::int64_t out;
    if (__builtin_add_overflow(a, b, &out)) return b < 0 ? INT64_MIN : INT64_MAX;
    return out;
  };
  const std::int64_t z_lo = add(c0.first, -n), z_hi = add(c0.first, n);
  const std::int64_t x_lo = add(c0.second, -n), x_hi = add(c0.second, n);
  // Starting from the squared radius with a strict comparison leaves out a node exactly at the
  // radius, and keeps the first one met among equals.
  double best = radius * radius;
  std::optional<std::uint32_t> answer;
  // The listed cells of the square, in key order (cell z, then cell x); unlisted cells hold nothing.
  for (auto it = index.cells.lower_bound({z_lo, x_lo}); it != index.cells.end() && it->first.first <= z_hi;) {
    const auto [cz, cx] = it->first;
    if (cx < x_lo) {
      // Cells left or right of the square are jumped over with a new lookup, not walked one by
      // one.
      it = index.cells.lower_bound({cz, x_lo});
      continue;
    }
    if (cx > x_hi) {
      if (cz == INT64_MAX) break;
      it = index.cells.lower_bound({cz + 1, x_lo});
      continue;
    }
    for (const std::uint32_t node : it->second) {
      const ov_realm::Point p = at(graph.nodes, node);
      const double d2 = (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z);
      if (!(d2 < best)) continue;
      // Flags are looked at only for a node that would win, and before `best` shrinks; otherwise
      // an unflagged node could hide a flagged one farther away.
      if (flagged_only) {
        bool flagged = false;
        const std::uint32_t first = at(graph.offsets, node);
        // Widening before adding 1 keeps the largest node index from wrapping to 0.
        const std::uint32_t last = at(graph.offsets, std::uint64_t{node} + 1);
        for (std::uint32_t e = first; e < last && !flagged; ++e) flagged = at(graph.flags, e) != 0;
        if (!flagged) continue;
      }
      answer = node;
      best = d2;
    }
    ++it;
  }
  return answer;
}

WayRoute way_route(const WayIndex& index, const ov_realm::WayGraph& graph, std::uint32_t from, std::uint32_t to,
                   bool flagged_only) {
  // The index is const, but the cache sits behind a pointer and can still be written.
  RouteCache& cache = *index.cache;
  const RouteKey key{from, to, flagged_only};
  {
    std::lock_guard guard(cache.lock);
    if (const auto it = cache.routes.find(key); it != cache.routes.end()) return it->second;
  }
  WayRoute route;
  if (from == to) {
    at(graph.nodes, from);
    route = std::make_shared<const std::vector<std::uint32_t>>(1, from);
  } else {
    auto found = nav::internal::astar(graph.nodes, graph.offsets, graph.neighbours, from, to, [&](std::uint32_t e) {
      return !flagged_only || at(graph.flags, e) != 0;
    });
    if (found) route = std::make_shared<const std::vector<std::uint32_t>>(std::move(*found));
  }
  // The lock was released during the search, so two threads may work out the same route; the later
  // one simply overwrites the entry.
  std::lock_guard guard(cache.lock);
  if (cache.routes.size() >= RouteCache::kLimit) cache.routes.clear();
  cache.routes[key] = route;
  return route;
}

std::vector<double> offset_polyline(std::span<const double> points) {
  std::vector<double> out(points.begin(), points.end());
  const std::size_t count = points.size() / 2;
  if (count < 2) return out;
  for (std::size_t k = 0; k < count; ++k) {
    // An inner point takes its direction from its two neighbours, an end point from its single
    // segment. Directions are read from `points`, not `out`, so points already shifted do not bend
    // later ones.
    const std::size_t prev = k == 0 ? 0 : k - 1;
    const std::size_t next = k + 1 == count ? count - 1 : k + 1;
    const double dx = points[2 * next] - points[2 * prev];
    const double dz = points[2 * next + 1] - points[2 * prev + 1];
    double len = std::sqrt(dx * dx + dz * dz);
    if (len == 0.0) len = 1.0;
    out[2 * k] += 0.7 * -dz / len;
    out[2 * k + 1] += 0.7 * dx / len;
  }
  return out;
}

}  // namespace ov_rules::people::ways
