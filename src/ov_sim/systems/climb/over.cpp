#include "ov_sim/systems/climb/over.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/rules/solid_probes.hpp"
#include "ov_sim/systems/climb/probe.hpp"
#include "ov_sim/systems/collision/movement.hpp"
#include "ov_sim/systems/collision/solids.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ov_sim::systems::climb::over {

double tune::steepness(const Tuning& t) { return collision::slip_slope(t); }

namespace {

constexpr double kNoTop = std::numeric_limits<double>::infinity();

// How far ahead the fighter looks for something to cross, and how far along a solid's own direction.
constexpr double kVaultReach = 1.1;
constexpr double kTurnedReach = 1.5;
// The face must lie this close, and the top rise at least this much above the feet.
constexpr double kFarthestFace = 0.7;
constexpr double kLeastRise = 0.35;
// The deepest solid vaulted with the hands.
constexpr double kDeepestVault = 2.2;

// Feet height of the ground at (x, z) for feet near `ref`.
double vault_ground_at(const ground::WorldAccess& world, double x, double z, double ref) {
  return world.floor_height(x, z, ref);
}

VaultKey vault_key_at(double t, double x, double y, double z) { return VaultKey{.t = t, .x = x, .y = y, .z = z}; }

}  // namespace

ClimbTarget sample_ledge(const VaultContext& context, double x, double z, double y, double radius, double dx,
                         double dz, double reach, double step_up, double steepness) {
  const ground::WorldAccess& world = context.world;
  ClimbTarget out{};
  const double m = reach + 0.1;
  if (m < 0.05) return out;
  auto px = [&](double u) { return x + u * dx; };
  auto pz = [&](double u) { return z + u * dz; };

  // The face: the first sample, every 0.1 m from 0.05, where the ground stands above a step.
  std::optional<double> face_at;
  for (int k = 0;; ++k) {
    const double u = 0.05 + 0.1 * k;
    if (u > m) break;
    if (vault_ground_at(world, px(u), pz(u), y) > y + step_up) {
      face_at = u;
      break;
    }
  }
  if (!face_at) return out;
  const double u0 = *face_at;

  // A gentle ramp is walked up, unless the ground at the face is itself steep.
  const double b = std::max(u0 - 0.5, 0.0);
  const double rise_run = vault_ground_at(world, px(u0), pz(u0), y) - vault_ground_at(world, px(b), pz(b), y);
  if ((u0 - b) * 0.6 * steepness > rise_run && !(world.slope(px(u0), pz(u0), y) >= 0.8 * steepness)) return out;

  // The top: climb the face in 0.1 m steps until the ground levels off.
  double top = vault_ground_at(world, px(u0), pz(u0), y);
  std::optional<double> plateau;
  for (int k = 1; k <= 20; ++k) {
    const double u = u0 + 0.1 * k;
    const double n = vault_ground_at(world, px(u), pz(u), top);
    if (n - top < 0.12) {
      plateau = u0 + 0.1 * (k - 1);
      break;
    }
    top = n;
    if (n - y > 3.0) break;
  }
  if (!plateau && !(world.slope(px(u0), pz(u0), y) > steepness)) return out;

  // Which way the face looks, from the ground's gradient a metre above the feet.
  const double c = y + 1.0;
  const double fx = px(u0);
  const double fz = pz(u0);
  const double gx = vault_ground_at(world, fx + 0.25, fz, c) - vault_ground_at(world, fx - 0.25, fz, c);
  const double gz = vault_ground_at(world, fx, fz + 0.25, c) - vault_ground_at(world, fx, fz - 0.25, c);
  const double g = std::hypot(gx, gz);
  out.approach_x = g > 0.2 ? gx / g : dx;
  out.approach_z = g > 0.2 ? gz / g : dz;
  out.near = std::max(u0 - 0.15, 0.0);
  out.far = -1.0;
  out.terrain = true;
  out.plain = open_ground(world, fx, fz) ? 1 : 0;
  out.refused = 0;
  out.landing_found = false;

  if (!plateau) {
    out.kind = kObstacle;
    out.top = kNoTop;
    return out;
  }

  // A landing spot on the top: flat enough, free of solids and with headroom.
  out.kind = kObstacle;
  law::SolidProbe probe{world, context.open_doors.ids, context.solids};
  for (const double past : {0.45, 0.7, 1.0}) {
    const double sx = px(*plateau + past);
    const double sz = pz(*plateau + past);
    const double s = vault_ground_at(world, sx, sz, top + 0.3);
    out.stand_x = sx;
    out.stand_y = s;
    out.stand_z = sz;
    if (!(std::fabs(s - top) <= 0.5)) continue;
    if (!(world.slope(sx, sz, s) <= 1.0)) continue;
    if (law::solid_hit_near(probe, sx, sz, s, 0.8 * radius)) continue;
    if (!(world.roof_above(sx, sz, s) >= s + 1.7 - 0.05)) continue;
    out.kind = kLedge;
    top = std::isnan(s) ? top : std::max(top, s);
    break;
  }
  out.top = top;
  return out;
}

