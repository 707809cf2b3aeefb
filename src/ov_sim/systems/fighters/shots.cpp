#include "ov_sim/systems/fighters/shots.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::fighters {

namespace {

// The end of a shot's path three ticks ahead, and that path's length (never below 1e-9).
struct ShotPath {
  double x0, z0, dx, dz, length;
};

ShotPath shot_path_of(const fighting::Projectile& shot) {
  const double dx = shot.vx * kShotLookAhead;
  const double dz = shot.vz * kShotLookAhead;
  return {shot.x, shot.z, dx, dz, std::max(std::sqrt(dx * dx + dz * dz), 1e-9)};
}

// Whether a person at (px, pz) lies outside the square box around the path's start that can hold a hit.
bool outside_shot_box(const ShotPath& path, double px, double pz) {
  const double half = path.length + 2.0;
  return std::fabs(px - path.x0) > half || std::fabs(pz - path.z0) > half;
}

bool path_hits(const ShotPath& path, double y, double px, double pz, double foot) {
  const double t = std::clamp(((px - path.x0) * path.dx + (pz - path.z0) * path.dz) / (path.length * path.length),
                              0.0, 1.0);
  const double nx = path.x0 + t * path.dx - px;
  const double nz = path.z0 + t * path.dz - pz;
  if (!(std::sqrt(nx * nx + nz * nz) < kShotOnTarget)) return false;
  return y > foot - kShotBelowFeet && y < foot + kShotAboveFeet;
}

}  // namespace

bool shot_on_target(const fighting::Projectile& shot, double px, double pz, double foot) {
  const ShotPath path = shot_path_of(shot);
  if (outside_shot_box(path, px, pz)) return false;
  return path_hits(path, shot.y, px, pz, foot);
}

void order_shot_targets(ov_ecs::Res<fighting::Projectiles> projectiles, ov_ecs::Res<people::People> people,
                        ov_ecs::Res<Fights> fights, ov_ecs::Res<ground::Ground> ground,
                        ov_ecs::ResMut<FightOrders> orders) {
  const ground::WorldAccess& world = **ground;
  bool appended = false;
  for (const fighting::Projectile& shot : projectiles->list) {
    const ShotPath path = shot_path_of(shot);
    for (const people::Person& person : people->persons) {
      // Gone, held by an act, already fighting, or under cover (no cover counts as open yet).
      if (person.gone != 0 || person.held != 0) continue;
      if (fights->fighters.contains(person.realm_index)) continue;
      if (person.indoors != 0) continue;
      if (outside_shot_box(path, person.x, person.z)) continue;
      const double foot = person.ground_y ? *person.ground_y : world.height_at(person.x, person.z);
      if (!path_hits(path, shot.y, person.x, person.z, foot)) continue;
      orders.bypass_change_detection().list.push_back(
          {.kind = FightOrderKind::FightPlayer, .player = shot.owner, .person = person.realm_index, .style = 0});
      appended = true;
    }
  }
  if (appended) orders.set_changed();
}

}  // namespace ov_sim::systems::fighters
