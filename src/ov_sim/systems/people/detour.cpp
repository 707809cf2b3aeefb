/*
 * Bends a path round the solids in its way by moving and adding points. `detour_obstacles` gathers
 * the solids near each leg, `group_obstacles` merges them once, and `one_pass` then rebuilds the
 * point list from its own last result until nothing is added or four passes are done. Start and
 * end are never moved, and no point is dropped. The walk graph can veto a push and sway the side a
 * bend takes, but it does not stop a bend.
 */
#include "ov_sim/systems/people/detour.hpp"

#include "ov_base/math.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ov_sim::systems::people::path {

namespace {

constexpr double kReach = 0.4;    // how close a walker's line may pass a solid's edge
// Slightly more than `kReach`, so that a pushed point does not count as inside again.
constexpr double kPushTo = 0.45;  // where a waypoint inside that reach is pushed out to
constexpr double kCos20 = 0.9396926207859084;

double dist2(double ax, double az, double bx, double bz) { return (ax - bx) * (ax - bx) + (az - bz) * (az - bz); }

bool strictly_inside(Point p, double cx, double cz, double r) { return dist2(p.x, p.z, cx, cz) < r * r; }

bool in_polygon(const ov_rules::people::nav::WalkGraph* graph, Point p) {
  return graph != nullptr && ov_rules::people::nav::inside_obstacle(*graph, p);
}

std::size_t find_root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) {
    // Points each visited entry at its grandparent, which keeps later lookups short.
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// The obstacles one pass avoids: groups overlapping the path's box, broken into members where an end of
// the path stands inside the group's reach.
std::vector<ObstacleGroup> select(const std::vector<ObstacleGroup>& groups, const std::vector<Point>& p) {
  double largest = 0.0;
  for (const ObstacleGroup& g : groups) largest = std::max(largest, g.radius);
  // For a largest radius of 1 m the margin is 2.2 + 1.8 = 4 m, which leaves room for solids beside
  // the path's own box.
  const double m = 2.2 * largest + 0.8 + 1.0;
  double x0 = p[0].x, x1 = p[0].x, z0 = p[0].z, z1 = p[0].z;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    z0 = std::min(z0, q.z);
    z1 = std::max(z1, q.z);
  }
  x0 -= m;
  x1 += m;
  z0 -= m;
  z1 += m;
  const Point s = p.front();
  const Point e = p.back();
  std::vector<ObstacleGroup> out;
  for (const ObstacleGroup& g : groups) {
    const double nx = std::clamp(g.cx, x0, x1);
    const double nz = std::clamp(g.cz, z0, z1);
    if (dist2(nx, nz, g.cx, g.cz) > g.radius * g.radius) continue;
    const double reach = g.radius + kReach;
    // A path with an end inside a group's circle cannot go round the whole group, so the members
    // are avoided singly. Those that hold the end itself are left out, since no detour can clear
    // them.
    if (strictly_inside(s, g.cx, g.cz, reach) || strictly_inside(e, g.cx, g.cz, reach)) {
      for (const Obstacle& o : g.members) {
        if (strictly_inside(s, o.x, o.z, o.r + kReach) || strictly_inside(e, o.x, o.z, o.r + kReach)) continue;
        out.push_back({{o}, o.x, o.z, o.r});
      }
    } else {
      out.push_back(g);
    }
  }
  return out;
}

