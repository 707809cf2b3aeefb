/*
 * Turns a mounted player's input into the motion of the horse and then seats the riders on it
 * again. `ride_all` writes the front rider's input into the horse's `Reins`, `rein_horse` reads
 * them to update the gait, turn rate, speed and velocity, and `follow_all` copies the horse's
 * position back to its riders. The three passes meet only in components, so they must run in that
 * order within a tick, with the bodies moved before the last. Gaits are small integers from -1
 * (backing) through 0 (standing) to 4 (gallop), and a heading h faces (-sin h, -cos h).
 */
#include "ov_sim/systems/horse/reins.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/rules/ride_inputs.hpp"
#include "ov_sim/systems/horse/internal/gaits.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ov_sim::systems::horse {

namespace {

using ::ov_sim::riding::Horse;
using ::ov_sim::riding::Reins;
using internal::kPi;

constexpr double kPitchLimit = 1.45;

// The whole struct is reset, so no stick value or held button from an earlier tick keeps driving
// the horse.
void slacken(Reins& reins) { reins = Reins{}; }

// Step 1 of the reins: the gait the reins ask for.
int asked_gait(const Tuning& tuning, const Horse& horse, const Reins& reins, bool swimming) {
  // The reins' mode is not looked at here: `y` and the buttons pick the gait in every mode. Values
  // within 0.25 of the centre ask for a stand.
  int r = 0;
  if (reins.y < -0.25) {
    // A horse still moving forward is asked to stand first, and backs up only once its speed is
    // down to 0.4 or less.
    r = horse.speed > 0.4 ? 0 : -1;
  } else if (reins.y > 0.25) {
    if (reins.gallop) {
      r = 4;
    } else if (reins.canter) {
      r = 3;
    } else {
      // `hold_walk` keeps a full stick at a walk, but gallop and canter are tested earlier and win
      // over it.
      r = reins.y < 0.6 || reins.hold_walk ? 1 : 2;
    }
  }
  const int cap = static_cast<int>(tuning.horse_water_gait);
  if (swimming && r > cap) r = cap;
  return r;
}

// Step 3: the turn rate wanted, and the side-step direction.
std::pair<double, double> turn_target(const Tuning& tuning, const Horse& horse, const Reins& reins, double heading) {
  switch (reins.mode) {
    case ::ov_sim::riding::kReinsSlack:
      return {0.0, 1.0};
    case ::ov_sim::riding::kReinsHeading: {
      // A standing horse does not pivot toward a heading; in stick mode it does.
      if (!(std::fabs(horse.speed) > 0.4 || horse.gait != 0)) return {0.0, 1.0};
      const double e = ov_base::wrap_angle(reins.x - heading);
      const double m = internal::turn_limit(tuning, std::fabs(horse.speed));
      const double degrees = std::fabs(e) * 180.0 / kPi;
      const double f = ov_base::clamp((degrees - tuning.turn_fade_start) / (tuning.turn_fade_end - tuning.turn_fade_start),
                                      0.0, 1.0);
      // The fade is a smoothstep between the two angles. With a fade from 100 to 125 degrees, an
      // error of 112.5 gives f = 0.5 and a factor of 1 - 0.25 * 2 = 0.5, so half the rate is left.
      // Beyond the end angle the horse does not turn at all.
      return {ov_base::clamp(e * tuning.turn_gain, -m, m) * (1.0 - f * f * (3.0 - 2.0 * f)), 1.0};
    }
    case ::ov_sim::riding::kReinsStick:
      // A positive turn rate raises the heading, which is a turn to the left, so a stick to the
      // right (positive x) needs the minus sign. A centred stick side-steps to the right.
      return {-ov_base::clamp(reins.x, -1.0, 1.0) * internal::turn_limit(tuning, std::fabs(horse.speed)),
              reins.x < 0.0 ? -1.0 : 1.0};
    default:
      // Another subsystem wrote a mode this one does not know: the horse is not steered.
      return {0.0, 1.0};
  }
}

// Step 6: the acceleration limit.
double accel_limit(const Tuning& tuning, const Horse& horse, const Reins& reins, double dv) {
  if (horse.speed >= 0.0 && dv > 0.0) return internal::gait_accel(tuning, horse.gait);
  // Here the horse is backing, or stands with no wish to go forward. A backing horse told to walk
  // slows at `brake_stand` until it reaches zero, and the gait's own acceleration takes over from
  // there.
  if (horse.speed <= 0.0) return dv < 0.0 ? internal::gait_accel(tuning, -1) : tuning.brake_stand;
  if (reins.y < -0.25) return tuning.brake_hard;
  return horse.gait != 0 ? tuning.brake_gait : tuning.brake_stand;
}

// Step 10: the take-off, when the reins ask for one or an obstacle lies ahead.
void jump(const Tuning& tuning, const ground::WorldAccess& world, events::Events& events, components::Body& body,
          const Horse& horse, const Reins& reins, std::vector<ground::Solid>& solids) {
  double j = reins.jump ? 0.9 : 0.0;
  const double h = body.heading;
  if (horse.speed >= tuning.look_ahead_speed) {
    // The look-ahead grows with speed, so a faster horse takes off from farther away. The query
    // circle is centred half the reach ahead and has the full reach as its radius, so it also
    // returns solids beside and behind, which the test in the loop drops.
    const double reach = horse.speed * tuning.look_ahead_time + body.radius;
    const ov_base::SinCos t = ov_base::sin_cos(h);
    const double fx = -t.sin;
    const double fz = -t.cos;
    world.solids_near(body.x + fx * reach / 2.0, body.z + fz * reach / 2.0, reach, solids);
    bool too_tall = false;
    double highest = 0.0;
    for (const ground::Solid& solid : solids) {
      const double dx = solid.x - body.x;
      const double dz = solid.z - body.z;
      const double ahead = dx * fx + dz * fz;
      const double aside = std::fabs(dz * t.sin - dx * t.cos);
      // `ahead` and `aside` are the solid's offset along and across the heading. Using 0.8 of the
      // body's radius lets the horse ignore a solid that it would barely brush.
      if (!(ahead >= 0.0 && ahead <= reach + solid.radius && aside <= solid.radius + 0.8 * body.radius)) continue;
      const double height = solid.top - solid.base;
      if (height > tuning.horse_jump_height) too_tall = true;
      highest = ov_base::max_num(highest, height);
    }
    // One solid that is too tall rules out the automatic leap even when lower ones stand in front
    // of it, but a jump the rider pressed keeps its 0.9 m. The extra 0.25 m is clearance over the
    // top.
    if (!too_tall && highest > 0.0) j = ov_base::max_num(j, highest + 0.25);
  }
  if (j > 0.0 && !world.too_steep(body.x, body.z, body.y).first) {
    // The take-off speed for a rise of j is sqrt(2 * g * j). With a gravity of 30, a 1 m obstacle
    // gives j = 1.25 and sqrt(75), about 8.66 m/s.
    body.vy = std::sqrt(ov_base::min_num(j, tuning.horse_jump_height + 0.25) * 2.0 * tuning.horse_gravity);
    body.on_ground = 0;
    events::send(events, Jumped{.player = static_cast<std::int32_t>(horse.rider)});
  }
}

}  // namespace

