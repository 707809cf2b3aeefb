#include "ov_sim/systems/collision/solids.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/rules/solid_probes.hpp"
#include "ov_sim/rules/walkable_step.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ov_sim::systems::collision {

bool is_raised(const ground::Solid& solid) { return law::is_upright(solid); }

bool is_unstandable(const ground::Solid& solid) { return law::top_ignored(solid); }

bool resolve_solids(const SolidsContext& context, components::Body& body, const std::vector<ground::Solid>& solids,
                    const SolidsBody& info) {
  if (solids.empty()) return false;
  // Overhangs are only passed under near caves, where rock and solids share the space above the feet.
  const double head = context.world.caves_near(context.aim_x, context.aim_z, body.radius + 1.0)
                          ? info.y0 + info.height
                          : std::numeric_limits<double>::infinity();
  const bool high_horse = info.is_horse && info.above > 0.3;
  for (int pass = 0; pass < 2; ++pass) {
    for (const ground::Solid& solid : solids) {
      if (std::isfinite(head) && head < solid.base) continue;
      if (is_open_door(solid, context.open_doors)) continue;
      const double height = solid_height(solid);
      if (is_raised(solid)) {
        if (!(solid.base - 0.6 <= info.y0 && info.y0 < solid.base + height - 0.45)) continue;
      } else if (std::isfinite(height)) {
        const double margin = solid.radius >= 0.25 && !is_unstandable(solid) ? 0.3 : 0.0;
        if (!(info.above < height - kSlopeOffset)) continue;
        if (info.on_solid && info.y0 >= solid.base + height - kSlopeOffset - margin) continue;
        if (high_horse && height <= context.tuning.horse_jump_height) continue;
      }
      const double ox = body.x - solid.x;
      const double oz = body.z - solid.z;
      const double d = std::sqrt(ox * ox + oz * oz);
      const double reach = solid.radius + body.radius;
      if (!(d < reach)) continue;
      const double nx = d > 0.000001 ? ox / d : 1.0;
      const double nz = d > 0.000001 ? oz / d : 0.0;
      body.x += (reach - d) * nx;
      body.z += (reach - d) * nz;
      const double inward = nx * body.vx + nz * body.vz;
      if (inward < 0.0) {
        body.vx -= nx * inward;
        body.vz -= nz * inward;
      }
      if (context.mode == SolidsMode::First) {
        const double ax = body.x - context.aim_x;
        const double az = body.z - context.aim_z;
        if (ax * ax + az * az >= 0.16) return true;
      }
    }
  }
  return false;
}

