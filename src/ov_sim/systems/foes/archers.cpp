/*
 * Runs a skeleton archer through ready, wind-up and recovery, and puts a ballistic arrow into the
 * shared projectile list when a draw ends with a target. While ready it holds a middle distance:
 * it backs off when near, closes in when far and circles in between. The aim is taken when the
 * draw ends, and both a shot and an empty draw end in the same recovery, which starts the reload.
 * Spread and side changes draw numbers from the fight's shared source, so the order of those draws
 * is part of the result.
 */
#include "ov_sim/systems/foes/archers.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/weather.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/player/spells.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::foes::skeletons {

namespace {

// Launch height above the archer's feet, and the height aimed at above the player's.
constexpr double kArcherBowHeight = 1.45;
// On level ground the aim point lies 1.15 − 1.45 = −0.3 m relative to the bow, so a level shot is
// aimed slightly down.
constexpr double kArcherAimHeight = 1.15;
// Largest height difference over which an archer draws on its player, metres.
constexpr double kArcherDrawHeight = 12.0;
// Chance that an archer changes the side it circles to after a draw.
constexpr double kArcherFlipChance = 0.35;

// A length of 0 means that no timer runs, so it never counts as up. The 1e-9 keeps summed ticks
// that round to just under the length from costing an extra tick. The state time must have been
// advanced before this is asked.
bool archer_time_up(const fighting::Foe& foe) {
  return foe.state_length > 0.0 && foe.state_time >= foe.state_length - 1e-9;
}

// While knockback lasts the velocity belongs to the push, and clearing it would stop the shove
// dead.
void archer_stop_unless_pushed(SkeletonView& view) {
  if (view.foe.knockback_time <= 0.0) {
    view.body.vx = 0.0;
    view.body.vz = 0.0;
  }
}

// After a draw, shot or not: recovers, reloads and may change its circling side.
void archer_recover(StepContext& cx, SkeletonView& view) {
  const Tuning& t = cx.steer.tuning;
  view.foe.state = kFoeRecover;
  view.foe.state_time = 0.0;
  view.foe.state_length = tune::archer_recover(t);
  // The reload starts here, at the end of the draw, and so runs down during the recovery as well.
  view.foe.reload_time = tune::archer_reload(t);
  if (combat::next_unit(cx.fight) < kArcherFlipChance) view.mind.circle_sign = -view.mind.circle_sign;
}

void archer_shoot(StepContext& cx, SkeletonView& view, const SkeletonTarget& target) {
  const Tuning& t = cx.steer.tuning;
  components::Body& body = view.body;
  const ArrowAim aim = aim_arrow(t, body, target);
  // The body snaps to the led heading before spread is added; only the arrow strays.
  body.heading = aim.yaw;
  const double spread = tune::arrow_spread(t) * ov_base::kPi / 180.0;
  const double u1 = combat::next_unit(cx.fight);
  const double u2 = combat::next_unit(cx.fight);
  // Maps a number from 0 to 1 onto −spread to +spread: u1 = 0.75 gives half the spread to the
  // positive side. The pitch below gets only 0.6 of that width. u1 must stay the yaw's and u2 the
  // pitch's, or the same number sequence gives other shots.
  const double yaw = aim.yaw + (2.0 * u1 - 1.0) * spread;
  const double pitch = aim.pitch + 0.6 * (2.0 * u2 - 1.0) * spread;
  const double cos_pitch = ov_base::cos(pitch);
  // Heading 0 faces −z, hence the minus signs. The direction has length 1, so the arrow flies at
  // exactly `speed` and starts 0.5 m from the bow.
  const double dx = -ov_base::sin(yaw) * cos_pitch;
  const double dy = ov_base::sin(pitch);
  const double dz = -ov_base::cos(yaw) * cos_pitch;
  const double speed = tune::arrow_speed(t);
  double damage = tune::arrow_damage(t) * ov_rules::weather::skeleton_sight_factor(cx.day_phase);
  // Without a damage factor the damage stays as it is and the arrow carries level 0 instead of the
  // foe's level.
  if (view.foe.damage_factor) damage *= *view.foe.damage_factor;
  const std::uint32_t id = ids::next_id(*cx.fight.ids);
  const fighting::Projectile arrow{.foe_shot = 1,
                                   .damage = damage,
                                   .level = view.foe.damage_factor ? view.foe.foe_level : 0,
                                   .x = body.x + 0.5 * dx,
                                   .y = body.y + kArcherBowHeight + 0.5 * dy,
                                   .z = body.z + 0.5 * dz,
                                   .vx = speed * dx,
                                   .vy = speed * dy,
                                   .vz = speed * dz,
                                   .power = 1.0,
                                   .age = 0.0,
                                   .lifetime = tune::arrow_life(t),
                                   .id = id,
                                   .owner = view.id,
                                   .shot = 0,
                                   .kind = fighting::ProjectileKind::Arrow,
                                   .roofed = 0};
  cx.projectiles.list.push_back(arrow);
  events::send(*cx.fight.events, player::ProjectileLaunched{.power = 1.0,
                                                             .x = arrow.x,
                                                             .y = arrow.y,
                                                             .z = arrow.z,
                                                             .vx = arrow.vx,
                                                             .vy = arrow.vy,
                                                             .vz = arrow.vz,
                                                             .owner = view.id,
                                                             .shot = 0,
                                                             .kind = 0});
  archer_recover(cx, view);
}

}  // namespace

