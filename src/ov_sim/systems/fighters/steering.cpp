/*
 * Turns a wanted direction or place into motion that avoids nearby solids. On foot,
 * `take_ring_place` picks a spot and a speed and passes them to `steer_body`, which changes the
 * body's velocity. On horseback, `steer_horse` tests headings against gathered solids and writes
 * reins, falling back on `find_way_around`, while `corner_gait` and `clearance_gait` only return a
 * gait for the caller to use. The solid list in the context is scratch space that one call
 * overwrites for the next, so its contents must not be relied on across calls.
 */
#include "ov_sim/systems/fighters/steering.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/collision/solids.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/systems/fighters/fighter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ov_sim::systems::fighters::steering {

namespace {

// Velocity change per tick on each axis: 16 m/s² at 30 ticks a second.
constexpr double kSteerStep = 0.5333333333333333;
// Turn per tick of a guard on its ring.
constexpr double kRingTurn = 0.23333333333333334;
// How much a rider turns at most in one tick.
constexpr double kHorseTurn = 1.5;
// The fan of heading offsets a rider tries, nearest first.
constexpr std::array<double, 7> kFan{0.0, 0.22, 0.45, 0.7, 1.0, 1.35, 1.75};
// Ticks a rider keeps a way-around heading.
constexpr std::int64_t kHoldTicks = 42;

// The goal is never overshot: from 1.0 toward 1.3 with a step of 0.53 the result is exactly 1.3.
double steer_toward(double value, double goal, double step) {
  if (value < goal) return std::min(value + step, goal);
  if (value > goal) return std::max(value - step, goal);
  return goal;
}

// Free distance along heading theta from (px, pz) for a body of radius r with margin k, at most `cap`.
double ray_free(const std::vector<ground::Solid>& solids, double px, double pz, double theta, double k, double r,
                double cap) {
  const double sn = ov_base::sin(theta);
  const double cs = ov_base::cos(theta);
  double best = cap;
  for (const ground::Solid& s : solids) {
    // A heading faces (-sin, -cos), hence the minus sign. A solid whose centre is level with the
    // body or behind it does not block, even if it overlaps. With radii 0.5 and 0.4 and a margin
    // of 0.12, a solid 3 m dead ahead leaves 3 - 1.02 = 1.98 m free.
    const double along = -((s.x - px) * sn + (s.z - pz) * cs);
    if (along <= 0.0) continue;
    const double side = (s.z - pz) * sn - (s.x - px) * cs;
    const double big_r = s.radius + r + k;
    if (std::fabs(side) >= big_r) continue;
    const double d = std::max(along - std::sqrt(big_r * big_r - side * side), 0.0);
    best = std::min(best, d);
  }
  return best;
}

}  // namespace

double run_speed(std::uint8_t resolve) {
  switch (resolve) {
    case 0:
      return 7.5;
    case 1:
      return 6.4;
    default:
      return 5.6;
  }
}

std::size_t gather_solids(const ground::WorldAccess& world, double low_limit, double x, double z, double radius,
                          std::uint8_t gait, std::vector<ground::Solid>& out) {
  world.solids_near(x, z, radius, out);
  const std::size_t before = out.size();
  // A solid without a finite height stays an obstacle at every gait. One 1.0 m high, with a limit
  // of 1.6, blocks at gait 2 but is dropped at gait 3.
  std::erase_if(out, [&](const ground::Solid& s) {
    const double height = collision::solid_height(s);
    if (std::isfinite(height) && height < 0.3) return true;
    return gait >= 3 && std::isfinite(height) && height <= low_limit;
  });
  return before;
}

