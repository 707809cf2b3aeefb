#include "ov_sim/rules/walkable_step.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace ov_sim::systems::people {

namespace {

struct StepRules {
  const ground::WorldAccess& world;
  double max_slope;
  double allowance;
  double foot;
  double height;
};

// The eight directions of the probe circle, in the order they are tried.
constexpr double kDiagonal = 0.7071067811865476;
constexpr std::array<std::array<double, 2>, 8> kProbeDirections = {{
    {1.0, 0.0},
    {kDiagonal, kDiagonal},
    {0.0, 1.0},
    {-kDiagonal, kDiagonal},
    {-1.0, 0.0},
    {-kDiagonal, -kDiagonal},
    {0.0, -1.0},
    {kDiagonal, -kDiagonal},
}};

// The probe circle round (to_x, to_z): a point `walkable(x, z, run)` refuses stops the step when it lies ahead
// of the step, or when the same side was open where the body stands.
template <class Walkable>
bool probes_allow(double from_x, double from_z, double to_x, double to_z, double radius, Walkable&& walkable) {
  const double dx = to_x - from_x;
  const double dz = to_z - from_z;
  for (const auto& [ux, uz] : kProbeDirections) {
    const double ox = radius * ux;
    const double oz = radius * uz;
    const double px = to_x + ox;
    const double pz = to_z + oz;
    const double run_x = px - from_x;
    const double run_z = pz - from_z;
    if (walkable(px, pz, std::sqrt(run_x * run_x + run_z * run_z))) continue;
    if (dx * ox + dz * oz > 0.0) return false;  // the blocked side lies ahead of the step
    // A side already blocked where the body stands does not stop it moving along that obstacle.
    if (walkable(from_x + ox, from_z + oz, radius)) return false;
  }
  return true;
}

// Whether the body fits under the roof over (x, z) when standing at `stand`. A NaN roof refuses: the
// comparison is written so that it fails.
bool has_headroom(const StepRules& rules, double x, double z, double stand) {
  const double top = std::isnan(rules.foot) ? stand + rules.height : std::fmax(stand, rules.foot) + rules.height;
  return rules.world.roof_above(x, z, stand) + 0.05 >= top;
}

// The rise and slope rules on bare ground: true when they refuse. A NaN rise compares false and refuses
// nothing.
bool ground_refuses(const StepRules& rules, double x, double z, double ground, double run) {
  const double rise = ground - rules.foot;
  if (rise > run * rules.max_slope + rules.allowance) return true;
  // The cave test goes before the slope: both only read the world, and the slope's four samples cost more.
  return rise > 0.01 && !rules.world.caves_near(x, z, 1.0) && rules.world.slope(x, z, rules.foot) > rules.max_slope;
}

bool probe_walkable(const StepRules& rules, double x, double z, double run, bool roofed) {
  const double ground = rules.world.floor_height(x, z, rules.foot);
  const double stand = rules.world.raise_by_deck(x, z, ground, rules.foot);
  const bool on_ground = stand == ground;
  const bool answer = !(on_ground && ground_refuses(rules, x, z, ground, run)) && has_headroom(rules, x, z, stand);
  if (!roofed) return answer;
  const double clearance = rules.world.cave_wall_clearance(x, z, rules.foot);
  if (clearance >= 1.2) return answer;
  if (!(clearance >= 0.0)) return false;  // inside rock, or not a number
  if (answer) return true;
  // Near a wall the ground may fail where the cave layer ends; a point outside every cave is still fine.
  return !rules.world.cave_span(x, z).has_value();
}

// The rule on a plain patch covering every point it reads, the feet clear of its caves: the floor there is the
// terrain, nothing raised stands on it and no roof is overhead (so the body is not roofed), and `caves_near`
// is the patch's answer.
// Each test is the one `walkable_searched` makes, in the same order, on the same numbers.
bool walkable_on_plain(const ground::WorldAccess& world, const ground::PlainPatch& plain, double max_slope,
                       double allowance, double from_x, double from_z, double to_x, double to_z, double foot,
                       double height, double radius) {
  if (std::isfinite(foot) && std::isfinite(height) &&
      plain_ground_never_refuses(plain, max_slope, allowance, world.height_at(from_x, from_z) - foot)) {
    return true;
  }
  const auto walkable = [&](double x, double z, double run) {
    const double ground = world.height_at(x, z);
    const double rise = ground - foot;
    if (rise > run * max_slope + allowance) return false;
    if (rise > 0.01 && !plain.caves && world.slope(x, z, foot) > max_slope) return false;
    const double top = std::isnan(foot) ? ground + height : std::fmax(ground, foot) + height;
    return std::numeric_limits<double>::infinity() + 0.05 >= top;
  };
  const double dx = to_x - from_x;
  const double dz = to_z - from_z;
  if (!walkable(to_x, to_z, std::sqrt(dx * dx + dz * dz))) return false;
  if (radius <= 0.0) return true;
  if (!plain.caves) return true;
  return probes_allow(from_x, from_z, to_x, to_z, radius, walkable);
}

}  // namespace

