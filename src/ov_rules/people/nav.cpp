/*
 * Turns a place's walk record into a graph with cell indexes and answers questions of position,
 * sight and route over it. Polygons are filed under the cells their rectangles overlap and nodes
 * under the one cell that holds them; the lookups must use the same `cell_of` and `kWalkCell`, or
 * they miss entries. A route between two points first tries the straight line, then finds an entry
 * node for either end, searches between the nodes and finally cuts corners with the same line
 * test. The graph is not changed after it is built.
 */
#include "ov_rules/people/nav.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/people/index.hpp"
#include "ov_rules/people/realm.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

namespace ov_rules::people::nav {

namespace {

constexpr double kTau = 6.283185307179586;

// Rounds down, not toward zero: with 24 m cells, -1 m falls in cell -1 and 1 m in cell 0, so cell
// 0 is no wider than the others.
std::int64_t cell_coord(double v, double size) { return ov_base::saturating_cast<std::int64_t>(std::floor(v / size)); }

// The edges of node i are empty.
bool no_edges(const WalkGraph& g, std::uint32_t i) {
  // Needs one more offset than there are nodes; the sum is made in 64 bits so that i + 1 cannot
  // wrap to 0.
  return at(g.edge_offsets, i) == at(g.edge_offsets, std::uint64_t{i} + 1);
}

double cross(Point u, Point v) { return u.x * v.z - u.z * v.x; }
Point minus(Point a, Point b) { return {a.x - b.x, a.z - b.z}; }

// Whether polygon k blocks the segment a–b: an end inside it, or a proper crossing of one of its edges.
bool blocks(const std::vector<Point>& poly, Point a, Point b) {
  // A segment wholly inside the polygon crosses no edge, so the ends have to be tested separately.
  if (inside_polygon(poly, a.x, a.z) || inside_polygon(poly, b.x, b.z)) return true;
  const std::size_t n = poly.size();
  const Point ab = minus(b, a);
  for (std::size_t i = 0; i < n; ++i) {
    const Point p = poly[i];
    const Point q = poly[(i + 1) % n];
    const Point pq = minus(q, p);
    // Each product is negative only when two points lie strictly on opposite sides of a line. For
    // the edge (0, 0)–(10, 0) and the segment (5, -1)–(5, 1) both products are -100, a crossing.
    // If the segment ends at (5, 0) the first product is 0, so a mere touch does not count.
    if (cross(pq, minus(a, p)) * cross(pq, minus(b, p)) < 0.0 &&
        cross(ab, minus(p, a)) * cross(ab, minus(q, a)) < 0.0) {
      return true;
    }
  }
  return false;
}

}  // namespace

CellKey cell_of(double x, double z, double size) { return {cell_coord(z, size), cell_coord(x, size)}; }

bool inside_polygon(const std::vector<Point>& p, double x, double z) {
  bool inside = false;
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = i == 0 ? n - 1 : i - 1;
    // One comparison is strict and shared by both ends, so a corner at height z is not counted for
    // both edges of a passing outline. Level edges are skipped, which keeps the divisor below from
    // being zero. In a square from 0 to 10, the point (5, 5) meets edges at x = 10 and x = 0; only
    // the first lies to its right, so it is inside.
    if ((z < p[i].z) != (z < p[j].z)) {
      const double x_cross = (z - p[i].z) * (p[j].x - p[i].x) / (p[j].z - p[i].z) + p[i].x;
      if (x < x_cross) inside = !inside;
    }
  }
  return inside;
}

