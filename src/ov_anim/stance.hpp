// This file defines the stance, which joins a figure's animated upper body to its procedural feet: after the
// clips have written the local pose, `apply_stance` lowers and sways the pelvis so that both ankles stay
// reachable, follows uneven ground with critically damped springs, and bends each leg with the two-bone reach
// so that the ankle lands on the foot's ankle point, the knee pointing the way the foot points; the foot bone
// takes the foot's orientation. A weight blends all of it over the clip's own legs (0 the clip, 1 the stance).
// `Figure` is the per-figure legs record. Nothing here allocates.
#pragma once

#include "ov_anim/feet.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/rig.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace ov_anim {

// One leg chain in rig indices.
struct Leg {
  std::optional<std::uint16_t> foot;
  std::uint16_t thigh = 0;
  std::uint16_t knee = 0;
};

// A figure's legs: the chains, its feet and the springs of its stance.
struct Figure {
  Leg left;
  Leg right;
  std::uint16_t hips = 0;  // the bone whose rotation carries the hip joints
  std::uint16_t body = 0;  // the bone whose local offset receives the pelvis shift
  feet::Feet feet;
  SpringState ground;  // follows the ground under the feet
  SpringState sway;    // the sideways pelvis shift
  SpringState height;  // the pelvis height
  float thigh_length = 0.44f;
  float shin_length = 0.41f;
  float last_height = 0.0f;
  std::uint8_t height_set = 0;

  // Moves every stored position of the feet and the stance's heights by `offset` (the render origin moved).
  void shift_origin(Vec3 offset);
};

namespace stance {

// Lays the stance over `pose` for a body at `position` facing `heading`, by `weight`; after the feet update of
// the frame, before `Rig::solve`. Bone indices outside the rig or the pose stop the program.
void apply_stance(Figure& figure, std::span<const Bone> bones, Pose& pose, Vec3 position, float heading, float weight,
                  float dt);
// The same with the rig's joints (`rig::Joints`), to the same bits.
void apply_stance(Figure& figure, std::span<const Joint> joints, Pose& pose, Vec3 position, float heading, float weight,
                  float dt);

}  // namespace stance

}  // namespace ov_anim
