#include "ov_sim/systems/collision/carts.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/rules/walkable_step.hpp"
#include "ov_sim/systems/collision/movement.hpp"
#include "ov_sim/systems/collision/solids.hpp"

#include <cmath>
#include <optional>

namespace ov_sim::systems::collision {

namespace {

// Teams farther than this from a body (from the walker, squared) are not tested, however long their shafts.
constexpr double kTeamReachSquared = 36.0;
// A body deeper than this inside a capsule is eased out by kEaseStep a tick rather than all at once.
constexpr double kDeepInside = 0.5;
constexpr double kEaseStep = 0.08;

// Whether a solid keeps a body of `radius` with its feet at `y` from standing at (x, z).
bool solid_blocks(const ground::WorldAccess& world, const ground::OpenDoors& open_doors,
                  std::vector<ground::Solid>& scratch, double x, double z, double y, double radius) {
  world.solids_near(x, z, radius + 0.5, scratch);
  for (const ground::Solid& solid : scratch) {
    const double ox = x - solid.x;
    const double oz = z - solid.z;
    const double reach = solid.radius + radius;
    if (!(ox * ox + oz * oz < reach * reach)) continue;
    if (is_open_door(solid, open_doors)) continue;
    const double height = solid_height(solid);
    if (is_raised(solid)) {
      if (solid.base - 0.6 <= y && y < solid.base + height - 0.45) return true;
      continue;
    }
    if (!std::isfinite(height) || y - world.support_height(x, z, y) < height - kSlopeOffset) return true;
  }
  return false;
}

// Eases the body out of one capsule, when it overlaps it and the ground and solids let it move.
void clear_of(const Tuning& tuning, const ground::WorldAccess& world, const ground::OpenDoors& open_doors,
              CartScratch& scratch, const Capsule& capsule, const people::team::Team& team, components::Kind kind,
              components::Body& body) {
  const double ux = capsule.bx - capsule.ax;
  const double uz = capsule.bz - capsule.az;
  const double t = ov_base::clamp(
      ((body.x - capsule.ax) * ux + (body.z - capsule.az) * uz) / std::fmax(ux * ux + uz * uz, 1e-12), 0.0, 1.0);
  const double dx = body.x - (capsule.ax + t * ux);
  const double dz = body.z - (capsule.az + t * uz);
  const double reach = capsule.radius + body.radius;
  const double dist_sq = dx * dx + dz * dz;
  if (!(dist_sq < reach * reach)) return;
  const double dist = std::sqrt(dist_sq);
  const double depth = reach - dist;
  const double step = depth > kDeepInside ? kEaseStep : depth;
  // A body on the capsule's axis goes along the cart.
  const double nx = dist > 0.000001 ? dx / dist : team.pose.cart_dir.x;
  const double nz = dist > 0.000001 ? dz / dist : team.pose.cart_dir.z;
  const double to_x = body.x + step * nx;
  const double to_z = body.z + step * nz;
  if (!people::walkable_step(world, tuning.step_slope, tuning.step_allowance, body.x, body.z, to_x, to_z, body.y,
                             body_height(tuning, kind, false), body.radius)) {
    return;
  }
  if (solid_blocks(world, open_doors, scratch.solids, to_x, to_z, body.y, body.radius)) return;
  body.x = to_x;
  body.z = to_z;
}

}  // namespace

std::array<Capsule, 3> team_capsules(const people::team::Team& team) {
  const double back = team.ox != 0 ? -0.55 : -0.5;
  const auto [fx, fz] = team.pose.beast_dir;
  const auto [cx, cz] = team.pose.cart_dir;
  return {{
      {team.pose.beast.x + back * fx, team.pose.beast.z + back * fz, team.pose.beast.x + 0.6 * fx,
       team.pose.beast.z + 0.6 * fz, team.ox != 0 ? 0.47 : 0.42},
      {team.pose.cart.x - 0.42 * cx, team.pose.cart.z - 0.42 * cz, team.pose.cart.x + 0.42 * cx,
       team.pose.cart.z + 0.42 * cz, 0.74},
      {team.pose.cart.x + cx, team.pose.cart.z + cz, team.pose.cart.x + 2.2 * cx, team.pose.cart.z + 2.2 * cz, 0.5},
  }};
}

void keep_clear_all(const Tuning& tuning, const ground::WorldAccess& world, const ground::OpenDoors& open_doors,
                    const ids::Ids& ids, const people::team::Teams& teams, const SeparatedBodies& bodies,
                    CartScratch& scratch) {
  if (teams.list.empty()) return;
  for (const auto& [id, entity] : ids.map) {
    auto item = bodies.get(entity);
    if (!item) continue;
    auto [kind, body, stationary, combat, rider] = *item;
    if (stationary || (rider != nullptr && rider->horse != 0)) continue;
    if (combat != nullptr && combat->state == kCombatCarried) continue;
    // The range is judged from where the body stood before any push of this run.
    const double px = body.x;
    const double pz = body.z;
    for (const people::team::Team& team : teams.list) {
      const double wx = team.pose.walker.x - px;
      const double wz = team.pose.walker.z - pz;
      if (!(wx * wx + wz * wz <= kTeamReachSquared)) continue;
      for (const Capsule& capsule : team_capsules(team)) {
        clear_of(tuning, world, open_doors, scratch, capsule, team, kind, body);
      }
    }
  }
}

void keep_clear_of_carts(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ground::Ground> ground,
                         ov_ecs::Res<ground::OpenDoors> open_doors, ov_ecs::Res<ids::Ids> ids,
                         ov_ecs::Option<ov_ecs::Res<people::team::Teams>> teams, SeparatedBodies bodies,
                         ov_ecs::Local<CartScratch> scratch) {
  if (!teams) return;  // the people's teams are not part of this world
  keep_clear_all(*tuning, **ground, *open_doors, *ids, *teams, bodies, *scratch);
}

}  // namespace ov_sim::systems::collision
