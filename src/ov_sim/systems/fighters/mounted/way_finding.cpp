#include "ov_sim/systems/fighters/mounted/way_finding.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/people/nav.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_sim/systems/collision/solids.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_sim::systems::fighters::mounted {

namespace mounted_way {

constexpr double kCell = 0.5;           // metres a cell side
constexpr double kWindowMargin = 9.0;   // metres around rider and goal
constexpr double kWindowMost = 60.0;    // metres a window side at most
constexpr double kWindowLead = 21.0;    // how far ahead of the rider a cut window is centred
constexpr double kOutsideTown = 40.0;   // beyond the town's radius, metres
constexpr double kLookAhead = 22.0;     // metres of route the fine path covers
constexpr double kPassedPoint = 2.6;    // a route point this near counts as reached
constexpr double kCutSide = 0.75;       // half-width of the corridor a corner cut needs
constexpr double kLowSolid = 0.3;       // solids lower than this are ridden over
constexpr std::uint8_t kFree = kCellFree;
constexpr std::uint8_t kNear = kCellNear;
constexpr std::uint8_t kBlocked = kCellBlocked;

double dist(Point a, Point b) { return std::hypot(a.x - b.x, a.z - b.z); }
Point point_of(const GroundPoint& p) { return {p.first, p.second}; }
GroundPoint ground_of(Point p) { return {p.x, p.z}; }

// The column (or row) of coordinate v in a grid starting at v0, not clamped.
std::int64_t cell_of(double v, double v0) { return ov_base::saturating_cast<std::int64_t>(std::floor((v - v0) * 2.0)); }

std::int64_t clamp_cell(std::int64_t c, std::uint64_t count) {
  return ov_base::clamp<std::int64_t>(c, 0, static_cast<std::int64_t>(count) - 1);
}

double sign_of(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

// One axis of the fine window.
void window_axis(double r, double g, double& lo, double& hi) {
  lo = ov_base::min_num(r, g) - kWindowMargin;
  hi = ov_base::max_num(r, g) + kWindowMargin;
  if (hi - lo > kWindowMost) {
    const double c = ov_base::clamp(r + kWindowLead * sign_of(g - r), lo + kWindowMost / 2.0, hi - kWindowMost / 2.0);
    lo = c - kWindowMost / 2.0;
    hi = c + kWindowMost / 2.0;
  }
}

// Whether a solid stands in the straight ride from r to q (r ≠ q, d their distance).
bool solid_on_cut(const WayContext& context, Point r, Point q, double d) {
  const double ux = (q.x - r.x) / d;
  const double uz = (q.z - r.z) / d;
  const double steps = std::ceil(d / 3.0);
  const std::int64_t m = ov_base::saturating_cast<std::int64_t>(steps);
  const double parts = static_cast<double>(std::max<std::int64_t>(m, 1));
  for (std::int64_t i = 0; i <= m; ++i) {
    const double t = d * static_cast<double>(i) / parts;
    context.world.solids_near(r.x + ux * t, r.z + uz * t, 3.0, context.scratch.solids);
    for (const ground::Solid& solid : context.scratch.solids) {
      const double height = collision::solid_height(solid);
      if (std::isfinite(height) && height < kLowSolid) continue;
      if (collision::is_open_door(solid, context.open_doors)) continue;
      // Distance from the solid's centre to the nearest point of the segment.
      const double along = ov_base::clamp((solid.x - r.x) * ux + (solid.z - r.z) * uz, 0.0, d);
      const double near = std::hypot(solid.x - (r.x + ux * along), solid.z - (r.z + uz * along));
      if (near < solid.radius + kCutSide + 0.1) return true;
    }
  }
  return false;
}

// Whether the rider at r may ride straight to q, skipping the route point before it.
bool may_cut(const WayContext& context, const ov_rules::people::nav::WalkGraph& graph, const RiderWay& way, Point r,
             Point q) {
  if (context.tick < way.no_cut_until) return false;
  const double d = std::max(dist(q, r), 1e-9);
  const double ux = (q.x - r.x) / d;
  const double uz = (q.z - r.z) / d;
  const double sx = -kCutSide * uz;
  const double sz = kCutSide * ux;
  using ov_rules::people::nav::clear_line;
  if (!clear_line(graph, r, q, 0, false)) return false;
  if (!clear_line(graph, {r.x + sx, r.z + sz}, {q.x + sx, q.z + sz}, 0, false)) return false;
  if (!clear_line(graph, {r.x - sx, r.z - sz}, {q.x - sx, q.z - sz}, 0, false)) return false;
  return !solid_on_cut(context, r, q, d);
}

// Whether the straight line from r to p crosses no cell that a rider must keep off.
bool sees(const CellPath& cells, Point r, Point p) {
  const double d = dist(r, p);
  const std::int64_t s = ov_base::saturating_cast<std::int64_t>(std::ceil(4.0 * d));
  if (s <= 0) return true;
  for (std::int64_t j = 0; j <= s; ++j) {
    const double t = static_cast<double>(j) / static_cast<double>(s);
    const double x = r.x + (p.x - r.x) * t;
    const double z = r.z + (p.z - r.z) * t;
    const std::int64_t c = cell_of(x, cells.x0);
    const std::int64_t w = cell_of(z, cells.z0);
    if (c < 0 || w < 0 || static_cast<std::uint64_t>(c) >= cells.cols || static_cast<std::uint64_t>(w) >= cells.rows) {
      return false;
    }
    const std::uint8_t state = cells.grid[static_cast<std::size_t>(w) * cells.cols + static_cast<std::size_t>(c)];
    const double from = t * d;
    if (state == kNear && from > 1.5) return false;
    if (state == kBlocked && from > 0.6) return false;
  }
  return true;
}

}  // namespace mounted_way

FineWindow fine_window(Point r, Point g) {
  using namespace mounted_way;
  FineWindow window;
  window_axis(r.x, g.x, window.x_lo, window.x_hi);
  window_axis(r.z, g.z, window.z_lo, window.z_hi);
  return window;
}

void mark_solids(CellPath& cells, const FineWindow& window, const std::vector<ground::Solid>& solids,
                 const ground::OpenDoors& open_doors, double feet, double radius) {
  using namespace mounted_way;
  cells.x0 = window.x_lo;
  cells.z0 = window.z_lo;
  // A window is at most 60 m a side; the cap only guards against coordinates that are not numbers.
  cells.cols = std::min<std::uint64_t>(ov_base::saturating_cast<std::uint64_t>(std::ceil((window.x_hi - window.x_lo) * 2.0)), 240);
  cells.rows = std::min<std::uint64_t>(ov_base::saturating_cast<std::uint64_t>(std::ceil((window.z_hi - window.z_lo) * 2.0)), 240);
  cells.grid.assign(cells.cols * cells.rows, kFree);
  if (cells.cols == 0 || cells.rows == 0) return;
  for (const ground::Solid& solid : solids) {
    if (collision::is_open_door(solid, open_doors)) continue;
    const double height = collision::solid_height(solid);
    if (std::isfinite(height) && height < kLowSolid) continue;
    if (!(solid.base <= feet + 1.2 && feet + 0.3 <= solid.base + height)) continue;
    const double r_in = solid.radius + radius - 0.05;
    const double r_out = solid.radius + radius + 0.45;
    // Squared distances: the same cells as comparing distances, without a square root per cell.
    const double in2 = r_in * r_in;
    const double out2 = r_out * r_out;
    const std::int64_t c_lo = std::max<std::int64_t>(cell_of(solid.x - r_out, cells.x0), 0);
    const std::int64_t c_hi = std::min<std::int64_t>(cell_of(solid.x + r_out, cells.x0), static_cast<std::int64_t>(cells.cols) - 1);
    const std::int64_t w_lo = std::max<std::int64_t>(cell_of(solid.z - r_out, cells.z0), 0);
    const std::int64_t w_hi = std::min<std::int64_t>(cell_of(solid.z + r_out, cells.z0), static_cast<std::int64_t>(cells.rows) - 1);
    for (std::int64_t w = w_lo; w <= w_hi; ++w) {
      const double cz = cells.z0 + (static_cast<double>(w) + 0.5) * kCell;
      for (std::int64_t c = c_lo; c <= c_hi; ++c) {
        const double cx = cells.x0 + (static_cast<double>(c) + 0.5) * kCell;
        const double d2 = (cx - solid.x) * (cx - solid.x) + (cz - solid.z) * (cz - solid.z);
        std::uint8_t& cell = cells.grid[static_cast<std::size_t>(w) * cells.cols + static_cast<std::size_t>(c)];
        if (r_in >= 0.0 && d2 <= in2) {
          cell = kBlocked;
        } else if (d2 <= out2 && cell == kFree) {
          cell = kNear;
        }
      }
    }
  }
}

void plan_cells(CellPath& cells, Point r, Point g, WayScratch& scratch) {
  using namespace mounted_way;
  cells.points.clear();
  cells.reached = 0;
  if (cells.cols == 0 || cells.rows == 0) {
    cells.points.push_back(ground_of(r));
    return;
  }
  const std::int64_t cols = static_cast<std::int64_t>(cells.cols);
  const std::int64_t rows = static_cast<std::int64_t>(cells.rows);
  const std::int64_t sc = clamp_cell(cell_of(r.x, cells.x0), cells.cols);
  const std::int64_t sr = clamp_cell(cell_of(r.z, cells.z0), cells.rows);
  const std::int64_t gc = clamp_cell(cell_of(g.x, cells.x0), cells.cols);
  const std::int64_t gr = clamp_cell(cell_of(g.z, cells.z0), cells.rows);
  const std::uint32_t start = static_cast<std::uint32_t>(sr * cols + sc);
  const std::uint32_t goal = static_cast<std::uint32_t>(gr * cols + gc);
  const std::size_t count = cells.grid.size();
  const auto estimate = [&](std::int64_t c, std::int64_t w) {
    const double dc = static_cast<double>(std::llabs(c - gc));
    const double dr = static_cast<double>(std::llabs(w - gr));
    return (std::min(dc, dr) * 0.414 + std::max(dc, dr)) * 0.5;
  };
  // Blocked cells this near the start may be left: a rider standing in one must get out.
  const auto near_start = [&](std::int64_t c, std::int64_t w) { return std::llabs(c - sc) <= 2 && std::llabs(w - sr) <= 2; };
  const auto state = [&](std::int64_t c, std::int64_t w) { return cells.grid[static_cast<std::size_t>(w * cols + c)]; };

  scratch.cost.assign(count, std::numeric_limits<double>::infinity());
  scratch.from.assign(count, -1);
  scratch.closed.assign(count, 0);
  scratch.open.clear();
  // The open list is a heap whose top is the smallest (f, cell). Costs and estimates are finite and not
  // negative, so plain comparisons order them as the total order would.
  const auto later = [](const OpenCell& a, const OpenCell& b) { return a.f > b.f || (a.f == b.f && a.cell > b.cell); };
  scratch.cost[start] = 0.0;
  scratch.open.push_back({estimate(sc, sr), start});
  std::uint32_t best = start;
  double best_h = estimate(sc, sr);
  while (!scratch.open.empty()) {
    std::pop_heap(scratch.open.begin(), scratch.open.end(), later);
    const OpenCell top = scratch.open.back();
    scratch.open.pop_back();
    if (scratch.closed[top.cell] != 0) continue;
    scratch.closed[top.cell] = 1;
    const std::int64_t c = top.cell % cols;
    const std::int64_t w = top.cell / cols;
    const double h = estimate(c, w);
    if (h < best_h) {
      best_h = h;
      best = top.cell;
    }
    if (top.cell == goal) break;
    for (std::int64_t dw = -1; dw <= 1; ++dw) {
      for (std::int64_t dc = -1; dc <= 1; ++dc) {
        if (dc == 0 && dw == 0) continue;
        const std::int64_t nc = c + dc;
        const std::int64_t nw = w + dw;
        if (nc < 0 || nw < 0 || nc >= cols || nw >= rows) continue;
        const std::uint32_t next = static_cast<std::uint32_t>(nw * cols + nc);
        if (scratch.closed[next] != 0) continue;
        const std::uint8_t into = state(nc, nw);
        if (into == kBlocked && !near_start(nc, nw)) continue;
        const bool diagonal = dc != 0 && dw != 0;
        if (diagonal) {
          if (state(nc, w) == kBlocked && !near_start(nc, w)) continue;
          if (state(c, nw) == kBlocked && !near_start(c, nw)) continue;
        }
        double step = diagonal ? 0.707 : 0.5;
        if (into != kFree) step *= 6.0;
        const double cost = scratch.cost[top.cell] + step;
        if (cost < scratch.cost[next]) {
          scratch.cost[next] = cost;
          scratch.from[next] = static_cast<std::int32_t>(top.cell);
          scratch.open.push_back({cost + estimate(nc, nw), next});
          std::push_heap(scratch.open.begin(), scratch.open.end(), later);
        }
      }
    }
  }
  scratch.trail.clear();
  for (std::int64_t at = best; at >= 0; at = scratch.from[static_cast<std::size_t>(at)]) {
    scratch.trail.push_back(static_cast<std::uint32_t>(at));
  }
  for (auto it = scratch.trail.rbegin(); it != scratch.trail.rend(); ++it) {
    const std::int64_t c = *it % cols;
    const std::int64_t w = *it / cols;
    cells.points.emplace_back(cells.x0 + (static_cast<double>(c) + 0.5) / 2.0,
                              cells.z0 + (static_cast<double>(w) + 0.5) / 2.0);
  }
  cells.points.front() = ground_of(r);
  cells.reached = best == goal ? 1 : 0;
  if (cells.reached != 0) cells.points.back() = ground_of(g);
}

std::size_t steering_index(const CellPath& cells, Point r) {
  using namespace mounted_way;
  const std::size_t w = cells.points.size();
  if (w <= 2) return w == 0 ? 0 : w - 1;
  for (std::size_t i = w - 1;; i -= 2) {
    if (sees(cells, r, point_of(cells.points[i]))) return i;
    if (i < 4) break;  // the next candidate, i - 2, would be below 2
  }
  return 1;
}

MountedStep find_mounted_way(WayContext& context, RiderWay& way, const components::Body& body, double tx, double tz,
                             std::uint32_t town) {
  using namespace mounted_way;
  const Point r{body.x, body.z};
  const Point t{tx, tz};
  const MountedStep direct{tx, tz, 0, 0.0, 0.0};
  if (town >= context.realm.places.size()) {
    ov_base::fatal("the rider's town {} is past the realm's {} places", town, context.realm.places.size());
  }
  const ov_realm::RealmPlace& place = context.realm.places[town];
  const Point centre{place.centre.x, place.centre.z};
  const double limit = place.radius + kOutsideTown;
  if (dist(r, centre) > limit && dist(t, centre) > limit) {
    way.path.clear();
    return direct;
  }
  if (context.view == nullptr) return direct;
  const ov_rules::people::nav::WalkGraph& graph = context.view->walk_graph(town);

  // The coarse route, searched again when the goal has moved.
  const double moved = dist(point_of(way.planned_goal), t);
  if (way.path.empty() || moved > 5.0 || (moved > 1.0 && context.tick - way.planned_at > 36)) {
    const std::vector<Point> route = ov_rules::people::nav::route_between(graph, r, t);
    way.path.clear();
    for (const Point& p : route) way.path.push_back(ground_of(p));
    way.next = 1;
    way.planned_at = context.tick;
    way.planned_goal = ground_of(t);
  }

  // Corners: route points reached, passed, or safely skipped.
  const std::size_t n = way.path.size();
  std::size_t k = static_cast<std::size_t>(way.next);
  while (k + 1 < n) {
    const Point p = point_of(way.path[k]);
    const Point q = point_of(way.path[k + 1]);
    const bool passed = dist(r, p) < kPassedPoint || (q.x - p.x) * (r.x - p.x) + (q.z - p.z) * (r.z - p.z) > 0.0;
    if (!passed && !may_cut(context, graph, way, r, q)) break;
    ++k;
    way.next = k;
  }

  // How far along the route the fine path looks.
  const std::size_t k0 = std::min(k, n - 1);
  std::size_t a = n - 1;
  double run = dist(r, point_of(way.path[k0]));
  for (std::size_t j = k0; j < n - 1; ++j) {
    run += dist(point_of(way.path[j]), point_of(way.path[j + 1]));
    if (run > kLookAhead) {
      a = j;
      break;
    }
  }
  const Point g = point_of(way.path[a]);

  const bool fresh = way.cells.has_value() && context.tick - way.cells->made_at < 22 && dist(point_of(way.cells->goal), g) <= 2.0 &&
                     !way.cells->points.empty() && dist(point_of(way.cells->points.front()), r) <= 4.0;
  if (!fresh) {
    if (!way.cells) way.cells.emplace();
    CellPath& cells = *way.cells;
    const FineWindow window = fine_window(r, g);
    const double width = window.x_hi - window.x_lo;
    const double height = window.z_hi - window.z_lo;
    context.world.solids_near((window.x_lo + window.x_hi) / 2.0, (window.z_lo + window.z_hi) / 2.0,
                              std::hypot(width, height) / 2.0 + 1.0, context.scratch.solids);
    mark_solids(cells, window, context.scratch.solids, context.open_doors, body.y, body.radius);
    plan_cells(cells, r, g, context.scratch);
    cells.made_at = context.tick;
    cells.goal = ground_of(g);
  }

  const CellPath& cells = *way.cells;
  const std::size_t choice = steering_index(cells, r);
  const Point s = point_of(cells.points[choice]);
  MountedStep step{s.x, s.z, 0, 0.0, 0.0};
  for (std::size_t i = choice + 1; i < cells.points.size(); ++i) {
    if (dist(point_of(cells.points[i]), s) >= 4.0) {
      step.has_next = 1;
      step.next_x = cells.points[i].first;
      step.next_z = cells.points[i].second;
      return step;
    }
  }
  if (choice + 1 == cells.points.size() && a + 1 < n) {
    step.has_next = 1;
    step.next_x = way.path[a + 1].first;
    step.next_z = way.path[a + 1].second;
  }
  return step;
}

}  // namespace ov_sim::systems::fighters::mounted
