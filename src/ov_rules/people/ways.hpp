// This file defines the people rules' use of the realm's way network between places: `WayIndex`, an index
// of the way nodes in 64 m cells with a shared cache of answered routes (one per people view), the way node
// nearest to a point, routes over the network, and the two operations on way polylines: shifting one
// sideways and finding the point at a given distance along one. A polyline is a flat list x0, z0, x1, z1,
// ... (a trailing odd value is ignored) with the caller's cumulative length at each point. Routes inside a
// place use the walk graph of "ov_rules/people/nav.hpp".
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_rules/people/nav.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

namespace ov_rules::people::ways {

// A point on a polyline with the unit direction of its segment and the index of the segment's first point.
struct PointAlong {
  double x = 0.0;
  double z = 0.0;
  double dx = 0.0;
  double dz = -1.0;
  std::uint64_t segment = 0;
};

// The point at distance d along a polyline, d clamped to [0, total length] (a NaN d gives NaN). Below two
// points: the first point (or (0, 0) for no point) facing (0, −1). A zero-length segment gives its start
// and the zero direction. Fewer cumulative lengths than points, or a total length below 0 or NaN, stops
// the program.
PointAlong point_along(std::span<const double> points, std::span<const double> lengths, double d);

// The cell size of the way index, metres.
inline constexpr double kWayCell = 64.0;

// A route over the way network: way node indices from the first node to the last, shared and immutable.
using WayRoute = std::shared_ptr<const std::vector<std::uint32_t>>;

// A question to the route cache: (from node, to node, flagged edges only).
using RouteKey = std::tuple<std::uint32_t, std::uint32_t, bool>;

// The cache of answered route questions; a question without a route is cached as null.
struct RouteCache {
  static constexpr std::size_t kLimit = 4096;  // at this many entries a new answer first empties the cache
  std::mutex lock;                             // guards `routes`; never held during a search
  std::map<RouteKey, WayRoute> routes;         // guarded by `lock`
};

// The way nodes of a realm by 64 m cell, and the route cache. Built once per people view.
struct WayIndex {
  std::unique_ptr<RouteCache> cache = std::make_unique<RouteCache>();
  std::map<nav::CellKey, std::vector<std::uint32_t>> cells;  // every way node in its cell, ascending
};

// The index over the way graph's nodes, with an empty route cache.
WayIndex build_way_index(const ov_realm::Path& nodes);

// The way node nearest to (x, z) closer than `radius`; with `flagged_only` only nodes with a flagged edge.
std::optional<std::uint32_t> nearest_way_node(const WayIndex& index, const ov_realm::WayGraph& graph, double x, double z,
                                              double radius, bool flagged_only);

// The route between two way nodes (with `flagged_only` over flagged edges only), from the cache or by a
// search that is then cached; null when no route exists.
WayRoute way_route(const WayIndex& index, const ov_realm::WayGraph& graph, std::uint32_t from, std::uint32_t to,
                   bool flagged_only);

// The polyline shifted 0.7 m to the left of its local direction (towards (−dz, dx)), so that walkers going
// opposite ways along one way keep apart.
std::vector<double> offset_polyline(std::span<const double> points);

}  // namespace ov_rules::people::ways