void ride_all(const ids::Ids& ids, const resources::Inputs& inputs, const Tuning& tuning, const RidingPlayers& riders,
              const ReinedHorses& horses) {
  // Written as a negated comparison so that NaN is refused along with negative limits; either
  // would make the clamp of the look meaningless.
  if (!(tuning.riding_look_limit_deg >= 0.0)) {
    ov_base::fatal("the riding look limit is {}", tuning.riding_look_limit_deg);
  }
  const double limit = tuning.riding_look_limit_deg * kPi / 180.0;
  for (const auto& [id, entity] : ids.map) {
    auto rider = riders.get(entity);
    if (!rider) continue;
    auto [rider_id, body, player, combat, seat] = *rider;
    if (seat.horse == 0) continue;
    const auto horse_at = ids.map.find(seat.horse);
    if (horse_at == ids.map.end()) continue;
    auto horse = horses.get(horse_at->second);
    if (!horse) continue;
    auto [horse_body, reins] = *horse;
    const resources::PlayerInput* input = internal::input_of(inputs, rider_id.value);
    // Cleared ahead of the input check, so it also holds for passengers and for riders who sent no
    // input.
    combat.sprinting = false;
    if (input == nullptr) {
      // A passenger must not touch the reins, because they belong to the rider in front.
      if (!seat.passenger) slacken(reins);
      continue;
    }
    if (combat.state != fighting::kCombatFallen) {
      const double d = ov_base::wrap_angle(input->yaw - horse_body.heading);
      // The clamp works on the wrapped difference from the horse, so the look is carried round as
      // the horse turns. The sum is not wrapped again and may lie outside one turn.
      body.heading = horse_body.heading + ov_base::clamp(d, -limit, limit);
      player.pitch = ov_base::clamp(input->pitch, -kPitchLimit, kPitchLimit);
    }
    if (seat.passenger) continue;
    // Some states still allow looking around but not steering, which is why the look is handled
    // before this test.
    if (combat.state > fighting::kCombatKnockedDown) {
      slacken(reins);
      continue;
    }
    reins = Reins{.mode = ::ov_sim::riding::kReinsStick,
                  .x = input->move_x,
                  .y = input->move_y,
                  .canter = input->sprint,
                  .gallop = input->gallop,
                  .hold_walk = input->crouch,
                  .jump = input->jump,
                  .sidestep = input->dodge};
  }
}