void steer_body(const SteerContext& context, components::Body& body, double vx, double vz) {
  const double f = std::hypot(vx, vz);
  // Below this speed there is no useful direction to divide by, so avoidance is skipped, but the
  // velocity still eases toward the goal.
  if (f > 0.1) {
    context.world.solids_near(body.x, body.z, 2.5, context.solids);
    const double ux = vx / f;
    const double uz = vz / f;
    for (const ground::Solid& s : context.solids) {
      // A raised solid is ignored when the body is well beneath it or stands about on its top.
      if (collision::is_raised(s) &&
          (body.y < s.base - 0.6 || body.y >= s.base + collision::solid_height(s) - 0.45)) {
        continue;
      }
      const double along = ux * (s.x - body.x) + uz * (s.z - body.z);
      if (along <= 0.0 || along > 2.2) continue;
      const double side = (s.z - body.z) * ux - (s.x - body.x) * uz;
      const double w = s.radius + body.radius + 0.2;
      if (std::fabs(side) >= w) continue;
      // The push grows from nothing at the edge of the corridor to 1.2 times the speed at its
      // middle: with w = 1.1, an offset of 0.55 and a speed of 2, it is 0.5 * 2 * 1.2 = 1.2. A
      // solid exactly ahead still gets a side, as zero counts as positive.
      const double push = (w - std::fabs(side)) / w * f * 1.2;
      const double v = side < 0.0 ? 1.0 : -1.0;
      vx += -uz * v * push;
      vz += ux * v * push;
    }
  }
  body.vx = steer_toward(body.vx, vx, kSteerStep);
  body.vz = steer_toward(body.vz, vz, kSteerStep);
}

void take_ring_place(const SteerContext& context, const law::Law& law, RingFighter fighter, double tx, double tz,
                     std::uint32_t target) {
  double ring = 4.2;
  if (fighter.mode == 0) {
    const auto record = law.records.find(target);
    if (record != law.records.end() && record->second.custody.has_value()) ring = 1.8;
  }
  ov_sim::fighting::Foe& foe = fighter.foe;
  // A flinch or a block runs on with its own timing; other states are cut short here.
  if (foe.state != kActionFlinch && foe.state != kActionBlock) {
    foe.state = kActionAtEase;
    foe.state_time = 0.0;
    foe.state_length = 0.0;
  }
  components::Body& body = fighter.body;
  // The place lies 0.25 rad further round than the body when `flank` is 1, so the guard circles.
  // On the 4.2 m ring that is about 1.05 m away, enough to keep walking; on the 1.8 m ring it is
  // about 0.45 m, under the 0.5 m threshold, so the guard stands.
  const double bearing = ov_base::atan2(body.x - tx, body.z - tz) + 0.25 * fighter.flank;
  const double place_x = tx + ring * ov_base::sin(bearing);
  const double place_z = tz + ring * ov_base::cos(bearing);
  const double to_x = place_x - body.x;
  const double to_z = place_z - body.z;
  const double to_place = std::hypot(to_x, to_z);
  double speed = 0.0;
  if (std::hypot(body.x - tx, body.z - tz) > 8.2) {
    speed = run_speed(fighter.resolve);
  } else if (to_place > 0.5) {
    speed = 2.2;
  }
  const double wanted_x = to_place > 1e-6 ? to_x / to_place * speed : 0.0;
  const double wanted_z = to_place > 1e-6 ? to_z / to_place * speed : 0.0;
  // Called for a zero velocity too, since that is what brakes the body gradually.
  steer_body(context, body, wanted_x, wanted_z);
  const double turn = ov_base::wrap_angle(heading_to(body.x, body.z, tx, tz) - body.heading);
  body.heading += ov_base::clamp(turn, -kRingTurn, kRingTurn);
}

