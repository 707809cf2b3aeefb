/*
 * Finds walks that start or end inside buildings. For each building a view is built once from the
 * realm: blockers and graph nodes sorted into cells, door marks, and which nodes an entrance
 * reaches. A walk's end is tied to a nearby node, the graph route between nodes comes from the
 * path jobs, and straighten then removes the points that a clear line makes needless. Inside a
 * view the coordinates are the building's own, with heights counted from its base; they turn into
 * world points only when a path is put together. route_between joins the indoor parts at the
 * entrances with an outdoor leg.
 */
#include "ov_sim/systems/people/indoor.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <tuple>

namespace ov_sim::systems::people::indoor {

namespace {

constexpr double kNodeCell = 0.34;
constexpr double kBlockerReach = 0.7;  // a line test with a clearance up to this looks at one cell per sample
// Limits the line tests made for one anchor; candidates beyond the nearest 32 are not tested.
constexpr std::size_t kMostAnchorTries = 32;
// The most points straighten looks ahead, which bounds the line tests for each point it keeps.
constexpr std::size_t kLongestJump = 14;

// Rounds down and not towards zero, so cells keep their size across the origin: -0.2 with cells of
// 0.34 falls in cell -1, not 0.
std::int32_t cell(double v, double size) { return ov_base::saturating_cast<std::int32_t>(std::floor(v / size)); }

double distance_to_segment(double px, double pz, const IndoorBlocker& b) {
  const double dx = b.x1 - b.x0;
  const double dz = b.z1 - b.z0;
  const double len2 = dx * dx + dz * dz;
  // A wall without length counts as its start point, which avoids a division by zero. The clamp
  // below makes the distance beyond either end run to that end.
  double t = len2 > 0.0 ? ((px - b.x0) * dx + (pz - b.z0) * dz) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = px - (b.x0 + t * dx);
  const double ez = pz - (b.z0 + t * dz);
  return std::sqrt(ex * ex + ez * ez);
}

double distance_to_box(double px, double pz, const IndoorBlocker& b) {
  // The overhang past the nearer side, 0 between the sides: for a box from 0 to 2, a point at 3
  // gives max(-3, 0, 1) = 1. A point inside the box has distance 0. The corners may come in either
  // order.
  const double ex = std::max({std::min(b.x0, b.x1) - px, 0.0, px - std::max(b.x0, b.x1)});
  const double ez = std::max({std::min(b.z0, b.z1) - pz, 0.0, pz - std::max(b.z0, b.z1)});
  return std::sqrt(ex * ex + ez * ez);
}

// The floor a sample at (x, y, z) stands on: the highest floor height under it not above y + 0.6.
std::optional<double> floor_under(const ov_realm::RealmInterior& interior, double x, double y, double z) {
  std::optional<double> best;
  for (const ov_realm::InteriorFloor& f : interior.floors) {
    const ov_realm::Rect& r = f.area;
    // A margin of 2 cm keeps a sample on the seam between two floors from falling through.
    if (x < r.min_x - 0.02 || x > r.max_x + 0.02 || z < r.min_z - 0.02 || z > r.max_z + 0.02) continue;
    double h = f.height_start;
    // A sloped floor rises evenly along its axis: from 0 to 3 m over a span of 4 m, a point 1 m in
    // stands at 0.75 m.
    if (f.height_start != f.height_end) {
      const bool along_x = f.axis == 0;
      const double lo = along_x ? r.min_x : r.min_z;
      const double span = along_x ? r.max_x - r.min_x : r.max_z - r.min_z;
      const double fraction = span > 0.0 ? ((along_x ? x : z) - lo) / span : 0.0;
      h = f.height_start + (f.height_end - f.height_start) * fraction;
    }
    // Leaves out floors more than 0.6 m above the sample, such as the storey overhead.
    if (h > y + 0.6) continue;
    if (!best || h > *best) best = h;
  }
  return best;
}

// An end without a height stands on its building's floor: a walker crossing a doorstep out of a room is still
// the room's (its path's segment starts at the door) but has left the floor's heights behind.
LocalPoint local_of(const InteriorView& view, const RouteEnd& end) {
  const ov_realm::RealmBuilding& b = view.realm_building();
  const ov_realm::Point p = b.to_local({end.x, end.z});
  // Heights inside a view count from the building's base: a height of 12.5 over a base of 10
  // becomes 2.5, and an end without a height becomes 0. world_point adds the base again.
  return {p.x, end.height.value_or(b.base_height) - b.base_height, p.z};
}

std::optional<std::uint32_t> node_for(const InteriorView& view, const RouteEnd& end) {
  const LocalPoint p = local_of(view, end);
  // First a node close by that an entrance reaches and that a clear line leads to. Only when there
  // is none does the wider search accept other nodes, even ones behind a blocker.
  if (const auto node = anchor_node(view, p, 1.5, Anchor::ReachableOnly)) return node;
  return anchor_node(view, p, 3.4, Anchor::Any);
}

RoutePoint node_point(const InteriorView& view, std::uint32_t node) {
  const ov_realm::Point3& n = view.graph().nodes[node];
  return {{n.x, n.y, n.z}, view.door_marks[node].first, view.door_marks[node].second};
}

path::PathPoint world_point(const InteriorView& view, const RoutePoint& p) {
  const ov_realm::RealmBuilding& b = view.realm_building();
  const ov_realm::Point w = b.to_world({p.at.x, p.at.z});
  return {w.x, w.z, p.at.y + b.base_height, static_cast<std::int32_t>(view.room), p.is_door, p.door};
}

// Outdoor points carry room -1 and a NaN height. NaN is unequal even to itself, so test for it
// with std::isnan and not with ==.
path::PathPoint outdoor_point(double x, double z) { return {x, z, std::numeric_limits<double>::quiet_NaN(), -1, 0, 0}; }

const InteriorView* room_view(const route::InteriorViews& views, std::uint32_t place, const RouteEnd& end) {
  const ov_realm::Realm& realm = views.people->realm();
  if (place >= realm.places.size() || end.room < 0) return nullptr;
  const ov_realm::RealmPlace& p = realm.places[place];
  // The room is a number within the place; without this test a number too large would pick a
  // building of another place.
  if (static_cast<std::uint32_t>(end.room) >= p.building_count) return nullptr;
  return views.view(p.first_building + static_cast<std::uint32_t>(end.room));
}

// The route points inside `view` from node `from` to node `to` (the cached room route), none without one.
std::optional<std::vector<RoutePoint>> room_points(route::PathJobs& jobs, const InteriorView& view, std::uint32_t from,
                                                   std::uint32_t to) {
  const route::RouteAnswer nodes = jobs.route({1, view.building, from, to});
  if (!nodes) return std::nullopt;
  std::vector<RoutePoint> out;
  // Leaves space for the walk's real start and end, which route_between adds around the nodes.
  out.reserve(nodes->size() + 2);
  for (const std::uint32_t n : *nodes) out.push_back(node_point(view, n));
  return out;
}

void append_world(std::vector<path::PathPoint>& out, const InteriorView& view, std::span<const RoutePoint> points) {
  for (const RoutePoint& p : points) out.push_back(world_point(view, p));
}

}  // namespace

// Sorts the items by cell with one counting pass, so that at() can return a cell's items as one
// slice. Items of one cell keep their input order, which keeps the searches repeatable. The table
// covers the whole rectangle around the items, so far outliers cost memory for the empty cells
// between.
CellIndex CellIndex::build(std::span<const CellItem> triples) {
  CellIndex index;
  if (triples.empty()) return index;
  std::int32_t max_x = triples.front().x;
  std::int32_t max_z = triples.front().z;
  index.min_x = triples.front().x;
  index.min_z = triples.front().z;
  for (const CellItem& t : triples) {
    index.min_x = std::min(index.min_x, t.x);
    index.min_z = std::min(index.min_z, t.z);
    max_x = std::max(max_x, t.x);
    max_z = std::max(max_z, t.z);
  }
  index.width = max_x - index.min_x + 1;
  index.depth = max_z - index.min_z + 1;
  const std::size_t cells = static_cast<std::size_t>(index.width) * static_cast<std::size_t>(index.depth);
  index.offsets.assign(cells + 1, 0);
  const auto number = [&index](const CellItem& t) {
    return static_cast<std::size_t>(t.x - index.min_x) +
           static_cast<std::size_t>(t.z - index.min_z) * static_cast<std::size_t>(index.width);
  };
  // Counts go one place further on, so that the running sum below turns them into starts. Items in
  // cells 0, 2 and 2 of three cells count as {0, 1, 0, 2} and sum to {0, 1, 1, 3}; cell 1 is then
  // the empty slice from 1 to 1.
  for (const CellItem& t : triples) ++index.offsets[number(t) + 1];
  for (std::size_t k = 1; k <= cells; ++k) index.offsets[k] += index.offsets[k - 1];
  // One write position per cell, copied so that the offsets themselves stay intact while the items
  // are placed.
  std::vector<std::uint32_t> next(index.offsets.begin(), index.offsets.end() - 1);
  index.items.resize(triples.size());
  for (const CellItem& t : triples) index.items[next[number(t)]++] = t.item;
  return index;
}

// Outside the rectangle the answer is an empty span. The subtraction is done in 64 bits because a
// saturated cell number could overflow 32. The span points into items and lasts only as long as
// they do.
std::span<const std::uint32_t> CellIndex::at(std::int32_t cx, std::int32_t cz) const {
  const std::int64_t x = std::int64_t{cx} - min_x;
  const std::int64_t z = std::int64_t{cz} - min_z;
  if (x < 0 || z < 0 || x >= width || z >= depth) return {};
  const auto k = static_cast<std::size_t>(x + z * width);
  return std::span<const std::uint32_t>(items).subspan(offsets[k], offsets[k + 1] - offsets[k]);
}

std::optional<InteriorView> InteriorView::build(const ov_realm::Realm& realm, std::uint32_t building) {
  if (building >= realm.buildings.size()) return std::nullopt;
  const ov_realm::RealmBuilding& b = realm.buildings[building];
  // A building without an interior, or with an index outside the realm's lists, has no view.
  if (!b.interior || *b.interior >= realm.interiors.size() || *b.interior >= realm.indoor_graphs.size() ||
      b.place >= realm.places.size()) {
    return std::nullopt;
  }
  InteriorView view;
  // The view keeps a pointer, so the realm has to outlive it.
  view.realm = &realm;
  view.building = building;
  view.place = b.place;
  // The number within the place, which room_view turns back into a building by adding
  // first_building.
  view.room = building - realm.places[b.place].first_building;
  view.interior = *b.interior;
  const ov_realm::RealmInterior& in = realm.interiors[view.interior];
  const ov_realm::IndoorGraph& graph = realm.indoor_graphs[view.interior];

  for (const ov_realm::InteriorWall& w : in.walls) {
    // Walls keep their centre line and half their thickness; the last field makes clear_line
    // measure to the segment and not to a box.
    view.blockers.push_back({w.from.x, w.from.z, w.to.x, w.to.z, w.thickness / 2.0, w.bottom, w.top - w.bottom, 1});
  }
  for (const ov_realm::InteriorPost& p : in.posts) {
    const double h = p.side / 2.0;
    view.blockers.push_back(
        {p.centre.x - h, p.centre.z - h, p.centre.x + h, p.centre.z + h, 0.0, p.bottom, p.top - p.bottom, 0});
  }
  for (const ov_realm::InteriorFixture& f : in.fixtures) {
    if (!f.solid || f.exempt) continue;
    // An odd number of quarter turns swaps the two extents.
    const bool turned = f.turn % 2 == 1;
    const double ex = turned ? f.depth : f.width;
    const double ez = turned ? f.width : f.depth;
    view.blockers.push_back({f.at.x - ex, f.at.z - ez, f.at.x + ex, f.at.z + ez, 0.0, f.at.y, f.height, 0});
  }

  std::vector<CellItem> triples;
  for (std::uint32_t i = 0; i < view.blockers.size(); ++i) {
    const IndoorBlocker& k = view.blockers[i];
    // Enters each blocker in all 1 m cells within this reach, so a sample needs to look only at
    // its own cell. A wall at x = 2 with half thickness 0.1 covers 1.2 to 2.8, which is cells 1
    // and 2. A line test with a clearance above kBlockerReach could miss blockers.
    const double reach = k.half_thickness + kBlockerReach;
    const std::int32_t x0 = cell(std::min(k.x0, k.x1) - reach, 1.0);
    const std::int32_t x1 = cell(std::max(k.x0, k.x1) + reach, 1.0);
    const std::int32_t z0 = cell(std::min(k.z0, k.z1) - reach, 1.0);
    const std::int32_t z1 = cell(std::max(k.z0, k.z1) + reach, 1.0);
    for (std::int32_t z = z0; z <= z1; ++z) {
      for (std::int32_t x = x0; x <= x1; ++x) triples.push_back({x, z, i});
    }
  }
  view.blocker_cells = CellIndex::build(triples);
  triples.clear();
  for (std::uint32_t n = 0; n < graph.nodes.size(); ++n) {
    triples.push_back({cell(graph.nodes[n].x, kNodeCell), cell(graph.nodes[n].z, kNodeCell), n});
  }
  view.node_cells = CellIndex::build(triples);

  const std::size_t count = graph.nodes.size();
  view.door_marks.assign(count, {0, 0});
  for (const ov_realm::IndoorTag& t : graph.tagged) {
    // Keeps the low byte of the tag. Tags of nodes that do not exist are skipped, and the last tag
    // of a node wins.
    if (t.node < count) view.door_marks[t.node] = {1, static_cast<std::uint8_t>(t.tag & 0xFFu)};
  }
  view.reachable.assign(count, 0);
  std::vector<std::uint32_t> stack;
  for (const ov_realm::IndoorEntry& e : graph.entries) {
    // Entrances are the seeds of a flood over the graph. Nodes are marked when pushed, not when
    // popped, so none is pushed twice and the loop ends even on cycles.
    if (e.node < count && view.reachable[e.node] == 0) {
      view.reachable[e.node] = 1;
      stack.push_back(e.node);
    }
  }
  while (!stack.empty()) {
    const std::uint32_t n = stack.back();
    stack.pop_back();
    // A node without a closing offset has no neighbours to read.
    if (n + 1 >= graph.offsets.size()) continue;
    for (std::uint32_t k = graph.offsets[n]; k < graph.offsets[n + 1] && k < graph.neighbours.size(); ++k) {
      const std::uint32_t m = graph.neighbours[k];
      if (m < count && view.reachable[m] == 0) {
        view.reachable[m] = 1;
        stack.push_back(m);
      }
    }
  }
  return view;
}

std::optional<std::uint32_t> anchor_node(const InteriorView& view, LocalPoint p, double radius, Anchor mode) {
  const std::vector<ov_realm::Point3>& nodes = view.graph().nodes;
  // Cells to look at on each side, rounded up so that the square covers the circle: 1.5 / 0.34 is
  // 4.4, so 5 cells.
  const std::int32_t reach = ov_base::saturating_cast<std::int32_t>(std::ceil(radius / kNodeCell));
  const std::int32_t cx = cell(p.x, kNodeCell);
  const std::int32_t cz = cell(p.z, kNodeCell);
  std::vector<std::pair<double, std::uint32_t>> candidates;
  for (std::int64_t z = std::int64_t{cz} - reach; z <= std::int64_t{cz} + reach; ++z) {
    for (std::int64_t x = std::int64_t{cx} - reach; x <= std::int64_t{cx} + reach; ++x) {
      for (const std::uint32_t n : view.node_cells.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(z))) {
        const ov_realm::Point3& q = nodes[n];
        // Keeps to nodes at about the same height, so that a node on another storey right above or
        // below is not taken.
        if (std::fabs(q.y - p.y) > 0.35) continue;
        const double d2 = (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z);
        if (d2 > radius * radius) continue;
        const bool reachable = view.reachable[n] != 0;
        if (mode == Anchor::ReachableOnly && !reachable) continue;
        // The penalty sorts unreachable nodes behind all reachable ones as long as the radius is
        // at most 4 m; at 3.4 m the largest squared distance is 11.56, below 16.
        candidates.emplace_back(reachable ? d2 : d2 + 16.0, n);
      }
    }
  }
  if (candidates.empty()) return std::nullopt;
  // Equal distances are ordered by node number, so the same point gets the same node on each run.
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    const auto o = std::strong_order(a.first, b.first);
    return o != 0 ? o < 0 : a.second < b.second;
  });
  const std::size_t tries = std::min(candidates.size(), kMostAnchorTries);
  for (std::size_t i = 0; i < tries; ++i) {
    const ov_realm::Point3& q = nodes[candidates[i].second];
    // The clearance of 0.1 m is smaller than the one straighten uses, and the first 0.22 m go
    // unchecked, so that a person standing close to a blocker still finds a node.
    if (clear_line(view, p, {q.x, q.y, q.z}, 0.1, 0.22)) return candidates[i].second;
  }
  // The wider mode gives up the clear line and takes the best candidate, so it fails only when no
  // node lies in range.
  if (mode == Anchor::ReachableOnly) return std::nullopt;
  return candidates.front().second;
}

