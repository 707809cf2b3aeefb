/*
 * Builds the matrices that deform a figure's mesh, and those of a model carried on its skeleton.
 * Both start from the plain palette of `matrices` and then change single entries: `skin`
 * multiplies finger curls into it and afterwards overwrites the lean joints, while
 * `clip_on_palette` replaces the entries driven by the prop bone. `check_skin_model` reports bad
 * indices as an error, where the per-frame functions stop the program.
 */
#include "ov_anim/skin.hpp"

#include "ov_anim/internal/fetch_ahead.hpp"
#include "ov_base/fatal.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ov_anim::palette {

namespace {

// The lean share of a lean joint's kind.
float lean_share(std::uint8_t kind) {
  if (kind <= 1) return 0.3f;
  if (kind == 2) return 0.65f;
  return 1.0f;
}

// The turn of `radians` about `axis` through `pivot`: T(pivot) · R · T(−pivot).
Mat4 turn_about(Vec3 pivot, Vec3 axis, float radians) {
  return bone_matrix(quat_from_axis_angle(axis, radians), 1.0f, pivot, pivot);
}

const char* hand_name(std::size_t side) { return side == 0 ? "left" : "right"; }

}  // namespace

std::expected<void, std::string> check_skin_model(const SkinModel& skin, std::size_t rig_bones) {
  for (std::size_t j = 0; j < skin.joints.size(); ++j) {
    if (skin.joints[j] >= rig_bones) {
      return std::unexpected(fmt::format("joint {} is driven by bone {} of a rig of {}", j, skin.joints[j], rig_bones));
    }
  }
  for (std::size_t i = 0; i < skin.leans.size(); ++i) {
    // `skin` goes through this joint to its bone, and the loop above has already checked that
    // bone.
    if (skin.leans[i].joint >= skin.joints.size()) {
      return std::unexpected(
          fmt::format("lean {} names joint {} of {}", i, skin.leans[i].joint, skin.joints.size()));
    }
  }
  for (std::size_t side = 0; side < 2; ++side) {
    const SideFrame& hand = skin.hands.sides[side];
    if (hand.state != kSideComputed) continue;
    for (int k = 0; k < 4; ++k) {
      const std::uint16_t joint = hand.bone(k);
      if (joint >= skin.joints.size() || joint >= rig_bones) {
        return std::unexpected(fmt::format("the {} hand's curl joint {} is {}, past {} joints or {} bones",
                                           hand_name(side), k, joint, skin.joints.size(), rig_bones));
      }
    }
  }
  return {};
}

void skin(std::span<const Vec3> rest, const ModelPose& model, std::optional<std::span<const Mat4>> fit,
          const SkinModel& skin, float pitch, float roll, std::array<float, 2> grips, std::span<Mat4> palette) {
  // The figure's own lists are asked for first, all at once (see fetch_ahead.hpp).
  internal::fetch_ahead(model);
  if (fit) internal::fetch_ahead(fit->data(), fit->size() * sizeof(Mat4));
  // The two lengths are not compared until `matrices` runs, so the smaller one keeps this request
  // inside the palette.
  internal::fetch_ahead<true>(palette.data(), std::min(palette.size(), skin.joints.size()) * sizeof(Mat4));
  // The curl turns and the three lean turns need nothing of the figure's own lists: they are worked out while
  // those lists are on their way.
  std::array<std::array<Mat4, 4>, 2> curls;
  for (std::size_t side = 0; side < 2; ++side) {
    const SideFrame& hand = skin.hands.sides[side];
    if (hand.state != kSideComputed) continue;
    const float g = grips[side];
    // The second and fourth turns are relative to the first and third. At g = 0.5 joint 0 turns
    // 0.65 and joint 1 a further 0.775, 1.425 in all.
    curls[side] = {turn_about(hand.points[0], hand.directions[0], 1.3f * g),
                   turn_about(hand.points[1], hand.directions[0], 1.55f * g),
                   turn_about(hand.points[2], hand.directions[1], 0.52f * g),
                   turn_about(hand.points[3], hand.directions[1], 0.7f * g)};
  }
  std::array<Quat, 3> lean_turns;
  if (!skin.leans.empty()) {
    for (std::size_t kind = 0; kind < 3; ++kind) {
      const float w = lean_share(static_cast<std::uint8_t>(kind + 1));
      // Pitch is applied first, then roll. Slot 0 holds kind 1, so the index chosen in the lean
      // loop below must keep to the same mapping as `lean_share`.
      lean_turns[kind] = quat_from_axis_angle({0.0f, 0.0f, 1.0f}, roll * w) *
                         quat_from_axis_angle({1.0f, 0.0f, 0.0f}, -pitch * w);
    }
  }
  matrices(rest, model, fit, skin.joints, palette);
  // `matrices` checked the joints' bones against rest, pose and fit, and the palette's length.
  const std::size_t joints = skin.joints.size();
  for (std::size_t side = 0; side < 2; ++side) {
    const SideFrame& hand = skin.hands.sides[side];
    if (hand.state != kSideComputed) continue;
    for (int k = 0; k < 4; ++k) {
      if (hand.bone(k) >= joints) {
        ov_base::fatal("skin: the {} hand's curl joint {} is past {} joints", hand_name(side), hand.bone(k), joints);
      }
    }
    const std::array<Mat4, 4>& c = curls[side];
    Mat4& j0 = palette[hand.bone(0)];
    Mat4& j1 = palette[hand.bone(1)];
    Mat4& j2 = palette[hand.bone(2)];
    Mat4& j3 = palette[hand.bone(3)];
    j0 = multiply(j0, c[0]);
    // Factors on the right act first, on the rest shape: the outer joint bends about its own
    // pivot, then c[0] carries it along with the inner joint. Swapping them would detach the
    // finger. The entries are changed in place, so they must come fresh from `matrices` on each
    // call.
    j1 = multiply(multiply(j1, c[0]), c[1]);
    j2 = multiply(j2, c[2]);
    j3 = multiply(multiply(j3, c[2]), c[3]);
  }
  for (const LeanJoint& lean : skin.leans) {
    if (lean.joint >= joints) ov_base::fatal("skin: a lean names joint {} of {}", lean.joint, joints);
  }
  for (const LeanJoint& lean : skin.leans) {
    const std::uint16_t b = skin.joints[lean.joint];
    const Quat& turn = lean_turns[lean.kind <= 1 ? 0 : lean.kind == 2 ? 1 : 2];
    // Built from the pose rather than from the palette entry, so a joint listed twice takes its
    // last lean and not the sum. The turn reaches this joint alone, since the solved pose is left
    // unchanged and child bones do not inherit it.
    const Mat4 m = bone_matrix(model.rotations[b] * turn, model.scales[b], model.positions[b], rest[b]);
    palette[lean.joint] = fit ? multiply(m, (*fit)[b]) : m;
  }
}

