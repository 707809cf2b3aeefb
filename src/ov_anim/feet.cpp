/*
 * Moves a pair of feet under a body that is steered from outside. plant_foot sets both feet down
 * at rest; place_feet, called once per step with the new body position, smooths the motion,
 * derives the gait from it and then lets each foot stand, swing or land; foot_pose turns the
 * result into an ankle position and orientation. All state lives in Feet and carries over between
 * calls, so each step depends on the one before. Without a ground query the body's own height
 * serves as flat ground.
 */
#include "ov_anim/feet.hpp"

#include "ov_base/math.hpp"

#include <algorithm>
#include <cmath>

namespace ov_anim::feet {

namespace {

constexpr float kPi32 = static_cast<float>(ov_base::kPi);
constexpr float kTwoPi32 = static_cast<float>(ov_base::kTwoPi);

// 1 − e^(−dt/tau): the share of the way a smoothed value moves in one step.
float follow(float dt, float tau) { return 1.0f - static_cast<float>(ov_base::exp(static_cast<double>(-dt / tau))); }
float smooth(float u) { return smoothstep01(std::clamp(u, 0.0f, 1.0f)); }
float wrap_angle(float a) {
  if (!std::isfinite(a)) return 0.0f;
  return a - kTwoPi32 * std::floor((a + kPi32) / kTwoPi32);
}
float height(const GroundQuery* ground, float x, float z, float fallback) {
  return ground != nullptr ? ground->height_at(x, z) : fallback;
}
// Takes the slope from height samples 0.1 apart on each axis. A slope above 0.85 is read as a step
// edge and counted as flat, so a foot near a stair doesn't tilt against it: a rise of 0.2 between
// the samples would be a slope of 2.
Vec3 ground_normal(const GroundQuery& g, float x, float z) {
  float gx = (g.height_at(x + 0.05f, z) - g.height_at(x - 0.05f, z)) / 0.1f;
  float gz = (g.height_at(x, z + 0.05f) - g.height_at(x, z - 0.05f)) / 0.1f;
  if (std::fabs(gx) > 0.85f) gx = 0.0f;
  if (std::fabs(gz) > 0.85f) gz = 0.0f;
  return normalize_or_zero({-gx, 1.0f, -gz});
}
// Foot 0 stands on the left and foot 1 on the right, seen along the heading; heading 0 faces −z.
float side_of(std::size_t i) { return i == 0 ? -1.0f : 1.0f; }
float body_scale(const Feet& f) { return f.leg_length / 0.85f; }

}  // namespace

// Ignores ground more than 0.6 above or below the reference, such as another floor: with a
// reference of 2.0, a height of 2.5 is kept and 2.7 gives 2.0. A NaN height fails the comparison
// and gives the reference too.
float NearGround::height_at(float x, float z) const {
  if (inner == nullptr) return reference;
  const float h = inner->height_at(x, z);
  return std::fabs(h - reference) <= 0.6f ? h : reference;
}

// Derives orientation and ankle from position, normal, yaw and pitch, so it has to run after any
// change to those. A zero normal gives no tilt.
void foot_pose(Feet& f, std::size_t i) {
  Foot& foot = f.feet[i];
  const Vec3 up{0, 1, 0};
  const float d = dot(up, foot.normal);
  Quat tilt{0, 0, 0, 1};
  // For a normal pointing straight down, both the cross product and w below approach 0 and
  // normalising would divide by zero, so a fixed half turn is used.
  if (d < -0.999999f) {
    tilt = quat_from_axis_angle({0, 0, -1}, kPi32);
  } else {
    const Vec3 c = cross(up, foot.normal);
    const float w = 1.0f + d;
    const float n = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z + w * w);
    tilt = {c.x / n, c.y / n, c.z / n, w / n};
  }
  const Quat yaw = quat_from_axis_angle(up, foot.yaw);
  const Quat pitch = quat_from_axis_angle({1, 0, 0}, foot.pitch);
  const Quat turned = tilt * yaw;
  foot.orientation = turned * pitch;
  // A negative pitch raises the heel and turns about the toe; otherwise the foot turns about the
  // heel. Going to the pivot unpitched and back pitched keeps that point on the ground. At pitch 0
  // the two steps cancel, leaving the ankle height along the normal.
  const float pivot = foot.pitch < 0.0f ? -f.toe_length : f.heel_length;
  foot.ankle = foot.position + rotate(turned, {0, 0, pivot}) + rotate(foot.orientation, {0, f.ankle_height, -pivot});
}

