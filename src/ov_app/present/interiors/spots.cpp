/*
 * Looks through the three by three block of 64 m chunks centred on the point's own chunk and
 * returns the best matching building. A building filed further out than that block is never found,
 * however large its footprint.
 */
#include "ov_app/present/interiors/spots.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>
#include <cstdint>

namespace ov_app::interiors {

const lights::BuildingLight* spots_along(const lights::LightSet& set, double x, double z) {
  // Held in 64 bits so that stepping one cell either way cannot wrap when the cast has saturated
  // at an i32 edge.
  const std::int64_t cx = ov_base::saturating_cast<std::int32_t>(std::floor(x / 64.0));
  const std::int64_t cz = ov_base::saturating_cast<std::int32_t>(std::floor(z / 64.0));
  const lights::BuildingLight* best = nullptr;
  double best_d = 0.0;
  for (std::int64_t j = cz - 1; j <= cz + 1; ++j) {
    for (std::int64_t i = cx - 1; i <= cx + 1; ++i) {
      // Past the edge of the i32 grid there is no cell to visit.
      if (!ov_base::try_narrow<std::int32_t>(i) || !ov_base::try_narrow<std::int32_t>(j)) continue;
      const auto cell = set.buildings.find(ov_world::ChunkCoord{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)});
      if (cell == set.buildings.end()) continue;
      for (const lights::BuildingLight& spot : cell->second) {
        const double dx = x - spot.x;
        const double dz = z - spot.z;
        const double d = std::hypot(dx, dz);
        // Turns the offset into the building's own axes; with cos 1, sin 0 and width 4, it accepts
        // dx from -2.5 to 2.5.
        const bool inside = std::fabs(dx * spot.cos - dz * spot.sin) <= spot.width * 0.5 + 0.5 &&
                            std::fabs(dz * spot.cos + dx * spot.sin) <= spot.depth * 0.5 + 0.5;
        if (!(d < 0.05 || inside)) continue;
        if (best == nullptr || d < best_d) {
          best = &spot;
          best_d = d;
        }
      }
    }
  }
  return best;
}

}  // namespace ov_app::interiors