void player_riding(ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<Tuning> tuning,
                   RidingPlayers riders, ReinedHorses horses) {
  ride_all(*ids, *inputs, *tuning, riders, horses);
}

void rein_horse(const Tuning& tuning, const ground::WorldAccess& world, events::Events& events, components::Body& body,
                Horse& horse, const Reins& reins, const collision::Footing& footing,
                std::vector<ground::Solid>& solids) {
  // 1, 2. The gait asked for, taking effect once the request has held for the delay.
  const int r = asked_gait(tuning, horse, reins, footing.swimming);
  // A changed request restarts the delay, so a stick that flickers between two gaits leaves the
  // horse in its old one.
  if (r == horse.asked_gait) {
    horse.gait_timer -= kTickSeconds;
  } else {
    horse.asked_gait = static_cast<std::int8_t>(r);
    horse.gait_timer = r == -1 ? tuning.gait_change_time_back : tuning.gait_change_time;
  }
  // A replica's horse holds its gait as the server sent it: one without a speed gives way to the asked gait at
  // once.
  if (horse.gait_timer <= 0.0 || !internal::known_gait(horse.gait)) horse.gait = static_cast<std::int8_t>(r);

  // 3, 4. Turning, smoothed.
  const auto [target_turn, side] = turn_target(tuning, horse, reins, body.heading);
  // An exponential approach to the wanted rate. With a smoothing time of 0.1 s, each tick closes 1
  // - exp(-1/3), about 28 percent, of the gap.
  horse.turn_rate += (1.0 - ov_base::exp(-kTickSeconds / tuning.turn_smoothing)) * (target_turn - horse.turn_rate);
  body.heading += horse.turn_rate / kTicksPerSecond;

  // 5, 6. Speed toward the gait's speed, within the acceleration limits and the ground's top speed.
  const double w = internal::wade_factor(tuning, footing);
  const double mud = internal::mud_factor(tuning, footing);
  double target = internal::gait_speed(tuning, horse.gait);
  if (footing.swimming) {
    target = ov_base::max_num(ov_base::min_num(target, tuning.horse_swim_speed), -1.0);
  } else {
    target = target * w * mud;
  }
  const double dv = target - horse.speed;
  // The rate eases off as the speed nears its target but never asks for less than 0.3 m/s², so the
  // target is reached instead of being approached forever. The clamp of `dv` to the step then
  // lands on it without overshoot.
  const double step =
      ov_base::min_num(accel_limit(tuning, horse, reins, dv), ov_base::max_num(std::fabs(dv) * tuning.accel_gain, 0.3)) /
      kTicksPerSecond;
  // This bound acts at once, unlike the braking above: a horse galloping at 12 m/s into water with
  // a wade factor of 0.4 drops to 4.8 in the same tick.
  const double top = footing.swimming ? tuning.horse_swim_speed : w * internal::gait_speed(tuning, 4) * mud;
  horse.speed = ov_base::clamp(horse.speed + ov_base::clamp(dv, -step, step), -top, top);

  // 7, 8. The gait shown, and a side-step when asked and rested.
  horse.shown_gait = internal::shown_gait(tuning, horse.speed);
  // The timer has to run below zero by the whole cooldown before another side-step starts, so one
  // field measures both the step and the rest.
  if (reins.sidestep && horse.sidestep_timer <= -tuning.sidestep_cooldown) {
    horse.sidestep_timer = tuning.sidestep_time;
    horse.sidestep_side = side;
    events::send(events, Dodged{.player = static_cast<std::int32_t>(horse.rider)});
  }

  // 9. Velocity along the new heading, plus the side-step.
  const ov_base::SinCos h = ov_base::sin_cos(body.heading);
  body.vx = -h.sin * horse.speed;
  body.vz = -h.cos * horse.speed;
  internal::side_step(tuning, h, horse, body);

  // 10. Jumps only from firm footing.
  if (!footing.swimming && body.on_ground != 0 && footing.water_depth <= tuning.wade_start) {
    jump(tuning, world, events, body, horse, reins, solids);
  }
}

