/*
 * Keeps four feet in step with a moving body. Each call measures the body's move since the last
 * one, smooths it into velocity and turn rate, and advances a shared cycle phase by distance
 * rather than time, so the feet keep pace at any speed. The loop then lifts the feet that are due
 * and carries the swinging ones toward a predicted touchdown. All state lives in the caller's
 * Feet, whose anchors, radius and reach must be filled in before the first call.
 */
#include "ov_anim/beast_feet.hpp"

#include "ov_anim/quadruped_math.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ov_anim::beast {

using quadruped::exp_f32;
using quadruped::height_or;
using quadruped::kPi;

Ground2 body_to_world(float x, float z, float heading, float ax, float az) {
  const float c = cos_f32(heading);
  const float s = sin_f32(heading);
  return {x + c * ax + s * az, z - s * ax + c * az};
}

// The cycle phase is left as it was. A planted_time of 9 lets a foot settle at once, since it is
// past the 0.12 s wait.
void replant_feet(Feet& feet, const FeetInput& input) {
  feet.placed = 1;
  feet.last_x = input.x;
  feet.last_z = input.z;
  feet.last_heading = input.heading;
  feet.speed = 0.0f;
  feet.velocity = {0.0f, 0.0f};
  feet.turn_rate = 0.0f;
  for (std::size_t j = 0; j < 4; ++j) {
    const Ground2 p = body_to_world(input.x, input.z, input.heading, feet.anchors[j].x, feet.anchors[j].z);
    FootState& foot = feet.feet[j];
    foot.position = {p.x, height_or(input.ground, p.x, p.z, input.y), p.z};
    foot.planted = 1;
    foot.landed = 0;
    foot.progress = 0.0f;
    foot.planted_time = 9.0f;
  }
}