bool clear_line(const InteriorView& view, LocalPoint p, LocalPoint q, double clearance, double allowance) {
  const ov_realm::RealmInterior& interior = view.realm_interior();
  const double dx = q.x - p.x;
  const double dz = q.z - p.z;
  const double h = std::sqrt(dx * dx + dz * dz);
  // Samples lie at most 0.15 m apart: 1 m gives 7 steps. At least one step is made, so equal
  // points do not divide by zero and both ends are still looked at.
  const std::int64_t n = std::max<std::int64_t>(ov_base::saturating_cast<std::int64_t>(std::ceil(h / 0.15)), 1);
  for (std::int64_t i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    // Skips the samples nearest the start, so that a start inside a blocker's clearance does not
    // fail at once. The end is tested in each case.
    if (i < n && h * t < allowance) continue;
    const double x = p.x + t * dx;
    const double z = p.z + t * dz;
    const double y = p.y + t * (q.y - p.y);
    // Samples between the ends need a floor less than 0.24 m from the straight line, which rejects
    // shortcuts over a gap or across the bend of a stair. The ends themselves are exempt.
    if (i > 0 && i < n) {
      const std::optional<double> ground = floor_under(interior, x, y, z);
      if (!ground || std::fabs(*ground - y) >= 0.24) return false;
    }
    for (const std::uint32_t k : view.blocker_cells.at(cell(x, 1.0), cell(z, 1.0))) {
      const IndoorBlocker& b = view.blockers[k];
      // Blockers that begin more than 0.6 m above the sample, or end no more than 0.45 m above it,
      // are ignored. From a floor at 0, one of 0.4 m height is passed over and one of 0.75 m
      // blocks.
      if (y < b.bottom - 0.6 || y >= b.bottom + b.height - 0.45) continue;
      const double d = b.is_wall != 0 ? distance_to_segment(x, z, b) : distance_to_box(x, z, b);
      if (d < b.half_thickness + clearance) return false;
    }
  }
  return true;
}

