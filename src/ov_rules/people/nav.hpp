// This file defines a place's walk graph (`WalkGraph`): nodes on walkable ground joined by edges, the
// obstacle polygons nobody walks through, and two indexes of 24 m cells over them. It answers the questions
// routes, spots and day plans ask inside a place (is a point inside an obstacle, is a straight line clear,
// where does a walker enter the graph) and gives the two route searches: `node_route` between two nodes and
// `route_between` between two points. The people view keeps one graph per place (`PeopleRealm::walk_graph`);
// the way network between places is in "ov_rules/people/ways.hpp".
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_rules/people/schedule.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ov_rules::people::realm {
class PeopleRealm;
}

namespace ov_rules::people::nav {

using schedule::Point;

// A cell of a spatial index: (cell z, cell x), ordered by z first.
using CellKey = std::pair<std::int64_t, std::int64_t>;

// The cell of size `size` metres holding (x, z); coordinates past the i64 range saturate, NaN gives 0.
CellKey cell_of(double x, double z, double size);

// The bounding rectangle of an obstacle polygon.
struct Bounds {
  double min_x = 0.0;
  double min_z = 0.0;
  double max_x = 0.0;
  double max_z = 0.0;
};

// The walk graph of one place.
struct WalkGraph {
  std::vector<Point> nodes;
  std::vector<std::uint32_t> edge_offsets;  // the edges of node i: edge_targets[edge_offsets[i] .. edge_offsets[i + 1])
  std::vector<std::uint32_t> edge_targets;
  std::vector<std::vector<Point>> polygons;  // obstacles, closed from the last point to the first
  std::vector<Bounds> bounds;                // one per polygon
  std::map<CellKey, std::vector<std::uint32_t>> polygon_cells;  // every cell a polygon's rectangle overlaps
  std::map<CellKey, std::vector<std::uint32_t>> node_cells;     // every node in the cell holding it
  std::uint32_t exempt_lo = 0;  // polygons [exempt_lo, exempt_hi) may be ignored as a last resort
  std::uint32_t exempt_hi = 0;
};

// The cell size of walk graphs, metres.
inline constexpr double kWalkCell = 24.0;

// Whether (x, z) lies inside the polygon by the even-odd rule.
bool inside_polygon(const std::vector<Point>& polygon, double x, double z);

// The walk graph of a place's walk record, with its cell indexes.
WalkGraph build_walk_graph(const ov_realm::RealmNet& walk);

// Whether the point lies inside an obstacle polygon.
bool inside_obstacle(const WalkGraph& graph, Point p);

// Whether the segment a–b meets no obstacle polygon of index `first` or above (and, with `skip_exempt`,
// outside the exempt range). Touching a corner or running along an edge does not block.
bool clear_line(const WalkGraph& graph, Point a, Point b, std::uint32_t first, bool skip_exempt);

// The node through which a walker at `p` enters the graph: the nearest of the ten nearest nodes with edges
// (within three cells) that it sees, else the nearest; nothing when no node with edges is that near.
std::optional<std::uint32_t> nearest_node(const WalkGraph& graph, Point p);

// Whether eight points on the circle of `radius` around `centre`, and the centre, lie outside every
// obstacle of the place's walk graph (built if needed).
bool circle_clear(const realm::PeopleRealm& view, std::uint32_t place, Point centre, double radius);

// Appends an open-air spot of open-spot kind `kind` at `p` to `spots` when no spot of the list lies within
// 14 m, the point is in no crop field of the place and the circle of `radius` around it is clear. Used
// while a place's open-air spots are gathered.
void add_open_spot(const ov_realm::RealmPlace& place, const realm::PeopleRealm& view, std::uint32_t place_index,
                   std::vector<schedule::OpenSpot>& spots, Point p, std::uint8_t kind, double radius);

// The shortest chain of nodes from `start` to `goal` (both included), by A* over straight-line lengths;
// nothing when no chain of edges joins them.
std::optional<std::vector<std::uint32_t>> node_route(const WalkGraph& graph, std::uint32_t start, std::uint32_t goal);

namespace internal {
// An entry of the A* open list: a node and its estimated route length.
struct OpenEntry {
  double estimate;
  std::uint32_t node;
};
}  // namespace internal

// The working lists of an A* search, kept by a caller that searches often so that a search allocates
// nothing once they have grown to the graph's size.
struct SearchScratch {
  std::vector<double> dist;
  std::vector<std::uint32_t> previous;
  std::vector<std::uint8_t> closed;
  std::vector<internal::OpenEntry> open;  // a binary heap
};

// `node_route` written into `route` (emptied first) with the working lists of `scratch`; false, with `route`
// empty, when no chain of edges joins the nodes.
bool node_route_into(const WalkGraph& graph, std::uint32_t start, std::uint32_t goal, SearchScratch& scratch,
                     std::vector<std::uint32_t>& route);

// A walkable polyline from `a` to `b`: the straight pair when they are close and see each other, else
// through the graph with corners cut; always at least the two end points.
std::vector<Point> route_between(const WalkGraph& graph, Point a, Point b);

namespace internal {
// One A* search over a graph given as node points and edges; `edge_ok(e)` says whether edge e may be used.
template <class Nodes, class EdgeOk>
std::optional<std::vector<std::uint32_t>> astar(const Nodes& nodes,
                                                const std::vector<std::uint32_t>& offsets,
                                                const std::vector<std::uint32_t>& targets, std::uint32_t start,
                                                std::uint32_t goal, EdgeOk edge_ok);
// The same search with the working lists of `scratch`, the route written into `route`; false when none.
template <class Nodes, class EdgeOk>
bool astar_into(const Nodes& nodes, const std::vector<std::uint32_t>& offsets,
                const std::vector<std::uint32_t>& targets, std::uint32_t start, std::uint32_t goal, EdgeOk edge_ok,
                SearchScratch& scratch, std::vector<std::uint32_t>& route);
}  // namespace internal

}  // namespace ov_rules::people::nav

#include "ov_rules/people/nav_search.hpp"
