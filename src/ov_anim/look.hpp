// This file defines two kinds of life that no clip carries. `look_at` turns a figure's neck and head toward a
// point (or lets it glance about when there is none), moves the eyes a little further and blinks; `attention`
// keeps a small spring-driven lean of the whole body that follows the figure's own motion: forward when it
// speeds up, into turns and sideways steps, and a slow breath. Both work in place and allocate nothing; their
// random glances and blinks are hashes of a per-person seed and a clock slot.
//
// A figure's local frame has +Y up and faces −Z; yaw 0 faces −Z. Angles in radians.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"
#include "ov_anim/pose.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_anim::look {

struct LookState {
  SpringState head_yaw;
  SpringState head_pitch;
  SpringState eye_yaw;  // −1 … 1 units
  SpringState eye_pitch;
  float clock = 0.0f;
  std::uint32_t seed = 0;
  float blink_period = 4.0f;
  std::uint8_t blinking = 0;
};

// One bone of the head chain with its shares of the head's yaw and pitch.
struct HeadBone {
  std::uint64_t bone = 0;
  float yaw_share = 0.0f;
  float pitch_share = 0.0f;
};

struct LookBones {
  std::vector<std::uint64_t> body_chain;  // root down to the neck's parent
  std::vector<HeadBone> head_chain;
  std::vector<std::uint64_t> eyes;
};

struct Attention {
  std::uint32_t has_previous = 0;
  Vec3 previous{};
  float previous_heading = 0.0f;
  float pitch = 0.0f;
  float pitch_velocity = 0.0f;
  float roll = 0.0f;
  float roll_velocity = 0.0f;
  float clock = 0.0f;
};

// Turns the head chain of `pose` toward `target` seen from `eye` (both in the figure's local frame), moves the
// eyes by up to `eye_weight` of their range and blinks. A bone index outside the pose stops the program.
void look_at(LookState& state, const LookBones& bones, float dt, Pose& pose, Vec3 eye, std::optional<Vec3> target,
             float eye_weight);
// Advances the lean for a body at `position` facing `heading`; nothing happens for dt ≤ 0.
void attention(Attention& lean, Vec3 position, float heading, float dt);

}  // namespace ov_anim::look