void plant_foot(Feet& f, float x, float y, float z, float heading, const GroundQuery* ground) {
  f.previous_position = {x, y, z};
  f.previous_heading = heading;
  f.placed = 1;
  f.moving = 0;
  f.speed = f.slow_speed = f.forward_speed = f.forward_acceleration = f.yaw_rate = f.slope = 0.0f;
  f.velocity = {0, 0};
  const float sh = sin_f32(heading), ch = cos_f32(heading);
  f.direction = {-sh, -ch};
  const float g = f.half_width * 1.05f * f.width_scale;
  for (std::size_t i = 0; i < 2; ++i) {
    Foot& foot = f.feet[i];
    const float side = side_of(i);
    const float fx = x + side * g * ch;
    const float fz = z - side * g * sh;
    foot.position = {fx, height(ground, fx, fz, y), fz};
    foot.normal = ground != nullptr ? ground_normal(*ground, fx, fz) : Vec3{0, 1, 0};
    foot.yaw = heading - side * f.toe_out;
    foot.planted = 1;
    foot.pitch = 0.0f;
    foot.progress = 0.0f;
    // Counts as long planted, so a corrective step may start at once and no pitch from an earlier
    // landing is still held.
    foot.planted_time = 10.0f;
    foot.contact = 1.0f;
    foot.swing = 0.0f;
    foot.target_position = foot.position;
    foot.target_yaw = foot.yaw;
    foot_pose(f, i);
  }
}

