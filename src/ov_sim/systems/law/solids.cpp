/*
 * Tests a body against nearby solids treated as upright circles with a flat top. The near
 * functions refill the caller's scratch list from the world and hand it to the list versions,
 * which do the geometry and need no world. Unbounded solids offer no surface to stand on but block
 * at any height.
 */
#include "ov_sim/systems/law/solids.hpp"

#include <cmath>
#include <limits>

namespace ov_sim::systems::law {

namespace {

constexpr double kTopReach = 1.5;
constexpr double kThinnest = 0.25;  // solids thinner than this carry nobody
constexpr double kEdgeSlack = 0.12;
constexpr double kStepUp = 0.3;
constexpr double kHitSlack = 0.5;

bool ignored(const ground::Solid& s, const std::set<std::uint32_t>& ignore) {
  return s.link && ignore.contains(*s.link);
}

double squared(double v) { return v * v; }

}  // namespace

double solid_top_in(std::span<const ground::Solid> solids, const std::set<std::uint32_t>& ignore, double x, double z,
                    double y, double f) {
  double best = -std::numeric_limits<double>::infinity();
  for (const ground::Solid& s : solids) {
    const double height = s.top - s.base;
    // The negated comparison also drops a radius that is not a number.
    if (!std::isfinite(height) || !(s.radius >= kThinnest) || ignored(s, ignore)) continue;
    if (squared(x - s.x) + squared(z - s.z) > squared(s.radius + kEdgeSlack)) continue;
    const double h = height + s.base;
    if (h > best && h <= y + kStepUp && h > f) best = h;
  }
  return best;
}

bool solid_hit_in(std::span<const ground::Solid> solids, const std::set<std::uint32_t>& ignore, double x, double z,
                  double y, double r, double ground) {
  for (const ground::Solid& s : solids) {
    if (squared(x - s.x) + squared(z - s.z) >= squared(r + s.radius) || ignored(s, ignore)) continue;
    const double height = s.top - s.base;
    if (!std::isfinite(height)) return true;
    // Strictly less, so a body exactly at the top is standing on the solid and passes: 1.0 above
    // the ground clears a height of 1.0, 0.9 does not.
    if (y - ground < height) return true;
  }
  return false;
}

double solid_top_near(SolidProbe& probe, double x, double z, double y, double f) {
  probe.world.solids_near(x, z, kTopReach, probe.scratch);
  if (probe.scratch.empty()) return -std::numeric_limits<double>::infinity();
  return solid_top_in(probe.scratch, probe.ignore, x, z, y, f);
}

bool solid_hit_near(SolidProbe& probe, double x, double z, double y, double r) {
  probe.world.solids_near(x, z, r + kHitSlack, probe.scratch);
  // Leaving here spares the floor query when nothing is near.
  if (probe.scratch.empty()) return false;
  return solid_hit_in(probe.scratch, probe.ignore, x, z, y, r, probe.world.floor_height(x, z, y));
}

}  // namespace ov_sim::systems::law
