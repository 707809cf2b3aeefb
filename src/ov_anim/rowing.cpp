/*
 * Turns one table of stroke phases into both the rower's clip and the oar angles. For the clip,
 * `stroke_pose` sends each row through `key_pose`, which seats the body, solves the skeleton to
 * find the shoulders, and aims the arms at the point where that row's sweep and dip put the
 * handles. `update` runs a spline through the same rows, so an edit to the table moves hands and
 * oars together.
 */
#include "ov_anim/rowing.hpp"

#include "ov_anim/poses.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace ov_anim::rowing {

namespace {

constexpr Vec3 kPivotRight{0.6472f, 0.4298f, -0.22f};
constexpr Vec3 kPivotLeft{-0.6472f, 0.4298f, -0.22f};
constexpr Vec3 kGripShift{0.0f, -0.1718f, -0.035f};

clip::BoneKey rotation_key(std::string_view bone, float x, float y, float z) {
  return {bone, std::array<float, 3>{x, y, z}, std::nullopt, std::nullopt};
}

std::size_t bone_index(std::span<const Bone> bones, std::string_view name, std::string_view missing) {
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].name == name) return i;
  }
  if (missing.empty()) ov_base::fatal("no bone {}", name);
  ov_base::fatal(missing);
}

// Phase k of the endless stroke: its time (with 2.6 added per turn) and phase row.
float phase_time(int k) {
  const int n = static_cast<int>(kPhases.size());
  // In C++ the remainder keeps the sign of k, hence the second step. For k = -1, m is 6 and turns
  // is -1, so the time is 2.4 - 2.6 = -0.2.
  const int m = ((k % n) + n) % n;
  const int turns = (k - m) / n;
  return kPhases[static_cast<std::size_t>(m)].time + kStroke * static_cast<float>(turns);
}
const Phase& phase(int k) {
  const int n = static_cast<int>(kPhases.size());
  return kPhases[static_cast<std::size_t>(((k % n) + n) % n)];
}

}  // namespace

std::vector<clip::BoneKey> seat_keys(const BodyProportions& body, float a, float b, float c) {
  const float s = a + b + c;
  const double thigh = body.thigh;
  const double shin = body.shin;
  const double d = std::min(0.995 * static_cast<double>(body.thigh + body.shin), 0.66880536);
  // Law of cosines on the triangle of thigh, shin and d; both lengths must be above zero, since
  // they divide. The clamp keeps `acos` in its domain when no such triangle exists: thigh 1.0 and
  // shin 0.2 give about 1.05, read as 1.
  const double cos_hip = std::clamp((thigh * thigh + d * d - shin * shin) / (2.0 * thigh * d), -1.0, 1.0);
  const double cos_knee = std::clamp((thigh * thigh + shin * shin - d * d) / (2.0 * thigh * shin), -1.0, 1.0);
  const float k = static_cast<float>(ov_base::acos(cos_hip));
  const float n = static_cast<float>(ov_base::acos(cos_knee));
  const float pi = static_cast<float>(ov_base::kPi);
  std::vector<clip::BoneKey> keys;
  keys.reserve(12);
  keys.push_back({"hips", std::array<float, 3>{a, 0, 0}, Vec3{0, 0.1f - body.hip_height, 0}, std::nullopt});
  keys.push_back(rotation_key("spine", b, 0, 0));
  keys.push_back(rotation_key("chest", c, 0, 0));
  keys.push_back(rotation_key("neck", -0.55f * s, 0, 0));
  keys.push_back(rotation_key("head", -0.35f * s, 0, 0));
  // Taking `a` off cancels the hips' own turn about x, so the trunk leans without swinging the
  // legs.
  keys.push_back(rotation_key("thighL", k + 1.1864028f - a, -0.06f, 0.08f));
  keys.push_back(rotation_key("thighR", k + 1.1864028f - a, 0.06f, -0.08f));
  // n is the inner angle of the knee: a straight leg has n = pi and a key of 0, a bent one a
  // negative key.
  keys.push_back(rotation_key("kneeL", n - pi, 0, 0));
  keys.push_back(rotation_key("kneeR", n - pi, 0, 0));
  keys.push_back(rotation_key("footL", -0.15f, 0, 0));
  keys.push_back(rotation_key("footR", -0.15f, 0, 0));
  return keys;
}

