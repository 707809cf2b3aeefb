/*
 * Steps the boats once a tick, then pushes bodies out of their hulls. `move_boats` unwraps the
 * resources for `move_all_boats`, which takes a boat through `row`, `water_forces`, `shore`,
 * `float_on` and `solids` in that order, since later steps read the velocity, heading or height
 * that earlier ones set. `boat_pair` then parts the boats from one another, and `push_bodies`
 * comes last, when the hulls no longer move. `scratch.active` ties the stages together: a boat
 * left out of it for unloaded ground takes part in none of them.
 */
#include "ov_sim/systems/boats/motion.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/systems/collision/solids.hpp"
#include "ov_sim/tick.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace ov_sim::systems::boats {

namespace {

using boating::Boat;
using horse::BoatBump;
using horse::OarStroke;

using ov_base::kPi;
constexpr double kCycle = 2.6;
// The phase at which idle oars stop. It lies past the powered part, [0, 0.85), so resting oars
// give no force.
constexpr double kRest = 2.4;
constexpr double kPower = 0.85;
constexpr double kDeadZone = 0.05;
constexpr double kKeel = 0.2549;
constexpr double kGunwale = 0.6451;
constexpr double kMargin = 0.3049;
constexpr double kCircle = 0.7;
constexpr double kBow = 1.9684;
// Circles of two hulls can touch with the centres up to 2 * (1.27 + 0.7) = 3.94 apart, so the
// quick distance test in `boat_pair` loses no contact.
constexpr double kPairReach = 4.0368;
constexpr double kBumpLimit = 0.3;

// (left, forward) offsets from the centre.
using Offset = std::array<double, 2>;
// The order matters: `hull_grounding` treats entries 0, 2 and 3 as the fore points, and `shore`
// keeps the earliest entry when two are equally shallow.
constexpr std::array<Offset, 8> kHull = {{{0, 1.8684},
                                          {0, -1.8684},
                                          {0.6241, 1},
                                          {-0.6241, 1},
                                          {0.6641, 0},
                                          {-0.6641, 0},
                                          {0.6241, -1},
                                          {-0.6241, -1}}};
// Bow, stern, left, right, the order in which `float_on` takes its differences. Its divisors are
// the spans between them: 2 * 1.74 = 3.48 and 2 * 0.5833 = 1.1666.
constexpr std::array<Offset, 4> kFloat = {{{0, 1.74}, {0, -1.74}, {0.5833, 0}, {-0.5833, 0}}};
constexpr std::array<Offset, 3> kCircles = {{{0, -1.27}, {0, 0}, {0, 1.27}}};
constexpr std::array<Offset, 3> kLoadBoxes = {{{0, 0}, {0, kBow}, {0, -kBow}}};

struct Xz {
  double x;
  double z;
};

// The cosine and sine of a heading, taken once for every point of the hull set out along it.
struct Facing {
  double c;
  double n;
};

Facing facing(double heading) {
  const ov_base::SinCos t = ov_base::sin_cos(heading);
  return {t.cos, t.sin};
}

// Forward is (-sin, -cos) of the heading and left is (-cos, sin). At heading 0 the offset {0,
// 1.9684} from the origin therefore lands at x 0, z -1.9684.
Xz at(double x, double z, const Facing& f, const Offset& o) {
  return {x - o[0] * f.c - o[1] * f.n, z + o[0] * f.n - o[1] * f.c};
}

// A value brought into [0, 2.6).
double cycle(double p) {
  double r = std::fmod(p, kCycle);
  if (r < 0.0) r += kCycle;
  return r;
}

// An empty result means no open water, and the callers settle it differently: `hull_grounding`
// falls back to the pose's height, `shore` to a depth of -1, and `float_on` to the ground alone.
std::optional<double> water_level(const ground::WorldAccess& world, double x, double z) {
  if (!world.open_water(x, z)) return std::nullopt;
  return world.water_level_at(x, z);
}

bool gentle(const ground::WorldAccess& world, double x, double z) {
  const double gx = world.height_at(x + 0.5, z) - world.height_at(x - 0.5, z);
  const double gz = world.height_at(x, z + 0.5) - world.height_at(x, z - 0.5);
  // The differences span one metre, so the limit is a slope of 0.25, squared. Rises of 0.2 and 0.1
  // give 0.05 and pass.
  return gx * gx + gz * gz <= 0.0625;
}

bool loaded(const ground::WorldAccess& world, const Boat& boat) {
  const Facing f = facing(boat.heading);
  for (const Offset& o : kLoadBoxes) {
    const Xz p = at(boat.x, boat.z, f, o);
    if (!world.area_loaded(p.x - 4.0, p.z - 4.0, p.x + 4.0, p.z + 4.0)) return false;
  }
  return true;
}

// Step 2: the oar cycle. Returns the oar forces and whether a stroke starts.
struct Oars {
  double left_force = 0.0;
  double right_force = 0.0;
  double left = 0.0;
  double right = 0.0;
  bool stroke_starts = false;
};

// The force comes from the phase before this tick's step. Oars in use run forward, or backward
// when `stroke` is below -0.05; idle ones run on to the rest phase and stay there.
Oars row(Boat& boat) {
  const double s = boat.stroke;
  const double t = boat.steer;
  const double p = boat.phase;
  Oars out;
  double next = p;
  bool powered = true;
  if (!boat.oars_idle && (std::fabs(s) > kDeadZone || std::fabs(t) > kDeadZone)) {
    const double w = s < -kDeadZone ? -1.0 : 1.0;
    next = cycle(p + w / kTicksPerSecond);
    // Forward, a stroke starts when the phase wraps: a step of 0.05 from 2.58 would give 0.03.
    // Backward, it starts when the phase drops below 0.85, entering the powered part from its far
    // end.
    out.stroke_starts = w > 0.0 ? p > next : (p >= kPower && next < kPower);
  } else if (p == kRest) {
    powered = false;
  } else if (cycle(kRest - p) <= kTickSeconds) {
    // Landing on exactly 2.4 is what lets the equality test above hold on the next tick. The
    // distance is measured forward round the cycle, so oars at 2.5 still have 2.5 to go.
    next = kRest;
  } else {
    next = cycle(p + kTickSeconds);
  }
  // Half a sine wave: no pull at 0 and 0.85, and the most, 1.35, at 0.425.
  double e = p >= 0.0 && p < kPower ? 1.35 * ov_base::sin(kPi * p / kPower) : 0.0;
  if (!powered) e *= 0.0;
  // Steering adds to the left oar and takes from the right. With stroke 0 and steer 1 the levers
  // are 1 and -1, and the backing oar then counts three quarters, -0.75.
  out.left = ov_base::clamp(s + t, -1.0, 1.0);
  out.right = ov_base::clamp(s - t, -1.0, 1.0);
  if (out.left < 0.0) out.left *= 0.75;
  if (out.right < 0.0) out.right *= 0.75;
  out.left_force = out.left * e;
  out.right_force = out.right * e;
  boat.phase = next;
  return out;
}

// Step 3: the water's drag and the oars' pull.
void water_forces(Boat& boat, const Oars& oars) {
  const Facing f = facing(boat.heading);
  const double c = f.c;
  const double n = f.n;
  const double u = -(n * boat.vx + c * boat.vz);
  const double l = n * boat.vz - c * boat.vx;
  boat.turn_rate += kTickSeconds * (-1.2 * boat.turn_rate - 1.3 * (oars.left_force - oars.right_force));
  const double u2 = u + kTickSeconds * (oars.left_force + oars.right_force - 0.12 * u - 0.03 * std::fabs(u) * u);
  // Sideways speed loses a tenth per tick whatever the tick's length, so another tick rate would
  // change how far a boat drifts. After ten ticks about 0.35 of it is left.
  const double l2 = 0.9 * l;
  boat.vx = -n * u2 - c * l2;
  boat.vz = -c * u2 + n * l2;
}

// A pose is allowed if it does not ground, or grounds no worse than the present one. Without the
// second part a boat already aground would be stopped even while backing off; the tiny allowance
// absorbs rounding.
bool fits(double g, double g0) { return g <= 0.0 || g <= g0 + 1e-9; }

// Step 4: the move, slid along the shore where the predicted pose grounds further. Returns the impact.
double shore(const ground::WorldAccess& world, Boat& boat) {
  const double before = std::hypot(boat.vx, boat.vz);
  const double g0 = hull_grounding(world, {boat.x, boat.y, boat.z, boat.heading});
  const double heading = boat.heading + boat.turn_rate * kTickSeconds;
  const HullPose predicted{boat.x + boat.vx * kTickSeconds, boat.y, boat.z + boat.vz * kTickSeconds, heading};
  double taken_x = predicted.x;
  double taken_z = predicted.z;
  double taken_heading = heading;
  double impact = 0.0;
  // Three fallbacks are tried in turn: slide along the shore, stay in place but turn, and finally
  // stay with the old heading, which needs no test as its grounding is `g0`.
  if (!fits(hull_grounding(world, predicted), g0)) {
    // The contact: the hull point with the least water over the ground (-1 where there is none).
    double least = std::numeric_limits<double>::infinity();
    Xz contact{0.0, 0.0};
    const Facing f = facing(heading);
    for (const Offset& o : kHull) {
      const Xz p = at(predicted.x, predicted.z, f, o);
      const std::optional<double> level = water_level(world, p.x, p.z);
      const double depth = level ? *level - world.height_at(p.x, p.z) : -1.0;
      if (depth < least) {
        least = depth;
        contact = p;
      }
    }
    // The height gradient at the contact points uphill, into the shore. On flat ground it has no
    // direction, and the line from the boat's centre to the contact serves instead.
    double nx = world.height_at(contact.x + 0.5, contact.z) - world.height_at(contact.x - 0.5, contact.z);
    double nz = world.height_at(contact.x, contact.z + 0.5) - world.height_at(contact.x, contact.z - 0.5);
    const double squared = nx * nx + nz * nz;
    if (squared > 1e-12) {
      const double length = std::sqrt(squared);
      nx /= length;
      nz /= length;
    } else {
      nx = contact.x - predicted.x;
      nz = contact.z - predicted.z;
      const double scale = 1.0 / std::hypot(nx, nz);
      if (std::isfinite(scale) && scale > 0.0) {
        nx *= scale;
        nz *= scale;
      } else {
        nx = nz = 0.0;
      }
    }
    const double into = ov_base::max_num(0.0, nx * boat.vx + nz * boat.vz);
    const double slide_x = boat.vx - nx * into;
    const double slide_z = boat.vz - nz * into;
    double after = 0.0;
    if (fits(hull_grounding(world, {boat.x + slide_x * kTickSeconds, boat.y, boat.z + slide_z * kTickSeconds, heading}), g0)) {
      taken_x = boat.x + slide_x * kTickSeconds;
      taken_z = boat.z + slide_z * kTickSeconds;
      boat.vx = slide_x;
      boat.vz = slide_z;
      after = std::hypot(slide_x, slide_z);
    } else if (fits(hull_grounding(world, {boat.x, boat.y, boat.z, heading}), g0)) {
      taken_x = boat.x;
      taken_z = boat.z;
      boat.vx = boat.vz = 0.0;
    } else {
      taken_x = boat.x;
      taken_z = boat.z;
      taken_heading = boat.heading;
      boat.vx = boat.vz = 0.0;
      boat.turn_rate = 0.0;
    }
    // A boat at speed 0.5 with 0.4 of it into the shore slides on at 0.3: it lost 0.2, so the
    // impact is 0.4. Stopped dead, it lost the whole 0.5, and that is the impact.
    impact = ov_base::min_num(before, ov_base::max_num(into, before - after));
  }
  boat.x = taken_x;
  boat.z = taken_z;
  boat.heading = ov_base::wrap_angle(taken_heading);
  return impact;
}

// Step 5: floating on the water and the waves, tilting with them.
void float_on(const ground::WorldAccess& world, const ov_world::waves::WaveState& waves, Boat& boat) {
  std::array<double, 4> h{};
  const Facing f = facing(boat.heading);
  for (std::size_t i = 0; i < kFloat.size(); ++i) {
    const Xz p = at(boat.x, boat.z, f, kFloat[i]);
    const double g = world.height_at(p.x, p.z);
    // The height `boat.y` would have with the keel on the ground here. In still water 0.1 deep
    // this is 0.1549 above the surface, so the ground carries the boat, not the water.
    h[i] = g + kKeel;
    if (const std::optional<double> level = water_level(world, p.x, p.z)) {
      h[i] = ov_base::max_num(h[i], *level + ov_world::waves::wave_at(waves, p.x, p.z, *level, *level - g));
    }
  }
  const double pitch = ov_base::clamp(ov_base::atan2(h[0] - h[1], 3.48), -0.3, 0.3);
  const double roll = ov_base::clamp(ov_base::atan2(h[2] - h[3], 1.1666), -0.3, 0.3);
  const double height = (h[0] + h[1] + h[2] + h[3]) / 4.0;
  // Damped springs pull height, pitch and roll toward their targets. The rate is updated first and
  // the pose moves by the new rate, which keeps the step steadier than the other order would.
  boat.vy += kTickSeconds * (-8.4 * boat.vy + 36.0 * (height - boat.y));
  boat.y += kTickSeconds * boat.vy;
  boat.pitch_rate += kTickSeconds * (-7.7 * boat.pitch_rate + 30.0 * (pitch - boat.pitch));
  boat.roll_rate += kTickSeconds * (-5.4 * boat.roll_rate + 20.0 * (roll - boat.roll));
  boat.pitch = ov_base::clamp(boat.pitch + kTickSeconds * boat.pitch_rate, -0.3, 0.3);
  boat.roll = ov_base::clamp(boat.roll + kTickSeconds * boat.roll_rate, -0.3, 0.3);
}

// Step 7: pushed out of solids. Returns the largest closing speed against one.
double solids(const ground::WorldAccess& world, const ground::OpenDoors& open_doors, Boat& boat,
              std::vector<ground::Solid>& list) {
  const double keel = boat.y - kKeel;
  const double gunwale = boat.y + kGunwale;
  double impact = 0.0;
  const Facing f = facing(boat.heading);  // pushes move the boat, never turn it
  for (const Offset& o : kCircles) {
    const Xz centre = at(boat.x, boat.z, f, o);
    world.solids_near(centre.x, centre.z, kCircle, list);
    for (const ground::Solid& solid : list) {
      if (collision::is_open_door(solid, open_doors)) continue;
      const double height = collision::solid_height(solid);
      if ((std::isfinite(height) && keel > solid.base + height) || solid.base > gunwale) continue;
      // Taken again for each solid, because a push from an earlier one may have moved the boat
      // since the query.
      const Xz now = at(boat.x, boat.z, f, o);
      double dx = now.x - solid.x;
      double dz = now.z - solid.z;
      const double d = std::hypot(dx, dz);
      const double reach = solid.radius + kCircle;
      // Written as a negation so that a NaN distance is skipped as well.
      if (!(d < reach)) continue;
      if (d > 1e-9) {
        dx /= d;
        dz /= d;
      } else {
        dx = ov_base::sin(boat.heading);
        dz = ov_base::cos(boat.heading);
      }
      boat.x += (reach - d) * dx;
      boat.z += (reach - d) * dz;
      const double closing = dx * boat.vx + dz * boat.vz;
      if (closing < 0.0) {
        boat.vx -= closing * dx;
        boat.vz -= closing * dz;
        impact = ov_base::max_num(impact, -closing);
      }
    }
  }
  return impact;
}

void boat_pair(events::Events& events, Boat& a, Boat& b) {
  if (std::fabs(a.y - b.y) > 1.0 || std::hypot(a.x - b.x, a.z - b.z) > kPairReach) return;
  double most = 0.0;
  const Facing fa = facing(a.heading);  // the pushes move the boats, never turn them
  const Facing fb = facing(b.heading);
  for (const Offset& oa : kCircles) {
    for (const Offset& ob : kCircles) {
      const Xz ca = at(a.x, a.z, fa, oa);
      const Xz cb = at(b.x, b.z, fb, ob);
      double dx = ca.x - cb.x;
      double dz = ca.z - cb.z;
      const double d = std::hypot(dx, dz);
      if (!(d < 2.0 * kCircle)) continue;
      if (d > 1e-9) {
        dx /= d;
        dz /= d;
      } else {
        dx = 1.0;
        dz = 0.0;
      }
      // Both boats give way by half: circles with centres 1.0 apart overlap by 0.4, so each boat
      // moves 0.2.
      const double push = (2.0 * kCircle - d) / 2.0;
      a.x += push * dx;
      a.z += push * dz;
      b.x -= push * dx;
      b.z -= push * dz;
      const double closing = dx * (b.vx - a.vx) + dz * (b.vz - a.vz);
      if (closing > 0.0) {
        // Sharing the closing speed leaves both boats equally fast along the line and keeps their
        // summed velocity. A boat at rest met at speed 1 ends, like the other, at 0.5.
        a.vx += dx * closing / 2.0;
        a.vz += dz * closing / 2.0;
        b.vx -= dx * closing / 2.0;
        b.vz -= dz * closing / 2.0;
        most = ov_base::max_num(most, closing);
      }
    }
  }
  if (most > kBumpLimit) {
    events::send(events, BoatBump{.x = (a.x + b.x) / 2.0, .y = a.y, .z = (a.z + b.z) / 2.0, .strength = most,
                                  .boat = a.number});
  }
}

// Every active boat's hull circles, where they stand for the pushes, and the box around them. The boats hold
// still while the bodies are pushed, so the centres are the ones `at` gives every time.
void take_hulls(const boating::Boats& boats, BoatScratch& scratch) {
  scratch.hulls.clear();
  HullReach& all = scratch.all_hulls;
  all = HullReach{};
  for (const std::uint32_t index : scratch.active) {
    const Boat& boat = boats.list[index];
    HullReach hull;
    const Facing f = facing(boat.heading);
    for (std::size_t k = 0; k < kCircles.size(); ++k) {
      const Xz c = at(boat.x, boat.z, f, kCircles[k]);
      hull.centres[k] = {c.x, c.z};
      hull.min_x = ov_base::min_num(hull.min_x, c.x);
      hull.max_x = ov_base::max_num(hull.max_x, c.x);
      hull.min_z = ov_base::min_num(hull.min_z, c.z);
      hull.max_z = ov_base::max_num(hull.max_z, c.z);
    }
    all.min_x = ov_base::min_num(all.min_x, hull.min_x);
    all.max_x = ov_base::max_num(all.max_x, hull.max_x);
    all.min_z = ov_base::min_num(all.min_z, hull.min_z);
    all.max_z = ov_base::max_num(all.max_z, hull.max_z);
    scratch.hulls.push_back(hull);
  }
}

// Whether a body of `reach` at (x, z) lies clear of every circle of the box: farther than its reach on one axis,
// with a millimetre to spare for the rounding of the distance, so no circle could have pushed it. A NaN
// position or reach is never clear.
bool clear_of(const HullReach& hull, double x, double z, double reach) {
  constexpr double kSpare = 1e-3;
  const double r = reach + kSpare;
  return x < hull.min_x - r || x > hull.max_x + r || z < hull.min_z - r || z > hull.max_z + r;
}

void push_bodies(const ids::Ids& ids, const boating::Boats& boats, const BoatBodies& bodies,
                 BoatScratch& scratch) {
  if (scratch.active.empty()) return;
  take_hulls(boats, scratch);
  // A body is pushed by boats and not by other bodies, so the order of the map does not affect
  // where it ends.
  for (const auto& [id, entity] : ids.map) {
    auto item = bodies.get(entity);
    if (!item) continue;
    auto [body, aboard, rider] = *item;
    if ((aboard != nullptr && aboard->aboard != 0) || (rider != nullptr && rider->horse != 0)) continue;
    // The cuts skip only boats none of whose circles the body reaches; a push moves the body, so every boat
    // is judged where the body stands when its turn comes.
    if (clear_of(scratch.all_hulls, body.x, body.z, body.radius + kCircle)) continue;
    for (std::size_t a = 0; a < scratch.active.size(); ++a) {
      const Boat& boat = boats.list[scratch.active[a]];
      if (body.y > boat.y + kGunwale || body.y + 1.5 < boat.y - kKeel) continue;
      const HullReach& hull = scratch.hulls[a];
      if (clear_of(hull, body.x, body.z, body.radius + kCircle)) continue;
      for (const std::array<double, 2>& c : hull.centres) {
        double dx = body.x - c[0];
        double dz = body.z - c[1];
        const double d = std::hypot(dx, dz);
        const double reach = body.radius + kCircle;
        if (!(d < reach)) continue;
        if (d > 1e-9) {
          dx /= d;
          dz /= d;
        } else {
          dx = -ov_base::cos(boat.heading);
          dz = ov_base::sin(boat.heading);
        }
        // The boat gives no ground and loses no speed here; the body takes the whole push.
        body.x += (reach - d) * dx;
        body.z += (reach - d) * dz;
        const double along = dx * body.vx + dz * body.vz;
        if (along < 0.0) {
          body.vx -= along * dx;
          body.vz -= along * dz;
        }
      }
    }
  }
}

}  // namespace