void horse_reins(ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ground::Ground> ground,
                 ov_ecs::ResMut<events::Events> events, ReinsHorses horses, ov_ecs::Local<ReinsScratch> scratch) {
  for (const auto& [id, entity] : ids->map) {
    auto item = horses.get(entity);
    if (!item) continue;
    auto [body, horse, reins, footing] = *item;
    if (horse.rider == 0) continue;
    rein_horse(*tuning, **ground, *events, body, horse, reins, footing, scratch->solids);
  }
}

// `vy` and the rider's heading are left alone; the heading is the look that `ride_all` has set.
void follow_all(const Tuning& tuning, const ids::Ids& ids, const FollowingRiders& riders,
                const FollowedHorses& horses) {
  // seat_offset is how far behind the horse's centre a passenger sits.
  const double back = tuning.seat_offset;
  for (const auto& [id, entity] : ids.map) {
    auto item = riders.get(entity);
    if (!item) continue;
    auto [body, seat] = *item;
    if (seat.horse == 0) continue;
    const auto found = ids.map.find(seat.horse);
    auto horse_item = found != ids.map.end() ? horses.get(found->second) : std::nullopt;
    if (!horse_item) {
      // The named horse is gone or the id belongs to something else, so the rider is put on foot
      // where it is.
      seat.horse = 0;
      seat.passenger = false;
      continue;
    }
    auto [horse_body, horse] = *horse_item;
    const ov_base::SinCos h = ov_base::sin_cos(horse_body.heading);
    body.x = horse_body.x;
    body.y = horse_body.y;
    body.z = horse_body.z;
    body.vx = horse_body.vx;
    body.vz = horse_body.vz;
    body.on_ground = 1;
    if (seat.passenger) {
      // Forward is (-sin, -cos), so adding (sin, cos) moves the passenger toward the tail.
      body.x += h.sin * back;
      body.z += h.cos * back;
      continue;
    }
    // A horse held up by a wall keeps no speed it did not make.
    const double made = -horse_body.vx * h.sin - horse_body.vz * h.cos;
    // `made` is the velocity's component along the heading. A horse at 8.5 against a wall has made
    // 0 and restarts from 0, while one pushed to 6 at a speed of 5.5 keeps 5.5, so a shove never
    // adds speed.
    if (std::fabs(horse.speed) > std::fabs(made)) horse.speed = made;
  }
}

void riders_follow(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ids::Ids> ids, FollowingRiders riders,
                   FollowedHorses horses) {
  follow_all(*tuning, *ids, riders, horses);
}

}  // namespace ov_sim::systems::horse