// From each kept point it goes straight to the farthest point it can reach on a clear line, and
// then drops points that nearly coincide. The order stays the same and the first point is kept.
std::vector<RoutePoint> straighten(const InteriorView& view, std::span<const RoutePoint> points) {
  std::vector<RoutePoint> kept;
  if (points.empty()) return kept;
  kept.push_back(points.front());
  const std::size_t last = points.size() - 1;
  std::size_t k = 0;
  while (k < last) {
    // The direct neighbour needs no test, since the route already joins the two; the loop
    // therefore moves on even when no shortcut is clear.
    std::size_t next = k + 1;
    for (std::size_t l = std::min(k + kLongestJump, last); l >= k + 2; --l) {
      bool door_between = false;
      // A jump may end at a door but not pass over one, so door points stay in the path.
      for (std::size_t m = k + 1; m < l; ++m) door_between = door_between || points[m].is_door != 0;
      if (!door_between && clear_line(view, points[k].at, points[l].at, 0.192, 0.0)) {
        next = l;
        break;
      }
    }
    kept.push_back(points[next]);
    k = next;
  }
  std::vector<RoutePoint> out;
  out.reserve(kept.size());
  for (const RoutePoint& p : kept) {
    if (!out.empty()) {
      const LocalPoint& a = out.back().at;
      const double d2 =
          (p.at.x - a.x) * (p.at.x - a.x) + (p.at.y - a.y) * (p.at.y - a.y) + (p.at.z - a.z) * (p.at.z - a.z);
      // Drops a point within 2 cm of the last one kept (0.02² = 0.0004), such as a walker's own
      // position right on its node.
      if (d2 <= 0.0004) continue;
    }
    out.push_back(p);
  }
  return out;
}