WalkGraph build_walk_graph(const ov_realm::RealmNet& walk) {
  WalkGraph g;
  g.nodes.reserve(walk.nodes.size());
  for (const ov_realm::Point& p : walk.nodes) g.nodes.push_back({p.x, p.z});
  g.edge_offsets = walk.offsets;
  g.edge_targets = walk.neighbours;
  g.polygons.reserve(walk.lines.size());
  g.bounds.reserve(walk.lines.size());
  for (std::uint32_t k = 0; k < walk.lines.size(); ++k) {
    std::vector<Point> poly;
    poly.reserve(walk.lines[k].size());
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // An empty polygon keeps these reversed infinities and goes into no cell, but it is still
    // stored so that polygon numbers match the record's line numbers, which the exempt range
    // relies on.
    Bounds b{kInf, kInf, -kInf, -kInf};
    for (const ov_realm::Point& p : walk.lines[k]) {
      poly.push_back({p.x, p.z});
      b.min_x = ov_base::min_num(b.min_x, p.x);
      b.min_z = ov_base::min_num(b.min_z, p.z);
      b.max_x = ov_base::max_num(b.max_x, p.x);
      b.max_z = ov_base::max_num(b.max_z, p.z);
    }
    g.bounds.push_back(b);
    if (!poly.empty()) {
      const CellKey lo = cell_of(b.min_x, b.min_z, kWalkCell);
      const CellKey hi = cell_of(b.max_x, b.max_z, kWalkCell);
      for (std::int64_t cz = lo.first; cz <= hi.first; ++cz) {
        for (std::int64_t cx = lo.second; cx <= hi.second; ++cx) {
          g.polygon_cells[{cz, cx}].push_back(k);
          // Coordinates saturate, so the last cell can be the largest i64; stepping past it would
          // overflow before the loop condition could end the loop.
          if (cx == std::numeric_limits<std::int64_t>::max()) break;
        }
        if (cz == std::numeric_limits<std::int64_t>::max()) break;
      }
    }
    g.polygons.push_back(std::move(poly));
  }
  for (std::uint32_t i = 0; i < g.nodes.size(); ++i) {
    g.node_cells[cell_of(g.nodes[i].x, g.nodes[i].z, kWalkCell)].push_back(i);
  }
  g.exempt_lo = walk.value_a;
  g.exempt_hi = walk.value_b;
  return g;
}

bool inside_obstacle(const WalkGraph& g, Point p) {
  // The point's own cell is enough, because a polygon is listed in all the cells its rectangle
  // overlaps.
  const auto cell = g.polygon_cells.find(cell_of(p.x, p.z, kWalkCell));
  if (cell == g.polygon_cells.end()) return false;
  for (const std::uint32_t k : cell->second) {
    const Bounds& b = at(g.bounds, k);
    if (b.min_x <= p.x + 1e-6 && b.max_x >= p.x - 1e-6 && b.min_z <= p.z + 1e-6 && b.max_z >= p.z - 1e-6 &&
        inside_polygon(at(g.polygons, k), p.x, p.z)) {
      return true;
    }
  }
  return false;
}

namespace {

// The polygons a line test has already met, in meeting order: the usual few on the stack, the rest on the
// heap, so that the many short tests of a tick allocate nothing.
class NavMetPolygons {
 public:
  // True (and remembered) when `k` is met for the first time.
  bool first_meeting(std::uint32_t k) {
    // Searches only the filled part of `local_`, whose remaining entries are uninitialised.
    if (std::find(local_.begin(), local_.begin() + static_cast<std::ptrdiff_t>(local_count_), k) !=
        local_.begin() + static_cast<std::ptrdiff_t>(local_count_)) {
      return false;
    }
    if (std::find(more_.begin(), more_.end(), k) != more_.end()) return false;
    if (local_count_ < local_.size()) {
      local_[local_count_++] = k;
    } else {
      more_.push_back(k);
    }
    return true;
  }

 private:
  std::array<std::uint32_t, 64> local_;
  std::size_t local_count_ = 0;
  std::vector<std::uint32_t> more_;
};

}  // namespace