std::vector<clip::BoneKey> key_pose(std::span<const Bone> bones, const BodyProportions& body, float sweep, float dip,
                                    float /*feather: turns the blade, not the grip*/, float hips, float spine,
                                    float chest) {
  std::vector<clip::BoneKey> keys = seat_keys(body, hips, spine, chest);
  Pose local = Pose::identity(bones.size());
  for (const clip::BoneKey& k : keys) {
    const std::size_t i = bone_index(bones, k.bone, {});
    if (k.rotation) local.rotations[i] = quat_from_euler_xyz((*k.rotation)[0], (*k.rotation)[1], (*k.rotation)[2]);
    if (k.offset) local.offsets[i] = *k.offset;
    if (k.scale) local.scales[i] = *k.scale;
  }
  // Solved once, from the seat keys alone, so the right arm's keys cannot shift the chest from
  // which the left arm is aimed.
  ModelPose model = ModelPose::with_bones(bones.size());
  Rig::solve(model, bones, local, 0);
  const std::size_t chest_bone = bone_index(bones, "chest", "chest");
  const Quat rc = model.rotations[chest_bone];
  const Vec3 pc = model.positions[chest_bone];
  const float cs = cos_f32(sweep), ss = sin_f32(sweep), cd = cos_f32(dip), sd = sin_f32(dip);
  for (int arm = 0; arm < 2; ++arm) {
    const bool right = arm == 0;
    // Unit vector from the pivot towards the blade, mirrored in x for the left oar. At the catch
    // the right one is about (0.665, -0.352, 0.658), which puts the grip near (0.321, 0.431,
    // -0.578).
    const Vec3 u = right ? Vec3{cd * cs, -sd, cd * ss} : Vec3{-cd * cs, -sd, cd * ss};
    const std::size_t sb = bone_index(bones, right ? "shoulderR" : "shoulderL", "shoulder");
    const Vec3 shoulder = pc + rotate(rc, bones[sb].offset);
    const Vec3 grip = (right ? kPivotRight : kPivotLeft) - u * 0.49f + kGripShift;
    const Vec3 target = rotate(conjugate(rc), grip - shoulder);
    const std::vector<clip::BoneKey> arm_keys = arm_pose(right ? kRightArm : kLeftArm, target,
                                                         right ? Vec3{0.8f, -0.4f, 1.0f} : Vec3{-0.8f, -0.4f, 1.0f});
    keys = clip::merge_pose(keys, arm_keys);
  }
  clip::set_bone(keys, rotation_key("handL", 0.25f, 0, 0.25f));
  clip::set_bone(keys, rotation_key("handR", 0.25f, 0, -0.25f));
  return keys;
}

clip::ClipDef stroke_pose(const BodyProportions& body) {
  const Rig rig(humanoid_rig(body));
  clip::ClipDef def;
  def.name = "row";
  for (const Phase& p : kPhases) {
    def.keys.push_back(
        {key_pose(rig.bones, body, p.sweep, p.dip, p.feather, p.hips, p.spine, p.chest), p.time, 0});
  }
  def.base = def.keys.front().bones;
  def.events = {{0.0f, "catch"}, {0.85f, "finish"}};
  def.duration = kStroke;
  def.rate = 30.0f;
  def.reach_time = -1.0f;
  def.looping = 1;
  def.window_off = 1;
  return def;
}

Oars update(float t) {
  double tau = std::isfinite(t) ? std::fmod(static_cast<double>(t), static_cast<double>(kStroke)) : 0.0;
  if (tau < 0.0) tau += static_cast<double>(kStroke);
  // Narrowing can round a tau just below the stroke up to 2.6 itself. Then i is still 6 and u
  // about 1, which gives the catch as it should.
  const float tf = static_cast<float>(tau);
  int i = 0;
  for (int k = 0; k < static_cast<int>(kPhases.size()); ++k) {
    if (kPhases[static_cast<std::size_t>(k)].time <= tf) i = k;
  }
  const float t0 = phase_time(i - 1), t1 = phase_time(i), t2 = phase_time(i + 1), t3 = phase_time(i + 2);
  const float span = t2 - t1;
  const float u = (tf - t1) / span;
  const float u2 = u * u, u3 = u2 * u;
  const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = 3 * u2 - 2 * u3, h11 = u3 - u2;
  const auto value = [&](float Phase::* field) {
    const float v0 = phase(i - 1).*field, v1 = phase(i).*field, v2 = phase(i + 1).*field, v3 = phase(i + 2).*field;
    // Slopes are per second, so `span` scales them to u's range of 0 to 1. At t = 2.5, i = 6 and u
    // = 0.5; the sweep slopes are 0.6 and -0.9, and the result is 0.7875, a little past the
    // catch's 0.78.
    const float m1 = (v2 - v0) / (t2 - t0);
    const float m2 = (v3 - v1) / (t3 - t1);
    return h00 * v1 + h10 * span * m1 + h01 * v2 + h11 * span * m2;
  };
  return {value(&Phase::sweep), value(&Phase::dip), value(&Phase::feather)};
}

}  // namespace ov_anim::rowing
