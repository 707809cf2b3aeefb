// This file defines rigs: `BoneDef`, a bone as a static rig table writes it; `Bone` and `Rig`, the built
// skeleton with its model-space rest positions and its left/right mirror map; `Joints`, the parents, offsets and
// rest positions of a built rig packed in one table that figures of that rig can share; `Rig::solve`, which
// turns a local `Pose` into a `ModelPose` down the parent chain, from a rig's bones or from its joints alike;
// and `aim_at`, the two-bone reach that places an arm or a leg so that its end touches a point. The humanoid rig
// and the knights' gear rig, built from body proportions, are in humanoid.hpp.
//
// Bones hang along −Y of their parent at rest (a limb's child joint lies at (0, −length, 0)); left is −X. The
// bone index is the key of every pose, clip track and palette, and a built rig never reorders its bones.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_anim/pose.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_anim::rig {

// One bone as a rig table writes it.
struct BoneDef {
  std::string_view name;                   // unique within the rig
  std::optional<std::string_view> parent;  // an earlier bone's name; none for a root
  Vec3 offset;                             // rest offset from the parent joint, in the parent's axes
  std::uint8_t attach = 0;                 // 1: carries held or worn things; a clip moves it only when it names it
};

// One bone of a built rig.
struct Bone {
  std::optional<std::uint16_t> parent;  // always below this bone's own index
  std::string name;
  Vec3 offset;
  std::uint8_t attach = 0;
};

// The parent of a root joint. A rig has at most 65,536 bones, and a parent lies below its child, so no parent
// index is this.
inline constexpr std::uint16_t kRootJoint = 0xFFFF;

// A bone as the solve reads it: its rest offset and its parent, in 16 bytes rather than a `Bone`'s 56.
struct Joint {
  Vec3 offset;                        // rest offset from the parent joint, in the parent's axes
  std::uint16_t parent = kRootJoint;  // below this joint's own index
};

// The result of `aim_at`, in the caller's space (usually model space).
struct Reach {
  Quat upper;         // orientation of the upper segment (its −Y runs from the root to the mid joint)
  Quat lower;         // orientation of the lower segment
  Vec3 mid;           // the middle joint: elbow or knee
  Vec3 end;           // where the end joint lands
  float miss = 0.0f;  // how far the end falls short of the target; 0 when reached
};

// A skeleton of named bones.
struct Rig {
  std::vector<Bone> bones;          // in definition order; every parent index is below its child's
  std::vector<Vec3> rest;           // model-space rest position of each joint (offsets summed, no rotation)
  std::vector<std::uint16_t> mirror;  // each bone's left/right twin; the bone itself when it has none

  // An empty rig.
  Rig() = default;
  // Builds the rig of `defs`, in their order. A parent named after its child, or naming no bone, stops the
  // program with "rig: {}'s parent {} must come before it"; two bones of one name with "rig: two bones named
  // {}". The twin of a name ending in `L` is the same stem followed by `R` and back (`L` alone looks for `R`);
  // the first bone of that name, else the bone itself.
  explicit Rig(std::span<const BoneDef> defs);

  // The index of the bone called `name`, if there is one (the first, names being unique).
  std::optional<std::uint16_t> find(std::string_view name) const;

  // Solves bones `start` to the last, in index order, from `local` into `model`; bones before `start` are
  // taken as already solved. A branch re-solved alone must be a run of indices whose parents lie before
  // `start` or inside the run. Both poses need an entry for each bone (a broken invariant otherwise).
  // Allocates nothing.
  static void solve(ModelPose& model, std::span<const Bone> bones, const Pose& local, std::size_t start);
  // The same from a rig's joints, to the same bits.
  static void solve(ModelPose& model, std::span<const Joint> joints, const Pose& local, std::size_t start);
};

// What the solve, the stance and the skinning read of a rig, packed: the joints in bone order and the rest
// positions. A figure's step walks these lists whole, and a rig's 23 bones with their names fill 21 cache lines
// where its joints fill 6: a crowd whose figures share one rig keeps one table for all of them, so that the
// step reads none of it from memory (see `crowd::Crowd::add`). Made once from a built rig and never changed.
struct Joints {
  std::vector<Joint> joints;
  std::vector<Vec3> rest;

  Joints() = default;
  explicit Joints(const Rig& rig);
  // Whether `rig` has these parents, offsets and rest positions, bit for bit: whether a figure of `rig` may
  // step with this table.
  bool matches(const Rig& rig) const;
};

// Places a limb of two segments, `upper` and `lower` long, rooted at `root`, so that its end goes toward
// `target`, bending toward `pole`; the limb stretches to at most `reach` × (upper + lower) and folds to no less
// than |upper − lower| + 0.0001. `flip` negates the bend axis. A target at the root gives the downward
// direction, a pole along the limb a fallback bend plane (world up, or +Z for a nearly vertical limb). Never
// fails; allocates nothing.
// The direction in which a limb along the unit direction `dir` bends toward `pole`: the pole less its part
// along `dir`, normalised; when that is shorter than 0.00001, world up (0, 1, 0) made perpendicular to `dir`
// for |dir.y| < 0.9, else +Z made perpendicular. The bend plane of `aim_at`.
Vec3 bend_direction(Vec3 dir, Vec3 pole);

Reach aim_at(Vec3 root, Vec3 target, float upper, float lower, Vec3 pole, bool flip, float reach);

}  // namespace ov_anim::rig

namespace ov_anim {
using rig::Bone;
using rig::BoneDef;
using rig::Joint;
using rig::Joints;
using rig::Rig;
}  // namespace ov_anim
