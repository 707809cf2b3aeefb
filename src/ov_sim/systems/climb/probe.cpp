/*
 * Finds what a body would bump into along a line by widening each solid's circle by the body's
 * radius and intersecting the line with it. Hits are sorted by entry, and those that overlap the
 * nearest one merge into a single obstacle with the tallest top. Spots on that top are then tried
 * for standing, and one point past the far side for landing. The caller's solid list serves both
 * the first search and the later spot tests, so pointers into it must not outlive the merging.
 */
#include "ov_sim/systems/climb/probe.hpp"

#include "ov_sim/rules/solid_probes.hpp"
#include "ov_sim/systems/collision/solids.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ov_sim::systems::climb::probe {

namespace {

constexpr std::uint8_t kUnstandable = 2;

// A solid on the line: where the line enters and leaves its circle widened by the body, and its top there.
struct Candidate {
  const ground::Solid* solid;
  // Negative when the body already overlaps the widened circle.
  double entry;
  double exit;
  double top;
};

// Colliders have flat tops, so a solid's top is the same at every point.
double top_of(const ground::Solid& solid) { return solid.base + collision::solid_height(solid); }

std::uint8_t surface(const ground::Solid& solid) { return ov_world::chunk_data::value_byte(solid.climb); }

bool is_plain(const ground::Solid& solid) {
  return surface(solid) == 0 && std::isfinite(collision::solid_height(solid));
}

// A probe holds at most a few dozen candidates; a fixed array keeps it free of allocation.
constexpr std::size_t kMaxCandidates = 64;

}  // namespace

ClimbTarget ground_under(const ProbeContext& context, double x, double z, double y, double r, double dx, double dz,
                         double reach) {
  context.world.solids_near(x + dx * reach / 2.0, z + dz * reach / 2.0, reach / 2.0 + r + 3.0, context.solids);
  std::array<Candidate, kMaxCandidates> candidates{};
  std::size_t count = 0;
  for (const ground::Solid& solid : context.solids) {
    if (collision::is_open_door(solid, context.open_doors)) continue;
    // A raised solid counts only for feet between 0.6 m under its base and its top.
    if (collision::is_raised(solid) && (solid.base - 0.6 > y || y > top_of(solid))) continue;
    const double qx = solid.x - x;
    const double qz = solid.z - z;
    // With (dx, dz) of unit length, `e` is the centre's sideways offset and `a` its distance along
    // the line. For a centre 2 m ahead and 0.3 aside with `big_r` 0.5, `c` is 0.4, so entry is 1.6
    // and exit 2.4.
    const double e = dz * qx - dx * qz;
    const double big_r = r + solid.radius;
    if (!(std::fabs(e) < big_r)) continue;
    const double a = dx * qx + dz * qz;
    const double c = std::sqrt(big_r * big_r - e * e);
    const double exit = a + c;
    const double entry = a - c;
    if (exit < 0.0 || entry > reach) continue;
    if (y + 0.05 >= top_of(solid)) continue;
    if (count == kMaxCandidates) break;
    candidates[count++] = Candidate{&solid, entry, exit, top_of(solid)};
  }
  ClimbTarget target{};
  if (count == 0) return target;
  // Stable insertion by entry: equal entries keep the list's id order.
  std::stable_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count),
                   [](const Candidate& a, const Candidate& b) { return a.entry < b.entry; });
  const Candidate& first = candidates[0];
  double near = std::fmax(first.entry, 0.0);
  double far = first.exit;
  double top = first.top;
  const ground::Solid* chosen = first.solid;
  bool refused = surface(*first.solid) == kUnstandable;
  // Spans 1.0 to 1.5 and 1.4 to 2.0 merge into 1.0 to 2.0; one entering at 2.3 ends the run, as
  // later ones enter no sooner.
  for (std::size_t k = 1; k < count; ++k) {
    const Candidate& next = candidates[k];
    if (next.entry > far) break;
    far = std::fmax(far, next.exit);
    if (next.top > top) {
      top = next.top;
      chosen = next.solid;
    }
    // One unstandable solid refuses the whole run, even if it is not the tallest.
    refused = refused || surface(*next.solid) == kUnstandable;
  }
  const double ex = x + near * dx;
  const double ez = z + near * dz;
  const double to_x = chosen->x - ex;
  const double to_z = chosen->z - ez;
  const double length = std::hypot(to_x, to_z);
  target.approach_x = length > 0.000001 ? to_x / length : dx;
  target.approach_z = length > 0.000001 ? to_z / length : dz;
  target.plain = !refused && is_plain(*first.solid) && is_plain(*chosen) ? 1 : 0;
  target.obstacle = *chosen;
  target.near = near;
  target.far = far;
  target.top = top;
  target.kind = kObstacle;
  if (refused || !std::isfinite(top)) {
    target.refused = refused ? 1 : 0;
    return target;
  }
  // The solid list is refilled by the spot tests below; the chosen solid was copied above.
  const ground::Solid obstacle = *chosen;
  law::SolidProbe probe{context.world, context.open_doors.ids, context.solids};
  // With r 0.3, near 1.0 and far 1.6 the distances are 1.45, 1.7, 2.0 and 1.3: the second and
  // third lie past the far side and are skipped, the middle is always tried.
  std::array<double, 4> spots{r + near + 0.15, r + near + 0.4, r + near + 0.7, (near + far) / 2.0};
  for (std::size_t k = 0; k < spots.size(); ++k) {
    const double d = spots[k];
    if (k < 3 && d > far) continue;
    const double px = x + d * dx;
    const double pz = z + d * dz;
    const double h = top_of(obstacle);
    if (!(law::solid_top_near(probe, px, pz, h, -std::numeric_limits<double>::infinity()) >= h - 0.02)) {
      continue;
    }
    if (law::solid_hit_near(probe, px, pz, h, 0.8 * r)) continue;
    if (!(context.world.roof_above(px, pz, h) + 0.05 >= h + 1.7)) continue;
    target.kind = kLedge;
    target.stand_x = px;
    target.stand_y = h;
    target.stand_z = pz;
    break;
  }
  // `far` already includes the body's radius, so 0.1 m more clears the chosen run.
  const double bx = x + (far + 0.1) * dx;
  const double bz = z + (far + 0.1) * dz;
  const double g = context.world.support_height(bx, bz, top);
  // Landing needs a drop of at least 0.2 m and does not depend on a standing spot. The coordinates
  // are written even when this is false, so check the flag first.
  target.landing_found = g <= top - 0.2 && !law::solid_hit_near(probe, bx, bz, g, r) &&
                         context.world.slope(bx, bz, g) <= 1.0 && context.world.roof_above(bx, bz, g) + 0.05 >= g + 1.7;
  target.landing_x = bx;
  target.landing_y = g;
  target.landing_z = bz;
  return target;
}

}  // namespace ov_sim::systems::climb::probe
