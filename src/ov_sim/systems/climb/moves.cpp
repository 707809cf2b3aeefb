/*
 * Advances a running vault, mantle or ladder climb by one tick and writes the result straight into
 * the body. Vault and mantle derive the position from elapsed time over duration, in three phases
 * whose ends meet; the ladder keeps a progress from 0 at the foot to 1 at the top. A move ends by
 * resetting `climber.climb`, either through `leave`, which sets a velocity and clears `on_ground`,
 * or after `stand` has placed the body at rest. The steps hold references into that record, so
 * whatever they need from it must be read before the reset.
 */
#include "ov_sim/systems/climb/moves.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/rules/solid_probes.hpp"
#include "ov_sim/tick.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace ov_sim::systems::climb {

namespace {

// Eases 0 to 1 with zero slope at both ends: 0.25 gives 0.156, 0.5 gives 0.5.
double smooth(double r) { return r * r * (3.0 - 2.0 * r); }

void stand(components::Body& body, double x, double y, double z) {
  body.x = x;
  body.y = y;
  body.z = z;
  body.vx = 0.0;
  body.vy = 0.0;
  body.vz = 0.0;
  body.on_ground = 1;
}

// The reference points into `climber.climb` and dies with its reset. A missing move or one of
// another kind is fatal, so callers must pick the step by the move's kind.
template <class Kind>
Kind& move_of(Climber& climber) {
  if (!climber.climb) ov_base::fatal("climbing");
  Kind* kind = std::get_if<Kind>(&climber.climb->kind);
  if (kind == nullptr) ov_base::fatal("climbing");
  return *kind;
}

// Whether crouch is pressed afresh (held now, not held since the move began) or a dodge asked; keeps
// `crouch_held` in step with the button.
bool lets_go(ClimbMove& move, const resources::PlayerInput& input) {
  // The flag is only ever cleared here. A crouch held from the start is ignored until the button
  // is seen up once; the next press then lets go.
  if (!input.crouch) move.crouch_held = false;
  return (input.crouch && !move.crouch_held) || input.dodge;
}

// The velocity comes by value, so callers may compute it from the move that the reset destroys.
// The position stays as it was.
void leave(Climber& climber, components::Body& body, double vx, double vy, double vz) {
  climber.climb.reset();
  body.vx = vx;
  body.vy = vy;
  body.vz = vz;
  body.on_ground = 0;
}

// The ten standing spots tried near a ladder's top, as (forward along the normal, sideways).
constexpr std::array<std::array<double, 2>, 10> kTopSpots = {{
    {0.55, 0.0}, {-0.3, 0.5}, {-0.3, -0.5}, {-0.6, 0.5}, {-0.6, -0.5},
    {-0.3, 0.8}, {-0.3, -0.8}, {-0.7, 0.8}, {-0.7, -0.8}, {0.9, 0.0},
}};

bool step_off_top(const StepContext& context, const Ladder& ladder, components::Body& body) {
  law::SolidProbe probe{context.world, context.open_doors.ids, context.scratch};
  for (const auto& [forward, sideways] : kTopSpots) {
    // Side spots are measured from the ladder's edge, not its middle: with a width of 0.6, 0.5
    // becomes 0.8 and -0.5 becomes -0.8.
    const double side = sideways == 0.0 ? 0.0 : std::copysign(std::fabs(sideways) + ladder.width / 2.0, sideways);
    const double px = ladder.top_x + ladder.normal_x * forward - ladder.normal_z * side;
    const double pz = ladder.top_z + ladder.normal_z * forward + ladder.normal_x * side;
    const double h = context.world.support_height(px, pz, ladder.top_y + 0.3);
    // The negated test also turns down a NaN height.
    if (!(std::fabs(h - ladder.top_y) < 0.4)) continue;
    if (law::solid_hit_near(probe, px, pz, h, 0.75 * body.radius)) continue;
    stand(body, px, h, pz);
    return true;
  }
  return false;
}

}  // namespace

double ladder_speed(const Tuning& tuning) { return tuning.ladder_speed; }

void vault_step(const StepContext& context, Climber& climber, components::Body& body) {
  const Vault& v = move_of<Vault>(climber);
  // Capping at 1 makes the last tick land exactly on the end point, however far the time
  // overshoots.
  const double s = std::fmin(climber.climb->time / v.duration, 1.0);
  const double ox = v.landing_x - v.start_x;
  const double oz = v.landing_z - v.start_z;
  const double o = std::sqrt(ox * ox + oz * oz);
  // A landing practically on the start gives no direction, so the stored one stands in.
  const double dir_x = o > 0.000001 ? ox / o : v.dir_x;
  const double dir_z = o > 0.000001 ? oz / o : v.dir_z;
  // Keeps 0.32's and 0.7's distances in order, r ≤ e ≤ o, so the body never moves backwards. A
  // `far` below `near`, such as -1, makes e equal r.
  const double r = std::fmin(v.near, o);
  const double h = std::fmax(v.top - 0.45, v.start_y + 0.15);
  const double e = std::fmin(std::fmax(v.far, r), o);
  double distance = 0.0;
  double height = 0.0;
  if (s < 0.32) {
    const double b = s / 0.32;
    distance = r * b;
    height = v.start_y + (h - v.start_y) * (1.0 - (1.0 - b) * (1.0 - b));
  } else if (s < 0.7) {
    const double c = (s - 0.32) / 0.38;
    distance = r + (e - r) * c;
    // The sine is 0 at both ends of the crossing, so the height joins the phases before and after
    // at h without a jump.
    height = h + ov_base::sin(c * std::numbers::pi) * 0.06;
  } else {
    const double c = (s - 0.7) / 0.3;
    distance = e + (o - e) * c;
    height = h + (v.landing_y - h) * c * c;
  }
  body.x = v.start_x + dir_x * distance;
  body.z = v.start_z + dir_z * distance;
  body.y = height;
  if (s < 1.0) return;
  const double ground = context.world.support_height(body.x, body.z, body.y);
  const double exit_x = v.dir_x * v.exit_speed;
  const double exit_z = v.dir_z * v.exit_speed;
  leave(climber, body, exit_x, 0.0, exit_z);
  // Must follow `leave`, which clears `on_ground`. Ground no more than 2 cm below the feet, or
  // above them, catches the body; otherwise it goes on airborne with the exit speed.
  if (ground + 0.02 >= body.y) {
    body.y = ground;
    body.on_ground = 1;
  }
}