std::vector<Point> one_pass(const std::vector<ObstacleGroup>& groups, const std::vector<Point>& p,
                            const ov_rules::people::nav::WalkGraph* graph) {
  const std::vector<ObstacleGroup> chosen = select(groups, p);
  const Point s = p.front();
  const Point e = p.back();
  std::vector<Point> pushed = p;
  for (std::size_t i = 1; i + 1 < pushed.size(); ++i) {
    for (const ObstacleGroup& o : chosen) {
      const double reach = o.radius + kReach;
      Point& q = pushed[i];
      if (!strictly_inside(q, o.cx, o.cz, reach)) continue;
      if (strictly_inside(s, o.cx, o.cz, reach) || strictly_inside(e, o.cx, o.cz, reach)) continue;
      const double d = std::sqrt(dist2(q.x, q.z, o.cx, o.cz));
      // A point right on the centre has no direction to be pushed in.
      if (d <= 0.0) continue;
      const Point moved{o.cx + (q.x - o.cx) / d * (o.radius + kPushTo), o.cz + (q.z - o.cz) / d * (o.radius + kPushTo)};
      if (!in_polygon(graph, moved)) q = moved;
    }
  }
  std::vector<Point> out = {pushed.front()};
  for (std::size_t i = 1; i < pushed.size(); ++i) {
    const Point w = pushed[i];
    // Each group bends a leg at most once, which is what makes the loop below end.
    std::vector<bool> used(chosen.size(), false);
    for (;;) {
      const Point d = out.back();
      // A leg shorter than 1 mm is left alone; it would bring the division by `len2` close to
      // zero.
      if (dist2(w.x, w.z, d.x, d.z) < 0.000001 || chosen.empty()) break;
      const double ux = w.x - d.x;
      const double uz = w.z - d.z;
      const double len2 = ux * ux + uz * uz;
      std::size_t hit = chosen.size();
      double best_t = 2.0;
      for (std::size_t k = 0; k < chosen.size(); ++k) {
        if (used[k]) continue;
        // The members are tested, not the enclosing circle, so a leg that crosses only empty space
        // within a group stays straight.
        for (const Obstacle& o : chosen[k].members) {
          const double t = std::clamp(((o.x - d.x) * ux + (o.z - d.z) * uz) / len2, 0.0, 1.0);
          if (!strictly_inside({d.x + t * ux, d.z + t * uz}, o.x, o.z, o.r + kReach)) continue;
          if (t < best_t) {
            best_t = t;
            hit = k;
          }
        }
      }
      if (hit == chosen.size()) break;
      used[hit] = true;
      const ObstacleGroup& g = chosen[hit];
      const double len = std::sqrt(len2);
      const Point u = len > 0.0 ? Point{ux / len, uz / len} : Point{ux, uz};
      // The sign tells on which side of the leg the centre lies, and `n` points away from it, so
      // the near side is the shorter way round. Going along +x with the centre at larger z gives n
      // = (0, −1).
      const double cross = u.x * (g.cz - d.z) - u.z * (g.cx - d.x);
      const Point n = cross > 0.0 ? Point{u.z, -u.x} : Point{-u.z, u.x};
      // The five points stand 40° apart, and the middle of a chord between two neighbours lies at
      // cos 20° of their distance. Dividing by it keeps the chords `kPushTo` off the circle:
      // radius 1 gives 1.45 / 0.94 = 1.54 m.
      const double reach = (g.radius + kPushTo) / kCos20;
      Point near_side[5];
      Point far_side[5];
      int near_blocked = 0;
      int far_blocked = 0;
      for (int j = 0; j < 5; ++j) {
        const double phi = (-80.0 + 40.0 * j) * 3.141592653589793 / 180.0;
        const double c = ov_base::cos(phi);
        const double sn = ov_base::sin(phi);
        near_side[j] = {g.cx + reach * (c * n.x + sn * u.x), g.cz + reach * (c * n.z + sn * u.z)};
        far_side[j] = {g.cx + reach * (-c * n.x + sn * u.x), g.cz + reach * (-c * n.z + sn * u.z)};
        near_blocked += in_polygon(graph, near_side[j]) ? 1 : 0;
        far_blocked += in_polygon(graph, far_side[j]) ? 1 : 0;
      }
      // The far side is taken only when fewer of its points are blocked; a tie keeps the near one.
      const Point* side = far_blocked < near_blocked ? far_side : near_side;
      out.insert(out.end(), side, side + 5);
    }
    out.push_back(w);
  }
  return out;
}

}  // namespace

