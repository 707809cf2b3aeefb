// This file holds the A* search shared by the walk graphs of places and the way network between places
// ("ov_rules/people/nav.hpp" and "ov_rules/people/ways.hpp"). Include nav.hpp, not this file.
#pragma once

#include "ov_base/numeric.hpp"
#include "ov_rules/people/index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace ov_rules::people::nav::internal {

template <class P, class Q>
double distance(const P& a, const Q& b) {
  const double dx = a.x - b.x;
  const double dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Heap entries come out smallest estimate first (IEEE total order), smaller node first among equals.
struct OpenEntry {
  double estimate;
  std::uint32_t node;
};
struct LaterEntry {
  bool operator()(const OpenEntry& a, const OpenEntry& b) const {
    const auto order = ov_base::total_cmp(a.estimate, b.estimate);
    if (order != 0) return order > 0;
    return a.node > b.node;
  }
};

template <class Nodes, class EdgeOk>
std::optional<std::vector<std::uint32_t>> astar(const Nodes& nodes,
                                                const std::vector<std::uint32_t>& offsets,
                                                const std::vector<std::uint32_t>& targets, std::uint32_t start,
                                                std::uint32_t goal, EdgeOk edge_ok) {
  const auto goal_at = at(nodes, goal);
  const auto start_at = at(nodes, start);
  if (start == goal) return std::vector<std::uint32_t>{start};
  constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::vector<double> dist(nodes.size(), std::numeric_limits<double>::infinity());
  std::vector<std::uint32_t> previous(nodes.size(), kNone);
  std::vector<std::uint8_t> closed(nodes.size(), 0);
  std::priority_queue<OpenEntry, std::vector<OpenEntry>, LaterEntry> open;
  dist[start] = 0.0;
  open.push({distance(start_at, goal_at), start});
  while (!open.empty()) {
    const OpenEntry e = open.top();
    open.pop();
    const std::uint32_t n = e.node;
    if (closed[n]) continue;
    closed[n] = 1;
    if (n == goal) break;
    const std::uint32_t first = at(offsets, n);
    const std::uint32_t last = at(offsets, std::uint64_t{n} + 1);
    const auto n_at = nodes[n];
    for (std::uint32_t k = first; k < last; ++k) {
      const std::uint32_t m = at(targets, k);
      if (!edge_ok(k)) continue;
      const auto m_at = at(nodes, m);
      if (closed[m]) continue;
      const double t = dist[n] + distance(n_at, m_at);
      if (dist[m] > t) {
        dist[m] = t;
        previous[m] = n;
        open.push({t + distance(m_at, goal_at), m});
      }
    }
  }
  if (previous[goal] == kNone) return std::nullopt;
  std::vector<std::uint32_t> route;
  for (std::uint32_t n = goal;; n = previous[n]) {
    route.push_back(n);
    if (n == start) break;
  }
  std::reverse(route.begin(), route.end());
  return route;
}

}  // namespace ov_rules::people::nav::internal
