/*
 * Adds procedural head, eye and body motion on top of an animated pose. One function measures
 * where the body faces, aims springs at the target or back to rest, and writes eyes, lids and head
 * chain into the pose; the other derives a lean from successive positions and headings. Both
 * advance a clock in the caller's state, so each figure needs its own state and one call per
 * frame. Glances and blinks are hashed from seed and clock slot, so equal inputs repeat them.
 */
#include "ov_anim/look.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"

#include <algorithm>
#include <cmath>

namespace ov_anim::look {

namespace {

constexpr double kTwoPi = ov_base::kTwoPi;

// Brings an angle into (-π, π]. The remainder lies within one turn of zero, so a single correction
// is enough: 3.5 becomes 3.5 - 6.283 = -2.783.
float wrap(float a) {
  auto r = static_cast<float>(std::fmod(static_cast<double>(a), kTwoPi));
  if (r > static_cast<float>(ov_base::kPi)) r -= static_cast<float>(kTwoPi);
  if (r <= -static_cast<float>(ov_base::kPi)) r += static_cast<float>(kTwoPi);
  return r;
}

// Mixes the bits and scales them to 0 … 1. The upper end can be reached, because the largest
// values round up when narrowed to float.
float fin(std::uint32_t x) {
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  return static_cast<float>(static_cast<double>(x) * 0x1p-32);
}

std::uint32_t slot_key(float t, float period) {
  const float k = std::floor(t / period);
  if (!std::isfinite(k)) return 0xCA516EC7u;
  // The upper bound is the largest float below 2^31, which keeps the cast to int32 defined.
  const auto n = static_cast<std::int32_t>(std::clamp(k, -2147483648.0f, 2147483520.0f));
  return static_cast<std::uint32_t>(n) * 0x85EBCA6Bu + 0xCA516EC7u;
}

// The salt gives independent draws within one slot; the key stays the same until the slot ends.
float draw(std::uint32_t sd, std::uint32_t salt, std::uint32_t key) { return fin((sd + salt) ^ key); }

float atan2_f(float y, float x) {
  return static_cast<float>(ov_base::atan2(static_cast<double>(y), static_cast<double>(x)));
}

void check(std::uint64_t b, const Pose& pose) {
  if (b >= pose.rotations.size()) ov_base::fatal("look: bone {} outside the pose", b);
}

}  // namespace

void look_at(LookState& state, const LookBones& bones, float dt, Pose& pose, Vec3 eye, std::optional<Vec3> target,
             float eye_weight) {
  for (const std::uint64_t b : bones.body_chain) check(b, pose);
  for (const HeadBone& h : bones.head_chain) check(h.bone, pose);
  for (const std::uint64_t b : bones.eyes) check(b, pose);
  state.clock += dt;
  Quat q{0, 0, 0, 1};
  // Accumulates the rotation of the neck's parent in the figure's frame; the head chain below
  // continues from it.
  for (const std::uint64_t b : bones.body_chain) q = q * pose.rotations[b];
  const Vec3 f = rotate(q, {0, 0, -1});
  const float yaw0 = atan2_f(-f.x, -f.z);
  const auto pitch0 = static_cast<float>(ov_base::asin(static_cast<double>(std::clamp(f.y, -1.0f, 1.0f))));

  bool counted = false;
  float yaw_t = 0.0f, pitch_t = 0.0f, aim_yaw = 0.0f, aim_pitch = 0.0f;
  if (target) {
    const Vec3 d = *target - eye;
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    yaw_t = atan2_f(-d.x, -d.z);
    pitch_t = atan2_f(d.y, std::max(h, 0.05f));
    // A target more than 2.3 rad to the side, or almost straight above or below, is ignored, and
    // the zero aim lets the springs bring the head back.
    if (std::fabs(yaw_t) < 2.3f && h > 0.05f) {
      counted = true;
      aim_yaw = wrap(std::clamp(yaw_t, -1.25f, 1.25f) - yaw0);
      aim_pitch = std::clamp(pitch_t, -0.7f, 0.7f) - pitch0;
    }
  }
  state.head_yaw = spring_step(state.head_yaw, aim_yaw, 7.5f, dt);
  state.head_pitch = spring_step(state.head_pitch, aim_pitch, 7.5f, dt);

  const std::uint32_t sd = state.seed * 0x9E3779B1u;
  float eye_yaw = 0.0f, eye_pitch = 0.0f;
  if (counted) {
    // The eyes take what the head has not covered yet. With the body facing ahead, a target at yaw
    // 2.0 and the head settled at 1.25, 2 × 0.75 is clamped to 1.
    eye_yaw = std::clamp(2.0f * wrap(yaw_t - (yaw0 + state.head_yaw.x)), -1.0f, 1.0f);
    eye_pitch = std::clamp((pitch_t - (pitch0 + state.head_pitch.x)) / 0.4f, -1.0f, 1.0f);
  } else {
    const std::uint32_t key = slot_key(state.clock, 1.4f);
    if (draw(sd, 0x538453D7u, key) < 0.45f) {
      eye_yaw = (2.0f * draw(sd, 0xF1BBCD88u, key) - 1.0f) * 0.8f;
      eye_pitch = (2.0f * draw(sd, 0x8FF34739u, key) - 1.0f) * 0.3f;
    }
  }
  state.eye_yaw = spring_step(state.eye_yaw, eye_yaw, 28.0f, dt);
  state.eye_pitch = spring_step(state.eye_pitch, eye_pitch, 28.0f, dt);

  const auto phase =
      static_cast<float>(std::fmod(static_cast<double>(state.clock), static_cast<double>(state.blink_period)));
  bool blinking = phase < 0.13f;
  // In about a fifth of the blink periods the eyes close a second time, from 0.3 to 0.42 s. The
  // draw uses the period as its slot, so it holds throughout.
  if (!blinking && phase > 0.3f && draw(sd, 0xCC623A9Bu, slot_key(state.clock, state.blink_period)) < 0.2f) {
    blinking = phase < 0.42f;
  }
  state.blinking = blinking ? 1 : 0;

  for (const std::uint64_t b : bones.eyes) {
    // Offsets and scales are changed relative to their present values, so the pose must be a fresh
    // one each frame or the shifts add up.
    pose.offsets[b].x -= state.eye_yaw.x * 0.011f * eye_weight;
    pose.offsets[b].y += state.eye_pitch.x * 0.011f * 0.6f * eye_weight;
    if (blinking) pose.scales[b] *= 0.02f;
  }

  if ((std::fabs(state.head_yaw.x) >= 0.0001f || std::fabs(state.head_pitch.x) >= 0.0001f) &&
      !bones.head_chain.empty()) {
    for (const HeadBone& h : bones.head_chain) {
      const Quat m = q * pose.rotations[h.bone];
      Vec3 a = rotate(m, {1, 0, 0});
      // Flattening the bone's side axis makes the pitch a pure nod about a horizontal line, even
      // when the body is tilted.
      a.y = 0.0f;
      const float len = std::sqrt(a.x * a.x + a.z * a.z);
      if (len > 0.0f) a = a * (1.0f / len);
      const Quat turned = quat_from_axis_angle({0, 1, 0}, h.yaw_share * state.head_yaw.x) *
                          quat_from_axis_angle(a, h.pitch_share * state.head_pitch.x) * m;
      // The turn is made in the figure's frame, then expressed relative to the parent. The turned
      // result becomes the next bone's parent, so the shares add up along the chain.
      pose.rotations[h.bone] = conjugate(q) * turned;
      q = turned;
    }
  }
}

void attention(Attention& lean, Vec3 position, float heading, float dt) {
  if (!(dt > 0.0f)) return;
  Vec3 v{0, 0, 0};
  float turn = 0.0f;
  // A jump of 2 units or more counts as a relocation and yields no velocity, so the lean does not
  // lurch.
  if (lean.has_previous != 0 && length(position - lean.previous) < 2.0f) {
    v = (position - lean.previous) * (1.0f / dt);
    turn = wrap(heading - lean.previous_heading) / dt * 0.18f;
  }
  lean.has_previous = 1;
  lean.previous = position;
  lean.previous_heading = heading;
  lean.clock += dt;
  const float s = sin_f32(heading), c = cos_f32(heading);
  // Heading 0 faces -z, so a velocity of {0, 0, -1} gives forward 1 and side 0.
  const float forward = -(s * v.x + c * v.z);
  const float side = c * v.x - s * v.z;
  const float breath = 0.035f * sin_f32(1.3f * lean.clock) + 0.02f * sin_f32(2.9f * lean.clock + 1.0f);
  const float pitch_target = std::clamp(std::fabs(v.y) * 0.06f + forward * 0.13f + breath, -0.25f, 0.8f);
  const float roll_target = std::clamp(breath * 0.6f + side * 0.1f - turn, -0.6f, 0.6f);
  // Caps the spring step so that a long frame cannot make the integration overshoot. Velocity is
  // updated before the angle that uses it.
  const float h = std::min(dt, 0.05f);
  lean.pitch_velocity += ((pitch_target - lean.pitch) * 55.0f - lean.pitch_velocity * 6.0f) * h;
  lean.pitch += lean.pitch_velocity * h;
  lean.roll_velocity += ((roll_target - lean.roll) * 55.0f - lean.roll_velocity * 6.0f) * h;
  lean.roll += lean.roll_velocity * h;
}

}  // namespace ov_anim::look