std::pair<double, double> steer_horse(ReinCommand& out, const SteerContext& context, double& side,
                                      std::optional<HeadingHold>& hold, const components::Body& rider, double speed,
                                      double px, double pz, std::uint8_t gait) {
  const double t = heading_to(rider.x, rider.z, px, pz);
  const double distance = std::hypot(px - rider.x, pz - rider.z);
  const double sum = 2.2 + 0.55 * std::fabs(speed);
  // A speed that is not a number falls back to the full distance. Otherwise a rider at 10 m/s
  // looks at most 7.7 m ahead.
  const double look = std::isnan(sum) ? distance : std::min(distance, sum);
  gather_solids(context.world, tune::kRideOverHeight, rider.x, rider.z, look + 2.5, gait, context.solids);
  const std::vector<ground::Solid>& solids = context.solids;
  // Fixed for the whole call, so that rewriting `side` below does not swap the order of the
  // candidates.
  const double w = side == 0.0 ? 1.0 : side;

  std::optional<double> taken;
  double best = t;
  double best_score = -std::numeric_limits<double>::infinity();
  for (const double h : kFan) {
    const std::array<double, 2> candidates{t + h * w, t - h * w};
    const std::size_t count = h == 0.0 ? 1 : 2;
    for (std::size_t k = 0; k < count && !taken; ++k) {
      const double cand = candidates[k];
      const double free = ray_free(solids, rider.x, rider.z, cand, 0.12, rider.radius, look);
      // Offsets are tried smallest first, so the first heading free over the whole look is the
      // least detour. Only such a heading off the straight line rewrites `side`.
      if (free >= look - 1e-6) {
        taken = cand;
        if (cand != t) side = cand > t ? 1.0 : -1.0;
        break;
      }
      // Each radian off the line costs 0.4 m: 3.0 m free at 0.22 rad scores 2.91 and beats 3.2 m
      // at 1.0 rad, which scores 2.8.
      const double score = free - 0.4 * std::fabs(cand - t);
      if (score > best_score) {
        best_score = score;
        best = cand;
      }
    }
    if (taken) break;
  }

  if (!taken) {
    if (ray_free(solids, rider.x, rider.z, best, 0.12, rider.radius, look) >= 0.4) {
      taken = best;
    } else {
      // A tight pass: the first candidate up to a radian off that clears a short look with a thin margin.
      const double look2 = std::min(look, 1.2) - 1e-6;
      for (const double h : kFan) {
        if (h > 1.0) break;
        const std::array<double, 2> candidates{t + h * w, t - h * w};
        const std::size_t count = h == 0.0 ? 1 : 2;
        for (std::size_t k = 0; k < count && !taken; ++k) {
          if (ray_free(solids, rider.x, rider.z, candidates[k], 0.02, rider.radius, look) >= look2) {
            taken = candidates[k];
          }
        }
        if (taken) break;
      }
      if (!taken) {
        // This refills the list that `solids` refers to, so no heading may be tested against it
        // afterwards. The hold is left to the caller; this tick still steers by `best`.
        find_way_around(context, hold, rider, t);
        taken = best;
      }
    }
  }

  const double turn = ov_base::clamp(ov_base::wrap_angle(*taken - rider.heading), -kHorseTurn, kHorseTurn);
  const double heading = rider.heading + turn;
  out.reins = riding::Reins{.mode = riding::kReinsHeading,
                            .x = heading,
                            .y = gait == 1 ? 0.5 : 1.0,
                            .canter = gait >= 3,
                            .gallop = gait == 4,
                            .hold_walk = false,
                            .jump = false,
                            .sidestep = false};
  out.rider_heading = heading;
  return {turn, heading};
}

void find_way_around(const SteerContext& context, std::optional<HeadingHold>& hold, const components::Body& rider,
                     double heading) {
  // Gait 1 keeps low solids in the list as obstacles, whatever gait the rider had.
  gather_solids(context.world, tune::kRideOverHeight, rider.x, rider.z, 7.0, 1, context.solids);
  double best = heading;
  double best_score = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < 16; ++i) {
    const double h = heading + i * ov_base::kTwoPi / 16.0;
    const double free = ray_free(context.solids, rider.x, rider.z, h, 0.12, rider.radius, 5.0);
    // Turning right round costs about 1.1 m, so 5.0 m free behind scores 3.9 and beats 3.8 m
    // ahead.
    const double score = free - 0.35 * std::fabs(ov_base::wrap_angle(h - heading));
    if (score > best_score) {
      best_score = score;
      best = h;
    }
  }
  hold = HeadingHold{.heading = best, .until = context.tick + kHoldTicks};
}

