/*
 * Decides what the skeletons do in one tick, in passes that must keep their order.
 * `skeletons_system` lists the skeletons and players, lets each skeleton choose a target or give
 * up, hands out the limited places for attacking each player, and then steps the skeletons one by
 * one. A step runs the state machine of waiting, approaching or circling, wind-up, blow, recovery
 * and stagger. Movement goes through `steer_skeleton`, which changes the body's velocity and
 * leaves its position alone. Target choices and slots are linked by position in the scratch lists,
 * so those lists must stay in step.
 */
#include "ov_sim/systems/foes/skeletons.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/sorting.hpp"
#include "ov_rules/weather.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/foes/archers.hpp"
#include "ov_sim/systems/foes/blow_strength.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <tuple>

namespace ov_sim::systems::foes::skeletons {

namespace {

// A state's time is up this close to its length.
constexpr double kSkelTimeSlack = 1e-9;
// Height difference within which a body under another roof state still counts as beside the skeleton.
constexpr double kSkelSameLevel = 2.0;
// Distance to the target within which a chasing skeleton faces it rather than its way.
constexpr double kSkelFaceTargetWithin = 6.0;

bool skel_time_up(const fighting::Foe& foe) {
  // A length of 0 marks a state without an end, for which this stays false however long it lasts.
  return foe.state_length > 0.0 && foe.state_time >= foe.state_length - kSkelTimeSlack;
}

void skel_stop(components::Body& body) {
  body.vx = 0.0;
  body.vz = 0.0;
}

double skel_flat_distance(double x0, double z0, double x1, double z1) {
  const double dx = x1 - x0;
  const double dz = z1 - z0;
  return std::sqrt(dx * dx + dz * dz);
}

// Whether a body at `y` with roof state `roof` can strike or be struck by the target over a flat gap `d`.
bool skel_in_striking_reach(const Tuning& t, double d, double y, std::uint8_t roof, const SkeletonTarget& target) {
  // The target's radius is taken off the gap but the skeleton's own is not. With a reach of 2 and
  // a target radius of 0.4 it strikes from up to 2.2 away. A different roof state matters only
  // when the heights also differ by more than the level limit.
  return d - target.radius <= 0.9 * tune::reach(t) &&
         (roof == target.under_roof || std::fabs(y - target.y) <= kSkelSameLevel);
}

// Chases toward (px, pz) at `speed` along the cave ways, then faces the target when near it or the way.
void skel_chase(StepContext& cx, SkeletonView& view, const SkeletonTarget& target, double px, double pz,
                double speed, double dt) {
  const Tuning& t = cx.steer.tuning;
  components::Body& body = view.body;
  // The goal takes the target's height even when (px, pz) is a place on the ring around it, so
  // that the cave search looks on the target's level.
  const cave_nav::CaveStep step = cave_nav::next_cave_step(cx.steer.world, cx.steer.ways, {body.x, body.y, body.z},
                                                           {px, target.y, pz});
  const double dx = step.x - body.x;
  const double dz = step.z - body.z;
  const double length = std::sqrt(dx * dx + dz * dz);
  double wx = 0.0;
  double wz = 0.0;
  if (length > 1e-6) {
    // Full speed down to half a metre from the step, then in proportion to the distance: at 0.25 m
    // it is half speed. This keeps the skeleton from overshooting and shaking about the point.
    const double scale = speed * std::min(2.0 * length, 1.0) / length;
    wx = dx * scale;
    wz = dz * scale;
  }
  // Steering comes before turning, because the facing below follows the new velocity.
  steer_skeleton(cx.steer, view, wx, wz, dt, true);
  const double most = tune::turn_rate(t) * dt;
  if (skel_flat_distance(body.x, body.z, target.x, target.z) < kSkelFaceTargetWithin) {
    turn_toward(body, bearing_to(body.x, body.z, target.x, target.z), most);
  } else if (std::sqrt(body.vx * body.vx + body.vz * body.vz) > 0.2) {
    turn_toward(body, ov_base::atan2(-body.vx, -body.vz), most);
  }
}

// The way home after giving up; `home` must be set, which `idle_skeleton` checks. Health returns
// by a share of the maximum per second. Within 1.5 m of home the skeleton is fully healed and its
// alert drops to 0, so it can notice players again.
void skel_go_home(StepContext& cx, SkeletonView& view, double dt, double home_y) {
  const Tuning& t = cx.steer.tuning;
  components::Body& body = view.body;
  components::Health& health = view.health;
  const fighting::Home& home = *view.mind.home;
  health.current = std::min(health.current + tune::home_regen(t) * health.maximum * dt, health.maximum);
  if (skel_flat_distance(body.x, body.z, home.home_x, home.home_z) < 1.5) {
    health.current = health.maximum;
    view.mind.alert = 0;
    // Between 2 and 5 seconds until the next wander point is drawn; a draw of 0.5 gives 3.5.
    view.mind.wander_wait = 2.0 + 3.0 * combat::next_unit(cx.fight);
    return;
  }
  const cave_nav::CaveStep step = cave_nav::next_cave_step(cx.steer.world, cx.steer.ways, {body.x, body.y, body.z},
                                                           {home.home_x, home_y, home.home_z});
  const double dx = step.x - body.x;
  const double dz = step.z - body.z;
  // The lower bound on the distance avoids a division by zero when the step is the skeleton's own
  // place.
  const double scale = tune::speed(t) / std::max(std::sqrt(dx * dx + dz * dz), 1e-6);
  steer_skeleton(cx.steer, view, dx * scale, dz * scale, dt, true);
  turn_toward(body, ov_base::atan2(-body.vx, -body.vz), tune::turn_rate(t) * dt);
}

// Strolls between random points around home, which must be set. The timer runs while walking too,
// so a new point can be drawn before the old one is reached.
void skel_wander(StepContext& cx, SkeletonView& view, double dt) {
  const Tuning& t = cx.steer.tuning;
  components::Body& body = view.body;
  fighting::Mind& mind = view.mind;
  const fighting::Home& home = *mind.home;
  mind.wander_wait -= dt;
  if (mind.wander_wait <= 0.0) {
    // Each draw is a statement of its own, which fixes their order. Inside one expression C++ may
    // evaluate the calls in any order, and the same random sequence could then give different
    // walks.
    const double u1 = combat::next_unit(cx.fight);
    const double u2 = combat::next_unit(cx.fight);
    const double u3 = combat::next_unit(cx.fight);
    const double a = ov_base::kTwoPi * u1 - ov_base::kPi;
    // The distance from home is drawn evenly between 0 and 6 m, so the points lie denser near home
    // than far out.
    mind.wander_x = home.home_x + 6.0 * u2 * ov_base::cos(a);
    mind.wander_z = home.home_z + 6.0 * u2 * ov_base::sin(a);
    mind.wander_wait = 4.0 + 5.0 * u3;
  }
  const double dx = mind.wander_x - body.x;
  const double dz = mind.wander_z - body.z;
  const double length = std::sqrt(dx * dx + dz * dz);
  if (length < 0.5) {
    // Asks for zero speed instead of stopping dead, so the skeleton brakes gradually but still
    // gives way to others crowding it.
    steer_skeleton(cx.steer, view, 0.0, 0.0, dt, true);
    return;
  }
  const double scale = tune::speed(t) * 0.35 / length;
  steer_skeleton(cx.steer, view, dx * scale, dz * scale, dt, true);
  turn_toward(body, ov_base::atan2(-body.vx, -body.vz), tune::turn_rate(t) * dt);
}

// The watchdog that marks a hand-to-hand skeleton stuck when it has made no way toward its target.
void skel_watch_progress(const Tuning& t, SkeletonView& view, const SkeletonTarget* target, double dt) {
  fighting::Foe& foe = view.foe;
  fighting::Mind& mind = view.mind;
  // A range test on the state numbers: it depends on the order of the state constants, so a new
  // state placed between these two counts as fighting too.
  const bool fighting_state = foe.state >= fighting::kFoeReady && foe.state <= fighting::kFoeStagger;
  if (!fighting_state || target == nullptr) {
    mind.progress_seen = 0;
    foe.stuck = 0;
    return;
  }
  const components::Body& body = view.body;
  const double d = skel_flat_distance(body.x, body.z, target->x, target->z);
  // The first tick of a watch starts from the present distance with no time lost; later ticks go
  // on from the stored values.
  double best = mind.progress_seen != 0 ? mind.best_distance : d;
  double still = mind.progress_seen != 0 ? mind.stuck_time : 0.0;
  const bool striking = foe.state == fighting::kFoeWindUp || foe.state == kFoeRecover;
  const bool same_level = std::fabs(body.y - target->y) <= kSkelSameLevel;
  const bool near = d - target->radius <= 0.9 * tune::reach(t) &&
                    (view.footing.in_cave == target->under_roof || striking || same_level);
  // Progress is measured against the best distance so far, not the last tick, so slow gains add
  // up. With a progress step of 0.5 and a best of 10, a distance of 9.6 leaves the clock running
  // and 9.4 starts it again.
  if (near || striking || best - tune::progress_step(t) > d) {
    best = d;
    still = 0.0;
  } else if (view.stationary || foe.can_act != 1 || foe.hold_time > 0.0 || foe.root_time > 0.0) {
    // A skeleton that cannot move at present is not blamed for standing still.
    still = 0.0;
  } else if (foe.engaged != 0) {
    still += dt;
  } else if (view.footing.in_cave != target->under_roof && !same_level) {
    // A skeleton without a slot is meant to hang back on the ring, so its time counts only when it
    // is parted from the target by both roof and height. Otherwise the time is neither raised nor
    // cleared.
    still += dt;
  }
  mind.progress_seen = 1;
  mind.best_distance = best;
  mind.stuck_time = still;
  // Worked out afresh each step, so the mark goes away as soon as the lost time is cleared.
  foe.stuck = still >= tune::stuck_after(t) ? 1 : 0;
}

// Orders the engagement candidates by distance (the total order of floats), then by id.
bool skel_engages_first(const EngageCandidate& a, const EngageCandidate& b) {
  // Breaking ties by id makes the order complete: skeletons at equal distances get their slots in
  // the same order whatever order the list had.
  const std::strong_ordering order = ov_base::total_cmp(a.distance, b.distance);
  if (order != 0) return order < 0;
  return a.id < b.id;
}

}  // namespace

double skeleton_daylight(double day_phase) { return ov_rules::weather::daylight(day_phase); }

double sight_distance(double daylight, double rain, double fog) {
  // Sight is 14 m at daylight 0 and 9 m at daylight 1. Rain and fog do not add up, the stronger
  // one counts: full daylight with rain at 1 gives 9 times 0.7, or 6.3 m.
  return (14.0 - 5.0 * daylight) * (1.0 - 0.3 * ov_base::max_num(rain, fog));
}

// Heading 0 looks along -z, hence both signs turned. Movement headings use the same convention
// with the velocity negated.
double bearing_to(double x, double z, double px, double pz) { return ov_base::atan2(-(px - x), -(pz - z)); }

void turn_toward(components::Body& body, double b, double most) {
  // The difference is wrapped so that the body turns the short way: from 3.0 to -3.0 is about 0.28
  // forward, not 6 back. The sum is not wrapped again, so a heading can pass beyond pi and
  // comparisons must wrap their difference.
  body.heading += ov_base::clamp(ov_base::wrap_angle(b - body.heading), -most, most);
}

// Bends the wished velocity in turn by the neighbours, the solids ahead, slowness and water, then
// moves the real velocity toward it by a limited amount. With `avoid` false the neighbours and
// solids are left out, which suits a body that is to come to rest. The scratch lists in `cx` are
// overwritten.
void steer_skeleton(SteerContext& cx, SkeletonView& view, double desired_vx, double desired_vz, double dt,
                    bool avoid) {
  const Tuning& t = cx.tuning;
  components::Body& body = view.body;
  if (avoid) {
    // Spacing from the other skeletons close by.
    const double r = tune::spacing(t) + 0.3;
    cx.near_bodies.clear();
    cx.nearby.visit_near(body.x, body.z, r, [&](std::uint32_t index, const spatial::NearbyEntry&) {
      cx.near_bodies.push_back(index);
    });
    // Floating-point sums depend on their order, so the neighbours are taken by index and not in
    // the order they were visited.
    std::sort(cx.near_bodies.begin(), cx.near_bodies.end());
    for (const std::uint32_t index : cx.near_bodies) {
      const spatial::NearbyEntry& other = cx.nearby.entry_at(index);
      if (other.entity == view.entity || other.kind != components::kKindSkeleton || !other.active) continue;
      const double ox = body.x - other.position[0];
      const double oz = body.z - other.position[2];
      const double l = std::sqrt(ox * ox + oz * oz);
      // Two bodies on the same spot give no direction to push in, and dividing by their distance
      // would fail.
      if (l < r && l > 1e-6) {
        // The push grows from 0 at distance `r` to one and a half times the walking speed at
        // contact. Halfway, with `r` 1.5 and a distance of 0.75, it is 0.75 of the speed. The last
        // division turns the offset into a unit direction.
        const double push = (r - l) / r * tune::speed(t) * 1.5 / l;
        desired_vx += push * ox;
        desired_vz += push * oz;
      }
    }
    // Sidesteps around the solids just ahead.
    const double sp = std::sqrt(desired_vx * desired_vx + desired_vz * desired_vz);
    // Measured after the spacing push, so a standing skeleton shoved by others also avoids solids.
    // Below this speed the direction means little, and at 0 the division would fail.
    if (sp > 0.1) {
      cx.world.solids_near(body.x, body.z, 2.5, cx.solids);
      const double dir_x = desired_vx / sp;
      const double dir_z = desired_vz / sp;
      const double perp_x = -dir_z;
      const double perp_z = dir_x;
      for (const ground::Solid& solid : cx.solids) {
        const double rel_x = solid.x - body.x;
        const double rel_z = solid.z - body.z;
        const double along = dir_x * rel_x + dir_z * rel_z;
        // Skips solids behind the body or more than 2.2 m ahead along its way; the negated form
        // also skips a distance that is not a number.
        if (!(along > 0.0 && along <= 2.2)) continue;
        const double lateral = perp_x * rel_x + perp_z * rel_z;
        const double clearance = solid.radius + body.radius + 0.25;
        if (std::fabs(lateral) < clearance) {
          // Steers to the side away from the solid. One dead ahead, at lateral 0, goes to a fixed
          // side, so the skeleton does not hesitate between the two.
          const double sign = lateral < 0.0 ? 1.0 : -1.0;
          // Strongest for a solid dead ahead, at 1.2 times the speed, and falling to 0 at the edge
          // of the clearance, so the path does not jerk as a solid enters or leaves it. The
          // direction is not recomputed between solids; their side pushes add up.
          const double side = sign * ((clearance - std::fabs(lateral)) / clearance) * sp * 1.2;
          desired_vx += side * perp_x;
          desired_vz += side * perp_z;
        }
      }
    }
  }
  double f = view.foe.slow_time > 0.0 ? tune::slow_factor(t) : 1.0;
  const double wade = ov_base::clamp((view.footing.water_depth - tune::wade_from(t)) /
                                         (tune::wade_to(t) - tune::wade_from(t)),
                                     0.0, 1.0);
  // A smooth curve from no effect at `wade_from` to the full `wade_factor` at `wade_to`. With a
  // factor of 0.4, halfway down gives 1 - 0.6 * 0.5, or 0.7 of the speed.
  f *= 1.0 - (1.0 - tune::wade_factor(t)) * wade * wade * (3.0 - 2.0 * wade);
  const double m = dt * tune::accel(t);
  // Each axis changes by at most `m` per step, so starting, stopping and turning all take time,
  // and a body asked for zero speed glides to a halt.
  body.vx += ov_base::clamp(desired_vx * f - body.vx, -m, m);
  body.vz += ov_base::clamp(desired_vz * f - body.vz, -m, m);
}

// A home has only x and z, while the cave search needs a height. The camp's floor supplies it when
// the camp is in the list and has one; otherwise the skeleton's own height has to do.
double home_height(const combat::FightParam& fight, const fighting::Mind& mind, double own_y) {
  if (!mind.home) return own_y;
  const auto& camps = fight.camps->camps;
  if (mind.home->camp < camps.size() && camps[mind.home->camp].floor) return *camps[mind.home->camp].floor;
  return own_y;
}

void idle_skeleton(StepContext& cx, SkeletonView& view, double dt, double home_y) {
  // While it is being knocked back its velocity belongs to the push, so nothing here may steer it.
  if (view.foe.knockback_time > 0.0) return;
  if (!view.mind.home) {
    steer_skeleton(cx.steer, view, 0.0, 0.0, dt, false);
  } else if (view.mind.alert == 2) {
    skel_go_home(cx, view, dt, home_y);
  } else {
    skel_wander(cx, view, dt);
  }
}

// One tick of one skeleton. `target` is null when it has none. A skeleton lacking any of the
// needed rows is skipped, and `view` refers straight into those rows, so changes through it are
// changes to the skeleton itself.
void step_skeleton(StepContext& cx, ov_ecs::Entity entity, std::uint32_t id, const SkeletonTarget* target,
                   ov_ecs::Query<const collision::Footing&>& footings) {
  combat::FightParam& fight = cx.fight;
  const Tuning& t = cx.steer.tuning;
  auto foe_row = combat::foe_of(fight, entity);
  if (!foe_row) return;
  auto mind_row = fight.minds.get(entity);
  if (!mind_row) return;
  const auto footing_row = footings.get(entity);
  if (!footing_row) return;
  SkeletonView view{.entity = entity,
                    .id = id,
                    .body = std::get<2>(*foe_row),
                    .health = std::get<3>(*foe_row),
                    .foe = std::get<4>(*foe_row),
                    .mind = std::get<0>(*mind_row),
                    .footing = std::get<0>(*footing_row),
                    .stationary = std::get<5>(*foe_row)};
  components::Body& body = view.body;
  fighting::Foe& foe = view.foe;
  fighting::Mind& mind = view.mind;

  // Held, or at the edge of the loaded world: stands still and its time stands still too.
  if (foe.hold_time > 0.0 || !cx.steer.world.area_loaded(body.x - 4.0, body.z - 4.0, body.x + 4.0, body.z + 4.0)) {
    skel_stop(body);
    return;
  }
  // Slowness stretches the skeleton's whole clock: with a factor of 0.5 its wind-up, recovery and
  // cooldown take twice as many ticks, and it also gains speed more slowly.
  const double dt = foe.slow_time > 0.0 ? tune::slow_factor(t) * kTickSeconds : kTickSeconds;
  const double home_y = home_height(fight, mind, body.y);
  foe.state_time += dt;
  foe.engage_cooldown = std::max(foe.engage_cooldown - dt, 0.0);
  if (foe.knockback_time > 0.0) {
    foe.knockback_time -= dt;
    // The push ends here, and without the stop its speed would carry on into the next action.
    if (foe.knockback_time <= 0.0) skel_stop(body);
  }
  // An archer's own rules come first. When they answer false, the archer goes on below like a
  // hand-to-hand skeleton.
  if (mind.role == kArcherRole && archer_step(cx, view, target, dt)) return;

  skel_watch_progress(t, view, target, dt);
  const bool pushed = foe.knockback_time > 0.0;
  std::optional<double> blow{};  // damage of a blow that lands at the end of the step
  switch (foe.state) {
    case fighting::kFoeWaiting:
      skel_stop(body);
      // Turns to the target at once, without the turning limit used in the other states.
      if (target != nullptr) body.heading = bearing_to(body.x, body.z, target->x, target->z);
      if (skel_time_up(foe)) {
        foe.state = fighting::kFoeReady;
        if (target != nullptr) {
          foe.state_time = 0.0;
          foe.state_length = 0.0;
        }
      }
      break;
    case fighting::kFoeReady:
    case kFoeCircling: {
      if (target == nullptr) {
        idle_skeleton(cx, view, dt, home_y);
        break;
      }
      const double d = skel_flat_distance(body.x, body.z, target->x, target->z);
      if (foe.engaged != 0) {
        // Holding a slot ends the circling: from here it closes in, and it winds up in the same
        // tick that finds it within reach.
        foe.state = fighting::kFoeReady;
        if (skel_in_striking_reach(t, d, body.y, view.footing.in_cave, *target)) {
          if (!pushed) skel_stop(body);
          foe.enter(fighting::kFoeWindUp, tune::windup(t));
          fighters::send_fighting_event_14(*fight.events, id);
        } else if (!pushed) {
          skel_chase(cx, view, *target, target->x, target->z, tune::speed(t), dt);
        }
      } else {
        foe.state = kFoeCircling;
        if (pushed) break;
        const double ring = tune::ring(t);
        // Aims half a radian further round the ring than where it stands, so it keeps circling;
        // `circle_sign` picks the way round. With a ring of 4, a skeleton due +x of the target and
        // sign 1, the goal is about (3.51, 1.92) from the target.
        const double a = ov_base::atan2(body.z - target->z, body.x - target->x) + 0.5 * mind.circle_sign;
        const double px = target->x + ring * ov_base::cos(a);
        const double pz = target->z + ring * ov_base::sin(a);
        // Slows down once within 1.5 m of the ring; farther off it hurries there at full speed.
        const double speed = std::fabs(d - ring) <= 1.5 ? tune::speed(t) * tune::ring_slow(t) : tune::speed(t);
        skel_chase(cx, view, *target, px, pz, speed, dt);
      }
      break;
    }
    case fighting::kFoeWindUp:
      if (!pushed) skel_stop(body);
      if (target != nullptr) {
        // The skeleton goes on turning during the wind-up, but no faster than its turn rate, so a
        // target that moves round it quickly can leave the arc.
        turn_toward(body, bearing_to(body.x, body.z, target->x, target->z), tune::turn_rate(t) * dt);
        if (skel_time_up(foe)) {
          fighters::send_fighting_event_15(*fight.events, id);
          const double d = skel_flat_distance(body.x, body.z, target->x, target->z);
          const double off = ov_base::wrap_angle(bearing_to(body.x, body.z, target->x, target->z) - body.heading);
          // The arc is a full width in degrees, hence the half: an arc of 90 allows 45 to either
          // side.
          const bool faced = std::fabs(off) <= tune::strike_arc(t) * ov_base::kPi / 180.0 * 0.5;
          if (skel_in_striking_reach(t, d, body.y, view.footing.in_cave, *target) && faced) {
            // Only noted here and dealt after the switch. The state stays at wind-up until then,
            // whereas a miss enters recovery at once.
            blow = tune::damage(t) * ov_rules::weather::skeleton_sight_factor(cx.day_phase);
          } else {
            foe.enter(kFoeRecover, tune::recover(t));
          }
        }
      } else if (skel_time_up(foe)) {
        fighters::send_fighting_event_15(*fight.events, id);
        foe.enter(kFoeRecover, tune::recover(t));
      }
      break;
    case kFoeRecover:
      if (!pushed) skel_stop(body);
      if (skel_time_up(foe)) {
        // Gives its slot back after each blow or miss, and the cooldown keeps it from taking the
        // slot again at once, so others on the ring get a turn.
        if (foe.engaged != 0) {
          foe.engaged = 0;
          foe.engage_cooldown = tune::retry(t);
        }
        foe.enter(fighting::kFoeReady, 0.0);
      }
      break;
    case fighting::kFoeStagger:
      if (!pushed) steer_skeleton(cx.steer, view, 0.0, 0.0, dt, false);
      if (skel_time_up(foe)) foe.enter(fighting::kFoeReady, 0.0);
      break;
    default:
      break;
  }
  if (blow) {
    // `target` cannot be null here, since a blow is noted only in the branch that has one.
    const double strength = blow_strength(fight, entity, target->entity);
    fighters::blow_reaches(fight, entity, target->entity, strength * *blow);
    // The view's references may not outlive the blow's own look-ups; read the foe afresh.
    if (auto again = combat::foe_of(fight, entity)) {
      fighting::Foe& after = std::get<4>(*again);
      // Recovery follows only if the skeleton is still winding up; a state that the blow itself
      // brought about is kept.
      if (after.state == fighting::kFoeWindUp) after.enter(kFoeRecover, tune::recover(t));
    }
  }
}

// Runs the whole tick for the skeletons. Choices and slots are settled for everyone before the
// first step, so a blow or move in one skeleton's step does not alter what another chose this
// tick.
void skeletons_system(combat::FightParam fight, ov_ecs::Res<spatial::Nearby> nearby,
                      ov_ecs::Res<cave_nav::CaveWays> ways, ov_ecs::Res<combat::status::PlayWeather> weather,
                      ov_ecs::ResMut<fighting::Projectiles> projectiles,
                      ov_ecs::Query<ov_ecs::Entity, ov_ecs::With<fighting::Skeleton>> skeletons,
                      ov_ecs::Query<const collision::Footing&> footings, ov_ecs::Local<SkeletonScratch> scratch) {
  SkeletonScratch& s = *scratch;
  const Tuning& t = *fight.tuning;
  const spatial::Nearby& index = *nearby;
  const ground::WorldAccess& world = **fight.ground;

  // The skeletons and the living players, in the index's order.
  s.skeletons.clear();
  for (const spatial::NearbyEntry& entry : index.entries) {
    if (entry.kind != components::kKindSkeleton || !entry.active) continue;
    if (!skeletons.get(entry.entity)) continue;
    s.skeletons.push_back({entry.entity, entry.id});
  }
  s.targets.clear();
  for (const std::uint32_t i : index.players) {
    const spatial::NearbyEntry& entry = index.entry_at(i);
    if (!entry.active) continue;
    const auto player = fight.players.get(entry.entity);
    if (!player) continue;
    const auto footing = footings.get(entry.entity);
    // Copies each player's values from the index, so every skeleton judges the same positions. A
    // player without a footing counts as standing in the open.
    s.targets.push_back({.x = entry.position[0],
                         .y = entry.position[1],
                         .z = entry.position[2],
                         .vx = entry.velocity[0],
                         .vy = entry.velocity[1],
                         .vz = entry.velocity[2],
                         .radius = entry.radius,
                         .entity = entry.entity,
                         .under_roof = footing ? std::get<0>(*footing).in_cave : std::uint8_t{0},
                         .sheathed = static_cast<std::uint8_t>(std::get<3>(*player).sheathed ? 1 : 0)});
  }

  const double day_phase = fight.clock->day_phase;
  const double sight = sight_distance(skeleton_daylight(day_phase), weather->rain, weather->fog);
  // Without a level grid the camps use the short leash.
  const double leash = fight.camps->level_grid ? tune::leash_radius(t) : kSmallLeash;

  // Each skeleton's choice of target.
  s.choices.clear();
  for (const SkeletonEntry& skel : s.skeletons) {
    SkeletonChoice choice{};
    auto foe_row = combat::foe_of(fight, skel.entity);
    auto mind_row = foe_row ? fight.minds.get(skel.entity) : std::nullopt;
    if (!foe_row || !mind_row) {
      // An empty choice is still added: the passes below find a skeleton's choice by its place in
      // the list, and a gap would shift all the later ones.
      s.choices.push_back(choice);
      continue;
    }
    const components::Body& body = std::get<2>(*foe_row);
    fighting::Foe& foe = std::get<4>(*foe_row);
    fighting::Mind& mind = std::get<0>(*mind_row);
    // Picks the nearest player that `counts` accepts, within the leash. The leash is measured from
    // home and not from the skeleton, so a chase cannot draw it on step by step. Of two equally
    // near players the first in the list wins.
    const auto nearest = [&](auto counts) {
      std::optional<std::uint32_t> best{};
      double best_d = 0.0;
      for (std::uint32_t j = 0; j < s.targets.size(); ++j) {
        const SkeletonTarget& target = s.targets[j];
        if (mind.home && skel_flat_distance(mind.home->home_x, mind.home->home_z, target.x, target.z) > leash) {
          continue;
        }
        if (!counts(target)) continue;
        const double d = skel_flat_distance(body.x, body.z, target.x, target.z);
        if (!best || d < best_d) {
          best = j;
          best_d = d;
        }
      }
      return best;
    };
    // Turns for home and frees the slot straight away. The cooldown applies only if a slot was
    // held.
    const auto give_up = [&] {
      mind.alert = 2;
      if (foe.engaged != 0) {
        foe.engaged = 0;
        foe.engage_cooldown = tune::retry(t);
      }
    };
    const cave_nav::CavePos here{body.x, body.y, body.z};
    if (!mind.home) {
      // A skeleton without a home goes for the nearest player, with no leash, sight or cave test.
      if (const auto j = nearest([](const SkeletonTarget&) { return true; })) choice = {true, *j};
    } else if (mind.alert == 2) {
      // Going home: sees nobody.
    } else if (mind.alert == 1) {
      // An alerted skeleton no longer needs to see its target; it follows while the caves allow a
      // way there.
      const auto j = nearest([&](const SkeletonTarget& target) {
        return cave_nav::cave_reachable(world, *ways, here, {target.x, target.y, target.z});
      });
      if (!j) {
        give_up();
      } else {
        const SkeletonTarget& target = s.targets[*j];
        const double d = skel_flat_distance(body.x, body.z, target.x, target.z);
        const auto roof_row = footings.get(skel.entity);
        const std::uint8_t roof = roof_row ? std::get<0>(*roof_row).in_cave : std::uint8_t{0};
        const bool in_reach = skel_in_striking_reach(t, d, body.y, roof, target) ||
                              (mind.role == kArcherRole && d <= tune::archer_range(t));
        // Seconds in a row without coming within reach. They count in full ticks even while the
        // skeleton is slowed, and one tick in reach clears them.
        mind.reach_time = in_reach ? 0.0 : mind.reach_time + kTickSeconds;
        if (mind.reach_time > kGiveUpAfter) {
          give_up();
        } else {
          choice = {true, *j};
        }
      }
    } else {
      const bool here_caves = world.caves_near(body.x, body.z, 3.0);
      const auto j = nearest([&](const SkeletonTarget& target) {
        // The rock test along the line is skipped when neither end has caves near; the skeleton's
        // own side is looked up once, before the loop over players.
        if (!here_caves && !world.caves_near(target.x, target.z, 3.0)) return true;
        return cave_nav::eye_line_clear(world, here, {target.x, target.y, target.z}, cave_nav::kReachLift);
      });
      if (j) {
        const SkeletonTarget& target = s.targets[*j];
        // A player with a sheathed weapon is noticed from another distance, the normal sight times
        // the stealth factor.
        const double seen = target.sheathed != 0 ? sight * kStealthFactor : sight;
        if (skel_flat_distance(body.x, body.z, target.x, target.z) <= seen) {
          mind.alert = 1;
          // Starts the giving-up clock from nothing, so time left over from an earlier chase does
          // not cut this one short.
          mind.reach_time = 0.0;
          choice = {true, *j};
        }
      }
    }
    s.choices.push_back(choice);
  }

  // Engagement slots: at most `attackers` engaged skeletons on each player, the nearest first.
  const std::uint32_t slots = tune::attackers(t);
  for (std::uint32_t j = 0; j < s.targets.size(); ++j) {
    const SkeletonTarget& target = s.targets[j];
    std::uint32_t engaged = 0;
    s.candidates.clear();
    for (std::size_t k = 0; k < s.skeletons.size(); ++k) {
      if (!s.choices[k].has_target || s.choices[k].target != j) continue;
      auto foe_row = combat::foe_of(fight, s.skeletons[k].entity);
      if (!foe_row) continue;
      const fighting::Foe& foe = std::get<4>(*foe_row);
      if (foe.engaged != 0) {
        // Skeletons already engaged keep their slots and count against the limit first; a nearer
        // newcomer does not displace them.
        ++engaged;
        continue;
      }
      if (foe.engage_cooldown <= 0.0 && (foe.state == fighting::kFoeReady || foe.state == kFoeCircling)) {
        const components::Body& body = std::get<2>(*foe_row);
        s.candidates.push_back(
            {skel_flat_distance(body.x, body.z, target.x, target.z), s.skeletons[k].id, s.skeletons[k].entity});
      }
    }
    // Must come before the subtraction below: both numbers are unsigned, and with more engaged
    // than slots the difference would wrap to a huge count. With 3 slots and 1 engaged, the 2
    // nearest candidates get in.
    if (slots <= engaged) continue;
    ov_base::stable_sort_small(s.candidates, skel_engages_first);
    const std::size_t open = std::min<std::size_t>(slots - engaged, s.candidates.size());
    for (std::size_t k = 0; k < open; ++k) {
      if (auto foe_row = combat::foe_of(fight, s.candidates[k].entity)) std::get<4>(*foe_row).engaged = 1;
    }
  }
  // Skeletons without a target hold no slot.
  for (std::size_t k = 0; k < s.skeletons.size(); ++k) {
    if (s.choices[k].has_target) continue;
    // No cooldown here, so a skeleton that finds a target again may compete for a slot at once.
    if (auto foe_row = combat::foe_of(fight, s.skeletons[k].entity)) std::get<4>(*foe_row).engaged = 0;
  }

  StepContext context{.fight = fight,
                      .steer = {.tuning = t,
                                .world = world,
                                .nearby = index,
                                .ways = *ways,
                                .near_bodies = s.near_bodies,
                                .solids = s.solids},
                      .projectiles = *projectiles,
                      .day_phase = day_phase};
  for (std::size_t k = 0; k < s.skeletons.size(); ++k) {
    // Points into the target list, which must not grow or be cleared during this loop.
    const SkeletonTarget* target = s.choices[k].has_target ? &s.targets[s.choices[k].target] : nullptr;
    step_skeleton(context, s.skeletons[k].entity, s.skeletons[k].id, target, footings);
  }
}

}  // namespace ov_sim::systems::foes::skeletons
