#include "ov_sim/rules/solid_probes.hpp"

#include "ov_world/chunk_solids.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace ov_sim::systems::law {

namespace {

constexpr std::uint8_t kUprightBase = 1;
constexpr std::uint8_t kIgnoredSurface = 2;

constexpr double kTopReach = 1.5;
constexpr double kThinnest = 0.25;  // solids thinner than this carry nobody
constexpr double kEdgeSlack = 0.12;
constexpr double kStepUp = 0.3;
constexpr double kHitSlack = 0.5;
// The height band of an upright solid: feet this far below its base already meet it, and feet this far below
// its top clear it.
constexpr double kBandBelow = 0.6;
constexpr double kBandClear = 0.45;

bool ignored(const ground::Solid& s, const std::set<std::uint32_t>& ignore) {
  return s.link && ignore.contains(*s.link);
}

double squared(double v) { return v * v; }

// The hit test with the ground height asked for only when a solid needs it: most overlapping solids are
// upright or endless, and the ground is the dearest question here.
template <class Ground>
bool hit_in(std::span<const ground::Solid> solids, const std::set<std::uint32_t>& ignore, double x, double z, double y,
            double r, Ground&& ground_at) {
  std::optional<double> ground;
  for (const ground::Solid& s : solids) {
    if (squared(x - s.x) + squared(z - s.z) >= squared(r + s.radius) || ignored(s, ignore)) continue;
    const double height = s.top - s.base;
    if (is_upright(s)) {
      if (s.base - kBandBelow <= y && y < s.base + height - kBandClear) return true;
      continue;
    }
    if (!std::isfinite(height)) return true;
    if (!ground) ground = ground_at();
    if (y - *ground < height) return true;
  }
  return false;
}

}  // namespace

bool is_upright(const ground::Solid& solid) {
  return ov_world::chunk_data::value_byte(solid.base_kind) == kUprightBase;
}

bool top_ignored(const ground::Solid& solid) {
  return ov_world::chunk_data::value_byte(solid.climb) == kIgnoredSurface;
}

double solid_top_in(std::span<const ground::Solid> solids, const std::set<std::uint32_t>& ignore, double x, double z,
                    double y, double f) {
  double best = -std::numeric_limits<double>::infinity();
  for (const ground::Solid& s : solids) {
    const double height = s.top - s.base;
    if (!std::isfinite(height) || !(s.radius >= kThinnest) || top_ignored(s) || ignored(s, ignore)) continue;
    if (squared(x - s.x) + squared(z - s.z) > squared(s.radius + kEdgeSlack)) continue;
    const double h = height + s.base;
    if (h > best && h <= y + kStepUp && h > f) best = h;
  }
  return best;
}

bool solid_hit_in(std::span<const ground::Solid> solids, const std::set<std::uint32_t>& ignore, double x, double z,
                  double y, double r, double ground) {
  return hit_in(solids, ignore, x, z, y, r, [ground] { return ground; });
}

double solid_top_near(SolidProbe& probe, double x, double z, double y, double f) {
  probe.world.solids_near(x, z, kTopReach, probe.scratch);
  if (probe.scratch.empty()) return -std::numeric_limits<double>::infinity();
  return solid_top_in(probe.scratch, probe.ignore, x, z, y, f);
}

bool solid_hit_near(SolidProbe& probe, double x, double z, double y, double r) {
  probe.world.solids_near(x, z, r + kHitSlack, probe.scratch);
  if (probe.scratch.empty()) return false;
  const ground::WorldAccess& world = probe.world;
  return hit_in(probe.scratch, probe.ignore, x, z, y, r, [&world, x, z, y] { return world.floor_height(x, z, y); });
}

}  // namespace ov_sim::systems::law