void clip_on_palette(std::span<const Vec3> rest, const ModelPose& model,
                     std::optional<std::span<const Mat4>> body_fit, const SkinModel& body,
                     std::optional<std::span<const Mat4>> fit, const SkinModel& clip_on, float right_grip,
                     std::span<Mat4> palette) {
  constexpr std::uint16_t kHand = 14;  // `handR` of the humanoid rig
  constexpr std::uint16_t kProp = 15;  // `propR`, the right hand's prop bone
  std::optional<Vec3> offset;
  const SideFrame& hand = body.hands.sides[1];
  // A hand that is present but does not curl still counts here, as long as it has a grip point.
  if (hand.state != kSideAbsent && (hand.presence & 1u) != 0) {
    Vec3 grip = hand.surface;
    if (body_fit) {
      if (body_fit->size() <= kHand) {
        ov_base::fatal("clip-on: a body fit of {} matrices, no right hand's", body_fit->size());
      }
      grip = transform_point((*body_fit)[kHand], grip);
    }
    if (rest.size() <= kProp) ov_base::fatal("clip-on: a rest list of {}, no prop bone's", rest.size());
    // A grip of 0 gives a zero offset, which leaves the item at the prop bone; 0.5 brings it
    // halfway to the palm.
    offset = (grip - rest[kProp]) * right_grip;
  }
  matrices(rest, model, fit, clip_on.joints, palette);
  if (!offset) return;
  if (model.rotations.size() <= kProp || model.positions.size() <= kProp || model.scales.size() <= kProp) {
    ov_base::fatal("clip-on: a pose of {} bones, no prop bone's", model.rotations.size());
  }
  const Quat turn = model.rotations[kProp];
  const float scale = model.scales[kProp];
  Mat4 held = bone_matrix(turn, scale, model.positions[kProp], rest[kProp]);
  // With no translation this only turns and scales the offset, from the prop bone's frame into
  // model space. It is then added to elements 12 to 14, the translation of a column-major matrix.
  const Vec3 moved = transform_point(rotation_scale_translation(turn, scale, {}), *offset);
  held[12] += moved.x;
  held[13] += moved.y;
  held[14] += moved.z;
  if (fit) {
    if (fit->size() <= kProp) ov_base::fatal("clip-on: a fit of {} matrices, no prop bone's", fit->size());
    held = multiply(held, (*fit)[kProp]);
  }
  // Several joints may hang on the prop bone, and they all take the same matrix; the others keep
  // their plain entry.
  for (std::size_t j = 0; j < clip_on.joints.size(); ++j) {
    if (clip_on.joints[j] == kProp) palette[j] = held;
  }
}

}  // namespace ov_anim::palette