std::uint8_t corner_gait(const Tuning& tuning, double x, double z, double speed, double next_x, double next_z,
                         std::optional<std::pair<double, double>> after) {
  if (!after) return 4;
  const double ax = next_x - x;
  const double az = next_z - z;
  const double bx = after->first - next_x;
  const double bz = after->second - next_z;
  const double a = std::max(std::hypot(ax, az), 1e-9);
  const double b = std::max(std::hypot(bx, bz), 1e-9);
  // Rounding could push the quotient just past 1, where the arc cosine is undefined. A leg of zero
  // length gives 0, a right angle, and so gait 2.
  const double dot = ov_base::clamp((ax * bx + az * bz) / (a * b), -1.0, 1.0);
  const double theta = ov_base::acos(dot);
  std::uint8_t g = 4;
  if (theta > 1.7) {
    g = 1;
  } else if (theta > 0.95) {
    g = 2;
  } else if (theta > 0.5) {
    g = 3;
  }
  const double s = tune::gait_speed(tuning, g);
  // The corner's gait applies only once the rider must brake, reckoned at 5 m/s² to a point 2.6 m
  // before the corner. At 10 m/s with a corner speed of 6, 100 - 36 = 64 exceeds 10 * (a - 2.6)
  // when a is under 9 m; farther off, gait 4 stands.
  return speed * speed - s * s > 10.0 * std::max(a - 2.6, 0.0) ? g : 4;
}

std::uint8_t clearance_gait(const SteerContext& context, const components::Body& rider, double speed) {
  const double look = std::min(1.1 * std::fabs(speed), 14.0);
  const double fx = -ov_base::sin(rider.heading);
  const double fz = -ov_base::cos(rider.heading);
  const std::array<std::pair<double, double>, 3> points{
      std::pair{rider.x, rider.z}, std::pair{rider.x + fx * look / 2.0, rider.z + fz * look / 2.0},
      std::pair{rider.x + fx * look, rider.z + fz * look}};
  double clearance = std::numeric_limits<double>::infinity();
  for (const auto& [px, pz] : points) {
    context.world.solids_near(px, pz, 4.5, context.solids);
    for (const ground::Solid& s : context.solids) {
      const double height = collision::solid_height(s);
      if (std::isfinite(height) && height < 0.5) continue;
      // The gap between the two rims, negative when they overlap. Centres 2.0 m apart with radii
      // 0.5 and 0.6 leave 0.9 m, which gives gait 2; with no solid near, it stays infinite and
      // gives gait 4.
      clearance = std::min(clearance, std::hypot(px - s.x, pz - s.z) - s.radius - rider.radius);
    }
  }
  if (clearance < 0.3) return 1;
  if (clearance < 1.4) return 2;
  if (clearance < 2.8) return 3;
  return 4;
}

bool segment_blocked(const SteerContext& context, double ax, double az, double bx, double bz) {
  const double ddx = bx - ax;
  const double ddz = bz - az;
  const double l = std::max(std::hypot(ddx, ddz), 1.0);
  const double dx = ddx / l;
  const double dz = ddz / l;
  context.world.solids_near((ax + bx) / 2.0, (az + bz) / 2.0, l * 0.5 + 2.0, context.solids);
  for (const ground::Solid& s : context.solids) {
    const double vx = s.x - ax;
    const double vz = s.z - az;
    const double along = vx * dx + vz * dz;
    // Only centres along the last 6 m count, less 0.3 m at the end: from 4 to 9.7 m on a 10 m
    // line, from 0.5 to 3.7 m on a 4 m one. If both ends coincide, nothing blocks.
    if (along < std::max(l - 6.0, 0.5) || along > l - 0.3) continue;
    if (std::fabs(vx * dz - vz * dx) > s.radius + 0.4) continue;
    const double height = collision::solid_height(s);
    // A raised solid blocks however thin it is; one on the ground must be higher than 0.5 m or
    // have no finite height.
    if (collision::is_raised(s) || !std::isfinite(height) || height > 0.5) return true;
  }
  return false;
}

}  // namespace ov_sim::systems::fighters::steering
