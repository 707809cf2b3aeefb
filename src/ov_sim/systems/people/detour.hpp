// This file defines how outdoor paths bend around the world's solids that persons walk around:
// `group_obstacles` joins solids standing close together into groups with an enclosing circle, and
// `detour_obstacles` pushes waypoints out of them and bends each leg of the path round the first group it
// would cross, in up to four passes. The rest of a person's walking is in "ov_sim/systems/people/day.hpp".
#pragma once

#include "ov_rules/people/nav.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/people_path.hpp"

#include <vector>

namespace ov_sim::systems::people::path {

// A solid as the detours see it: a circle.
struct Obstacle {
  double x = 0.0;
  double z = 0.0;
  double r = 0.0;
};

// Solids standing together: the members and the circle that encloses them.
struct ObstacleGroup {
  std::vector<Obstacle> members;
  double cx = 0.0;
  double cz = 0.0;
  double radius = 0.0;
};

// Joins circles whose gap is under 1.8 m (union-find), one group per set in the order of its first circle.
std::vector<ObstacleGroup> group_obstacles(const std::vector<Obstacle>& circles);

// `points` bent round the walk-around solids near them; unchanged when no such solid is near. `graph` (may
// be null) is the place's walk graph, whose obstacle polygons the bent points keep out of where they can;
// `solids` is the caller's scratch list. Takes the points by value so that a caller done with them hands over
// their storage, which an unbent path keeps.
std::vector<Point> detour_obstacles(const ground::WorldAccess& world, std::vector<ground::Solid>& solids,
                                    const ov_rules::people::nav::WalkGraph* graph, std::vector<Point> points);

}  // namespace ov_sim::systems::people::path
