#include "ov_anim/humanoid_clips.hpp"

#include "ov_anim/clip_set.hpp"
#include "ov_anim/internal/key_notation.hpp"
#include "ov_anim/poses.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"

#include <cmath>
#include <utility>

namespace ov_anim::humanoid_clips {

namespace {

using clip::ClipDef;
using clip::ClipKey;
using namespace ov_anim::internal;

// A definition on the standing pose, not looping, with the stance window on.
ClipDef standing_def(std::string name, float length) {
  ClipDef def = clip::catalogue_def(std::move(name), length, 0);
  def.base = stand_pose();
  return def;
}

// The name of a side's bone: `left` or `right` by side.
std::string_view sided(std::uint8_t side, std::string_view left, std::string_view right) {
  return side == kLeftArm ? left : right;
}

float side_sign(std::uint8_t side) { return side == kLeftArm ? -1.0f : 1.0f; }

// Sets the left shoulder key of `pose` to its rotation with the offset (0, lift, 0): the shoulder hitched up.
void hitch_left_shoulder(Keys& pose, float lift) {
  for (clip::BoneKey& k : pose) {
    if (k.bone == "shoulderL" && k.rotation) {
      k = rot_off("shoulderL", *k.rotation, {0.0f, lift, 0.0f});
      return;
    }
  }
  ov_base::fatal("reach gives the shoulder");
}

ClipDef idle_yawn_clip() {
  ClipDef def = standing_def("idleYawn", 5.2f);
  Keys k07 = {rot("spine", 0.03f, 0, 0), rot("chest", 0.05f, 0, 0), rot("neck", 0.1f, 0, 0), rot("head", 0.1f, 0, 0),
              scale_key("mouth", 0.5f)};
  lay(k07, arm(kRightArm, {-0.08f, -0.22f, -0.3f}, Vec3{1, -0.4f, 0.3f}));

  const auto stretch = [](Vec3 hips, std::array<float, 3> spine, std::array<float, 3> chest, std::array<float, 3> neck,
                          std::array<float, 3> head, Vec3 left_target, float lift) {
    Keys k = {offset_key("hips", hips),
              rot("spine", spine[0], spine[1], spine[2]),
              rot("chest", chest[0], chest[1], chest[2]),
              rot("neck", neck[0], neck[1], neck[2]),
              rot("head", head[0], head[1], head[2]),
              scale_key("mouth", 1.0f)};
    lay(k, arm(kRightArm, {-0.18f, 0.17f, -0.17f}, Vec3{1, -0.5f, 0.1f}));
    set(k, {rot("handR", 0.4f, 0, 0)});
    lay(k, arm(kLeftArm, left_target));
    hitch_left_shoulder(k, lift);
    return k;
  };
  Keys k15 = stretch({0, 0.004f, 0.01f}, {0.07f, 0, 0}, {0.12f, 0, 0}, {0.17f, 0, 0.04f}, {0.2f, 0.05f, 0.05f},
                     {-0.2f, -0.44f, 0.1f}, 0.02f);
  Keys k27 = stretch({0, 0.006f, 0.012f}, {0.08f, 0, 0}, {0.14f, 0, 0}, {0.18f, 0, 0.05f}, {0.23f, 0.06f, 0.06f},
                     {-0.23f, -0.42f, 0.14f}, 0.025f);
  Keys k35 = {rot("spine", -0.05f, 0, 0), rot("chest", -0.05f, 0, 0), rot("neck", -0.02f, 0, 0),
              rot("head", -0.08f, 0, 0)};
  lay(k35, arm(kRightArm, {-0.03f, -0.42f, -0.2f}));

  def.keys = {key(0.0f, kSpline, {}),
              key(0.7f, kSmooth, std::move(k07)),
              key(1.5f, kSmooth, std::move(k15)),
              key(2.7f, kSmooth, std::move(k27)),
              key(3.5f, kSmooth, std::move(k35)),
              key(4.2f, kSmooth, {rot("head", 0.02f, 0.1f, 0)}),
              key(5.2f, kSmooth, {})};
  return def;
}

ClipDef flinch_clip() {
  ClipDef def = clip::catalogue_def("flinch", 1.0f, 0);
  def.rate = 60.0f;
  def.mask = std::vector<clip::MaskEntry>{{"hips", 0.7f},      {"spine", 1.0f},     {"chest", 1.0f},  {"neck", 1.0f},
                                          {"head", 1.0f},      {"shoulderL", 1.0f}, {"elbowL", 1.0f}, {"handL", 1.0f},
                                          {"shoulderR", 1.0f}, {"elbowR", 1.0f},    {"handR", 1.0f}};
  def.base = {rot_off("hips", {0.06f, -0.1f, 0}, {0, -0.09f, 0.07f}), rot("spine", 0.16f, -0.12f, 0),
              rot("chest", 0.06f, -0.14f, 0.04f), rot("neck", -0.2f, -0.25f, 0), rot("head", -0.22f, -0.4f, 0.12f)};
  lay(def.base, arm(kRightArm, {-0.15f, 0.1f, -0.27f}, Vec3{1, -0.9f, 0}));
  lay(def.base, arm(kLeftArm, {0.13f, 0.2f, -0.29f}, Vec3{-1, -0.9f, 0}));
  Keys deepest = {rot_off("hips", {0.08f, -0.12f, 0}, {0, -0.11f, 0.09f}), rot("spine", 0.2f, -0.14f, 0)};
  lay(deepest, arm(kRightArm, {-0.16f, 0.16f, -0.25f}, Vec3{1, -0.9f, 0}));
  lay(deepest, arm(kLeftArm, {0.14f, 0.26f, -0.27f}, Vec3{-1, -0.9f, 0}));
  def.keys = {key(0.0f, kSpline, {}), key(0.12f, kSpline, std::move(deepest)), key(0.3f, kSmooth, {}),
              key(1.0f, kSmooth,
                  {rot_off("hips", {0.03f, -0.06f, 0}, {0, -0.06f, 0.04f}), rot("spine", 0.1f, -0.08f, 0),
                   rot("head", -0.12f, -0.3f, 0.08f)})};
  return def;
}

}  // namespace

std::vector<clip::ClipDef> catalogue() {
  std::vector<ClipDef> list;
  list.reserve(19);
  list.push_back(walk_clip());
  list.push_back(run_clip());
  list.push_back(run_skirt_clip());
  list.push_back(run_child_clip());
  list.push_back(run_old_clip());
  list.push_back(idle_shift_clip());
  list.push_back(idle_look_clip());
  list.push_back(idle_scratch_clip());
  list.push_back(idle_yawn_clip());
  list.push_back(idle_fold_clip());
  list.push_back(idle_behind_clip());
  list.push_back(idle_hands_clip());
  list.push_back(carry_clip());
  list.push_back(wave_clip());
  list.push_back(flinch_clip());
  list.push_back(talk_beat_clip());
  list.push_back(talk_shrug_clip());
  list.push_back(talk_point_clip());
  list.push_back(talk_nod_clip());
  return list;
}

// ---- Walking and running ----

ClipDef walk_clip() {
  ClipDef def = clip::catalogue_def("walk", 1.0f, 1);
  def.base = stand_pose();
  set(def.base, {rot("spine", -0.02f, 0, 0), rot("chest", -0.012f, 0, 0), rot("neck", 0.02f, 0, 0)});

  Keys k0 = {rot_off("hips", {0, -0.1f, 0}, {0, -0.006f, 0}), rot("spine", -0.02f, 0.08f, 0),
             rot("chest", -0.012f, 0.1f, 0), rot("neck", 0.02f, -0.04f, 0), rot("head", 0.01f, -0.04f, 0)};
  lay(k0, arm(kRightArm, {0, -0.435f, -0.27f}));
  lay(k0, arm(kLeftArm, {-0.07f, -0.5f, 0.17f}));
  Keys k27 = {rot_off("hips", {0, 0, -0.05f}, {0, 0, 0}), rot("spine", -0.02f, 0, 0.03f),
              rot("chest", -0.012f, 0, 0.02f)};
  lay(k27, arm(kRightArm, {0.05f, -0.524f, -0.03f}));
  lay(k27, arm(kLeftArm, {-0.05f, -0.524f, -0.03f}));
  Keys k50 = {rot_off("hips", {0, 0.1f, 0}, {0, -0.006f, 0}), rot("spine", -0.02f, -0.08f, 0),
              rot("chest", -0.012f, -0.1f, 0), rot("neck", 0.02f, 0.04f, 0), rot("head", 0.01f, 0.04f, 0)};
  lay(k50, arm(kLeftArm, {0, -0.435f, -0.27f}));
  lay(k50, arm(kRightArm, {0.07f, -0.5f, 0.17f}));
  Keys k77 = {rot_off("hips", {0, 0, 0.05f}, {0, 0, 0}), rot("spine", -0.02f, 0, -0.03f),
              rot("chest", -0.012f, 0, -0.02f)};
  lay(k77, arm(kRightArm, {0.05f, -0.524f, -0.03f}));
  lay(k77, arm(kLeftArm, {-0.05f, -0.524f, -0.03f}));
  def.keys = {key(0.0f, kSpline, std::move(k0)), key(0.27f, kSpline, std::move(k27)),
              key(0.5f, kSpline, std::move(k50)), key(0.77f, kSpline, std::move(k77))};
  return def;
}

Keys run_arm(std::uint8_t side, float swing) {
  const float s = side_sign(side);
  return {rot(sided(side, "shoulderL", "shoulderR"), 0.05f + 0.72f * swing, -0.22f * s, 0.12f * s),
          rot(sided(side, "elbowL", "elbowR"), 1.5f + 0.18f * swing, 0, 0),
          rot(sided(side, "handL", "handR"), 0.12f, 0, 0.08f * s)};
}

Keys run_arms(float swing) { return with(run_arm(kRightArm, swing), run_arm(kLeftArm, -swing)); }

clip::ClipKey run_key(float time, std::array<float, 3> hips_rotation, Vec3 hips_offset, std::array<float, 3> spine,
                      std::array<float, 3> chest, std::optional<std::array<float, 3>> neck,
                      std::optional<std::array<float, 3>> head, float swing) {
  Keys k = {rot_off("hips", hips_rotation, hips_offset), rot("spine", spine[0], spine[1], spine[2]),
            rot("chest", chest[0], chest[1], chest[2])};
  if (neck) set(k, {rot("neck", (*neck)[0], (*neck)[1], (*neck)[2])});
  if (head) set(k, {rot("head", (*head)[0], (*head)[1], (*head)[2])});
  lay(k, run_arms(swing));
  return key(time, kSpline, std::move(k));
}

namespace {

// One row of the plain run's key table.
struct RunRow {
  float time;
  std::array<float, 3> hips_rotation;
  Vec3 hips_offset;
  std::array<float, 3> spine;
  std::array<float, 3> chest;
  bool neck_and_head;
  std::array<float, 3> neck;
  std::array<float, 3> head;
  float swing;
};

// The plain run, row for row: time, hips rotation and offset, spine, chest, neck and head (when keyed), swing.
// clang-format off
constexpr std::array<RunRow, 8> kRunRows = {{
    {0.0f, {0, -0.14f, 0}, {0, -0.03f, 0}, {-0.14f, 0.1f, 0}, {-0.08f, 0.14f, 0}, true, {0.09f, -0.05f, 0}, {0.07f, -0.05f, 0}, 1.0f},
    {0.16f, {0, -0.06f, -0.04f}, {0, -0.07f, 0}, {-0.16f, 0.04f, 0.02f}, {-0.08f, 0.05f, 0.02f}, false, {}, {}, 0.55f},
    {0.28f, {0, 0.02f, -0.02f}, {0, -0.035f, 0}, {-0.14f, -0.02f, 0.01f}, {-0.08f, -0.03f, 0}, false, {}, {}, 0.0f},
    {0.4f, {0, 0.09f, 0}, {0, 0.01f, 0}, {-0.12f, -0.07f, 0}, {-0.08f, -0.09f, 0}, false, {}, {}, -0.6f},
    {0.5f, {0, 0.14f, 0}, {0, -0.03f, 0}, {-0.14f, -0.1f, 0}, {-0.08f, -0.14f, 0}, true, {0.09f, 0.05f, 0}, {0.07f, 0.05f, 0}, -1.0f},
    {0.66f, {0, 0.06f, 0.04f}, {0, -0.07f, 0}, {-0.16f, -0.04f, -0.02f}, {-0.08f, -0.05f, -0.02f}, false, {}, {}, -0.55f},
    {0.78f, {0, -0.02f, 0.02f}, {0, -0.035f, 0}, {-0.14f, 0.02f, -0.01f}, {-0.08f, 0.03f, 0}, false, {}, {}, 0.0f},
    {0.9f, {0, -0.09f, 0}, {0, 0.01f, 0}, {-0.12f, 0.07f, 0}, {-0.08f, 0.09f, 0}, false, {}, {}, 0.6f},
}};
// clang-format on

}  // namespace

ClipDef run_clip() {
  ClipDef def = clip::catalogue_def("run", 1.0f, 1);
  def.base = {rot("spine", -0.14f, 0, 0), rot("chest", -0.08f, 0, 0), rot("neck", 0.09f, 0, 0),
              rot("head", 0.07f, 0, 0)};
  for (const RunRow& r : kRunRows) {
    std::optional<std::array<float, 3>> neck, head;
    if (r.neck_and_head) {
      neck = r.neck;
      head = r.head;
    }
    def.keys.push_back(run_key(r.time, r.hips_rotation, r.hips_offset, r.spine, r.chest, neck, head, r.swing));
  }
  return def;
}

Keys skirt_run_arm(std::uint8_t side, float swing, float time) {
  if (side != kLeftArm) {
    return {rot("shoulderR", 0.15f + 0.5f * swing, -0.32f, 0.22f), rot("elbowR", 1.65f + 0.15f * swing, 0, 0),
            rot("handR", 0.2f, 0, 0.15f)};
  }
  // The left hand gathers the skirt by the hip and bobs twice a stride.
  const Vec3 target{0.09f - 0.01f * swing, -0.4f + 0.018f * sin_f32(4.0f * kPi32 * time), -0.17f - 0.015f * swing};
  Keys k = arm_pose(kLeftArm, target, Vec3{-1.0f, -0.2f, 0.5f});
  set(k, {rot("handL", -0.5f, 0, -0.35f)});
  return k;
}

Keys child_run_arm(std::uint8_t side, float swing, float /*time*/) {
  const float s = side_sign(side);
  return {rot(sided(side, "shoulderL", "shoulderR"), 0.1f + 0.95f * swing, -0.12f * s,
              (0.38f + 0.12f * std::fabs(swing)) * s),
          rot(sided(side, "elbowL", "elbowR"), 0.9f + 0.35f * swing, 0, 0),
          rot(sided(side, "handL", "handR"), 0.3f, 0, 0.2f * s)};
}

Keys old_run_arm(std::uint8_t side, float swing, float /*time*/) {
  const float s = side_sign(side);
  return {rot(sided(side, "shoulderL", "shoulderR"), 0.25f + 0.32f * swing, -0.1f * s, 0.2f * s),
          rot(sided(side, "elbowL", "elbowR"), 1.25f + 0.1f * swing, 0, 0),
          rot(sided(side, "handL", "handR"), 0.35f, 0, 0.12f * s)};
}

clip::ClipKey run_variant_key(const RunStyle& style, std::size_t index, const RunPhase& phase) {
  const float w = phase.swing, b = phase.bob, c = phase.twist;
  // The roll follows half a sine over each step and changes side with the step.
  const float half_sine = sin_f32((static_cast<float>(index % 4) + 0.5f) * kPi32 / 4.0f);
  const float g = half_sine * (index < 4 ? style.sway : -style.sway);
  const float turn = style.twist * c;
  Keys k = {rot_off("hips", {0, turn, -g}, {0, 0.012f * std::fmax(-b, 0.0f) - style.bob * b, 0}),
            rot("spine", -0.02f * b - style.lean, -0.7f * turn, 0.6f * g),
            rot("chest", -0.55f * style.lean, -turn, 0.4f * g),
            rot("neck", 0.6f * style.lean + style.neck_pitch, 0.35f * turn, -0.5f * g),
            rot("head", 0.4f * style.lean, 0.35f * turn, -0.3f * g)};
  lay(k, style.arm(kRightArm, w, phase.time));
  lay(k, style.arm(kLeftArm, -w, phase.time));
  return key(phase.time, kSpline, std::move(k));
}

ClipDef run_variant_clip(std::string name, const RunStyle& style) {
  ClipDef def = clip::catalogue_def(std::move(name), 1.0f, 1);
  def.base = {rot("spine", -style.lean, 0, 0), rot("chest", -0.55f * style.lean, 0, 0),
              rot("neck", 0.6f * style.lean + style.neck_pitch, 0, 0), rot("head", 0.4f * style.lean, 0, 0)};
  for (std::size_t k = 0; k < kRunPhases.size(); ++k) def.keys.push_back(run_variant_key(style, k, kRunPhases[k]));
  return def;
}

ClipDef run_skirt_clip() { return run_variant_clip("runSkirt", kRunStyles[0].style); }
ClipDef run_child_clip() { return run_variant_clip("runChild", kRunStyles[1].style); }
ClipDef run_old_clip() { return run_variant_clip("runOld", kRunStyles[2].style); }

// ---- Standing idles ----

Keys hand_on_hip() {
  Keys k = arm(kRightArm, {-0.03f, -0.4f, 0.015f}, Vec3{1, 0.15f, 0.6f});
  set(k, {rot("handR", 0, 0, 0.3f)});
  return k;
}

Keys scratch_pose(float dx, float dy) {
  Keys k = {rot("spine", -0.02f, 0, -0.03f), rot("chest", -0.03f, -0.05f, -0.04f), rot("neck", -0.1f, 0.05f, 0.04f),
            rot("head", -0.14f, 0.12f, 0.1f)};
  lay(k, arm(kRightArm, {-0.165f + dx, 0.22f + dy, 0.06f}, Vec3{1, 0.5f, 0.25f}));
  set(k, {rot("handR", 0.3f, 0, 0), rot_off("hips", {0, 0, 0.02f}, {0.012f, -0.014f, 0})});
  return k;
}

Keys fold_pose(float look, float shift) {
  Keys k = {rot_off("hips", {0, 0.03f, 0.05f * shift}, {0.03f * shift, -0.02f, 0.01f}),
            rot("spine", 0, 0, -0.04f * shift), rot("chest", 0.02f, 0.3f * look, -0.03f * shift),
            rot("neck", 0.02f, 0.5f * look, 0), rot("head", 0, look, 0)};
  lay(k, arm(kRightArm, {-0.31f, -0.22f, -0.17f}, Vec3{1, -0.6f, 0.3f}));
  lay(k, arm(kLeftArm, {0.27f, -0.26f, -0.13f}, Vec3{-1, -0.6f, 0.3f}));
  set(k, {rot("handR", 0.2f, 0.5f, 0), rot("handL", 0.2f, -0.5f, 0)});
  return k;
}

Keys behind_pose(float rock, float look) {
  Keys k = {rot_off("hips", {0.03f * rock, 0, 0}, {0, -0.008f, -0.018f * rock}), rot("spine", 0.03f, 0, 0),
            rot("chest", 0.06f, 0.3f * look, 0), rot("neck", 0.03f, 0.4f * look, 0),
            rot("head", 0.04f + 0.04f * rock, look, 0)};
  lay(k, arm(kRightArm, {-0.15f, -0.43f, 0.13f}, Vec3{1, 0.2f, 0.5f}));
  lay(k, arm(kLeftArm, {0.15f, -0.44f, 0.14f}, Vec3{-1, 0.2f, 0.5f}));
  return k;
}

Keys hands_pose(Vec3 right_target, Vec3 left_target, float bow) {
  Keys k = {rot("spine", -0.04f, 0, 0), rot("chest", -0.05f, 0, 0), rot("neck", -0.12f * bow, 0, 0),
            rot("head", -0.28f * bow, 0.04f, 0)};
  lay(k, arm(kRightArm, right_target, Vec3{0.6f, -0.5f, 0.6f}));
  lay(k, arm(kLeftArm, left_target, Vec3{-0.6f, -0.5f, 0.6f}));
  return k;
}

ClipDef idle_shift_clip() {
  ClipDef def = standing_def("idleShift", 9.0f);
  Keys k15 = {rot_off("hips", {0, 0.06f, -0.085f}, {-0.045f, -0.03f, 0}), rot("spine", -0.02f, -0.03f, 0.06f),
              rot("chest", -0.02f, -0.02f, 0.05f), rot("neck", 0.03f, 0, -0.03f), rot("head", 0.01f, 0.06f, -0.03f)};
  lay(k15, arm(kLeftArm, {-0.06f, -0.524f, -0.02f}));
  lay(k15, hand_on_hip());
  Keys k48 = {rot_off("hips", {0, 0.07f, -0.095f}, {-0.05f, -0.034f, 0}), rot("spine", -0.03f, -0.03f, 0.065f),
              rot("chest", -0.02f, -0.03f, 0.055f), rot("neck", 0.03f, 0.02f, -0.03f),
              rot("head", 0.03f, -0.12f, -0.04f)};
  lay(k48, arm(kLeftArm, {-0.07f, -0.522f, 0}));
  lay(k48, hand_on_hip());
  def.keys = {
      key(0.0f, kSpline, {}), key(1.5f, kSmooth, std::move(k15)), key(4.8f, kSmooth, std::move(k48)),
      key(6.4f, kSmooth, {rot_off("hips", {0, -0.02f, 0.03f}, {0.02f, -0.016f, 0}), rot("spine", -0.02f, 0, -0.02f)}),
      key(9.0f, kSmooth, {})};
  return def;
}

ClipDef idle_look_clip() {
  ClipDef def = standing_def("idleLook", 8.5f);
  def.keys = {
      key(0.0f, kSpline, {}),
      key(0.9f, kSmooth,
          {rot("spine", -0.02f, 0.06f, 0), rot("chest", -0.02f, 0.12f, 0), rot("neck", 0.03f, 0.22f, 0),
           rot("head", 0, 0.38f, 0.03f)}),
      key(2.7f, kSmooth,
          {rot("spine", -0.02f, 0.07f, 0), rot("chest", -0.02f, 0.13f, 0), rot("neck", 0.02f, 0.25f, 0),
           rot("head", -0.06f, 0.42f, 0.03f), rot_off("hips", {0, 0.03f, 0}, {0.01f, -0.014f, 0})}),
      key(3.7f, kSmooth,
          {rot("spine", -0.02f, -0.05f, 0), rot("chest", -0.02f, -0.1f, 0), rot("neck", 0.05f, -0.2f, 0),
           rot("head", 0.04f, -0.3f, -0.02f)}),
      key(5.4f, kSmooth,
          {rot("spine", 0.02f, -0.07f, 0), rot("chest", 0.03f, -0.14f, 0), rot("neck", 0.14f, -0.26f, 0),
           rot("head", 0.2f, -0.4f, -0.04f), rot_off("hips", {0, -0.04f, 0}, {-0.01f, -0.012f, 0})}),
      key(6.9f, kSmooth, {rot("neck", 0, 0.03f, 0), rot("head", -0.1f, 0.04f, 0)}),
      key(8.5f, kSmooth, {}),
  };
  return def;
}

ClipDef idle_scratch_clip() {
  ClipDef def = standing_def("idleScratch", 4.6f);
  def.keys = {key(0.0f, kSpline, {}),
              key(0.75f, kSmooth, scratch_pose(0, 0)),
              key(0.95f, kSpline, scratch_pose(0.02f, 0.03f)),
              key(1.15f, kSpline, scratch_pose(-0.012f, -0.02f)),
              key(1.35f, kSpline, scratch_pose(0.02f, 0.03f)),
              key(1.55f, kSpline, scratch_pose(-0.012f, -0.02f)),
              key(1.75f, kSpline, scratch_pose(0.018f, 0.026f)),
              key(2.0f, kSpline, scratch_pose(-0.01f, -0.015f)),
              key(2.6f, kSmooth, scratch_pose(0, 0)),
              key(3.6f, kSmooth, {rot("head", 0.03f, -0.1f, 0)}),
              key(4.6f, kSmooth, {})};
  return def;
}

ClipDef idle_fold_clip() {
  ClipDef def = standing_def("idleFold", 10.0f);
  def.keys = {key(0.0f, kSpline, {}),
              key(1.3f, kSmooth, fold_pose(0, 1)),
              key(4.0f, kSmooth, fold_pose(0.3f, 1)),
              key(6.2f, kSmooth, fold_pose(-0.25f, 0.6f)),
              key(8.6f, kSmooth, fold_pose(0.05f, 1)),
              key(10.0f, kSmooth, {})};
  return def;
}

ClipDef idle_behind_clip() {
  ClipDef def = standing_def("idleBehind", 9.5f);
  def.keys = {key(0.0f, kSpline, {}),
              key(1.2f, kSmooth, behind_pose(0, 0)),
              key(2.6f, kSmooth, behind_pose(1, 0.1f)),
              key(4.0f, kSmooth, behind_pose(-0.6f, -0.2f)),
              key(5.6f, kSmooth, behind_pose(1, -0.3f)),
              key(7.2f, kSmooth, behind_pose(-0.4f, 0.15f)),
              key(8.2f, kSmooth, behind_pose(0, 0)),
              key(9.5f, kSmooth, {})};
  return def;
}

namespace {

// One key of the fidgeting hands: time, ease, right target, left target, bow.
struct HandsRow {
  float time;
  clip::Ease ease;
  Vec3 right;
  Vec3 left;
  float bow;
};

constexpr std::array<HandsRow, 9> kHandsRows = {{
    {0.9f, clip::Ease::Smooth, {-0.15f, -0.3f, -0.25f}, {0.15f, -0.31f, -0.25f}, 1.0f},
    {1.3f, clip::Ease::Spline, {-0.17f, -0.28f, -0.26f}, {0.17f, -0.33f, -0.24f}, 1.0f},
    {1.7f, clip::Ease::Spline, {-0.14f, -0.32f, -0.24f}, {0.14f, -0.29f, -0.26f}, 1.0f},
    {2.1f, clip::Ease::Spline, {-0.17f, -0.28f, -0.26f}, {0.17f, -0.33f, -0.24f}, 1.0f},
    {2.5f, clip::Ease::Spline, {-0.15f, -0.31f, -0.25f}, {0.15f, -0.3f, -0.25f}, 1.0f},
    {3.3f, clip::Ease::Smooth, {-0.3f, -0.24f, -0.2f}, {0.1f, -0.36f, -0.2f}, 0.8f},
    {3.75f, clip::Ease::Smooth, {-0.24f, -0.38f, -0.2f}, {0.1f, -0.37f, -0.2f}, 0.8f},
    {4.2f, clip::Ease::Smooth, {-0.3f, -0.25f, -0.2f}, {0.1f, -0.36f, -0.2f}, 0.8f},
    {4.65f, clip::Ease::Smooth, {-0.24f, -0.38f, -0.2f}, {0.1f, -0.37f, -0.2f}, 0.7f},
}};

}  // namespace

ClipDef idle_hands_clip() {
  ClipDef def = standing_def("idleHands", 6.4f);
  def.keys.push_back(key(0.0f, kSpline, {}));
  for (const HandsRow& r : kHandsRows) def.keys.push_back(key(r.time, r.ease, hands_pose(r.right, r.left, r.bow)));
  def.keys.push_back(key(6.4f, kSmooth, {}));
  return def;
}

// ---- Carrying, waving, talking ----

ClipDef carry_clip() {
  ClipDef def = clip::catalogue_def("carry", 5.0f, 1);
  def.prop = "propLoad";
  def.mask = std::vector<clip::MaskEntry>{{"shoulderR", 1.0f}, {"elbowR", 1.0f}, {"handR", 1.0f}, {"propLoad", 1.0f},
                                          {"chest", 0.6f},     {"spine", 0.4f},  {"neck", 0.7f},  {"head", 0.5f}};
  const Vec3 pole{1, -0.4f, -0.4f};
  def.base = {rot("spine", -0.07f, 0, 0.05f), rot("chest", -0.08f, 0, 0.07f), rot("neck", 0.05f, 0, 0.1f),
              rot("head", 0.02f, 0.05f, 0.1f)};
  lay(def.base, arm(kRightArm, {0.01f, 0.17f, -0.13f}, pole));
  set(def.base, {rot("handR", 0.3f, 0, 0)});
  Keys hitch = {rot("chest", -0.04f, 0, 0.02f)};
  lay(hitch, arm(kRightArm, {0.01f, 0.2f, -0.13f}, pole));
  set(hitch, {offset_key("propLoad", {0, 0.035f, 0})});
  def.keys = {key(0.0f, kSpline, {}), key(3.6f, kSmooth, {}), key(3.95f, kSmooth, std::move(hitch)),
              key(4.4f, kSmooth, {})};
  return def;
}

ClipDef wave_clip() {
  ClipDef def = clip::catalogue_def("wave", 2.4f, 0);
  def.mask = std::vector<clip::MaskEntry>{{"shoulderR", 1.0f}, {"elbowR", 1.0f}, {"handR", 1.0f},
                                          {"chest", 0.5f},     {"neck", 0.4f},   {"head", 0.5f}};
  const Vec3 pole{1, -0.7f, 0.2f};
  def.base = {rot("chest", 0, 0, -0.05f), rot("neck", 0.03f, 0, 0.03f), rot("head", 0.06f, 0, 0.06f)};
  lay(def.base, arm(kRightArm, {0.2f, 0.38f, -0.14f}, pole));
  set(def.base, {rot("handR", 0, 0, -0.2f)});
  def.keys.push_back(key(0.0f, kSpline, {}));
  for (int i = 0; i < 6; ++i) {
    const bool out = i % 2 == 0;
    Keys k = arm(kRightArm, out ? Vec3{0.32f, 0.34f, -0.14f} : Vec3{0.08f, 0.4f, -0.14f}, pole);
    set(k, {rot("handR", 0, 0, out ? 0.3f : -0.4f)});
    def.keys.push_back(key(0.35f + 0.27f * static_cast<float>(i), kSpline, std::move(k)));
  }
  def.keys.push_back(key(2.4f, kSmooth, {}));
  return def;
}

Keys talk_base_pose() {
  Keys k = {rot("chest", -0.02f, 0, 0), rot("neck", 0.03f, 0, 0), rot("head", 0.02f, 0, 0)};
  lay(k, arm_pair_pose({-0.03f, -0.3f, -0.27f}, Vec3{0.25f, -0.3f, 1.0f}));
  set(k, {rot("handL", 0, 0, -0.1f), rot("handR", 0, 0, 0.1f)});
  return k;
}

Keys beat_pose(float hand_y, float head_pitch, float hand_x) {
  Keys k = {rot("head", head_pitch, 0.04f, 0)};
  lay(k, arm(kRightArm, {hand_x, hand_y, -0.34f}, Vec3{0.35f, -0.4f, 1.0f}));
  set(k, {rot("handR", -0.3f, -1.0f, 0.1f)});
  return k;
}

Keys shrug_pose(const Keys& arms, float lift, float head_yaw) {
  const auto find = [&](std::string_view bone) -> const clip::BoneKey* {
    for (const clip::BoneKey& k : arms) {
      if (k.bone == bone) return &k;
    }
    return nullptr;
  };
  Keys k = {rot("chest", 0.02f, 0, 0), rot("neck", 0.03f, 0, 0.05f), rot("head", 0.04f, head_yaw, 0.1f)};
  const std::array<std::uint8_t, 2> sides = {kLeftArm, kRightArm};
  for (const std::uint8_t side : sides) {
    const clip::BoneKey* shoulder = find(sided(side, "shoulderL", "shoulderR"));
    if (shoulder == nullptr || !shoulder->rotation) ov_base::fatal("reach gives the shoulder");
    set(k, {rot_off(shoulder->bone, *shoulder->rotation, {0, lift, 0})});
    const clip::BoneKey* elbow = find(sided(side, "elbowL", "elbowR"));
    if (elbow == nullptr) ov_base::fatal("elbow");
    set(k, {*elbow});
    set(k, {side == kLeftArm ? rot("handL", -0.3f, 1.0f, -0.2f) : rot("handR", -0.3f, -1.0f, 0.2f)});
  }
  return k;
}

ClipDef talk_clip(std::string_view name, float length, std::vector<clip::ClipKey> keys) {
  ClipDef def = clip::catalogue_def(std::string(name), length, 0);
  def.base = talk_base_pose();
  def.keys = std::move(keys);
  def.mask = std::vector<clip::MaskEntry>(kTalkMask.begin(), kTalkMask.end());
  return def;
}

ClipDef talk_beat_clip() {
  return talk_clip("talkBeat", 2.6f,
                   {key(0.0f, kSpline, {}), key(0.4f, kSmooth, beat_pose(-0.17f, 0.05f, -0.05f)),
                    key(0.7f, kIn, beat_pose(-0.25f, -0.04f, -0.05f)),
                    key(1.0f, kOut, beat_pose(-0.17f, 0.04f, -0.05f)), key(1.3f, kIn, beat_pose(-0.26f, -0.05f, 0)),
                    key(1.8f, kSmooth, beat_pose(-0.2f, 0.03f, -0.02f)), key(2.6f, kSmooth, {})});
}

ClipDef talk_shrug_clip() {
  const Keys arms = arm_pair_pose({0.17f, -0.24f, -0.27f}, Vec3{0.6f, -0.3f, 1.0f});
  return talk_clip("talkShrug", 2.4f,
                   {key(0.0f, kSpline, {}), key(0.5f, kSmooth, shrug_pose(arms, 0.03f, 0.08f)),
                    key(1.3f, kSmooth, shrug_pose(arms, 0.034f, -0.06f)), key(2.4f, kSmooth, {})});
}

ClipDef talk_point_clip() {
  Keys k06 = {rot("chest", -0.02f, 0.2f, 0), rot("neck", 0.03f, 0.25f, 0), rot("head", 0.03f, 0.4f, 0)};
  lay(k06, arm(kLeftArm, {-0.33f, 0, -0.4f}));
  Keys k15 = {rot("chest", -0.02f, 0.2f, 0), rot("neck", 0.03f, 0.2f, 0), rot("head", 0.03f, 0.3f, 0)};
  lay(k15, arm(kLeftArm, {-0.36f, 0.03f, -0.39f}));
  return talk_clip("talkPoint", 3.0f,
                   {key(0.0f, kSpline, {}), key(0.6f, kSmooth, std::move(k06)), key(1.5f, kSmooth, std::move(k15)),
                    key(2.1f, kSmooth, {rot("head", -0.12f, 0, 0)}), key(2.4f, kSmooth, {rot("head", 0.05f, 0, 0)}),
                    key(3.0f, kSmooth, {})});
}

ClipDef talk_nod_clip() {
  return talk_clip("talkNod", 2.2f,
                   {key(0.0f, kSpline, {}), key(0.35f, kSmooth, {rot("neck", -0.06f, 0, 0), rot("head", -0.16f, 0, 0)}),
                    key(0.65f, kSmooth, {rot("head", 0.05f, 0, 0)}),
                    key(0.95f, kSmooth, {rot("neck", -0.05f, 0, 0), rot("head", -0.13f, 0, 0)}),
                    key(1.3f, kSmooth, {rot("head", 0.03f, 0.06f, 0.04f)}), key(2.2f, kSmooth, {})});
}

}  // namespace ov_anim::humanoid_clips
