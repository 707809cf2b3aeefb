/*
 * Moves drawn persons smoothly between simulation results. `interpolate_person_views` first blends
 * two snapshots into the frame's views; `follow_position` and `turn_toward` then move the drawn
 * state toward such a view, and the caller keeps that state between frames.
 */
#include "ov_app/present/people/motion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_app::people {

void interpolate_person_views(std::span<const ov_sim::view::PersonView> previous,
                              std::span<const ov_sim::view::PersonView> current, double alpha,
                              std::vector<ov_sim::view::PersonView>& out) {
  // `out` is overwritten first, so it must not be the storage behind either input list.
  out.assign(current.begin(), current.end());
  std::size_t k = 0;
  for (ov_sim::view::PersonView& v : out) {
    while (k < previous.size() && previous[k].realm_index < v.realm_index) ++k;
    // `k` only moves forward, which is why both lists must be sorted by realm index. A person new
    // in `current` keeps its view unblended.
    if (k == previous.size() || previous[k].realm_index != v.realm_index) continue;
    const ov_sim::view::PersonView& p = previous[k];
    const double dx = v.x - p.x, dy = v.y - p.y, dz = v.z - p.z;
    if (dx * dx + dy * dy + dz * dz >= kBlendLimit * kBlendLimit) continue;
    v.x = v.x * alpha + p.x * (1.0 - alpha);
    v.y = v.y * alpha + p.y * (1.0 - alpha);
    v.z = v.z * alpha + p.z * (1.0 - alpha);
  }
}

Planar follow_position(Planar drawn, Planar target, bool walking, double dt) {
  if (walking) return target;
  const double dx = target.x - drawn.x, dz = target.z - drawn.z;
  const double d = std::sqrt(dx * dx + dz * dz);
  const double step = kFollowSpeed * dt;
  // Returning the target within one step avoids overshoot, and also the division by zero when `d`
  // is 0.
  if (d >= kFollowJump || d <= step) return target;
  return {drawn.x + dx / d * step, drawn.z + dz / d * step};
}

double turn_toward(double heading, double target, double dt) {
  constexpr double kTurn = 2.0 * std::numbers::pi;
  double difference = target - heading;
  // Takes off whole turns: from 3 to -3 the difference is -6, which becomes about 0.28. The
  // returned heading itself is not wrapped and may pass π.
  difference -= kTurn * std::nearbyint(difference / kTurn);
  const double most = kTurnSpeed * dt;
  // `dt` must not be negative, since the clamp needs its lower bound at or below the upper.
  return heading + std::clamp(difference, -most, most);
}

}  // namespace ov_app::people