double lowest_floor_around(const ground::WorldAccess& world, double x0, double z0, double y0) {
  constexpr std::array<std::array<double, 2>, 5> kOffsets = {{{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
  double lowest = std::numeric_limits<double>::infinity();
  for (const auto& [ox, oz] : kOffsets) {
    const double f = world.floor_height(x0 + ox, z0 + oz, y0);
    if (!std::isnan(f)) lowest = std::min(lowest, f);
  }
  return lowest;
}

std::optional<ground::PlainPatch> step_probe_patch(const StepProbe& probe) {
  // A probe point lies at most the step's length and `beyond` from the start, in any direction; its step
  // test reads the body's radius and the slope's spare around it and around the start. A centimetre covers
  // the rounding of the turned step.
  const double step = std::sqrt(probe.dx * probe.dx + probe.dz * probe.dz);
  const double r = probe.radius > 0.0 ? probe.radius : 0.0;
  const double half = step + probe.beyond + r + people::kPlainSpare + 0.01;
  return probe.world.plain_patch(probe.x0 - half, probe.z0 - half, probe.x0 + half, probe.z0 + half, 1.0 + r);
}

namespace {

double probe_lowest_floor(const StepProbe& probe) {
  if (!probe.lowest_floor) probe.lowest_floor = lowest_floor_around(probe.world, probe.x0, probe.z0, probe.y0);
  return *probe.lowest_floor;
}

}  // namespace

bool move_is_free(const StepProbe& probe, double angle) {
  const double c = ov_base::cos(angle);
  const double s = ov_base::sin(angle);
  const double dx = c * (c * probe.dx - s * probe.dz);
  const double dz = c * (s * probe.dx + c * probe.dz);
  const double len_sq = dx * dx + dz * dz;
  const double len = std::sqrt(len_sq);
  const double ux = len_sq == 0.0 ? 1.0 : dx / len;
  const double uz = len_sq == 0.0 ? 0.0 : dz / len;
  const ground::PlainPatch* plain = probe.plain ? &*probe.plain : nullptr;
  // Every point is stepped to from the start: where the patch's ground refuses no step from there, the step
  // rule allows each point the patch holds without looking further, so it is asked only for the others.
  const bool plain_allows = plain != nullptr && people::plain_allows_all_from(
                                                    probe.world, *plain, probe.tuning.step_slope,
                                                    probe.tuning.step_allowance, probe.x0, probe.z0, probe.y0,
                                                    probe.height);
  for (int i = 0; i < 5; ++i) {
    const double dist = len + i * 0.25 * probe.beyond;
    const double px = probe.x0 + ux * dist;
    const double pz = probe.z0 + uz * dist;
    // A steep rise on open ground; near caves the terrain's heights break at the mouths and are let be. On a
    // plain patch near caves, or one whose slope stays under the limit, the test cannot refuse.
    const bool cannot_refuse =
        plain != nullptr && plain->covers(px - people::kPlainSpare, pz - people::kPlainSpare,
                                          px + people::kPlainSpare, pz + people::kPlainSpare, 1.0) &&
        (plain->caves || plain->slope + ground::kPatchSlack <= probe.tuning.step_slope);
    if (!cannot_refuse) {
      const double f = probe.world.floor_height(px, pz, probe.y0);
      if (f > probe.y0 && f > probe_lowest_floor(probe) + 0.3 && !probe.world.caves_near(px, pz, 1.0) &&
          probe.world.slope(px, pz, probe.y0) > probe.tuning.step_slope) {
        return false;
      }
    }
    const bool allowed = plain_allows && people::plain_holds_step(*plain, probe.x0, probe.z0, px, pz, probe.radius);
    if (!allowed && !people::walkable_step(probe.world, plain, probe.tuning.step_slope, probe.tuning.step_allowance,
                                           probe.x0, probe.z0, px, pz, probe.y0, probe.height, probe.radius)) {
      return false;
    }
    if (ramp_edge_blocks(probe.world, probe.x0, probe.z0, px, pz, probe.y0, probe.is_horse)) return false;
  }
  return true;
}

void keep_in_bounds(const ground::WorldAccess& world, components::Body& body) {
  const std::optional<ground::Rect> rect = world.bounds();
  if (!rect) return;
  const double r = body.radius;
  // A side narrower than the body leaves no room on it: the body stands at its middle (clamping with the
  // low limit above the high one is undefined).
  const auto limit = [r](double v, double lo, double hi) {
    return lo + r <= hi - r ? std::clamp(v, lo + r, hi - r) : lo + (hi - lo) * 0.5;
  };
  if (body.x < rect->min_x + r || body.x > rect->max_x - r) {
    body.x = limit(body.x, rect->min_x, rect->max_x);
    body.vx = 0.0;
  }
  if (body.z < rect->min_z + r || body.z > rect->max_z - r) {
    body.z = limit(body.z, rect->min_z, rect->max_z);
    body.vz = 0.0;
  }
}

bool ramp_edge_blocks(const ground::WorldAccess& world, double x0, double z0, double x1, double z1, double y,
                      bool is_horse) {
  // A horse is too tall to pass under a span, so only a horse is held off the ground beneath one.
  return world.bridge_blocks(x0, z0, x1, z1, y, is_horse);
}

}  // namespace ov_sim::systems::collision
