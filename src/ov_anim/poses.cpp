/*
 * Turns arm targets into bone keys and assembles whole-body poses from them. `arm_pose` has
 * `rig::aim_at` place the elbow and wrist, gives each segment a frame, and reads Euler angles from
 * each frame relative to its parent's. `arm_pair_pose` runs it once per side with x negated, and
 * the seated and standing poses merge that pair into keys for the trunk. The functions keep no
 * state between calls.
 */
#include "ov_anim/poses.hpp"

#include "ov_anim/rig.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <cmath>
#include <string_view>
#include <utility>

namespace ov_anim {

namespace {

using clip::BoneKey;

constexpr float kUpperArm = 0.285f;
constexpr float kForearm = 0.255f;
constexpr float kArmReach = 0.998f;

// An orthonormal frame as three columns.
struct Frame {
  Vec3 x, y, z;
};

// The frame of a segment running along `along`: its −Y along the segment, its Z toward `bend`.
Frame segment_frame(Vec3 along, Vec3 bend) {
  // An arm hanging along (0, −1, 0) with bend (0, 0, 1) gives the identity frame, hence zero
  // angles. `bend` must not be parallel to `along`: z would come out zero, and x with it.
  const Vec3 y = normalize_or_zero(along) * -1.0f;
  const Vec3 z = normalize_or_zero(bend - y * dot(bend, y));
  return {cross(y, z), y, z};
}

// Row r, column c of the matrix whose columns are a frame.
float at(const Frame& f, int r, int c) {
  const Vec3& column = c == 0 ? f.x : c == 1 ? f.y : f.z;
  return r == 0 ? column.x : r == 1 ? column.y : column.z;
}

// aᵀ·b: b in a's axes.
Frame relative(const Frame& a, const Frame& b) {
  // Dot products undo a's rotation only because its columns are orthonormal.
  const auto column = [&](Vec3 v) { return Vec3{dot(a.x, v), dot(a.y, v), dot(a.z, v)}; };
  return {column(b.x), column(b.y), column(b.z)};
}

float asin_f32(float v) { return static_cast<float>(ov_base::asin(static_cast<double>(v))); }
float atan2_f32(float y, float x) {
  return static_cast<float>(ov_base::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// The Euler angles (x, y, z) of R = Rx(x)·Ry(y)·Rz(z).
std::array<float, 3> euler_xyz(const Frame& r) {
  const float r02 = at(r, 0, 2);
  // r02 is sin y. Close to ±1 the x and z turns share one axis and the entries used in the general
  // case shrink toward 0, so z is fixed at 0 and the whole turn is read into x.
  if (std::fabs(r02) >= 0.999999f) {
    const float half_turn = static_cast<float>(ov_base::kPi / 2.0);
    const float y = ov_base::clamp(asin_f32(ov_base::clamp(r02, -1.0f, 1.0f)), -half_turn, half_turn);
    return {atan2_f32(at(r, 2, 1), at(r, 1, 1)), y, 0.0f};
  }
  // Each atan2 pair carries the same factor cos y, which is positive here and cancels out.
  return {atan2_f32(-at(r, 1, 2), at(r, 2, 2)), asin_f32(r02), atan2_f32(-at(r, 0, 1), at(r, 0, 0))};
}

BoneKey rotation_key(std::string_view bone, std::array<float, 3> angles) {
  return {bone, angles, std::nullopt, std::nullopt};
}

// The side bones and their twins; the names are static text, as keys hold them.
constexpr std::pair<std::string_view, std::string_view> kSidePairs[] = {
    {"shoulderL", "shoulderR"}, {"elbowL", "elbowR"}, {"handL", "handR"}, {"thighL", "thighR"},
    {"kneeL", "kneeR"},         {"footL", "footR"},   {"eyeL", "eyeR"},
};

std::string_view mirrored_name(std::string_view name) {
  for (const auto& [left, right] : kSidePairs) {
    if (name == left) return right;
    if (name == right) return left;
  }
  return name;
}

}  // namespace

// `target` is measured from the shoulder, which sits at the origin of the solve. Any side other
// than `kLeftArm` counts as right, and the default poles mirror each other in x. The result holds
// shoulder and elbow keys, plus a hand key only when `hand` is given.
std::vector<BoneKey> arm_pose(std::uint8_t side, Vec3 target, std::optional<Vec3> pole, std::optional<HandAim> hand) {
  const bool right = side != kLeftArm;
  const Vec3 elbow_pole = pole.value_or(right ? Vec3{0.3f, -0.1f, 1.0f} : Vec3{-0.3f, -0.1f, 1.0f});
  const rig::Reach reach = rig::aim_at({}, target, kUpperArm, kForearm, elbow_pole, true, kArmReach);
  // The reach ends at its clamped length (at least 0.0301) along the target's direction.
  const Vec3 bend = rig::bend_direction(normalize_or_zero(reach.end), elbow_pole);
  const Frame upper = segment_frame(reach.mid, bend);
  const Frame forearm = segment_frame(reach.end - reach.mid, bend);
  const Frame elbow = relative(upper, forearm);

  std::vector<BoneKey> pose;
  pose.reserve(3);
  pose.push_back(rotation_key(right ? "shoulderR" : "shoulderL", euler_xyz(upper)));
  // The elbow is keyed as a hinge. Both frames take their Z from the same bend, so with arm and
  // bend in one plane they share an X axis and differ only by a turn about it.
  pose.push_back(rotation_key(right ? "elbowR" : "elbowL", {atan2_f32(-at(elbow, 1, 2), at(elbow, 2, 2)), 0.0f, 0.0f}));
  if (hand) {
    const Vec3 a = normalize_or_zero(hand->forward);
    // The hand's −Z runs along `forward` and its −X toward `side`, so forward (0, 0, −1) with side
    // (−1, 0, 0) is the identity. A `side` parallel to `forward` would leave x and y zero.
    const Vec3 z = a * -1.0f;
    const Vec3 x = normalize_or_zero(hand->side - a * dot(hand->side, a)) * -1.0f;
    const Frame turned{x, cross(z, x), z};
    pose.push_back(rotation_key(right ? "handR" : "handL", euler_xyz(relative(forearm, turned))));
  }
  return pose;
}

// Target and pole are given for the right arm. Without a pole each arm falls back on its own
// default.
std::vector<BoneKey> arm_pair_pose(Vec3 target, std::optional<Vec3> pole) {
  std::optional<Vec3> left_pole;
  if (pole) left_pole = Vec3{-pole->x, pole->y, pole->z};
  const std::vector<BoneKey> right = arm_pose(kRightArm, target, pole);
  const std::vector<BoneKey> left = arm_pose(kLeftArm, {-target.x, target.y, target.z}, left_pole);
  return clip::merge_pose(right, left);
}

std::vector<BoneKey> hips_key(std::array<float, 3> rotation, Vec3 offset) { return {{"hips", rotation, offset, {}}}; }
std::vector<BoneKey> root_key(std::array<float, 3> rotation, Vec3 offset) { return {{"root", rotation, offset, {}}}; }

std::vector<BoneKey> mirror_pose(const std::vector<BoneKey>& pose) {
  std::vector<BoneKey> out;
  out.reserve(pose.size());
  for (const BoneKey& key : pose) {
    BoneKey m = key;
    m.bone = mirrored_name(key.bone);
    // Mirroring across the x = 0 plane keeps turns about x and reverses those about y and z: handR
    // at (0.3, 0, 0.3) becomes handL at (0.3, 0, −0.3).
    if (m.rotation) m.rotation = std::array<float, 3>{(*key.rotation)[0], -(*key.rotation)[1], -(*key.rotation)[2]};
    if (m.offset) m.offset = Vec3{-key.offset->x, key.offset->y, key.offset->z};
    clip::set_bone(out, m);
  }
  return out;
}

// Lowers the hips by 0.43 and keys trunk, arms and hands; thighs, knees and feet get no key here.
std::vector<BoneKey> seated_pose() {
  std::vector<BoneKey> pose = hips_key({0.06f, 0.0f, 0.0f}, {0.0f, -0.43f, 0.3f});
  clip::set_bone(pose, rotation_key("spine", {-0.08f, 0.0f, 0.0f}));
  clip::set_bone(pose, rotation_key("chest", {-0.06f, 0.0f, 0.0f}));
  clip::set_bone(pose, rotation_key("neck", {0.05f, 0.0f, 0.0f}));
  clip::set_bone(pose, rotation_key("head", {0.03f, 0.0f, 0.0f}));
  pose = clip::merge_pose(pose, arm_pair_pose({-0.07f, -0.4f, -0.25f}, Vec3{1.0f, 0.0f, 0.5f}));
  // `arm_pair_pose` passes no hand aim and so yields no hand keys; these two are mirror images,
  // with opposite z.
  clip::set_bone(pose, rotation_key("handL", {0.3f, 0.0f, -0.3f}));
  clip::set_bone(pose, rotation_key("handR", {0.3f, 0.0f, 0.3f}));
  return pose;
}

std::vector<BoneKey> stand_pose() {
  // Built directly because `hips_key` would also key a rotation, which this pose leaves unset.
  std::vector<BoneKey> pose = {{"hips", std::nullopt, Vec3{0.0f, -0.006f, 0.0f}, std::nullopt}};
  clip::set_bone(pose, rotation_key("spine", {-0.02f, 0.0f, 0.0f}));
  clip::set_bone(pose, rotation_key("chest", {-0.02f, 0.0f, 0.0f}));
  clip::set_bone(pose, rotation_key("neck", {0.03f, 0.0f, 0.0f}));
  clip::set_bone(pose, rotation_key("head", {0.01f, 0.0f, 0.0f}));
  // The target lies about 0.53 from the shoulder against 0.54 of arm, so the elbows stay slightly
  // bent.
  pose = clip::merge_pose(pose, arm_pair_pose({0.045f, -0.526f, -0.045f}));
  clip::set_bone(pose, rotation_key("handL", {0.0f, 0.0f, -0.05f}));
  clip::set_bone(pose, rotation_key("handR", {0.0f, 0.0f, 0.05f}));
  return pose;
}

}  // namespace ov_anim
