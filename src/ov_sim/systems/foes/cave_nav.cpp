/*
 * Answers where a point lies in the caves, whether a foe can reach a body, and where it should
 * step next. `locate_in_caves` turns positions into places on a way, and the other answers compare
 * those places, using `eye_line_clear` to skip the way when the straight line is open.
 * `next_cave_step` passes movers outside the caves to `cave_entry_step`. Everything is worked out
 * afresh from the arguments.
 */
#include "ov_sim/systems/foes/cave_nav.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>
#include <cstdint>

namespace ov_sim::systems::foes::cave_nav {

namespace {

// Half side of the square in which a point counts as near a cave, and the smaller one for a goal.
constexpr double kCaveNavNear = 3.0;
constexpr double kCaveNavGoalNear = 2.0;

bool cave_nav_near_caves(const ground::WorldAccess& world, const CavePos& at, double half_side) {
  return world.caves_near(at.x, at.z, half_side);
}

// Needs a way with at least one point, which `CaveWays` promises by leaving out caves without any.
const ov_realm::TunnelPoint& cave_nav_mouth(const CaveWays& ways, std::size_t way) {
  return ways.ways[way].points.front();
}

}  // namespace

std::optional<CavePlace> locate_in_caves(const CaveWays& ways, const CavePos& at) {
  std::optional<CavePlace> best{};
  double best_d2 = 0.0;
  for (std::size_t w = 0; w < ways.ways.size(); ++w) {
    const CaveWay& way = ways.ways[w];
    if (!(way.min_x <= at.x && at.x <= way.max_x && way.min_z <= at.z && at.z <= way.max_z)) continue;
    for (std::size_t p = 0; p < way.points.size(); ++p) {
      const ov_realm::TunnelPoint& point = way.points[p];
      const double dx = point.x - at.x;
      const double dz = point.z - at.z;
      const double d2 = dx * dx + dz * dz;
      const double room = point.radius + 2.0;
      // Written as negated comparisons so that a NaN coordinate fails them and the point is
      // skipped.
      if (!(d2 <= room * room) || !(std::fabs(at.y - point.y) <= 3.5)) continue;
      if (!best || d2 < best_d2) {
        best = CavePlace{w, p};
        best_d2 = d2;
      }
    }
  }
  return best;
}

bool eye_line_clear(const ground::WorldAccess& world, const CavePos& from, const CavePos& to, double lift) {
  const double ax = from.x;
  const double ay = from.y + lift;
  const double az = from.z;
  const double dx = to.x - ax;
  const double dy = (to.y + lift) - ay;
  const double dz = to.z - az;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A line of 4.2 m gives 5 steps, so it is tried at 1/5, 2/5, 3/5 and 4/5 of its length, 0.84 m
  // apart.
  const auto steps = ov_base::saturating_cast<std::uint64_t>(std::ceil(length));
  for (std::uint64_t k = 1; k < steps; ++k) {
    const double t = static_cast<double>(k) / static_cast<double>(steps);
    if (world.in_ground(ax + dx * t, ay + dy * t, az + dz * t)) return false;
  }
  return true;
}

bool cave_reachable(const ground::WorldAccess& world, const CaveWays& ways, const CavePos& from,
                    const CavePos& to) {
  // Only when both ends are away from caves is the answer settled here, before any sampling.
  if (!cave_nav_near_caves(world, from, kCaveNavNear) && !cave_nav_near_caves(world, to, kCaveNavNear)) return true;
  if (eye_line_clear(world, from, to, kReachLift)) return true;
  if (ways.ways.empty()) return true;
  const std::optional<CavePlace> a = locate_in_caves(ways, from);
  const std::optional<CavePlace> b = locate_in_caves(ways, to);
  if (a && b) return a->way == b->way;
  if (!a && !b) return true;
  const std::size_t cave = a ? a->way : b->way;
  const CavePos& outside = a ? to : from;
  const ov_realm::TunnelPoint& mouth = cave_nav_mouth(ways, cave);
  const double dx = outside.x - mouth.x;
  const double dz = outside.z - mouth.z;
  // 900 is 30 m squared, which saves the square root.
  return dx * dx + dz * dz < 900.0 && std::fabs(outside.y - mouth.y) < 8.0;
}

CaveStep next_cave_step(const ground::WorldAccess& world, const CaveWays& ways, const CavePos& from,
                        const CavePos& to) {
  const CaveStep goal{to.x, to.z};
  if (ways.ways.empty()) return goal;
  if (!cave_nav_near_caves(world, from, kCaveNavNear)) return cave_entry_step(world, ways, from, to);
  const std::optional<CavePlace> here = locate_in_caves(ways, from);
  if (!here) return cave_entry_step(world, ways, from, to);
  const std::size_t i = here->point;
  std::size_t t = 0;
  if (const std::optional<CavePlace> there = locate_in_caves(ways, to)) {
    // A goal outside or in another cave gives t = 0, so the foe heads for its own mouth first.
    t = there->way == here->way ? there->point : 0;
  } else if (i < 2) {
    return goal;  // standing at the mouth already
  }
  const std::size_t apart = i > t ? i - t : t - i;
  if (apart < 2) return goal;
  if (eye_line_clear(world, from, to, kStepLift)) return goal;
  const std::vector<ov_realm::TunnelPoint>& points = ways.ways[here->way].points;
  // From here the two places are at least 2 points apart, so a stride of two never passes the
  // goal: from point 1 to 5 the next is 3, from 5 to 0 it is also 3.
  std::size_t next = 0;
  if (i < t) {
    next = i + 2 < points.size() - 1 ? i + 2 : points.size() - 1;
  } else {
    next = i < 2 ? 0 : i - 2;
  }
  return CaveStep{points[next].x, points[next].z};
}

CaveStep cave_entry_step(const ground::WorldAccess& world, const CaveWays& ways, const CavePos& from,
                         const CavePos& to) {
  const CaveStep goal{to.x, to.z};
  if (!cave_nav_near_caves(world, to, kCaveNavGoalNear)) return goal;
  const std::optional<CavePlace> there = locate_in_caves(ways, to);
  if (!there) return goal;
  const std::vector<ov_realm::TunnelPoint>& points = ways.ways[there->way].points;
  const ov_realm::TunnelPoint& mouth = points.front();
  const double d = std::hypot(mouth.x - from.x, mouth.z - from.z);
  if (d > 24.0) return goal;
  if (eye_line_clear(world, from, to, kStepLift)) return goal;
  // The third point, or the last one of a shorter way.
  const ov_realm::TunnelPoint& inner = points[points.size() < 3 ? points.size() - 1 : 2];
  // The waiting point below lies 1.5 m from the mouth, inside this 2.5 m, so a mover heading there
  // does get to turn inwards.
  if (d < 2.5) return CaveStep{inner.x, inner.z};
  const double vx = inner.x - mouth.x;
  const double vz = inner.z - mouth.z;
  double length = std::hypot(vx, vz);
  // With a single point, `inner` is the mouth itself; dividing by 1 then gives the mouth as the
  // step.
  if (length == 0.0) length = 1.0;
  // Steps back from the mouth, away from `inner`: with the mouth at (0, 0) and `inner` at (0, 6)
  // the result is (0, -1.5).
  return CaveStep{mouth.x - 1.5 * vx / length, mouth.z - 1.5 * vz / length};
}

}  // namespace ov_sim::systems::foes::cave_nav
