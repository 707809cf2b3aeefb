// This file defines the path a person walks (`Path`): a polyline on the ground plane with, per point, the
// room it lies in and an optional floor height, and the doors (`DoorStop`) along it. It holds the
// operations every walker shares: building a path from waypoints (`path_from_points`), turning a walker's
// progress into a distance along the points (`length_from`, slower on room floors and slopes) and a
// distance into a position and direction (`point_at`), and the walking length of a polyline
// (`walk_length`), the inverse weighting of `length_from`.
//
// A walker's progress is its speed times the time walked, in metres of level outdoor walking; the points
// reached are `point_at(points, length_from(points, heights, progress))`. Destination claims, which need
// the persons, are in "ov_sim/records/people.hpp".
#pragma once

#include "ov_rules/people/schedule.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_sim::systems::people::path {

using Point = ov_rules::people::schedule::Point;

// A door passed along a path.
struct DoorStop {
  double at = 0.0;          // distance along the path's points (m) at which the door lies
  std::int32_t room = 0;    // room (building within the person's place) of the door
  std::uint8_t door = 0;    // door number within the room
  std::uint8_t opened = 0;  // the walker has opened it
  std::uint8_t passed = 0;  // the walker is done with it
  friend bool operator==(const DoorStop&, const DoorStop&) = default;
};

// A walkable polyline. A path made straight from an outdoor route has no rooms, door stops or heights, and
// all its points count as outdoors.
struct Path {
  std::vector<Point> points;                   // world metres, in walking order
  std::vector<std::int32_t> rooms;             // one per point or empty; -1 outdoors
  std::vector<DoorStop> door_stops;            // in walking order
  std::optional<std::vector<double>> heights;  // one per point, NaN outdoors; absent when no point has one
  friend bool operator==(const Path&, const Path&) = default;
};

// A waypoint while a path is assembled.
struct PathPoint {
  double x = 0.0;
  double z = 0.0;
  double y = 0.0;            // floor height; NaN for none
  std::int32_t room = -1;    // -1 outdoors
  std::uint8_t is_door = 0;  // the point is a door node
  std::uint8_t door = 0;     // its door number
};

// Where a distance along a path falls.
struct PathPosition {
  Point at;                    // the position
  Point direction{0.0, -1.0};  // unit direction of its segment
  std::uint64_t segment = 0;   // the segment from point `segment` to the next
  double fraction = 0.0;       // 0..1 along that segment
  bool at_end = false;         // the distance reaches the path's end
};

// The path through `points`: points closer than 0.01 m to the input point before them are dropped (door
// points never are), each door point in a room gives a `DoorStop`, heights are kept when any is a number.
Path path_from_points(std::span<const PathPoint> points);

// The position at distance `s` along `points` (s below 0 counts as 0; segments under 1e-6 m are passed).
PathPosition point_at(std::span<const Point> points, double s);

// The distance along `points` that `progress` reaches: progress itself without heights (even negative),
// else each segment costs its walking length and the walker runs on past the end by what is left.
// `heights` is empty when the path has none.
double length_from(std::span<const Point> points, std::span<const double> heights, double progress);

// The walking length of a polyline: its length, with level room floors counted at 1/0.78 and stairs and
// slopes at their slant over 0.55 (0.3 when steeper than 1.4). `heights` is empty when it has none.
double walk_length(std::span<const Point> points, std::span<const double> heights);

// The heights of `path` as a span, empty when it has none.
std::span<const double> heights_of(const Path& path);

}  // namespace ov_sim::systems::people::path