std::optional<Entrance> nearest_entrance(const InteriorView& view, double x, double z, std::int32_t group) {
  const std::vector<ov_realm::IndoorEntry>& entries = view.graph().entries;
  // The group restricts the choice only when some entrance carries it; group 0 or an unknown group
  // leaves all entrances open.
  const bool by_group =
      group != 0 && std::any_of(entries.begin(), entries.end(), [group](const auto& e) { return e.value == group; });
  std::optional<Entrance> best;
  double best_d2 = 0.0;
  for (const ov_realm::IndoorEntry& e : entries) {
    if (by_group && e.value != group) continue;
    if (e.node >= view.reachable.size()) continue;  // an entrance without its node leads nowhere
    // Entrances are stored in the building's coordinates, while x and z are world ones. Equal
    // distances keep the earlier entrance.
    const ov_realm::Point w = view.realm_building().to_world(e.at);
    const double d2 = (w.x - x) * (w.x - x) + (w.z - z) * (w.z - z);
    if (!best || d2 < best_d2) {
      best = Entrance{e.node, w.x, w.z};
      best_d2 = d2;
    }
  }
  return best;
}

// An A* search over the room's graph from one node to the other. The answer holds both end nodes;
// it is none when a node does not exist or no way leads there.
std::optional<std::vector<std::uint32_t>> room_route(const InteriorView& view, std::uint32_t from, std::uint32_t to) {
  const ov_realm::IndoorGraph& graph = view.graph();
  const std::size_t count = graph.nodes.size();
  if (from >= count || to >= count) return std::nullopt;
  // Answered here because the start has no parent, which the test after the search would take for
  // an unreached goal.
  if (from == to) return std::vector<std::uint32_t>{from};
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  const auto straight = [&graph](std::uint32_t a, std::uint32_t b) {
    const ov_realm::Point3& p = graph.nodes[a];
    const ov_realm::Point3& q = graph.nodes[b];
    return std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z));
  };
  std::vector<double> cost(count, std::numeric_limits<double>::infinity());
  std::vector<std::uint32_t> parent(count, kNone);
  std::vector<std::uint8_t> closed(count, 0);
  using Open = std::pair<double, std::uint32_t>;
  // The queue puts its greatest element on top, so the order is reversed to bring out the smallest
  // estimate. Ties go to the smaller node number, so equal routes are decided the same way each
  // time.
  const auto later = [](const Open& a, const Open& b) {
    const auto o = std::strong_order(a.first, b.first);
    return o != 0 ? o > 0 : a.second > b.second;
  };
  std::priority_queue<Open, std::vector<Open>, decltype(later)> open(later);
  cost[from] = 0.0;
  open.emplace(straight(from, to), from);
  while (!open.empty()) {
    const std::uint32_t n = open.top().second;
    open.pop();
    // A node is pushed again whenever a cheaper way to it is found; the older entries are skipped
    // here.
    if (closed[n] != 0) continue;
    closed[n] = 1;
    if (n == to) break;
    if (n + 1 >= graph.offsets.size()) continue;
    for (std::uint32_t k = graph.offsets[n]; k < graph.offsets[n + 1] && k < graph.neighbours.size(); ++k) {
      const std::uint32_t m = graph.neighbours[k];
      if (m >= count || closed[m] != 0) continue;
      const ov_realm::Point3& a = graph.nodes[n];
      const ov_realm::Point3& b = graph.nodes[m];
      const double dy = b.y - a.y;
      // Height counts double: 3 m along and 2 m up cost sqrt(9 + 16) = 5, though the straight
      // distance is 3.6. A step therefore costs no less than its straight length, so the estimate
      // does not exceed the true cost and closed nodes need not be opened again.
      const double c = cost[n] + std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z) + 4.0 * dy * dy);
      if (c < cost[m]) {
        cost[m] = c;
        parent[m] = n;
        open.emplace(c + straight(m, to), m);
      }
    }
  }
  if (parent[to] == kNone) return std::nullopt;
  std::vector<std::uint32_t> out;
  // Walks back from the goal; the start is closed first and so gets no parent, which ends the
  // loop.
  for (std::uint32_t n = to; n != kNone; n = parent[n]) out.push_back(n);
  std::reverse(out.begin(), out.end());
  return out;
}

