/*
 * Builds a skeleton from a table, solves local poses into model space and places two-segment
 * limbs. Construction puts parents before children, and both the rest positions and the solve
 * depend on that order to finish in one forward pass. Both forms of `Rig::solve` run the same
 * template, so bones and packed joints go through identical arithmetic. `aim_at` works apart from
 * any rig, taking its bend plane from `bend_direction`.
 */
#include "ov_anim/rig.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <cmath>
#include <cstring>

namespace ov_anim::rig {

namespace {

// The name of a bone's left/right twin: the stem with the other side letter, or the name itself.
std::string twin_name(std::string_view name) {
  std::string twin(name);
  if (twin.empty()) return twin;
  if (twin.back() == 'L') {
    twin.back() = 'R';
  } else if (twin.back() == 'R') {
    twin.back() = 'L';
  }
  return twin;
}

}  // namespace

Rig::Rig(std::span<const BoneDef> defs) {
  bones.reserve(defs.size());
  for (const BoneDef& def : defs) {
    std::optional<std::uint16_t> parent;
    if (def.parent) {
      // The bone itself is not in the list yet, so naming itself or a later bone as parent fails
      // here.
      parent = find(*def.parent);
      if (!parent) ov_base::fatal("rig: {}'s parent {} must come before it", def.name, *def.parent);
    }
    if (find(def.name)) ov_base::fatal("rig: two bones named {}", def.name);
    // Checked before the push, so the 65,536th bone still fits, with index 65,535. A parent index
    // is then at most 65,534 and never equals `kRootJoint`.
    if (bones.size() > 0xFFFF) ov_base::fatal("rig: more than 65,536 bones");
    bones.push_back({parent, std::string(def.name), def.offset, def.attach});
  }
  rest.resize(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    // The parent's sum is ready because its index is lower.
    rest[i] = bones[i].parent ? rest[*bones[i].parent] + bones[i].offset : bones[i].offset;
  }
  mirror.resize(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    // Needs the complete list, since a twin may be defined after its partner.
    mirror[i] = find(twin_name(bones[i].name)).value_or(static_cast<std::uint16_t>(i));
  }
}

std::optional<std::uint16_t> Rig::find(std::string_view name) const {
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].name == name) return static_cast<std::uint16_t>(i);
  }
  return std::nullopt;
}

namespace {

std::optional<std::size_t> parent_of(const Bone& bone) {
  if (!bone.parent) return std::nullopt;
  return std::size_t{*bone.parent};
}

std::optional<std::size_t> parent_of(const Joint& joint) {
  if (joint.parent == kRootJoint) return std::nullopt;
  return std::size_t{joint.parent};
}

// `Rig::solve` over bones or joints: both give each bone's offset and parent.
template <typename B>
void solve_from(ModelPose& model, std::span<const B> bones, const Pose& local, std::size_t start) {
  const std::size_t n = bones.size();
  // Longer poses pass; a shorter one stops the program before anything is written.
  if (model.positions.size() < n || model.rotations.size() < n || model.scales.size() < n ||
      local.rotations.size() < n || local.offsets.size() < n || local.scales.size() < n) {
    ov_base::fatal("solve: poses of {} and {} bones for a rig of {}", local.rotations.size(),
                   model.positions.size(), n);
  }
  for (std::size_t i = start; i < n; ++i) {
    const Vec3 t = bones[i].offset + local.offsets[i];
    const std::optional<std::size_t> parent = parent_of(bones[i]);
    if (!parent) {
      model.positions[i] = t;
      model.rotations[i] = local.rotations[i];
      model.scales[i] = local.scales[i];
      continue;
    }
    const std::size_t p = *parent;
    // A parent at or after its child would be read before this pass has solved it.
    if (p >= i) ov_base::fatal("solve: bone {}'s parent {} comes after it", i, p);
    // The parent's scale and rotation act on the offset; the bone's own affect its children alone.
    model.positions[i] = model.positions[p] + rotate(model.rotations[p], t * model.scales[p]);
    model.rotations[i] = model.rotations[p] * local.rotations[i];
    model.scales[i] = model.scales[p] * local.scales[i];
  }
}

}  // namespace

void Rig::solve(ModelPose& model, std::span<const Bone> bones, const Pose& local, std::size_t start) {
  solve_from(model, bones, local, start);
}

void Rig::solve(ModelPose& model, std::span<const Joint> joints, const Pose& local, std::size_t start) {
  solve_from(model, joints, local, start);
}

Joints::Joints(const Rig& rig) : rest(rig.rest) {
  joints.reserve(rig.bones.size());
  for (const Bone& bone : rig.bones) joints.push_back({bone.offset, bone.parent.value_or(kRootJoint)});
}

bool Joints::matches(const Rig& rig) const {
  // Compares bits, so −0 differs from +0 and equal tables give the same solve bits.
  const auto same = [](Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; };
  if (rig.bones.size() != joints.size() || rig.rest.size() != rest.size()) return false;
  for (std::size_t i = 0; i < joints.size(); ++i) {
    if (rig.bones[i].parent.value_or(kRootJoint) != joints[i].parent || !same(rig.bones[i].offset, joints[i].offset) ||
        !same(rig.rest[i], rest[i])) {
      return false;
    }
  }
  return true;
}

Vec3 bend_direction(Vec3 dir, Vec3 pole) {
  Vec3 p = pole - dir * dot(pole, dir);
  if (length(p) < 1e-5f) {
    // For |dir.y| below 0.9, up keeps a perpendicular part of at least 0.43; beyond that, +Z keeps
    // at least 0.9. Neither can vanish.
    const Vec3 axis = std::fabs(dir.y) < 0.9f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
    p = axis - dir * dot(axis, dir);
  }
  return normalize_or_zero(p);
}

Reach aim_at(Vec3 root, Vec3 target, float upper, float lower, Vec3 pole, bool flip, float reach) {
  const float longest = (upper + lower) * reach;
  const float shortest = std::fabs(upper - lower) + 0.0001f;
  const Vec3 d = target - root;
  const float dist = length(d);
  const float l = ov_base::min_num(ov_base::max_num(dist, shortest), longest);
  const Vec3 dir = dist > 1e-6f ? d * (1.0f / dist) : Vec3{0.0f, -1.0f, 0.0f};

  const Vec3 p = bend_direction(dir, pole);

  // Law of cosines for the angle at the root: with both segments 1 and l = 1.5, c = 0.75 and s =
  // 0.661, so the middle joint sits 0.75 along and 0.661 aside.
  float c = (l * l + upper * upper - lower * lower) / (2.0f * upper * l);
  // Rounding may carry c just past 1, which would make the square root NaN.
  c = ov_base::clamp(c, -1.0f, 1.0f);
  if (c != c) c = 1.0f;  // 0/0 of a limb of zero length: lay it straight
  const float s = std::sqrt(1.0f - c * c);

  Reach out;
  out.mid = root + dir * (c * upper) + p * (s * upper);
  out.end = root + dir * l;
  // Negating x also negates the third axis, so the frames stay right-handed: the segments turn
  // half round their own length and the joints do not move.
  const Vec3 x = cross(dir, p) * (flip ? -1.0f : 1.0f);
  const Vec3 y_upper = (root - out.mid) * (1.0f / upper);
  const Vec3 y_lower = (out.mid - out.end) * (1.0f / lower);
  out.upper = quat_from_axes(x, y_upper, cross(x, y_upper));
  out.lower = quat_from_axes(x, y_lower, cross(x, y_lower));
  // Also positive when the target is too close for the limb to fold to it.
  out.miss = std::fabs(dist - l);
  return out;
}

}  // namespace ov_anim::rig
