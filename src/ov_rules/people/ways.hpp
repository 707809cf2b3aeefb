// This file defines what the people rules do with way polylines: finding the point at a given distance
// along one. A polyline is a flat list x0, z0, x1, z1, ... (a trailing odd value is ignored) with the
// caller's cumulative length at each point.
#pragma once

#include <cstdint>
#include <span>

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

}  // namespace ov_rules::people::ways