void place_feet(Feet& f, float dt, float x, float y, float z, float heading, const GroundQuery* ground, bool probe) {
  // Written as a negation so that a NaN dt is turned away along with zero and negative ones; dt is
  // a divisor below.
  if (!(dt > 0.0f)) return;
  if (f.placed == 0) plant_foot(f, x, y, z, heading, ground);
  // Takes the new body position as the starting point without moving the feet, so the jump since
  // the last call isn't read as speed.
  if (f.reset != 0) {
    f.previous_position = {x, y, z};
    f.previous_heading = heading;
    f.reset = 0;
  }
  const float s = body_scale(f);
  const float dx = x - f.previous_position.x, dz = z - f.previous_position.z;
  const float dist = std::sqrt(dx * dx + dz * dz);
  // A move faster than 20 units per second is treated as a jump, and the feet are set down afresh.
  // Steps shorter than 1/30 use that time, so the limit never drops below about 0.67. The negated
  // test also catches a NaN distance.
  if (!(dist <= 20.0f * std::max(dt, 1.0f / 30.0f))) {
    plant_foot(f, x, y, z, heading, ground);
    return;
  }
  // Body motion, smoothed.
  const float kv = follow(dt, 0.05f);
  f.velocity[0] += (dx / dt - f.velocity[0]) * kv;
  f.velocity[1] += (dz / dt - f.velocity[1]) * kv;
  f.speed = std::sqrt(f.velocity[0] * f.velocity[0] + f.velocity[1] * f.velocity[1]);
  f.slow_speed += (f.speed - f.slow_speed) * follow(dt, 0.18f);
  f.yaw_rate += (wrap_angle(heading - f.previous_heading) / dt - f.yaw_rate) * follow(dt, 0.08f);
  const float sh = sin_f32(heading), ch = cos_f32(heading);
  const float fx = -sh, fz = -ch;
  const float forward_speed = f.velocity[0] * fx + f.velocity[1] * fz;
  // At very low speed the direction of the velocity is mostly noise, so the facing is used
  // instead.
  if (f.speed > 0.08f) {
    f.direction = {f.velocity[0] / f.speed, f.velocity[1] / f.speed};
  } else {
    f.direction = {fx, fz};
  }
  f.forwardness += (f.direction[0] * fx + f.direction[1] * fz - f.forwardness) * follow(dt, 0.15f);
  // Needs the forward speed of the previous step, so that member is overwritten only afterwards.
  f.forward_acceleration += ((forward_speed - f.forward_speed) / dt - f.forward_acceleration) * follow(dt, 0.12f);
  f.forward_speed = forward_speed;
  // Hardly any horizontal movement would make the rise per distance meaningless or divide by zero,
  // so the slope fades out instead.
  if (dist <= 1e-5f) {
    f.slope *= static_cast<float>(ov_base::exp(static_cast<double>(-2.0f * dt)));
  } else {
    f.slope += (std::clamp((y - f.previous_position.y) / dist, -0.8f, 0.8f) - f.slope) * follow(dt, 0.25f);
  }
  f.previous_position = {x, y, z};
  f.previous_heading = heading;

  // Gait.
  const float r = f.slow_speed / s;
  f.run = smooth(r - 2.3f);
  const float walk = std::clamp((r - 0.8f) / 1.4f, 0.0f, 1.0f);
  // The share of a cycle a foot spends on the ground: 0.64 at a slow walk, 0.52 at a brisk one and
  // 0.32 at a full run. Below 0.5 the two stances no longer overlap, which leaves moments with
  // both feet in the air.
  f.stance_fraction = (0.64f - 0.12f * walk) + (0.32f - (0.64f - 0.12f * walk)) * f.run;
  const float base_lift = 0.07f + 0.025f * std::min(r, 2.0f);
  f.stride = (0.62f + 0.38f * std::max(f.forwardness, 0.0f)) * (0.64f + 0.4f * std::min(r, 6.0f)) * s * f.stride_scale /
             (1.0f + 1.3f * std::fabs(f.slope));
  const float run = f.run;
  const float sf = f.stance_fraction;

  f.feet[0].landed = f.feet[1].landed = 0;
  const Vec3 body{x, y, z};
  const auto along = [&](Vec3 p) { return (p.x - x) * f.direction[0] + (p.z - z) * f.direction[1]; };
  // Starting above 0.35 and stopping below 0.16 keeps a speed near one limit from switching the
  // gait on and off.
  if (f.moving == 0 && f.speed > 0.35f) {
    f.moving = 1;
    std::uint8_t lead = f.lead;
    if (f.feet[0].planted == 0) {
      lead = 0;
    } else if (f.feet[1].planted != 0) {
      const float a0 = along(f.feet[0].position), a1 = along(f.feet[1].position);
      // With both feet down, the one trailing by more than 0.04 steps first; closer than that, the
      // earlier lead stays.
      if (a0 < a1 - 0.04f) lead = 0;
      if (a1 < a0 - 0.04f) lead = 1;
    }
    f.lead = lead;
    Foot& l = f.feet[lead];
    const float p = l.planted == 0 ? l.progress : 0.0f;
    // Puts the lead foot 0.27 of a cycle before its landing, whichever foot it is. From standing
    // its cycle reads 0.73, inside the lift-off window of 0.64 to 0.856 at a slow walk.
    f.phase = std::floor(f.phase) + 1.0 - 0.27 * (1.0 - static_cast<double>(p)) + (lead == 1 ? 0.5 : 0.0);
    if (l.planted == 0) l.rate = (1.0f - p) / (0.27f * (1.0f - p));
  } else if (f.moving != 0 && f.speed < 0.16f) {
    f.moving = 0;
  }
  if (f.moving != 0) {
    // The phase advances with distance rather than time, which ties the steps to the ground
    // covered. Dropping 1024 whole cycles leaves both feet's fractions unchanged.
    f.phase += static_cast<double>(dist / f.stride);
    if (f.phase > 1024.0) f.phase -= 1024.0;
  }
  // How far ahead of the body a foot lands. Walking, with s = 1, a stance fraction of 0.6 and a
  // stride of 1.2, it is 0.36 − 0.07 = 0.29; running blends it towards 0.35 of the stance travel.
  float q = std::min(sf * f.stride * 0.5f - 0.07f * s, 0.32f * s);
  q = q + (0.35f * sf * f.stride - q) * run;

  const Vec3 right{ch, 0, -sh};
  const Vec3 facing{fx, 0, fz};
  const Vec3 dir{f.direction[0], 0, f.direction[1]};
  const Vec3 vel{f.velocity[0], 0, f.velocity[1]};
  const float g = f.half_width * 1.05f * f.width_scale;
  const auto home = [&](std::size_t i) {
    return body + right * (side_of(i) * g) + facing * (s * (i == f.lead ? 0.03f : -0.03f));
  };
  const auto errors = [&](std::size_t i) {
    const Vec3 h = home(i);
    const float ex = f.feet[i].position.x - h.x, ez = f.feet[i].position.z - h.z;
    return std::pair<float, float>{std::sqrt(ex * ex + ez * ez),
                                   std::fabs(wrap_angle(f.feet[i].yaw - (heading - side_of(i) * f.toe_out)))};
  };

  for (std::size_t i = 0; i < 2; ++i) {
    Foot& foot = f.feet[i];
    const Foot& other = f.feet[1 - i];
    const float side = side_of(i);
    foot.planted_time += dt;
    if (foot.planted != 0 && f.moving == 0) {
      if (other.planted != 0 && other.planted_time > 0.1f) {
        const auto [d, yaw_error] = errors(i);
        const auto [od, oyaw] = errors(1 - i);
        // While standing, a foot steps once it is too far from its home or too much turned, the
        // worse foot first. On a tie foot 0 goes, and foot 1 then waits until foot 0 has been down
        // for 0.1 seconds.
        if ((d > 0.13f * s || yaw_error > 0.45f) && !(0.3f * yaw_error + d < 0.3f * oyaw + od)) {
          foot.planted = 0;
          foot.progress = 0.0f;
          foot.rate = 1.0f;
          foot.duration = 0.26f + 0.35f * std::min(d, 0.5f) + 0.08f * std::min(yaw_error, 1.0f);
          foot.lift = (0.035f + 0.12f * std::min(d, 0.5f)) * s * f.lift_scale;
          foot.start_position = foot.target_position = foot.position;
          foot.start_yaw = foot.target_yaw = foot.yaw;
          foot.start_pitch = foot.pitch;
          foot.start_normal = foot.normal;
        }
      }
    } else if (foot.planted != 0) {
      double cycle = f.phase + 0.5 * static_cast<double>(i);
      float c = static_cast<float>(cycle - std::floor(cycle));
      const float trail = -along(foot.position);
      // Lift-off is allowed in the first 60 % of the swing part; a foot later than that would have
      // too little time and waits for the next cycle.
      bool lift_off = c >= sf && c < sf + 0.6f * (1.0f - sf);
      // A foot lands q ahead and the body travels sf × stride over it, so it should leave the
      // ground sf × stride − q behind. One that trails further by 0.12 × s lifts early.
      const bool trailing = c < sf && trail > 0.12f * s + (sf * f.stride - q);
      if ((run > 0.5f || other.planted != 0) && (lift_off || trailing)) {
        if (!lift_off) {
          // Moves the shared phase on to this foot's lift-off, so both feet stay half a cycle
          // apart.
          f.phase += static_cast<double>(sf - c);
          c = sf;
        }
        foot.planted = 0;
        foot.progress = 0.0f;
        // Sized so that progress reaches 1 when the foot's cycle comes round to 0; lifting at 0.64
        // gives 1 / 0.36, about 2.8. The lower limit caps the rate for a late lift.
        foot.rate = 1.0f / std::max(1.0f - c, 0.12f);
        foot.duration = 0.3f;
        foot.lift = (base_lift + (0.3f - base_lift) * run) * s * f.lift_scale;
        foot.start_position = foot.target_position = foot.position;
        foot.start_yaw = foot.target_yaw = foot.yaw;
        foot.start_pitch = foot.pitch;
        foot.start_normal = foot.normal;
      }
    }

    if (foot.planted == 0) {
      Vec3 wanted;
      float wanted_yaw;
      if (f.moving == 0) {
        foot.progress += dt / foot.duration;
        const float remaining = (1.0f - foot.progress) * foot.duration;
        wanted = home(i) + vel * remaining;
        wanted_yaw = heading - side * f.toe_out;
      } else {
        foot.progress += dist / f.stride * foot.rate;
        // Converts the cycles still to swing into time, so the target lies where the body will be
        // at landing. The speed floor keeps this bounded as the body slows.
        const float remaining = (1.0f - foot.progress) / foot.rate * f.stride / std::max(f.speed, 0.3f);
        const float g2 = f.half_width * (1.05f - 0.45f * run) * f.width_scale;
        wanted = body + right * (side * g2) + dir * q + vel * remaining;
        wanted_yaw = heading - side * f.toe_out * (1.0f - run);
      }
      if (probe && ground != nullptr) {
        const Vec3 forward{-sin_f32(wanted_yaw), 0, -cos_f32(wanted_yaw)};
        const float toe = f.toe_length + 0.03f, heel = f.heel_length + 0.03f;
        // Tries the wanted spot first, then shifts along the foot, and takes the first where
        // neither toe nor heel hangs over an edge or meets a step. If every shift is rejected, the
        // wanted spot stays.
        for (const float shift : {0.0f, 0.07f, -0.07f, 0.14f, -0.14f, 0.21f}) {
          const Vec3 spot = wanted + forward * shift;
          const float centre = ground->height_at(spot.x, spot.z);
          const Vec3 t = spot + forward * toe, h = spot - forward * heel;
          const bool rejected = std::fabs(ground->height_at(t.x, t.z) - centre) >= 0.8f * toe ||
                                std::fabs(ground->height_at(h.x, h.z) - centre) >= 0.8f * heel + 0.01f;
          if (!rejected) {
            wanted = spot;
            break;
          }
        }
      }
      // The target is taken over directly at the start of a swing, then followed with a delay that
      // shrinks towards landing, so late changes of course still count.
      const float k = foot.progress < 0.02f ? 1.0f : follow(dt, 0.06f * std::max(1.0f - foot.progress, 0.0f) + 0.004f);
      foot.target_position.x += (wanted.x - foot.target_position.x) * k;
      foot.target_position.z += (wanted.z - foot.target_position.z) * k;
      foot.target_yaw += wrap_angle(wanted_yaw - foot.target_yaw) * k;
      foot.target_position.y = height(ground, foot.target_position.x, foot.target_position.z, y);
      const float landing_pitch =
          f.moving != 0 && f.no_roll == 0
              ? std::max(f.forwardness, 0.0f) * (0.3f - 0.26f * run) * std::clamp(f.speed / 1.2f, 0.0f, 1.0f)
              : 0.0f;
      if (foot.progress >= 1.0f) {
        foot.position = foot.target_position;
        foot.yaw = foot.target_yaw;
        foot.planted = 1;
        foot.landed = 1;
        foot.progress = 0.0f;
        foot.planted_time = 0.0f;
        foot.pitch = foot.landing_pitch = landing_pitch;
        foot.normal =
            probe && ground != nullptr ? ground_normal(*ground, foot.position.x, foot.position.z) : Vec3{0, 1, 0};
      } else {
        const float p = foot.progress;
        const auto e =
            static_cast<float>(ov_base::pow(static_cast<double>(smooth(p)), static_cast<double>(1.0f + 0.6f * run)));
        foot.position.x = foot.start_position.x + (foot.target_position.x - foot.start_position.x) * e;
        foot.position.z = foot.start_position.z + (foot.target_position.z - foot.start_position.z) * e;
        foot.yaw = foot.start_yaw + wrap_angle(foot.target_yaw - foot.start_yaw) * e;
        const float dy = foot.target_position.y - foot.start_position.y;
        // Going up, the foot gains its height by 0.59 of the swing; going down, it waits until
        // 0.41. Both keep it clear of the step's edge.
        const float vertical = std::fabs(dy) <= 0.02f ? e : dy > 0.0f ? smooth(1.7f * p) : smooth(1.7f * (p - 0.41f));
        // The factor of p falls to exactly 1 at the end, so the arc starts and finishes at 0. The
        // peak comes near 0.43 when walking and 0.36 when running.
        const float arc = sin_f32(((1.3f + 0.3f * run) - (0.3f + 0.3f * run) * p) * p * kPi32);
        foot.position.y = foot.start_position.y + dy * vertical + foot.lift * arc;
        if (ground != nullptr) {
          const float floor = ground->height_at(foot.position.x, foot.position.z) + 0.015f * sin_f32(p * kPi32);
          foot.position.y = std::max(foot.position.y, floor);
        }
        foot.pitch = foot.start_pitch + (landing_pitch - foot.start_pitch) * smooth((p - 0.25f) / 0.75f);
        if (p > 0.5f && probe && ground != nullptr) {
          const Vec3 n = ground_normal(*ground, foot.target_position.x, foot.target_position.z);
          foot.normal = normalize_or_zero(lerp(foot.start_normal, n, 2.0f * (p - 0.5f)));
        } else {
          foot.normal = foot.start_normal;
        }
        foot.contact = std::max(1.0f - smooth(4.0f * p), smooth(2.0f * (p - 0.45f)));
        foot.swing = std::min(smooth(p / 0.1f), smooth((1.0f - p) / 0.1f));
      }
    }
    if (foot.planted != 0) {
      foot.contact = 1.0f;
      foot.swing = 0.0f;
      // After landing, the raised toe comes down evenly over 0.11 seconds. Once that is over, the
      // heel starts to lift as the foot falls more than 0.1 × s behind the body.
      const float held = std::max(1.0f - foot.planted_time / 0.11f, 0.0f) * foot.landing_pitch;
      if (held > 0.0f) {
        foot.pitch = held;
      } else {
        const float a = f.moving != 0 && f.no_roll == 0 ? std::clamp(f.speed / 0.8f, 0.0f, 1.0f) : 0.0f;
        const float b = std::clamp((-along(foot.position) - 0.1f * s) / (0.32f * s), 0.0f, 1.0f);
        const float roll = -std::max(f.forwardness, 0.0f) * a * smoothstep01(b) * (0.6f + 0.35f * run);
        foot.pitch += (roll - foot.pitch) * follow(dt, 0.05f);
      }
    }
    foot_pose(f, i);
  }
}

// Moves every stored world position by the same offset. The previous body position must move with
// the feet, or the next place_feet would read the shift as motion and might set the feet down
// afresh.
void shift_origin(Feet& f, Vec3 offset) {
  for (Foot& foot : f.feet) {
    foot.position = foot.position + offset;
    foot.start_position = foot.start_position + offset;
    foot.target_position = foot.target_position + offset;
    foot.ankle = foot.ankle + offset;
  }
  f.previous_position = f.previous_position + offset;
}

}  // namespace ov_anim::feet
