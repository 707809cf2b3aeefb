/*
 * Builds a walker's polyline and converts walking progress to distance along the points, then to a
 * position. The length and progress functions share one per-segment cost, so either undoes the
 * other only while both use it. Everything here works on its arguments alone and keeps no state
 * between calls.
 */
#include "ov_sim/records/people_path.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::people::path {

namespace {

// The walking cost of one segment of horizontal length d between heights a and b: the same weighting
// `walk_length` sums and `length_from` inverts, so progress is always measured in walking length.
double segment_cost(double d, double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return d;
  const double rise = std::fabs(b - a);
  // Small rises count as level floor: 0.3 m over 4 m stays under 0.15 × 4 = 0.6, so it costs 4 /
  // 0.78 ≈ 5.13.
  if (rise < 0.12 || rise < 0.15 * d) return d / 0.78;
  const double slant = std::sqrt(rise * rise + d * d);
  return slant / (rise > 1.4 * d ? 0.3 : 0.55);
}

double distance(Point a, Point b) {
  const double dx = b.x - a.x;
  const double dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

Path path_from_points(std::span<const PathPoint> points) {
  Path path;
  std::vector<double> heights;
  bool any_height = false;
  double along = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PathPoint& p = points[i];
    if (i > 0) {
      // Measured to the input point before, kept or not: a chain of tiny steps is dropped step by step.
      const double step = distance({points[i - 1].x, points[i - 1].z}, {p.x, p.z});
      if (step < 0.01 && p.is_door == 0) continue;
      along += step;
    }
    path.points.push_back({p.x, p.z});
    heights.push_back(p.y);
    path.rooms.push_back(p.room);
    any_height = any_height || !std::isnan(p.y);
    // `along` already includes the step to this point, so the stop lies at the door itself; a door
    // as first point gets 0.
    if (p.room >= 0 && p.is_door == 1) path.door_stops.push_back({along, p.room, p.door, 0, 0});
  }
  if (any_height) path.heights = std::move(heights);
  return path;
}

PathPosition point_at(std::span<const Point> points, double s) {
  PathPosition out;
  if (points.size() < 2) {
    if (!points.empty()) out.at = points.front();
    out.at_end = true;
    return out;
  }
  s = std::max(s, 0.0);
  const std::size_t last = points.size() - 2;
  for (std::size_t i = 0; i <= last; ++i) {
    const double length = distance(points[i], points[i + 1]);
    // Skipped before the division below, which would otherwise divide by zero; the direction of
    // the last real segment stays in `out`.
    if (length < 0.000001) continue;
    out.direction = {(points[i + 1].x - points[i].x) / length, (points[i + 1].z - points[i].z) / length};
    // A distance exactly on a corner belongs to the segment that ends there, and the last segment
    // takes whatever is left, clamped to its length.
    if (i == last || s <= length) {
      const double t = std::isnan(length) ? s : std::min(s, length);
      out.at = {points[i].x + t * out.direction.x, points[i].z + t * out.direction.z};
      out.fraction = t / length;
      out.segment = i;
      out.at_end = i == last && s >= length;
      return out;
    }
    s -= length;
  }
  out.at = points.back();
  out.segment = last;
  out.fraction = 1.0;
  out.at_end = true;
  return out;
}

double length_from(std::span<const Point> points, std::span<const double> heights, double progress) {
  if (heights.empty()) return progress;
  double left = std::max(progress, 0.0);
  double along = 0.0;
  for (std::size_t i = 1; i < points.size() && i < heights.size(); ++i) {
    const double d = distance(points[i - 1], points[i]);
    const double cost = segment_cost(d, heights[i - 1], heights[i]);
    // Coincident points at equal heights cost nothing and would give 0 / 0 below. A purely
    // vertical segment does cost: progress is spent on it while the distance stands still.
    if (cost <= 0.000000001) continue;
    if (left <= cost) return along + left * d / cost;
    left -= cost;
    along += d;
  }
  return along + left;
}

double walk_length(std::span<const Point> points, std::span<const double> heights) {
  double total = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double d = distance(points[i - 1], points[i]);
    total += heights.size() == points.size() ? segment_cost(d, heights[i - 1], heights[i]) : d;
  }
  return total;
}

std::span<const double> heights_of(const Path& path) {
  // The span views the path's own vector, so it must not outlive `path` or a change of its
  // heights.
  return path.heights ? std::span<const double>(*path.heights) : std::span<const double>();
}

}  // namespace ov_sim::systems::people::path
