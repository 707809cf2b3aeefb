// This file defines the short forms in which the clip catalogues write their key poses: a rotation key, a key
// of rotation and offset, an offset-only or scale-only key, setting bones of a pose one by one, laying one pose
// over another, and a keyframe of a time, an ease and a pose. Only the catalogue sources include it.
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/poses.hpp"
#include "ov_base/math.hpp"

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_anim::internal {

// A pose: bone keys in order, each bone at most once.
using Keys = std::vector<clip::BoneKey>;

// "bone" (x, y, z): a rotation key, no offset, no scale.
inline clip::BoneKey rot(std::string_view bone, float x, float y, float z) {
  return {bone, std::array<float, 3>{x, y, z}, std::nullopt, std::nullopt};
}
// "bone" (r; o): rotation and offset both present.
inline clip::BoneKey rot_off(std::string_view bone, std::array<float, 3> r, Vec3 o) {
  return {bone, r, o, std::nullopt};
}
// A key that sets the offset alone.
inline clip::BoneKey offset_key(std::string_view bone, Vec3 o) { return {bone, std::nullopt, o, std::nullopt}; }
// A key that sets the scale alone.
inline clip::BoneKey scale_key(std::string_view bone, float s) { return {bone, std::nullopt, std::nullopt, s}; }

// Sets each key's bone in `pose`, in order: a bone's whole key is replaced, or a new key appended.
inline void set(Keys& pose, std::initializer_list<clip::BoneKey> keys) {
  for (const clip::BoneKey& k : keys) clip::set_bone(pose, k);
}
// Lays `over` on `pose` (merge: over's keys replace those of the same bones whole, the rest are appended).
inline void lay(Keys& pose, const Keys& over) { pose = clip::merge_pose(pose, over); }
// `pose` with `over` laid on it.
inline Keys with(Keys pose, const Keys& over) {
  lay(pose, over);
  return pose;
}

// A keyframe at `time` with `ease`.
inline clip::ClipKey key(float time, clip::Ease ease, Keys pose) {
  return {std::move(pose), time, static_cast<std::uint8_t>(ease)};
}

// π as an f32.
inline constexpr float kPi32 = static_cast<float>(ov_base::kPi);

// arm R / arm L → target, pole: the shoulder and elbow keys of `arm_pose`.
inline Keys arm(std::uint8_t side, Vec3 target, std::optional<Vec3> pole = std::nullopt) {
  return arm_pose(side, target, pole);
}
// The same with the hand turned: shoulder, elbow and hand keys.
inline Keys aimed_arm(std::uint8_t side, Vec3 target, std::optional<Vec3> pole, Vec3 forward, Vec3 side_dir) {
  return arm_pose(side, target, pole, HandAim{forward, side_dir});
}

inline constexpr clip::Ease kSpline = clip::Ease::Spline;
inline constexpr clip::Ease kSmooth = clip::Ease::Smooth;
inline constexpr clip::Ease kIn = clip::Ease::In;
inline constexpr clip::Ease kOut = clip::Ease::Out;

}  // namespace ov_anim::internal