bool clear_line(const WalkGraph& g, Point a, Point b, std::uint32_t first, bool skip_exempt) {
  const double min_x = ov_base::min_num(a.x, b.x);
  const double max_x = ov_base::max_num(a.x, b.x);
  const double min_z = ov_base::min_num(a.z, b.z);
  const double max_z = ov_base::max_num(a.z, b.z);
  if (g.polygon_cells.empty()) return true;
  const CellKey lo = cell_of(min_x, min_z, kWalkCell);
  const CellKey hi = cell_of(max_x, max_z, kWalkCell);
  NavMetPolygons met;
  // Only the listed cells inside the rectangle are visited, in key order: cell z first, then cell x.
  for (auto it = g.polygon_cells.lower_bound(lo); it != g.polygon_cells.end() && it->first.first <= hi.first;) {
    const auto [cz, cx] = it->first;
    // Keys run through whole rows of z, so cells outside the x range turn up between wanted ones
    // and are jumped over. With x cells 2 to 4, key (0, 7) leads to the first key from (1, 2) on,
    // and key (1, 0) also to (1, 2). Both jumps go forward, so the walk ends.
    if (cx < lo.second) {
      it = g.polygon_cells.lower_bound({cz, lo.second});
      continue;
    }
    if (cx > hi.second) {
      if (cz == std::numeric_limits<std::int64_t>::max()) break;
      it = g.polygon_cells.lower_bound({cz + 1, lo.second});
      continue;
    }
    for (const std::uint32_t k : it->second) {
      if (k < first) continue;
      if (skip_exempt && g.exempt_lo <= k && k < g.exempt_hi) continue;
      // A polygon spanning several cells is listed in each of them but needs testing only once.
      if (!met.first_meeting(k)) continue;
      const Bounds& pb = at(g.bounds, k);
      if (pb.min_x > max_x + 1e-6 || min_x - 1e-6 > pb.max_x || pb.min_z > max_z + 1e-6 || min_z - 1e-6 > pb.max_z) {
        continue;
      }
      const std::vector<Point>& poly = at(g.polygons, k);
      if (poly.empty()) continue;
      if (blocks(poly, a, b)) return false;
    }
    ++it;
  }
  return true;
}

std::optional<std::uint32_t> nearest_node(const WalkGraph& g, Point p) {
  struct Candidate {
    double d2;
    std::uint32_t node;
  };
  // The ten nearest so far, nearest first, with room for the one inserted before the farthest drops.
  std::array<Candidate, 11> near_store{};
  std::size_t count = 0;
  const CellKey c0 = cell_of(p.x, p.z, kWalkCell);
  // Seven by seven cells: the search reaches 72 to 96 m along an axis, depending on where `p`
  // stands in its own cell.
  for (std::int64_t dz = -3; dz <= 3; ++dz) {
    for (std::int64_t dx = -3; dx <= 3; ++dx) {
      CellKey key;
      if (__builtin_add_overflow(c0.first, dz, &key.first) || __builtin_add_overflow(c0.second, dx, &key.second)) {
        continue;
      }
      const auto cell = g.node_cells.find(key);
      if (cell == g.node_cells.end()) continue;
      for (const std::uint32_t i : cell->second) {
        if (no_edges(g, i)) continue;
        const Point n = at(g.nodes, i);
        const double d2 = (n.x - p.x) * (n.x - p.x) + (n.z - p.z) * (n.z - p.z);
        // With ten kept, a newcomer must be strictly nearer than the farthest; at equal distance
        // the node found first stays ahead.
        if (count == 10 && !(d2 < near_store[count - 1].d2)) continue;
        Candidate* const first = near_store.data();
        Candidate* const pos =
            std::upper_bound(first, first + count, d2, [](double d, const Candidate& c) { return d < c.d2; });
        // Shifts the farther entries by one; when ten are held, the last moves into the eleventh
        // slot and is dropped by the count below.
        std::move_backward(pos, first + count, first + count + 1);
        *pos = Candidate{d2, i};
        if (++count > 10) count = 10;
      }
    }
  }
  if (count == 0) return std::nullopt;
  const std::span<const Candidate> near(near_store.data(), count);
  for (const Candidate& c : near) {
    if (clear_line(g, p, g.nodes[c.node], 0, false)) return c.node;
  }
  // Tried only after all candidates failed the full test, so a farther node in plain view wins
  // over a nearer one behind an exempt polygon. With an empty range the answers would be the same
  // again.
  if (g.exempt_lo < g.exempt_hi) {
    for (const Candidate& c : near) {
      if (clear_line(g, p, g.nodes[c.node], 0, true)) return c.node;
    }
  }
  return near.front().node;
}

bool circle_clear(const realm::PeopleRealm& view, std::uint32_t place, Point centre, double radius) {
  const WalkGraph& g = view.walk_graph(place);
  const auto free = [&g](double x, double z) {
    for (std::size_t k = 0; k < g.polygons.size(); ++k) {
      // A point below, above or to the right of a polygon's rectangle is outside it whatever the polygon
      // holds (an edge with a NaN end never toggles the even-odd count), so those skip the full test.
      const Bounds& b = at(g.bounds, k);
      // A point to the left of the rectangle still gets the full test, as the even-odd count looks
      // toward larger x and may meet edges there.
      if (z < b.min_z || z > b.max_z || x > b.max_x) continue;
      if (inside_polygon(g.polygons[k], x, z)) return false;
    }
    return true;
  };
  for (int i = 0; i < 8; ++i) {
    const double t = i * 0.125 * kTau;
    if (!free(centre.x + radius * ov_base::cos(t), centre.z + radius * ov_base::sin(t))) return false;
  }
  return free(centre.x, centre.z);
}

