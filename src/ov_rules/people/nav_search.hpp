// This file holds the A* search shared by the walk graphs of places and the way network between places
// ("ov_rules/people/nav.hpp" and "ov_rules/people/ways.hpp"). Include nav.hpp, not this file.
#pragma once

#include "ov_base/numeric.hpp"
#include "ov_rules/people/index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ov_rules::people::nav::internal {

template <class P, class Q>
double distance(const P& a, const Q& b) {
  const double dx = a.x - b.x;
  const double dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Heap entries come out smallest estimate first (IEEE total order), smaller node first among equals.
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
  SearchScratch scratch;
  std::vector<std::uint32_t> route;
  if (!astar_into(nodes, offsets, targets, start, goal, edge_ok, scratch, route)) return std::nullopt;
  return route;
}

// The open list is a binary heap kept with push_heap / pop_heap under `LaterEntry`, as a priority queue
// would keep it, so that equal estimates come out in the same order.
template <class Nodes, class EdgeOk>
bool astar_into(const Nodes& nodes, const std::vector<std::uint32_t>& offsets,
                const std::vector<std::uint32_t>& targets, std::uint32_t start, std::uint32_t goal, EdgeOk edge_ok,
                SearchScratch& scratch, std::vector<std::uint32_t>& route) {
  route.clear();
  const auto goal_at = at(nodes, goal);
  const auto start_at = at(nodes, start);
  if (start == goal) {
    route.push_back(start);
    return true;
  }
  constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::vector<double>& dist = scratch.dist;
  std::vector<std::uint32_t>& previous = scratch.previous;
  std::vector<std::uint8_t>& closed = scratch.closed;
  std::vector<OpenEntry>& open = scratch.open;
  dist.assign(nodes.size(), std::numeric_limits<double>::infinity());
  previous.assign(nodes.size(), kNone);
  closed.assign(nodes.size(), 0);
  open.clear();
  const auto push = [&open](OpenEntry entry) {
    open.push_back(entry);
    std::push_heap(open.begin(), open.end(), LaterEntry{});
  };
  dist[start] = 0.0;
  push({distance(start_at, goal_at), start});
  while (!open.empty()) {
    std::pop_heap(open.begin(), open.end(), LaterEntry{});
    const OpenEntry e = open.back();
    open.pop_back();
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
        push({t + distance(m_at, goal_at), m});
      }
    }
  }
  if (previous[goal] == kNone) return false;
  for (std::uint32_t n = goal;; n = previous[n]) {
    route.push_back(n);
    if (n == start) break;
  }
  std::reverse(route.begin(), route.end());
  return true;
}

}  // namespace ov_rules::people::nav::internal