bool plain_ground_never_refuses(const ground::PlainPatch& plain, double max_slope, double allowance,
                                double start_rise) {
  // A steeper rule lets the products' rounding outgrow the slack.
  constexpr double kSteepest = 100.0;
  return max_slope <= kSteepest && plain.slope + ground::kPatchSlack <= max_slope &&
         start_rise + ground::kPatchSlack <= allowance;
}

bool walkable_searched(const ground::WorldAccess& world, double max_slope, double allowance, double from_x,
                       double from_z, double to_x, double to_z, double foot, double height, double radius) {
  const StepRules rules{world, max_slope, allowance, foot, height};
  const double dx = to_x - from_x;
  const double dz = to_z - from_z;
  const double run = std::sqrt(dx * dx + dz * dz);
  const double ground = world.floor_height(to_x, to_z, foot);
  const double stand = world.raise_by_deck(to_x, to_z, ground, foot);
  // Only bare ground is held to the climb rules; a raised floor or solid top was reached by other means.
  if (stand == ground && ground_refuses(rules, to_x, to_z, ground, run)) return false;
  if (!has_headroom(rules, to_x, to_z, stand)) return false;
  if (radius <= 0.0) return true;
  if (!world.caves_near(to_x, to_z, 1.0 + radius)) return true;
  const bool roofed = world.under_roof(to_x, to_z, foot);
  return probes_allow(from_x, from_z, to_x, to_z, radius,
                      [&](double x, double z, double run) { return probe_walkable(rules, x, z, run, roofed); });
}

namespace {

// Every point the rule reads for a step: both ends with their probe circles, and the slope's samples around
// them; none when an end is not a number.
struct StepArea {
  double x0 = 0.0;
  double z0 = 0.0;
  double x1 = 0.0;
  double z1 = 0.0;
  double reach = 0.0;
};

std::optional<StepArea> step_area(double from_x, double from_z, double to_x, double to_z, double radius) {
  if (!(std::isfinite(from_x) && std::isfinite(from_z) && std::isfinite(to_x) && std::isfinite(to_z) &&
        !std::isnan(radius))) {
    return std::nullopt;
  }
  const double r = radius > 0.0 ? radius : 0.0;
  return StepArea{.x0 = std::fmin(from_x, to_x) - r - kPlainSpare,
                  .z0 = std::fmin(from_z, to_z) - r - kPlainSpare,
                  .x1 = std::fmax(from_x, to_x) + r + kPlainSpare,
                  .z1 = std::fmax(from_z, to_z) + r + kPlainSpare,
                  .reach = 1.0 + r};
}

}  // namespace

bool plain_holds_step(const ground::PlainPatch& plain, double from_x, double from_z, double to_x, double to_z,
                      double radius) {
  const std::optional<StepArea> area = step_area(from_x, from_z, to_x, to_z, radius);
  return area && plain.covers(area->x0, area->z0, area->x1, area->z1, area->reach);
}

bool plain_allows_all_from(const ground::WorldAccess& world, const ground::PlainPatch& plain, double max_slope,
                           double allowance, double from_x, double from_z, double foot, double height) {
  // The first test `walkable_on_plain` makes, which reads the start alone.
  return plain.clear_at(foot) && std::isfinite(foot) && std::isfinite(height) &&
         plain_ground_never_refuses(plain, max_slope, allowance, world.height_at(from_x, from_z) - foot);
}

bool walkable_step(const ground::WorldAccess& world, const ground::PlainPatch* plain, double max_slope,
                   double allowance, double from_x, double from_z, double to_x, double to_z, double foot,
                   double height, double radius) {
  if (const std::optional<StepArea> area = step_area(from_x, from_z, to_x, to_z, radius)) {
    const auto [x0, z0, x1, z1, reach] = *area;
    std::optional<ground::PlainPatch> asked;
    if (plain == nullptr || !plain->covers(x0, z0, x1, z1, reach)) {
      asked = world.plain_patch(x0, z0, x1, z1, reach);
      plain = asked ? &*asked : nullptr;
    }
    if (plain != nullptr && plain->clear_at(foot)) {
      return walkable_on_plain(world, *plain, max_slope, allowance, from_x, from_z, to_x, to_z, foot, height,
                               radius);
    }
  }
  return walkable_searched(world, max_slope, allowance, from_x, from_z, to_x, to_z, foot, height, radius);
}

bool walkable_step(const ground::WorldAccess& world, double max_slope, double allowance, double from_x,
                   double from_z, double to_x, double to_z, double foot, double height, double radius) {
  return walkable_step(world, nullptr, max_slope, allowance, from_x, from_z, to_x, to_z, foot, height, radius);
}

}  // namespace ov_sim::systems::people