void add_open_spot(const ov_realm::RealmPlace& place, const realm::PeopleRealm& view, std::uint32_t place_index,
                   std::vector<schedule::OpenSpot>& spots, Point p, std::uint8_t kind, double radius) {
  for (const schedule::OpenSpot& s : spots) {
    const double dx = s.loc.point.x - p.x;
    const double dz = s.loc.point.z - p.z;
    // 196 is 14 squared, and exactly 14 m apart is allowed. Earlier spots win, so the order of
    // calls decides which of two close spots is kept.
    if (dx * dx + dz * dz < 196.0) return;
  }
  const ov_realm::Realm& r = view.realm();
  for (const ov_realm::PlaceArea& field : place.fields) {
    // A field whose kind is no valid string index cannot be recognised as pasture or fallow and
    // therefore keeps spots out like a crop field.
    if (field.kind < r.strings.size()) {
      const std::string_view k = r.strings[field.kind];
      if (k == "pasture" || k == "fallow") continue;
    }
    std::vector<Point> poly;
    poly.reserve(field.outline.size());
    for (const ov_realm::Point& q : field.outline) poly.push_back({q.x, q.z});
    if (inside_polygon(poly, p.x, p.z)) return;
  }
  if (!circle_clear(view, place_index, p, radius)) return;
  schedule::OpenSpot spot;
  spot.loc.point = p;
  spot.loc.heading = 0.0;
  spot.loc.building = -1;
  spot.loc.flag = 0;
  spot.loc.kind = kind_code(realm::SpotKind::Green);
  spot.radius = radius;
  spot.kind = kind;
  spots.push_back(std::move(spot));
}

std::optional<std::vector<std::uint32_t>> node_route(const WalkGraph& g, std::uint32_t start, std::uint32_t goal) {
  return internal::astar(g.nodes, g.edge_offsets, g.edge_targets, start, goal, [](std::uint32_t) { return true; });
}

bool node_route_into(const WalkGraph& g, std::uint32_t start, std::uint32_t goal, SearchScratch& scratch,
                     std::vector<std::uint32_t>& route) {
  return internal::astar_into(g.nodes, g.edge_offsets, g.edge_targets, start, goal,
                              [](std::uint32_t) { return true; }, scratch, route);
}

std::vector<Point> route_between(const WalkGraph& g, Point a, Point b) {
  const double d2 = (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z);
  // 900 is 30 squared: at 30 m or more even a clear line goes through the graph.
  if (d2 < 900.0 && clear_line(g, a, b, 0, false)) return {a, b};
  const auto na = nearest_node(g, a);
  const auto nb = nearest_node(g, b);
  // Without an entry node or a route the straight pair is returned although it may cross an
  // obstacle.
  if (!na || !nb) return {a, b};
  const auto route = node_route(g, *na, *nb);
  if (!route) return {a, b};
  std::vector<Point> points;
  points.reserve(route->size() + 2);
  points.push_back(a);
  for (const std::uint32_t n : *route) points.push_back(g.nodes[n]);
  points.push_back(b);
  std::vector<Point> cut{points.front()};
  const std::size_t last = points.size() - 1;
  std::size_t i = 0;
  while (i < last) {
    // Looks at most four points ahead and takes the farthest one in sight. From point 0 it tries
    // 4, 3 and 2, then accepts 1 without a test, so `i` advances on each pass and the loop ends.
    std::size_t j = std::min(i + 4, last);
    while (j > i + 1 && !clear_line(g, points[i], points[j], 0, false)) --j;
    cut.push_back(points[j]);
    i = j;
  }
  std::vector<Point> answer{cut.front()};
  for (std::size_t k = 1; k < cut.size(); ++k) {
    const double dx = cut[k].x - cut[k - 1].x;
    const double dz = cut[k].z - cut[k - 1].z;
    // Leaves out steps of 0.1 m or less, 0.01 being the square.
    if (dx * dx + dz * dz > 0.01) answer.push_back(cut[k]);
  }
  return answer;
}

}  // namespace ov_rules::people::nav