std::optional<path::Path> route_between(route::PathJobs& jobs, std::uint32_t place, const RouteEnd& from,
                                        const RouteEnd& to, std::int32_t group) {
  if (!jobs.views || !jobs.views->people) return std::nullopt;
  const route::InteriorViews& views = *jobs.views;
  const InteriorView* from_view = nullptr;
  const InteriorView* to_view = nullptr;
  // A view is looked up only for an end that is indoors, so a null view below means outdoors. An
  // indoor end without a view gives no route.
  if (from.indoors != 0 && (from_view = room_view(views, place, from)) == nullptr) return std::nullopt;
  if (to.indoors != 0 && (to_view = room_view(views, place, to)) == nullptr) return std::nullopt;

  std::vector<path::PathPoint> out;
  if (from_view != nullptr && to_view != nullptr && from.room == to.room) {
    const auto a = node_for(*from_view, from);
    const auto b = node_for(*from_view, to);
    if (!a || !b) return std::nullopt;
    auto inner = room_points(jobs, *from_view, *a, *b);
    if (!inner) return std::nullopt;
    // Nodes only lie near the ends, so the real positions go around them before straightening,
    // which can then drop a node that would be a detour.
    inner->insert(inner->begin(), RoutePoint{local_of(*from_view, from)});
    inner->push_back(RoutePoint{local_of(*from_view, to)});
    append_world(out, *from_view, straighten(*from_view, *inner));
    return path::path_from_points(out);
  }

  double start_x = from.x;
  double start_z = from.z;
  if (from_view != nullptr) {
    // The exit is the one nearest the goal, not the walker, so that the longer way is made inside
    // and the outdoor leg starts on the right side.
    const auto exit = nearest_entrance(*from_view, to.x, to.z, group);
    const auto node = node_for(*from_view, from);
    if (!exit || !node) return std::nullopt;
    // Asked from the entrance inwards, as for the way in below, and turned round after
    // straightening. The walker's own position is therefore appended last and becomes the first
    // point.
    auto inner = room_points(jobs, *from_view, exit->node, *node);
    if (!inner) return std::nullopt;
    inner->push_back(RoutePoint{local_of(*from_view, from)});
    std::vector<RoutePoint> way_out = straighten(*from_view, *inner);
    std::reverse(way_out.begin(), way_out.end());
    append_world(out, *from_view, way_out);
    out.push_back(outdoor_point(exit->x, exit->z));
    // From here on the walk starts at the door, both for choosing the goal's entrance and for the
    // outdoor leg.
    start_x = exit->x;
    start_z = exit->z;
  } else {
    out.push_back(outdoor_point(from.x, from.z));
  }

  std::vector<path::PathPoint> goal;
  double end_x = to.x;
  double end_z = to.z;
  if (to_view != nullptr) {
    // Nearest to where the outdoor leg starts, which is the exit just chosen when the walk comes
    // out of another building.
    const auto entry = nearest_entrance(*to_view, start_x, start_z, group);
    const auto node = node_for(*to_view, to);
    if (!entry || !node) return std::nullopt;
    auto inner = room_points(jobs, *to_view, entry->node, *node);
    if (!inner) return std::nullopt;
    inner->push_back(RoutePoint{local_of(*to_view, to)});
    // The indoor part at the goal waits in its own list, since the outdoor leg, which needs this
    // entrance as its end, has to go in before it.
    goal.push_back(outdoor_point(entry->x, entry->z));
    append_world(goal, *to_view, straighten(*to_view, *inner));
    end_x = entry->x;
    end_z = entry->z;
  }

  const std::vector<path::Point> leg = route::outdoor_route(place, start_x, start_z, end_x, end_z, jobs);
  // The leg's first point is already in the path. Its last one is left out when the goal is
  // indoors, because the goal list begins with that entrance; otherwise the door would appear
  // twice.
  const std::size_t stop = to_view != nullptr ? leg.size() - 1 : leg.size();
  for (std::size_t i = 1; i < stop; ++i) out.push_back(outdoor_point(leg[i].x, leg[i].z));
  out.insert(out.end(), goal.begin(), goal.end());
  return path::path_from_points(out);
}

}  // namespace ov_sim::systems::people::indoor
