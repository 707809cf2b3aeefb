/*
 * Scans the players once for the closest downed one in reach, keeping the best so far.
 */
#include "ov_sim/records/revive.hpp"

#include "ov_sim/fighting.hpp"

#include <cmath>

namespace ov_sim::systems::acts {

std::uint32_t nearest_downed(double reach, const CoopSnapshot& searcher, std::span<const CoopSnapshot> players) {
  std::uint32_t best = 0;
  double best_distance = 0.0;
  const double limit = reach + searcher.radius;
  for (const CoopSnapshot& other : players) {
    if (other.id == searcher.id || other.state != fighting::kCombatDown) continue;
    if (std::abs(other.y - searcher.y) > kReviveHeight) continue;
    const double distance = std::hypot(other.x - searcher.x, other.z - searcher.z);
    if (distance > limit) continue;
    // An id of 0 marks that nobody is chosen yet, so the first candidate is accepted although
    // best_distance still holds 0.
    if (best == 0 || distance <= best_distance) {
      best = other.id;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace ov_sim::systems::acts
