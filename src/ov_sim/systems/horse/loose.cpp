/*
 * Moves each riderless horse by one tick. `loose_all` finds the horse's owner and calls
 * `loose_horse_step`, where the horse's mode picks a behaviour that turns the body and returns a
 * wanted speed. The step then fits that speed to water, mud and the acceleration limits and turns
 * it into horizontal velocity. Behaviours hand over through `mode`, `mode_time`, the target and
 * the anchor, and the random draws depend on the order in which horses are visited.
 */
#include "ov_sim/systems/horse/loose.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/horse/internal/gaits.hpp"
#include "ov_sim/tick.hpp"

#include <cmath>

namespace ov_sim::systems::horse {

namespace {

using ::ov_sim::riding::Horse;
using internal::kPi;

// The boat's side a called horse aims at, off the centre line.
constexpr double kBoatSide = 1.6841;
constexpr double kLoadedReach = 4.0;

double distance(double x0, double z0, double x1, double z1) { return std::hypot(x1 - x0, z1 - z0); }

// Makes the present spot the new centre of wandering. The mode is walk, but the target is
// underfoot, so `walk_on` returns 0 and the horse stands until the phase ends.
void settle(Horse& horse, const components::Body& body) {
  horse.anchor_x = horse.target_x = body.x;
  horse.anchor_z = horse.target_z = body.z;
  horse.mode = ::ov_sim::riding::kModeWalk;
  horse.mode_time = 0.0;
}

// Walking to the target while it is more than 0.6 m away.
double walk_on(const Tuning& tuning, double speed, Horse& horse, components::Body& body) {
  // A horse that arrives early waits here for the rest of its walking phase.
  if (distance(body.x, body.z, horse.target_x, horse.target_z) <= 0.6) return 0.0;
  turn_horse_toward(tuning, speed, body, horse.target_x, horse.target_z);
  return internal::gait_speed(tuning, 1);
}

double come_to_owner(const Tuning& tuning, double speed, Horse& horse, components::Body& body,
                     const std::optional<OwnerInfo>& owner) {
  // Without an owner to go to, the horse falls back to wandering; anchor and target keep their old
  // values.
  if (!owner) {
    horse.mode = ::ov_sim::riding::kModeWalk;
    horse.mode_time = 0.0;
    return 0.0;
  }
  double px = owner->x;
  double pz = owner->z;
  if (owner->boat) {
    const boating::Boat& boat = *owner->boat;
    const ov_base::SinCos t = ov_base::sin_cos(boat.heading);
    // (lx, lz) points to the boat's left, and `side` is 1 on that side or on the centre line, else
    // -1, so the horse aims at the side it is already on. With heading 0, a boat at the origin and
    // a horse at x 5, the product is -5, `side` is -1 and px is +1.6841.
    const double lx = -t.cos;
    const double lz = t.sin;
    const double side = (body.x - boat.x) * lx + (body.z - boat.z) * lz >= 0.0 ? 1.0 : -1.0;
    px = boat.x + side * kBoatSide * lx;
    pz = boat.z + side * kBoatSide * lz;
  }
  const double d = distance(body.x, body.z, px, pz);
  const double reach = owner->radius + body.radius + 1.2;
  if (d < reach) {
    settle(horse, body);
    return 0.0;
  }
  turn_horse_toward(tuning, speed, body, px, pz);
  // An approach that could still stop within the distance left at 8 m/s².
  // loose_brake is the loose horses' deceleration.
  return ov_base::min_num(internal::gait_speed(tuning, 4),
                          ov_base::max_num(1.0, std::sqrt(2.0 * tuning.loose_brake * 0.8 * (d - reach))));
}

double bolt(const Tuning& tuning, double speed, Horse& horse, components::Body& body) {
  // The bolt ends after 3 s even if the target is never reached, for example behind an obstacle.
  // The horse then settles where it is, and wanders around that place instead of its old anchor.
  if (horse.mode_time <= 3.0 && distance(body.x, body.z, horse.target_x, horse.target_z) >= 0.8) {
    turn_horse_toward(tuning, speed, body, horse.target_x, horse.target_z);
    return internal::gait_speed(tuning, 3);
  }
  settle(horse, body);
  return 0.0;
}

// Standing and walking in turns, each phase 4 to 10 s. One draw every tick; two more at a change.
double wander(const Tuning& tuning, SimRng& rng, double speed, Horse& horse, components::Body& body) {
  const double u1 = rng.draw();
  // The limit is drawn afresh each tick, not once per phase: at 7 s, any draw below 0.5 ends the
  // phase.
  if (horse.mode_time <= 4.0 + 6.0 * u1) {
    return horse.mode == ::ov_sim::riding::kModeWalk ? walk_on(tuning, speed, horse, body) : 0.0;
  }
  const double u2 = rng.draw();
  const double u3 = rng.draw();
  // The target lies around the anchor, not the body, so the horse does not drift away over many
  // walks. It is drawn on a change to standing as well, which keeps the number of draws the same
  // for both changes.
  const double a = 2.0 * kPi * u2;
  const double r = 1.0 + u3 * (tuning.loose_wander_radius - 1.0);
  const ov_base::SinCos t = ov_base::sin_cos(a);
  horse.target_x = horse.anchor_x + r * t.cos;
  horse.target_z = horse.anchor_z + r * t.sin;
  horse.mode = horse.mode == ::ov_sim::riding::kModeStand ? ::ov_sim::riding::kModeWalk : ::ov_sim::riding::kModeStand;
  horse.mode_time = 0.0;
  return horse.mode == ::ov_sim::riding::kModeWalk ? walk_on(tuning, speed, horse, body) : 0.0;
}

}  // namespace

void turn_horse_toward(const Tuning& tuning, double speed, components::Body& body, double px, double pz) {
  // The inverse of the forward direction (-sin, -cos): a point straight toward +x gives -π/2.
  const double wanted = ov_base::atan2(-(px - body.x), -(pz - body.z));
  const double allowed = internal::turn_limit(tuning, std::fabs(speed)) / kTicksPerSecond;
  // Wrapping the difference picks the shorter way round: from heading 3.0 to -3.0 it is +0.28, not
  // -6. The heading itself is not wrapped and may pass π.
  body.heading += ov_base::clamp(ov_base::wrap_angle(wanted - body.heading), -allowed, allowed);
}

void loose_horse_step(const Tuning& tuning, SimRng& rng, Horse& horse, components::Body& body,
                      const collision::Footing& footing, const std::optional<OwnerInfo>& owner) {
  horse.mode_time += kTickSeconds;
  const double before = horse.speed;
  double w = 0.0;
  switch (horse.mode) {
    case ::ov_sim::riding::kModeCome:
      w = come_to_owner(tuning, before, horse, body, owner);
      break;
    case ::ov_sim::riding::kModeBolt:
      w = bolt(tuning, before, horse, body);
      break;
    default:
      w = wander(tuning, rng, before, horse, body);
      break;
  }
  const double wade = internal::wade_factor(tuning, footing);
  const double mud = internal::mud_factor(tuning, footing);
  // Swimming replaces the wading and mud factors rather than adding to them.
  w = footing.swimming ? ov_base::min_num(w, tuning.horse_swim_speed) : w * wade * mud;
  // loose_accel and loose_brake: the loose horses' speeding up and slowing down.
  const double step = (w <= horse.speed ? tuning.loose_brake : tuning.loose_accel) / kTicksPerSecond;
  const double top = footing.swimming ? tuning.horse_swim_speed : wade * internal::gait_speed(tuning, 4) * mud;
  // The inner clamp limits the change per tick, the outer one the speed itself. A horse at 8 m/s
  // that starts to swim with a swim speed of 2 drops to 2 at once, whatever the braking limit
  // says.
  horse.speed = ov_base::clamp(horse.speed + ov_base::clamp(w - horse.speed, -step, step), -top, top);
  horse.shown_gait = internal::shown_gait(tuning, horse.speed);

  const ov_base::SinCos h = ov_base::sin_cos(body.heading);
  // Sets the velocity anew from the heading just turned. The side-step adds its push to this, so
  // it has to come after.
  body.vx = -h.sin * horse.speed;
  body.vz = -h.cos * horse.speed;
  internal::side_step(tuning, h, horse, body);
}

void loose_all(const Tuning& tuning, const ground::WorldAccess& world, const ids::Ids& ids, SimRng& rng,
               const boating::Boats& boats, const LooseHorses& horses, const HorseOwners& owners) {
  for (const auto& [id, entity] : ids.map) {
    auto item = horses.get(entity);
    if (!item) continue;
    auto [body, horse, footing] = *item;
    // Tested before the rider check, so ridden horses halt here too. Only the velocity is cleared:
    // `speed`, the mode and its time stay as they were, and no random number is drawn.
    if (!world.area_loaded(body.x - kLoadedReach, body.z - kLoadedReach, body.x + kLoadedReach,
                           body.z + kLoadedReach)) {
      body.vx = 0.0;
      body.vz = 0.0;
      continue;
    }
    if (horse.rider != 0) continue;
    std::optional<OwnerInfo> owner;
    if (horse.owner != 0) {
      // An owner who has left the map, is not a player, or is in a state beyond knocked down
      // counts as none, which makes a called horse give up.
      const auto found = ids.map.find(horse.owner);
      auto o = found != ids.map.end() ? owners.get(found->second) : std::nullopt;
      if (o) {
        auto [o_body, combat, aboard] = *o;
        if (combat.state <= fighting::kCombatKnockedDown) {
          owner = OwnerInfo{o_body.x, o_body.y, o_body.z, o_body.radius, std::nullopt};
          if (aboard != nullptr && aboard->aboard != 0 && aboard->boat < boats.list.size()) {
            owner->boat = boats.list[aboard->boat];
          }
        }
      }
    }
    loose_horse_step(tuning, rng, horse, body, footing, owner);
  }
}

void loose_horses(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<ids::Ids> ids,
                  ov_ecs::ResMut<SimRng> rng, ov_ecs::Res<boating::Boats> boats, LooseHorses horses,
                  HorseOwners owners) {
  loose_all(*tuning, **ground, *ids, *rng, *boats, horses, owners);
}

}  // namespace ov_sim::systems::horse