bool plan_vault(const VaultContext& context, components::Body& body, std::optional<VaultPath>& path, double dx,
                double dz) {
  const double length = std::hypot(dx, dz);
  if (!(length >= 1e-9)) return false;
  const double mx = dx / length;
  const double mz = dz / length;

  // Near the edge of the world nobody vaults.
  if (const std::optional<ground::Rect> b = context.world.bounds()) {
    const double half_x = (b->max_x - b->min_x) / 2.0;
    const double half_z = (b->max_z - b->min_z) / 2.0;
    const double half = std::isnan(half_z) ? half_x : std::min(half_x, half_z);
    const double margin = std::min(half * 0.25, 40.0);
    if (!(b->min_x + margin <= body.x && body.x <= b->max_x - margin && b->min_z + margin <= body.z &&
          body.z <= b->max_z - margin)) {
      return false;
    }
  }

  // Solids ahead; a solid met at a slant with no landing behind it is tried again along its own direction.
  const probe::ProbeContext probe_context{context.world, context.open_doors, context.solids};
  ClimbTarget solid = probe::ground_under(probe_context, body.x, body.z, body.y, body.radius, mx, mz, kVaultReach);
  double vx = mx;
  double vz = mz;
  if (solid.kind != kNothingAhead && std::isfinite(solid.top) && !solid.landing_found &&
      mx * solid.approach_x + mz * solid.approach_z > 0.25) {
    const ClimbTarget turned = probe::ground_under(probe_context, body.x, body.z, body.y, body.radius,
                                                   solid.approach_x, solid.approach_z, kTurnedReach);
    if (turned.kind != kNothingAhead && turned.landing_found) {
      solid = turned;
      vx = turned.approach_x;
      vz = turned.approach_z;
    }
  }

  // Terrain ahead, then the nearer of the two (the solid on a tie).
  const ClimbTarget ledge = sample_ledge(context, body.x, body.z, body.y, body.radius, vx, vz, kVaultReach,
                                         tune::step_up(context.tuning), tune::steepness(context.tuning));
  const ClimbTarget* chosen = &solid;
  if (solid.kind == kNothingAhead) {
    if (ledge.kind == kNothingAhead) return false;
    chosen = &ledge;
  } else if (ledge.kind != kNothingAhead && ledge.near < solid.near) {
    chosen = &ledge;
  }
  const ClimbTarget& r = *chosen;

  if (!std::isfinite(r.top) || r.near > kFarthestFace || r.refused != 0) return false;
  const double rise = r.top - body.y;
  if (!(rise >= kLeastRise) || rise > tune::kMaxRise) return false;

  const double face_x = body.x + vx * r.near;
  const double face_z = body.z + vz * r.near;
  VaultPath planned{};
  if (r.terrain) {
    if (r.kind != kLedge || !open_ground(context.world, face_x, face_z)) return false;
    planned.duration = rise * 0.28 + 0.5;
    planned.hands = 1;
    planned.keys = {vault_key_at(0.0, body.x, body.y, body.z),
                    vault_key_at(0.55, face_x - 0.15 * vx, r.top - 0.9, face_z - 0.15 * vz),
                    vault_key_at(0.8, face_x + 0.2 * vx, r.top, face_z + 0.2 * vz),
                    vault_key_at(1.0, r.stand_x, r.stand_y, r.stand_z)};
  } else {
    if (!r.landing_found) return false;
    const double height = collision::solid_height(r.obstacle);
    const bool rough = !std::isfinite(height) || ov_world::chunk_data::value_byte(r.obstacle.climb) != 0;
    if (rough && rise > tune::low_rise(context.tuning)) return false;
    const double depth = r.far - r.near;
    const double middle = (r.near + r.far) / 2.0;
    const double mid_x = body.x + vx * middle;
    const double mid_z = body.z + vz * middle;
    if (rise <= tune::low_rise(context.tuning) + 0.05 && depth <= tune::low_depth(context.tuning)) {
      planned.duration = depth * 0.12 + tune::kHopTime;
      planned.hands = 0;
      planned.keys = {vault_key_at(0.0, body.x, body.y, body.z), vault_key_at(0.45, mid_x, r.top - 0.35, mid_z),
                      vault_key_at(1.0, r.landing_x, r.landing_y, r.landing_z)};
    } else {
      if (depth > kDeepestVault) return false;
      planned.duration = depth * 0.15 + std::max(rise - 1.0, 0.0) * 0.28 + 0.9;
      planned.hands = 1;
      planned.keys = {vault_key_at(0.0, body.x, body.y, body.z),
                      vault_key_at(0.4, face_x - 0.1 * vx, r.top - 0.85, face_z - 0.1 * vz),
                      vault_key_at(0.62, mid_x, r.top, mid_z),
                      vault_key_at(0.78, body.x + vx * (r.far + 0.05), r.top - 0.2, body.z + vz * (r.far + 0.05)),
                      vault_key_at(1.0, r.landing_x, r.landing_y, r.landing_z)};
    }
  }

  // The body keeps facing the way it wanted to go, not the way it crosses.
  planned.heading = ov_base::atan2(-mx, -mz);
  planned.elapsed = 0.0;
  body.vx = 0.0;
  body.vy = 0.0;
  body.vz = 0.0;
  body.heading = planned.heading;
  path = std::move(planned);
  return true;
}