// Solves the drag-free trajectory for the tangent of the pitch; the minus before the root picks
// the lower arc. For 30 m/s, gravity 9.8, 20 m and rise −0.3, q = 810000 − 33124 = 776876 and the
// pitch is about 0.0946. A negative q means no arc reaches the point. Distance and gravity must
// not be 0, as they form the divisor.
double launch_pitch(double speed, double gravity, double distance, double rise) {
  const double v2 = speed * speed;
  const double q = v2 * v2 - gravity * (gravity * distance * distance + 2.0 * rise * v2);
  if (q < 0.0) return ov_base::kPi / 4.0;
  return ov_base::atan((v2 - std::sqrt(q)) / (gravity * distance));
}

// Estimates the flight time, moves the target by it, then repeats with the distance to that first
// point. Both leads start from the target's present position. At 20 m, a target crossing at 5 m/s
// and an arrow at 30 m/s lead by 3.33 m, then 3.38 m.
ArrowAim aim_arrow(const Tuning& t, const components::Body& body, const SkeletonTarget& target) {
  const double speed = tune::arrow_speed(t);
  const double d0 = std::hypot(target.x - body.x, target.z - body.z);
  const double t1 = d0 / speed;
  const double p1x = target.x + target.vx * t1;
  const double p1z = target.z + target.vz * t1;
  const double d1 = std::hypot(p1x - body.x, p1z - body.z);
  const double t2 = d1 / speed;
  const double p2x = target.x + target.vx * t2;
  const double p2z = target.z + target.vz * t2;
  // The floor of 0.5 m keeps launch_pitch from dividing by 0 when the lead point falls on the
  // archer.
  const double d2 = std::max(std::hypot(p2x - body.x, p2z - body.z), 0.5);
  const double rise = (target.y + kArcherAimHeight) - (body.y + kArcherBowHeight);
  return ArrowAim{.yaw = bearing_to(body.x, body.z, p2x, p2z),
                  .pitch = launch_pitch(speed, tune::gravity(t), d2, rise)};
}

bool archer_step(StepContext& cx, SkeletonView& view, const SkeletonTarget* target, double dt) {
  const Tuning& t = cx.steer.tuning;
  components::Body& body = view.body;
  fighting::Foe& foe = view.foe;
  fighting::Mind& mind = view.mind;
  // Counts down before the state is looked at, so an archer whose reload ends this tick can draw
  // in it. It also runs when the function goes on to return false.
  foe.reload_time = std::max(foe.reload_time - dt, 0.0);
  const bool pushed = foe.knockback_time > 0.0;
  switch (foe.state) {
    case fighting::kFoeReady:
    case kFoeCircling: {
      if (target == nullptr) {
        mind.progress_seen = 0;
        foe.stuck = 0;
        idle_skeleton(cx, view, dt, home_height(cx.fight, mind, body.y));
        break;
      }
      foe.state = fighting::kFoeReady;
      foe.engaged = 0;
      const double d = std::hypot(target->x - body.x, target->z - body.z);
      // The range limit is inclusive and the height limit is not. A pushed archer may still begin
      // a draw.
      if (foe.reload_time <= 0.0 && d <= tune::archer_range(t) && foe.can_act != 0 &&
          std::fabs(target->y - body.y) < kArcherDrawHeight) {
        archer_stop_unless_pushed(view);
        foe.state = fighting::kFoeWindUp;
        foe.state_time = 0.0;
        foe.state_length = tune::archer_draw(t);
        fighters::send_fighting_event_14(*cx.fight.events, view.id);
      } else if (!pushed) {
        // At distance 0 there is no direction away from the player; dividing by 1 leaves a zero
        // vector instead of NaN.
        const double scale = d == 0.0 ? 1.0 : d;
        const double ux = (body.x - target->x) / scale;
        const double uz = (body.z - target->z) / scale;
        const double k = mind.circle_sign;
        const double speed = tune::speed(t);
        double wx = 0.0;
        double wz = 0.0;
        if (d < tune::archer_near(t)) {
          const double back = speed * tune::archer_backoff(t);
          // (ux, uz) points from the player to the archer, and (−uz, ux) is a quarter turn from
          // it. Backing off adds 0.3 of that sideways part, on the side given by the circling
          // sign.
          wx = back * (ux - 0.3 * k * uz);
          wz = back * (uz + 0.3 * k * ux);
        } else if (d > tune::archer_far(t)) {
          wx = -speed * ux;
          wz = -speed * uz;
        } else {
          const double round = speed * tune::ring_slow(t) * 0.6 * k;
          wx = -round * uz;
          wz = round * ux;
        }
        steer_skeleton(cx.steer, view, wx, wz, dt, true);
        // In range it faces the player even while backing away; beyond that it faces where it
        // moves, read from the velocity steer_skeleton has just left.
        const double b = d < tune::archer_range(t) ? bearing_to(body.x, body.z, target->x, target->z)
                                                    : ov_base::atan2(-body.vx, -body.vz);
        turn_toward(body, b, tune::turn_rate(t) * dt);
      }
      break;
    }
    case fighting::kFoeWindUp:
      archer_stop_unless_pushed(view);
      if (target != nullptr) {
        turn_toward(body, bearing_to(body.x, body.z, target->x, target->z), 2.0 * tune::turn_rate(t) * dt);
        if (archer_time_up(foe)) archer_shoot(cx, view, *target);
      } else if (archer_time_up(foe)) {
        // A lost target does not cut the draw short: the full time passes, and the reload is still
        // paid.
        archer_recover(cx, view);
      }
      break;
    case kFoeRecover:
      archer_stop_unless_pushed(view);
      if (archer_time_up(foe)) {
        foe.state = fighting::kFoeReady;
        foe.state_time = 0.0;
        foe.state_length = 0.0;
      }
      break;
    default:
      // Leaves before the reset below, so the stuck count of a state handled elsewhere is kept.
      return false;
  }
  // An archer stands still on purpose while drawing and recovering, which must not add up as being
  // stuck.
  foe.stuck = 0;
  return true;
}

}  // namespace ov_sim::systems::foes::skeletons
