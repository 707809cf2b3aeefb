#include "ov_sim/systems/people/walkable_step.hpp"

#include <array>
#include <cmath>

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

}  // namespace

bool walkable_step(const ground::WorldAccess& world, double max_slope, double allowance, double from_x,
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
  for (const auto& [ux, uz] : kProbeDirections) {
    const double ox = radius * ux;
    const double oz = radius * uz;
    const double px = to_x + ox;
    const double pz = to_z + oz;
    const double run_x = px - from_x;
    const double run_z = pz - from_z;
    if (probe_walkable(rules, px, pz, std::sqrt(run_x * run_x + run_z * run_z), roofed)) continue;
    if (dx * ox + dz * oz > 0.0) return false;  // the blocked side lies ahead of the step
    // A side already blocked where the body stands does not stop it moving along that obstacle.
    if (probe_walkable(rules, from_x + ox, from_z + oz, radius, roofed)) return false;
  }
  return true;
}

}  // namespace ov_sim::systems::people