bool step_vault(VaultPath& path, components::Body& body) {
  path.elapsed += kTickSeconds;
  const double a = path.duration > 0.0 ? ov_base::clamp(path.elapsed / path.duration, 0.0, 1.0) : 1.0;
  const std::size_t n = path.keys.size();
  if (n >= 2) {
    std::size_t i = 0;
    while (i + 2 < n && path.keys[i + 1].t < a) ++i;
    const VaultKey& from = path.keys[i];
    const VaultKey& to = path.keys[i + 1];
    const double u = ov_base::clamp((a - from.t) / std::max(to.t - from.t, 1e-6), 0.0, 1.0);
    const double s = u * u * (3.0 - 2.0 * u);
    const double e = from.y < to.y ? 1.0 - (1.0 - u) * (1.0 - u) : u * u;
    body.x = from.x + (to.x - from.x) * s;
    body.z = from.z + (to.z - from.z) * s;
    body.y = from.y + (to.y - from.y) * e;
  } else if (n == 1) {
    body.x = path.keys[0].x;
    body.y = path.keys[0].y;
    body.z = path.keys[0].z;
  }
  body.vx = 0.0;
  body.vy = 0.0;
  body.vz = 0.0;
  body.heading = path.heading;
  if (path.elapsed >= path.duration) {
    body.on_ground = 1;
    return true;
  }
  return false;
}

}  // namespace ov_sim::systems::climb::over
