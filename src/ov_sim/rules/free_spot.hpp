// This file defines `find_free_spot`, the search for a place near a wished-for point where a thing can be set
// down: inside the world's bounds (2 m in from their edge), out of water and clear of solids. Chests
// (`systems::items::place_chest`) and the travelling trader's stand use it. It reads the world access only.
#pragma once

#include "ov_sim/ground.hpp"

#include <optional>
#include <vector>

namespace ov_sim::rules::free_spot {

// A point on the ground plane, world metres.
struct Spot {
  double x = 0.0;
  double z = 0.0;
  friend bool operator==(const Spot&, const Spot&) = default;
};

// The first free point among the wished-for point itself and twelve points on each ring of 1.2, 2.2, 3.2 and
// 4.4 m around it; each ring starts at `start_angle` (radians) and a ring point at angle a lies at
// (x + r sin a, z + r cos a). None when all 49 points are taken; callers then keep their wished-for point.
// `solids` is a scratch list that the search fills and reuses.
std::optional<Spot> find_free_spot(const ground::WorldAccess& ground, double x, double z, double start_angle,
                                   std::vector<ground::Solid>& solids);

// Whether one point is free: inside the bounds by at least 2 m, no water, no solid nearer than its radius
// plus 0.6 m (solids are looked up within 0.7 m).
bool spot_is_free(const ground::WorldAccess& ground, double x, double z, std::vector<ground::Solid>& solids);

}  // namespace ov_sim::rules::free_spot