std::optional<ClimbEventKind> mantle_step(Climber& climber, components::Body& body) {
  const Mantle& m = move_of<Mantle>(climber);
  const double s = std::fmin(climber.climb->time / m.duration, 1.0);
  const double ax = m.start_x + m.dir_x * m.reach;
  const double az = m.start_z + m.dir_z * m.reach;
  // The hanging height, 1.75 below the top but never under the start: a 1.5 m ledge gives -0.25,
  // so the feet stay at 0 during the approach.
  const double b = std::fmax(m.start_y, m.top - 1.75);
  if (s >= 1.0) {
    stand(body, m.stand_x, m.stand_y, m.stand_z);
    climber.climb.reset();
    return ClimbEventKind::StandsUp;
  }
  if (s < 0.22) {
    const double q = 1.0 - s / 0.22;
    const double k = 1.0 - q * q;
    body.x = m.start_x + (ax - m.start_x) * k;
    body.z = m.start_z + (az - m.start_z) * k;
    body.y = m.start_y + (b - m.start_y) * k;
  } else if (s < 0.74) {
    body.x = ax;
    body.z = az;
    // The feet rise 0.03 above the top before the last phase moves the body forward over the edge.
    body.y = b + (m.top + 0.03 - b) * smooth((s - 0.22) / 0.52);
  } else {
    const double k = smooth((s - 0.74) / 0.26);
    body.x = ax + (m.stand_x - ax) * k;
    body.z = az + (m.stand_z - az) * k;
    body.y = m.top + 0.03 + (m.stand_y - (m.top + 0.03)) * k;
  }
  return std::nullopt;
}

std::optional<ClimbEventKind> ladder_step(const StepContext& context, Climber& climber, components::Body& body) {
  Ladder& l = move_of<Ladder>(climber);
  ClimbMove& move = *climber.climb;
  double rate = 0.0;
  if (context.input != nullptr) {
    const resources::PlayerInput& input = *context.input;
    if (lets_go(move, input)) {
      // The normal points into the wall, so the minus sign pushes the player away from it.
      leave(climber, body, -0.5 * l.normal_x, 0.0, -0.5 * l.normal_z);
      return ClimbEventKind::LetsGo;
    }
    if (input.jump && move.time > 0.2) {
      leave(climber, body, -2.5 * l.normal_x, 3.5, -2.5 * l.normal_z);
      return ClimbEventKind::LetsGo;
    }
    const double facing = -ov_base::sin(body.heading) * l.normal_x - ov_base::cos(body.heading) * l.normal_z;
    // Facing the wall, stick forward climbs. With the back to the wall, or sideways and looking
    // down, it descends; sideways with a level look it climbs.
    const double sense = facing > 0.3 ? 1.0 : (facing < -0.3 || context.pitch < -0.2) ? -1.0 : 1.0;
    rate = ov_base::clamp(input.move_y * sense, -1.0, 1.0);
  }
  const double dx = l.top_x - l.bottom_x;
  const double dy = l.top_y - l.bottom_y;
  const double dz = l.top_z - l.bottom_z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double before = l.progress;
  // Dividing by the length turns metres into a share of the ladder, so the speed in m/s is the
  // same on long and short ladders.
  l.progress += rate * ladder_speed(context.tuning) / kTicksPerSecond / length;
  // Also true while waiting at 1.0 without stick input, so the standing spots are tried again
  // every tick until one is free.
  if (l.progress >= 1.0) {
    if (step_off_top(context, l, body)) {
      climber.climb.reset();
      return ClimbEventKind::StandsUp;
    }
    l.progress = 1.0;  // every spot is taken: the player stays at the top
  } else if (l.progress <= 0.0) {
    const double px = l.bottom_x - 0.45 * l.normal_x;
    const double pz = l.bottom_z - 0.45 * l.normal_z;
    stand(body, px, context.world.support_height(px, pz, l.bottom_y + 0.3), pz);
    climber.climb.reset();
    return ClimbEventKind::LetsGo;
  }
  // Comes after the clamp to 1.0, so pushing against a blocked top adds no distance.
  move.travelled += length * std::fabs(l.progress - before);
  body.x = l.bottom_x + dx * l.progress - 0.3 * l.normal_x;
  body.z = l.bottom_z + dz * l.progress - 0.3 * l.normal_z;
  body.y = l.bottom_y + dy * l.progress;
  return std::nullopt;
}

}  // namespace ov_sim::systems::climb