std::vector<ObstacleGroup> group_obstacles(const std::vector<Obstacle>& circles) {
  std::vector<std::size_t> parent(circles.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  for (std::size_t i = 0; i < circles.size(); ++i) {
    for (std::size_t k = i + 1; k < circles.size(); ++k) {
      // Two solids of radius 0.5 m join when their centres are under 2.8 m apart. Joining carries
      // on from one to the next, so a long row becomes a single group.
      const double gap = circles[i].r + circles[k].r + 0.8 + 1.0;
      if (gap * gap > dist2(circles[i].x, circles[i].z, circles[k].x, circles[k].z)) {
        parent[find_root(parent, k)] = find_root(parent, i);
      }
    }
  }
  std::vector<ObstacleGroup> groups;
  // The value `circles.size()` marks a root that has no group yet.
  std::vector<std::size_t> group_of_root(circles.size(), circles.size());
  for (std::size_t i = 0; i < circles.size(); ++i) {
    const std::size_t root = find_root(parent, i);
    if (group_of_root[root] == circles.size()) {
      group_of_root[root] = groups.size();
      groups.emplace_back();
    }
    groups[group_of_root[root]].members.push_back(circles[i]);
  }
  for (ObstacleGroup& g : groups) {
    if (g.members.size() == 1) {
      g.cx = g.members[0].x;
      g.cz = g.members[0].z;
      g.radius = g.members[0].r;
      continue;
    }
    for (const Obstacle& o : g.members) {
      g.cx += o.x;
      g.cz += o.z;
    }
    g.cx /= static_cast<double>(g.members.size());
    g.cz /= static_cast<double>(g.members.size());
    // The circle round the mean centre must reach the far edge of each member: two 0.5 m solids 2
    // m apart give a radius of 1.5 m.
    for (const Obstacle& o : g.members) {
      g.radius = std::max(g.radius, std::sqrt(dist2(o.x, o.z, g.cx, g.cz)) + o.r);
    }
  }
  return groups;
}

std::vector<Point> detour_obstacles(const ground::WorldAccess& world, std::vector<ground::Solid>& solids,
                                    const ov_rules::people::nav::WalkGraph* graph, std::vector<Point> points) {
  struct Gathered {
    Obstacle circle;
    std::uint32_t id = 0;
  };
  std::vector<Gathered> gathered;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point a = points[i];
    const Point b = points[i + 1];
    const double half = std::sqrt(dist2(a.x, a.z, b.x, b.z)) * 0.5;
    world.solids_near((a.x + b.x) * 0.5, (a.z + b.z) * 0.5, half + 4.0, solids);
    // The chunk format's flag bit 4 marks the solids persons walk round.
    for (const ground::Solid& s : solids) {
      if (s.bit4) gathered.push_back({{s.x, s.z, s.radius}, s.id});
    }
  }
  if (gathered.empty()) return points;
  // Neighbouring legs can find the same solid again. Sorting by id brings the copies together, so
  // the loop below keeps one of each.
  std::stable_sort(gathered.begin(), gathered.end(), [](const Gathered& a, const Gathered& b) { return a.id < b.id; });
  std::vector<Obstacle> circles;
  for (std::size_t i = 0; i < gathered.size(); ++i) {
    if (i > 0 && gathered[i].id == gathered[i - 1].id) continue;
    circles.push_back(gathered[i].circle);
  }
  const std::vector<ObstacleGroup> groups = group_obstacles(circles);
  std::vector<Point> current = std::move(points);
  for (int pass = 0; pass < 4; ++pass) {
    if (current.size() <= 1) break;
    std::vector<Point> next = one_pass(groups, current, graph);
    // `one_pass` never removes points, so an equal count means no leg was bent; any points it
    // pushed are still kept.
    const bool settled = next.size() == current.size();
    current = std::move(next);
    if (settled) break;
  }
  return current;
}

}  // namespace ov_sim::systems::people::path
