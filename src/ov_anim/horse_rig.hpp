// This file gives every horse its skeleton and drives it each frame: `bone_defs`, the fixed table of the 35
// horse bones; `HorseRig`, the built rig plus one inverse bind matrix per bone (made once by letting the
// procedural motion settle into a standing pose); and `HorseRig::animate`, the per-frame entry for one horse,
// which runs the motion of horse_motion.hpp, turns its angle triples into the local pose and solves the model
// pose. Plain data and functions on the caller's thread; `animate` allocates nothing.
//
// The horse faces −Z in its model space; `chest`, the single root, sits at the model origin, the horse's ground
// point. A heading h turns a model point (x, z) to (x·cos h + z·sin h, −x·sin h + z·cos h).
#pragma once

#include "ov_anim/horse_motion.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/rig.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_anim::horse_rig {

inline constexpr std::size_t kBones = 35;

// The 35 horse bones, in rig order.
extern const std::array<BoneDef, kBones> bone_defs;

// The rig `Rig` builds from `bone_defs`.
Rig build_rig();

// The rotation of an angle triple: q = Rz(z)·Ry(y)·Rx(x), x applied first.
Quat rotation_of_triple(Vec3 angles);

// What the presenter passes each frame.
struct HorseFrame {
  Vec3 position{};       // ground point, render space
  float heading = 0.0f;  // yaw
  float speed = 0.0f;    // signed along the heading; below −0.05 the horse backs up
  std::uint8_t activity = 0;   // 1: grazing
  std::uint8_t on_ground = 1;  // 0 while in the air
  std::uint8_t swimming = 0;
};

// One animated horse.
struct HorseAnim {
  QuadrupedMotion motion;
  Pose pose;
  ModelPose model;
  Vec3 position{};       // the last frame's position (the last finite one)
  float heading = 0.0f;  // the last frame's heading

  explicit HorseAnim(float seed);
};

// The shared rig of one presenter.
struct HorseRig {
  Rig rig;
  std::vector<Mat4> inverse_bind;  // per bone: T(rest) · (T(p) · R(q))⁻¹ of the settled standing pose

  // Builds the rig and settles a still, seedless motion for four seconds into the bind pose.
  static HorseRig make();

  // One frame of one horse. `bones` are the shared rig's. A position component that is not finite keeps the
  // last finite one; a heading or speed that is not finite reads as 0, a time step that is not finite or
  // below 0 as 0. The anim's pose must have 35 bones.
  static void animate(HorseAnim& anim, std::span<const Bone> bones, float dt, const HorseFrame& frame,
                      const GroundQuery* ground);
};

}  // namespace ov_anim::horse_rig