void step_feet(Feet& feet, float dt, const FeetInput& input, const GaitParams& gait) {
  if (feet.placed == 0) replant_feet(feet, input);
  // Guards the divisions by dt and also catches NaN. The last position is not updated here, so a
  // move made during a zero-time call counts in the next step.
  if (!(dt > 0.0f)) return;
  const float dx = input.x - feet.last_x;
  const float dz = input.z - feet.last_z;
  const float d = std::hypot(dx, dz);
  // A body moved farther than a stride in one frame was put there, not walked; a move that is not finite
  // compares false and replants too.
  if (!(d <= 1.2f)) {
    replant_feet(feet, input);
    return;
  }
  const float kv = 1.0f - exp_f32(-dt / 0.05f);
  feet.velocity[0] += kv * (dx / dt - feet.velocity[0]);
  feet.velocity[1] += kv * (dz / dt - feet.velocity[1]);
  feet.speed = std::hypot(feet.velocity[0], feet.velocity[1]);
  const float dh = quadruped::wrap(input.heading - feet.last_heading);
  feet.turn_rate += (1.0f - exp_f32(-dt / 0.08f)) * (dh / dt - feet.turn_rate);
  feet.last_x = input.x;
  feet.last_z = input.z;
  feet.last_heading = input.heading;

  const float speed = feet.speed;
  const float turning_speed = std::fabs(feet.turn_rate) * feet.radius;
  const bool in_place = speed <= 0.25f && (gait.turn_in_place & 0xFFu) == 1u && turning_speed > 0.2f;
  const float step = in_place ? gait.turn_step : gait.stride;
  const bool moving = speed > 0.25f || in_place;
  const float advance = moving ? (in_place ? std::fabs(dh) * feet.radius : d) / step : 0.0f;
  feet.phase += static_cast<double>(advance);
  // A foot lands this far ahead of its rest place at full speed. With stride 1.86 and duty 0.6
  // that is 0.558, used as long as reach is not smaller.
  const float half_stance = std::fmin(0.5f * step * gait.duty, feet.reach);

  const float h = input.heading;
  const float ch = cos_f32(h);
  const float sh = sin_f32(h);
  float dir_x = -sh;
  float dir_z = -ch;
  if (speed > 0.02f) {
    dir_x = feet.velocity[0] / speed;
    dir_z = feet.velocity[1] / speed;
  }
  const float lead = std::min(speed / 1.2f, 1.0f) * half_stance;
  const float duty = gait.duty;
  // A foot may lift on schedule only in the first 60% of its swing share: for duty 0.6, from 0.6
  // to 0.84 of the cycle.
  const float window_end = duty + 0.6f * (1.0f - duty);

  int planted_count = 0;
  for (const FootState& foot : feet.feet) planted_count += foot.planted != 0 ? 1 : 0;
  int settle = -1;
  if (planted_count == 4 && !moving) {
    float farthest = 0.1f;
    for (std::size_t j = 0; j < 4; ++j) {
      const FootState& foot = feet.feet[j];
      if (!(foot.planted_time > 0.12f)) continue;
      const Ground2 rest = body_to_world(input.x, input.z, h, feet.anchors[j].x, feet.anchors[j].z);
      const float off = std::hypot(foot.position.x - rest.x, foot.position.z - rest.z);
      if (off > farthest) {
        farthest = off;
        settle = static_cast<int>(j);
      }
    }
  }
  const float swing_lift = moving ? gait.lift : 0.05f;
  const float ease = speed > 0.25f ? gait.swing_ease : 1.0f;
  const float swing_speed = std::max(in_place ? turning_speed : speed, 0.3f);

  for (std::size_t j = 0; j < 4; ++j) {
    FootState& foot = feet.feet[j];
    const Anchor a = feet.anchors[j];
    foot.landed = 0;
    foot.planted_time += dt;
    const double cycle = feet.phase - static_cast<double>(gait.phase[j]);
    const auto f = static_cast<float>(cycle - std::floor(cycle));
    float dj_x = dir_x;
    float dj_z = dir_z;
    float lead_j = lead;
    if (in_place) {
      // The velocity of the anchor point itself, body motion plus rotation, so each foot steps
      // along its own arc.
      const float vx = feet.velocity[0] + feet.turn_rate * (ch * a.z - sh * a.x);
      const float vz = feet.velocity[1] + feet.turn_rate * (-ch * a.x - sh * a.z);
      const float vl = std::hypot(vx, vz);
      dj_x = vl > 0.0f ? vx / vl : vx;
      dj_z = vl > 0.0f ? vz / vl : vz;
      lead_j = std::min(vl / 0.6f, 1.0f) * half_stance;
    }
    bool lifted_now = false;
    if (foot.planted != 0) {
      float rate = 0.0f;
      bool lift = false;
      if (!moving) {
        lift = static_cast<int>(j) == settle;
      } else {
        const Ground2 rest = body_to_world(input.x, input.z, h, a.x, a.z);
        // Positive when the foot trails its rest place along the direction of travel.
        const float lag = -((foot.position.x - rest.x) * dj_x + (foot.position.z - rest.z) * dj_z);
        const bool in_window = duty <= f && f < window_end;
        // The count drops as feet lift within this loop, so lower-numbered feet go first. With
        // min_planted 1.5 a foot may lift while two are down, but not when it is the last.
        if ((in_window || !(lag <= lead_j + 0.03f)) && static_cast<float>(planted_count) > gait.min_planted) {
          lift = true;
          if (in_window || 2.0f * feet.reach + 0.06f >= step * duty) {
            // Aims touchdown at the end of the cycle: lifting at 0.6 gives 1 / 0.4 = 2.5. The 0.24
            // floor keeps a late lift from snapping down.
            rate = 1.0f / std::min(1.6f * (1.0f - duty), std::max(1.0f - f, 0.24f));
          } else {
            rate = 1.0f / (1.0f - duty);
          }
        }
      }
      if (lift) {
        --planted_count;
        foot.planted = 0;
        foot.progress = 0.0f;
        foot.rate = rate;
        foot.lift = swing_lift;
        foot.start = foot.position;
        foot.target = foot.position;
        lifted_now = true;
      }
    }
    if (foot.planted != 0) continue;
    float remaining = 0.0f;
    if (moving && foot.rate > 0.0f) {
      foot.progress += advance * foot.rate;
      // Cycles left times step length is the distance left; dividing by speed gives seconds. If
      // the body stops mid-swing, the timed branch finishes the swing.
      remaining = (1.0f - foot.progress) / foot.rate * step / swing_speed;
    } else {
      foot.progress += dt / 0.3f;
      remaining = std::max(1.0f - foot.progress, 0.0f) * 0.3f;
    }
    const float h2 = h + std::clamp(feet.turn_rate * remaining, -0.5f, 0.5f);
    const Ground2 land = body_to_world(input.x + feet.velocity[0] * remaining, input.z + feet.velocity[1] * remaining,
                                       h2, a.x, a.z);
    const float px = land.x + lead_j * dj_x;
    const float pz = land.z + lead_j * dj_z;
    // The first aim is taken whole because target still holds the lift-off point. Later the time
    // constant shrinks from 0.064 s to 0.004 s, so the target closes on the prediction by
    // touchdown.
    const float k = (lifted_now || foot.progress < 0.02f)
                        ? 1.0f
                        : 1.0f - exp_f32(-dt / (std::max(1.0f - foot.progress, 0.0f) * 0.06f + 0.004f));
    foot.target.x += k * (px - foot.target.x);
    foot.target.z += k * (pz - foot.target.z);
    foot.target.y = height_or(input.ground, foot.target.x, foot.target.z, input.y);
    if (foot.progress >= 1.0f) {
      foot.position = foot.target;
      foot.planted = 1;
      foot.landed = 1;
      foot.planted_time = 0.0f;
      foot.progress = 0.0f;
    } else {
      const float p = foot.progress;
      const float e = p + (smoothstep01(p) - p) * ease;
      foot.position.x = foot.start.x + (foot.target.x - foot.start.x) * e;
      foot.position.z = foot.start.z + (foot.target.z - foot.start.z) * e;
      // The sine's argument is 0 at p = 0 and pi at p = 1, so the arc meets the ground at both
      // ends; it peaks early, near p = 0.43.
      foot.position.y = foot.start.y + (foot.target.y - foot.start.y) * e +
                        foot.lift * sin_f32(kPi * p * (1.3f - 0.3f * p));
    }
  }
}

}  // namespace ov_anim::beast