// Points are summed so that a deep one cannot make up for a shallow one. With ground 0.1 under the
// water a side point adds 0.3049 - 0.1 = 0.2049, while the bow on a gentle beach adds 0, so a boat
// can run its nose ashore.
double hull_grounding(const ground::WorldAccess& world, const HullPose& pose) {
  double sum = 0.0;
  const Facing f = facing(pose.heading);
  for (std::size_t i = 0; i < kHull.size(); ++i) {
    const Xz p = at(pose.x, pose.z, f, kHull[i]);
    const double g = world.height_at(p.x, p.z);
    const double r = water_level(world, p.x, p.z).value_or(pose.y);
    const bool fore = i == 0 || i == 2 || i == 3;
    const double margin = fore && gentle(world, p.x, p.z) ? 0.0 : kMargin;
    sum += ov_base::max_num(0.0, g - r + margin);
  }
  return sum;
}

void move_all_boats(const ground::WorldAccess& world, const ground::OpenDoors& open_doors, const ids::Ids& ids,
                    const boating::WaterWaves& waves, boating::Boats& boats, events::Events& events,
                    const BoatBodies& bodies, BoatScratch& scratch) {
  const ov_world::waves::WaveState wave_state = boating::wave_state(waves, scratch.lakes);
  scratch.active.clear();
  for (std::uint32_t i = 0; i < boats.list.size(); ++i) {
    Boat& boat = boats.list[i];
    if (!loaded(world, boat)) continue;
    scratch.active.push_back(i);
    const Oars oars = row(boat);
    water_forces(boat, oars);
    const double shore_impact = shore(world, boat);
    float_on(world, wave_state, boat);
    // Slight backing can start a stroke in `row` and still raise no event: a stroke of -0.06
    // passes the dead zone there, but as a lever it is -0.06 * 0.75 = -0.045.
    const bool stroke = oars.stroke_starts && (std::fabs(oars.left) > kDeadZone || std::fabs(oars.right) > kDeadZone);
    const double solid_impact = solids(world, open_doors, boat, scratch.solids);
    if (stroke) {
      events::send(events, OarStroke{.x = boat.x, .y = boat.y, .z = boat.z, .speed = std::hypot(boat.vx, boat.vz),
                                     .boat = boat.number});
    }
    const double impact = ov_base::max_num(solid_impact, shore_impact);
    if (impact > kBumpLimit) {
      // The bump is placed at the bow even when the stern or a side struck.
      const Xz bow = at(boat.x, boat.z, facing(boat.heading), {0.0, kBow});
      events::send(events, BoatBump{.x = bow.x, .y = boat.y, .z = bow.z, .strength = impact, .boat = boat.number});
    }
  }
  // Waits until the active boats have all made their own moves; `j` begins after `i`, so a pair is
  // handled once.
  for (std::size_t i = 0; i < scratch.active.size(); ++i) {
    for (std::size_t j = i + 1; j < scratch.active.size(); ++j) {
      boat_pair(events, boats.list[scratch.active[i]], boats.list[scratch.active[j]]);
    }
  }
  push_bodies(ids, boats, bodies, scratch);
}

void move_boats(ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<ground::OpenDoors> open_doors,
                ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<boating::WaterWaves> waves,
                ov_ecs::ResMut<boating::Boats> boats, ov_ecs::ResMut<events::Events> events, BoatBodies bodies,
                ov_ecs::Local<BoatScratch> scratch) {
  // The scratch lives between runs, so its lists can keep their storage, and `move_all_boats`
  // clears `active` itself.
  move_all_boats(**ground, *open_doors, *ids, *waves, *boats, *events, bodies, *scratch);
}

}  // namespace ov_sim::systems::boats
