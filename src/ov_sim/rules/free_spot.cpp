#include "ov_sim/rules/free_spot.hpp"

#include "ov_base/math.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ov_sim::rules::free_spot {

namespace {

// The rings tried around the wished-for point, metres, after the point itself; twelve points a ring.
constexpr std::array<double, 4> kFreeSpotRings = {1.2, 2.2, 3.2, 4.4};
constexpr int kFreeSpotRingPoints = 12;
// A point closer than this to the world's edge is not free (a negative margin narrows the bounds).
constexpr double kFreeSpotEdgeMargin = -2.0;
// Solids within this radius of a point are tested, and a point must keep this much room beyond a solid's radius.
constexpr double kFreeSpotSolidReach = 0.7;
constexpr double kFreeSpotSolidRoom = 0.6;

}  // namespace

bool spot_is_free(const ground::WorldAccess& ground, double x, double z, std::vector<ground::Solid>& solids) {
  if (ground.outside_bounds(x, z, kFreeSpotEdgeMargin)) return false;
  if (ground.open_water(x, z)) return false;
  ground.solids_near(x, z, kFreeSpotSolidReach, solids);
  // hypot, because a plain sum of squares could overflow or lose a tiny distance.
  return std::ranges::none_of(solids, [&](const ground::Solid& s) {
    return std::hypot(s.x - x, s.z - z) < s.radius + kFreeSpotSolidRoom;
  });
}

std::optional<Spot> find_free_spot(const ground::WorldAccess& ground, double x, double z, double start_angle,
                                   std::vector<ground::Solid>& solids) {
  if (spot_is_free(ground, x, z, solids)) return Spot{x, z};
  for (const double r : kFreeSpotRings) {
    for (int j = 0; j < kFreeSpotRingPoints; ++j) {
      const double a = static_cast<double>(j) / kFreeSpotRingPoints * 2.0 * std::numbers::pi + start_angle;
      const double px = x + r * ov_base::sin(a);
      const double pz = z + r * ov_base::cos(a);
      if (spot_is_free(ground, px, pz, solids)) return Spot{px, pz};
    }
  }
  return std::nullopt;
}

}  // namespace ov_sim::rules::free_spot
