// The shared numbers of ridden and loose horses: gait speeds, turn limits, wading, the shown gait and the
// side-step. Private to `systems::horse`.
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/tick.hpp"
#include "ov_sim/tuning.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace ov_sim::systems::horse::internal {

using ov_base::kPi;

// Whether g is a gait: -1 (backing) to 4 (gallop).
inline bool known_gait(int gait) { return gait >= -1 && gait <= 4; }

// The target speed v(g) of gait g (-1..4); any other gait is a broken invariant.
inline double gait_speed(const Tuning& tuning, int gait) {
  if (gait < -1 || gait > 4) ov_base::fatal("a horse's gait is {}, outside -1..4", gait);
  return tuning.gait_speed[static_cast<std::size_t>(gait + 1)];
}

// The acceleration limit a(g) of gait g (-1..4).
inline double gait_accel(const Tuning& tuning, int gait) {
  if (gait < -1 || gait > 4) ov_base::fatal("a horse's gait is {}, outside -1..4", gait);
  return tuning.gait_accel[static_cast<std::size_t>(gait + 1)];
}

// The turn limit m(s) at absolute speed s: the gaits' turn rates joined by straight lines.
inline double turn_limit(const Tuning& tuning, double s) {
  if (s >= gait_speed(tuning, 4)) return tuning.gait_turn_rate[4];
  for (int k = 1; k <= 4; ++k) {
    const double hi = gait_speed(tuning, k);
    if (s <= hi) {
      const double lo = gait_speed(tuning, k - 1);
      const double t0 = tuning.gait_turn_rate[static_cast<std::size_t>(k - 1)];
      const double t1 = tuning.gait_turn_rate[static_cast<std::size_t>(k)];
      return t0 + (s - lo) * (t1 - t0) / (hi - lo);
    }
  }
  return tuning.gait_turn_rate[4];  // a NaN speed
}

// The wading factor w of a footing: 1 in shallow water, `horse_wade_factor` at full wading depth.
inline double wade_factor(const Tuning& tuning, const collision::Footing& footing) {
  const double q =
      ov_base::clamp((footing.water_depth - tuning.wade_start) / (tuning.wade_full - tuning.wade_start), 0.0, 1.0);
  return 1.0 - q * q * (3.0 - 2.0 * q) * (1.0 - tuning.horse_wade_factor);
}

// The mud factor r of a footing.
inline double mud_factor(const Tuning& tuning, const collision::Footing& footing) {
  return footing.in_mud ? tuning.horse_footing_factor : 1.0;
}

// The gait shown for a speed: the gaits meet halfway between their speeds.
inline std::int8_t shown_gait(const Tuning& tuning, double speed) {
  if (speed < -0.2) return -1;
  if (speed < 0.2) return 0;
  for (int g = 1; g <= 3; ++g) {
    if (speed < (gait_speed(tuning, g) + gait_speed(tuning, g + 1)) / 2.0) return static_cast<std::int8_t>(g);
  }
  return 4;
}

// The side-step speed, m/s.
inline double sidestep_speed(const Tuning& tuning) { return tuning.sidestep_distance / tuning.sidestep_time; }

// One tick of the side-step, once the body's velocity along its heading is set (`h` is the heading's sine and
// cosine): while the step runs the horse is pushed sideways at the side-step speed, and its timer counts down
// through the step and the rest after it, to -sidestep_cooldown. Ridden and loose horses step alike.
inline void side_step(const Tuning& tuning, const ov_base::SinCos& h, ::ov_sim::riding::Horse& horse,
                      components::Body& body) {
  if (horse.sidestep_timer > 0.0) {
    const double push = horse.sidestep_side * sidestep_speed(tuning);
    body.vx += h.cos * push;
    body.vz -= h.sin * push;
  }
  horse.sidestep_timer = ov_base::max_num(horse.sidestep_timer - kTickSeconds, -tuning.sidestep_cooldown);
}

}  // namespace ov_sim::systems::horse::internal
