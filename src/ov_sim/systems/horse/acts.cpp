#include "ov_sim/systems/horse/acts.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <cmath>
#include <limits>

namespace ov_sim::systems::horse {

namespace {

constexpr double kFacedAnyway = 0.5;
constexpr double kAllowance = 1.1344640137963142;  // 65°
constexpr double kHullHalfLength = 1.2843;
constexpr double kHullHalfWidth = 0.6841;
constexpr double kBoardReach = 3.0;
constexpr double kBoardHeight = 2.1;

// Distance from (x, z) to the boat's hull line, less its half-width.
double hull_gap(double x, double z, const boating::Boat& boat) {
  const double s = ov_base::sin(boat.heading);
  const double c = ov_base::cos(boat.heading);
  const double ax = boat.x + kHullHalfLength * s;
  const double az = boat.z + kHullHalfLength * c;
  const double bx = boat.x - kHullHalfLength * s;
  const double bz = boat.z - kHullHalfLength * c;
  const double lx = bx - ax;
  const double lz = bz - az;
  const double t = ov_base::clamp(((x - ax) * lx + (z - az) * lz) / (lx * lx + lz * lz), 0.0, 1.0);
  return std::hypot(x - (ax + t * lx), z - (az + t * lz)) - kHullHalfWidth;
}

}  // namespace

std::uint32_t pick_faced_horse(double x, double z, double yaw, std::span<const GatheredHorse> horses, double reach) {
  std::uint32_t best = 0;
  double best_gap = std::numeric_limits<double>::infinity();
  for (const GatheredHorse& horse : horses) {
    const double dx = horse.x - x;
    const double dz = horse.z - z;
    const double d = std::hypot(dx, dz);
    const double gap = d - horse.radius;
    if (gap > reach) continue;
    if (d > 1e-6) {
      const double facing = ov_base::clamp((-ov_base::sin(yaw) * dx - ov_base::cos(yaw) * dz) / d, -1.0, 1.0);
      if (gap > kFacedAnyway && ov_base::acos(facing) > ov_base::atan(horse.radius / d) + kAllowance) continue;
    }
    if (gap < best_gap) {
      best_gap = gap;
      best = horse.id;
    }
  }
  return best;
}

std::optional<SeatChoice> find_seat(double x, double y, double z, const boating::Boats& boats) {
  std::optional<SeatChoice> best;
  double best_gap = std::numeric_limits<double>::infinity();
  for (const boating::Boat& boat : boats.list) {
    const double gap = hull_gap(x, z, boat);
    if (gap > kBoardReach || std::fabs(y - boat.y) > kBoardHeight) continue;
    std::optional<std::uint8_t> seat;
    if (boat.seats[0] == 0) {
      seat = 0;
    } else if (boat.seats[1] == 0) {
      seat = 1;
    }
    if (!seat || !(gap < best_gap)) continue;
    best_gap = gap;
    best = SeatChoice{*seat, boat.number};
  }
  return best;
}

}  // namespace ov_sim::systems::horse
