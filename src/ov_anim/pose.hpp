// This file defines the two poses every animated figure carries: `Pose`, each bone's transform relative to its
// parent (what clips, blending and hand-made adjustments write), and `ModelPose`, the solved transforms in the
// figure's model space (what palettes and attachments read; `rig::Rig::solve` turns one into the other). Both
// hold one entry per bone of a rig, in rig order, sized once when the figure is made and then reused in place:
// nothing here allocates after `identity` or `with_bones`. Also `slerp_rotation`, the exact spherical
// interpolation, for the few places that need it rather than the normalised mix of `nlerp_shortest`.
#pragma once

#include "ov_anim/math.hpp"

#include <cstddef>
#include <vector>

namespace ov_anim {

// The local pose of one figure.
struct Pose {
  std::vector<Quat> rotations;  // each bone's rotation relative to its parent; identity at rest
  std::vector<Vec3> offsets;    // translation added to the bone's rest offset; zero at rest
  std::vector<float> scales;    // uniform scale relative to the parent; 1 at rest, 0 hides the bone's branch

  // A pose of `n` bones at rest.
  static Pose identity(std::size_t n);

  // Moves this pose toward `other` by fraction t: nothing at t <= 0, a copy of `other` at t >= 1, else each
  // rotation by `nlerp_shortest` (so q and −q, one orientation, never cancel out) and offsets and scales
  // linearly. Both poses must have the same number of bones (a broken invariant otherwise).
  void blend(const Pose& other, float t);

  friend bool operator==(const Pose&, const Pose&) = default;
};

// The solved model-space pose of one figure.
struct ModelPose {
  std::vector<Vec3> positions;  // joint positions in the figure's model space
  std::vector<Quat> rotations;  // model-space orientation of each bone
  std::vector<float> scales;    // accumulated uniform scale of each bone

  // The buffer `rig::Rig::solve` fills: n bones at the origin, identity rotations, scale 1.
  static ModelPose with_bones(std::size_t n);

  friend bool operator==(const ModelPose&, const ModelPose&) = default;
};

// Spherical interpolation from a (t = 0) to b (t = 1), computed in f64. t exactly 0 or 1 returns that input
// unchanged, to the bit, even when it is not normalised; otherwise both are normalised and the shorter arc
// taken, with a normalised linear mix when the two are closer than the f64 epsilon allows to divide by.
Quat slerp_rotation(Quat a, Quat b, float t);

}  // namespace ov_anim
