/*
 * Fits the pelvis and legs of an animated pose to two procedural feet, in a fixed order: ground
 * spring, sway, pelvis height, then the legs, which hang from the final height. Both public
 * overloads run one template. The pose is read as the clip left it and changed in place, while the
 * springs live in the figure from one frame to the next. Apart from the ground spring and the
 * stored heights, the work is done in a frame at the body that faces −Z.
 */
#include "ov_anim/stance.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"

#include <algorithm>
#include <cmath>

namespace ov_anim {

// The springs' ground and pelvis values are world heights, so only `offset.y` applies. Sway is
// relative to the body and speeds do not depend on the origin, so both stay as they are.
void Figure::shift_origin(Vec3 offset) {
  feet::shift_origin(feet, offset);
  ground.x += offset.y;
  height.x += offset.y;
  last_height += offset.y;
}

namespace stance {

namespace {

template <typename B>
void check(std::size_t index, std::span<const B> bones, const Pose& pose) {
  if (index >= bones.size() || index >= pose.rotations.size()) ov_base::fatal("stance: bone {} outside the rig", index);
}

// From 0.999 up the target is taken as it is, so a weight beyond 1 does not extrapolate.
Quat blended(Quat from, Quat to, float weight) { return weight >= 0.999f ? to : nlerp_shortest(from, to, weight); }

// `apply_stance` over bones or joints: it reads their offsets alone.
template <typename B>
void stance_over(Figure& figure, std::span<const B> bones, Pose& pose, Vec3 position, float heading, float weight,
                 float dt) {
  // The indices are checked before the pose or a spring changes. A leg without a foot bone still
  // bends at thigh and knee.
  const Leg* legs[2] = {&figure.left, &figure.right};
  for (const Leg* leg : legs) {
    check(leg->thigh, bones, pose);
    check(leg->knee, bones, pose);
    if (leg->foot) check(*leg->foot, bones, pose);
  }
  check(figure.hips, bones, pose);
  check(figure.body, bones, pose);
  const std::array<feet::Foot, 2>& foot = figure.feet.feet;

  // 1. The ground under the feet, weighted by contact.
  float wsum = 0.0f, hsum = 0.0f;
  std::array<float, 2> w{};
  for (std::size_t i = 0; i < 2; ++i) {
    // The 0.05 keeps the divisor above zero when both feet are in the air. Contacts 1 and 0 give
    // weights 1.05 and 0.05, so the standing foot decides about 95% of the height.
    w[i] = foot[i].contact + 0.05f;
    wsum += w[i];
    hsum += w[i] * (foot[i].planted != 0 ? foot[i].position.y : foot[i].target_position.y);
  }
  figure.ground = spring_step(figure.ground, hsum / wsum, 11.0f, dt);

  // 2. No stance: forget the sway and the height.
  if (weight <= 0.001f) {
    // The pose stays untouched, and the cleared flag makes the next weighted update start at its
    // target instead of springing from an old height.
    figure.sway = {};
    figure.height_set = 0;
    return;
  }

  // 3. The heading frame: the figure faces −Z at the body position.
  const float sh = sin_f32(heading), ch = cos_f32(heading);
  const auto local = [&](Vec3 p) {
    const Vec3 d = p - position;
    return Vec3{ch * d.x - sh * d.z, d.y, d.z * ch + d.x * sh};
  };
  std::array<Vec3, 2> ankle{local(foot[0].ankle), local(foot[1].ankle)};

  // 4. Sway toward the feet.
  const float side_mean = (w[0] * local(foot[0].position).x + w[1] * local(foot[1].position).x) / wsum;
  // The shift is capped at 0.045: a mean of 0.2 asks for 0.08 and gets 0.045.
  figure.sway = spring_step(figure.sway, std::clamp(0.4f * side_mean, -0.045f, 0.045f), 8.0f, dt);

  // 5. The pelvis, low enough for both ankles.
  const Quat hips_rot = pose.rotations[figure.hips];
  const Vec3 hips_at = bones[figure.hips].offset + pose.offsets[figure.hips];
  float h = hips_at.y + (figure.ground.x - position.y) * weight;
  const float px = hips_at.x + figure.sway.x * weight;
  const float pz = hips_at.z;
  const float L = figure.thigh_length + figure.shin_length;
  std::array<Vec3, 2> hip_offset{};
  for (std::size_t i = 0; i < 2; ++i) {
    hip_offset[i] = rotate(hips_rot, bones[legs[i]->thigh].offset);
    const Vec3 hip{px + hip_offset[i].x, h + hip_offset[i].y, pz + hip_offset[i].z};
    const float dx = ankle[i].x - hip.x, dz = ankle[i].z - hip.z;
    const float reach = 0.9985f * L;
    // The highest pelvis from which this leg still reaches its ankle, by Pythagoras. The floor of
    // 0.3·L² keeps the root real when the ankle is too far sideways. A foot without contact raises
    // the limit by up to 0.4, so a lifted foot hardly pulls the pelvis down.
    const float a = std::sqrt(std::max(reach * reach - dx * dx - dz * dz, 0.3f * L * L)) + ankle[i].y -
                    hip_offset[i].y + 0.4f * (1.0f - foot[i].contact);
    // A smooth minimum of `h` and `a`: where both are equal it lies 0.0025 below them, which
    // avoids a kink as the limit takes over. The second foot starts from the height the first one
    // left.
    const float m = ((h + a) - std::sqrt((h - a) * (h - a) + 0.000025f)) / 2.0f;
    h += (m - h) * weight;
  }

  // 6. The height spring: down at once, up smoothly.
  const float t = position.y + h;
  if (figure.height_set != 0) figure.height = spring_step(figure.height, t, 45.0f, dt);
  if (figure.height_set == 0 || !(figure.height.x < t)) {
    // The fall's speed is kept for the spring, but an upward speed is cut to 0. The floor on `dt`
    // keeps the division defined for a zero step.
    figure.height.v = figure.height_set != 0 ? std::min((t - figure.last_height) / std::max(dt, 0.0001f), 0.0f) : 0.0f;
    figure.height.x = t;
    figure.height_set = 1;
  } else {
    h += (figure.height.x - position.y - h) * weight;
  }
  figure.last_height = position.y + h;

  // 7. The pelvis shift on the body bone.
  pose.offsets[figure.body] =
      pose.offsets[figure.body] + rotate(conjugate(hips_rot), Vec3{px - hips_at.x, h - hips_at.y, 0.0f});

  // 8. The legs.
  const Vec3 body_forward = rotate(pose.rotations[figure.body], {0, 0, -1});
  const Quat heading_back = quat_from_axis_angle({0, 1, 0}, -heading);
  for (std::size_t i = 0; i < 2; ++i) {
    const Leg& leg = *legs[i];
    const float side = i == 0 ? -0.08f : 0.08f;
    const Vec3 hip{px + hip_offset[i].x, h + hip_offset[i].y, pz + hip_offset[i].z};
    Vec3 target = ankle[i];
    const float d = length(target - hip);
    // A swinging foot's distance eases toward 0.96·L so the knee does not snap straight: at d =
    // 0.96·L, `soft` is about 0.93·L.
    if (foot[i].swing > 0.0f && d > 0.88f * L) {
      const float soft =
          0.08f * L * (1.0f - static_cast<float>(ov_base::exp(static_cast<double>(-(d - 0.88f * L) / (0.08f * L))))) +
          0.88f * L;
      target = hip + (target - hip) * (1.0f + foot[i].swing * (soft / d - 1.0f));
    }
    const float delta = foot[i].yaw - heading;
    const Vec3 foot_forward{-sin_f32(delta), 0, -cos_f32(delta)};
    const Vec3 pole = body_forward * 0.4f + foot_forward * 0.6f + Vec3{side, 0.1f, 0};
    const rig::Reach r = rig::aim_at(hip, target, figure.thigh_length, figure.shin_length, pole, false, 0.9995f);
    // The reach gives rotations in the heading frame, while the pose stores them relative to the
    // parent, so the hips' turn is taken off the thigh and the thigh's off the knee.
    pose.rotations[leg.thigh] = blended(pose.rotations[leg.thigh], conjugate(hips_rot) * r.upper, weight);
    pose.rotations[leg.knee] = blended(pose.rotations[leg.knee], conjugate(r.upper) * r.lower, weight);
    if (leg.foot) {
      pose.rotations[*leg.foot] = blended(
          pose.rotations[*leg.foot], conjugate(r.lower) * (heading_back * foot[i].orientation), std::min(weight, 1.0f));
    }
  }
}

}  // namespace

void apply_stance(Figure& figure, std::span<const Bone> bones, Pose& pose, Vec3 position, float heading, float weight,
                  float dt) {
  stance_over(figure, bones, pose, position, heading, weight, dt);
}

void apply_stance(Figure& figure, std::span<const Joint> joints, Pose& pose, Vec3 position, float heading, float weight,
                  float dt) {
  stance_over(figure, joints, pose, position, heading, weight, dt);
}

}  // namespace stance

}  // namespace ov_anim
