/*
 * Builds the clips for fighting, riding, climbing over things, falling, lying and mourning from
 * hand-written key poses, then registers them with the activities that play them. Pose functions
 * return bone keys, mostly by laying arms, trunk or legs over a shared stance; clip functions set
 * such poses at times over a base pose. A windup and its strike share one peak pose, and a fall
 * and the lying clip after it share one lying pose, so a change to the shared pose moves both
 * sides of the join. `clip_defs` gathers the definitions and derives the mounted ones last, from
 * those already built. `catalogue` adds all clips to the set before any activity, because
 * activities find their clips by name.
 */
#include "ov_anim/fight_clips.hpp"

#include "ov_anim/clip_set.hpp"
#include "ov_anim/internal/key_notation.hpp"
#include "ov_anim/poses.hpp"

#include "ov_base/fatal.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_anim::fight_clips {

namespace {

using clip::ClipDef;
using namespace ov_anim::internal;

// One whole turn in radians, the period by which `near_angle` shifts an angle.
constexpr float kTurn = 6.2831855f;
// The 0.42 is also the hand spacing along the shaft in `polearm_grip`, which writes it as a
// literal of its own.
constexpr Vec3 kPoleGrip{0.0f, 0.0f, 0.42f};

// `v` divided by its length; a zero vector counts as length 1.
Vec3 unit_or_self(Vec3 v) {
  // Dividing by 1 hands a zero vector back as zero instead of NaN. Example: (0, 3, 4) has length 5
  // and gives (0, 0.6, 0.8).
  float n = length(v);
  if (n == 0.0f) n = 1.0f;
  return {v.x / n, v.y / n, v.z / n};
}

// `v` shortened by `by` along itself; a zero vector counts as length 1.
Vec3 shortened(Vec3 v, float by) {
  // Example: (0, 0, −0.5) shortened by 0.085 gives (0, 0, −0.415). A vector shorter than `by`
  // comes out pointing the other way, so arm targets need to stay longer than the 0.085 taken off
  // them.
  const Vec3 u = unit_or_self(v);
  return v - u * by;
}

// The shared fields of a polearm definition, at `rate` frames a second.
ClipDef polearm_def(const Keys& base, std::string name, float length, bool looping, float rate) {
  // Sets everything but the keys, which the caller adds. The base is copied because one base pose
  // serves all the polearm clips.
  ClipDef def = clip::catalogue_def(std::move(name), length, looping ? 1 : 0);
  def.base = base;
  def.prop = "propR";
  def.vector = kPoleGrip;
  def.rate = rate;
  return def;
}

}  // namespace

// The base under the weapon, tool and fist stances, which replace its arms and often its trunk.
// Adding up the y angles, the hips turn 0.18, spine and chest bring the shoulders back to 0.02,
// and neck and head return to 0.18. It has no leg keys.
Keys fight_stance_pose() {
  Keys k = hips_key({-0.06f, 0.18f, 0.0f}, {0.0f, -0.07f, 0.03f});
  set(k, {rot("spine", -0.08f, -0.08f, 0), rot("chest", -0.05f, -0.08f, 0), rot("neck", 0.05f, 0.08f, 0),
          rot("head", 0.06f, 0.08f, 0)});
  lay(k, arm_pair_pose({0.06f, -0.48f, -0.08f}));
  return k;
}

// The twist is shared out up the trunk: hips 0.55, spine 0.25 and chest 0.2 add up to the whole of
// it, and neck and head take back 0.45 each, so the face keeps only a tenth. With twist 0.42 the
// hips turn 0.231, the shoulders 0.42 in all and the head 0.042. A change to one share needs a
// matching change in the others to keep these sums.
Keys polearm_twist_pose(float twist, const Keys& arms) {
  Keys trunk = hips_key({-0.07f, 0.55f * twist, 0.0f}, {0.0f, -0.08f, 0.03f});
  set(trunk, {rot("spine", -0.08f, 0.25f * twist, 0), rot("chest", -0.05f, 0.2f * twist, 0),
              rot("neck", 0.05f, -0.45f * twist, 0), rot("head", 0.06f, -0.45f * twist, 0)});
  // The arms go over the trunk and both over the fight stance, so a trunk bone that comes in with
  // `arms` wins over the twist.
  return clip::merge_pose(fight_stance_pose(), clip::merge_pose(trunk, arms));
}

// Turns one hand position and a shaft direction into targets for both hands. `direction` may have
// any length, since only its unit vector is used and returned.
PolearmGrip polearm_grip(Vec3 right, Vec3 direction) {
  const Vec3 d = unit_or_self(direction);
  // The left hand sits 0.42 back along the shaft from the right, moved 0.4 along x. For the base
  // pose, right (−0.14, −0.36, −0.34) and direction (0.12, 0.45, −0.88) give d ≈ (0.121, 0.452,
  // −0.884) and left ≈ (0.209, −0.550, 0.031).
  const Vec3 left = right - d * 0.42f + Vec3{0.4f, 0.0f, 0.0f};
  // Both targets are shortened only now, after the left hand was derived, so the 0.42 spacing is
  // measured between the unshortened positions.
  return {shortened(right, 0.085f), shortened(left, 0.085f), d};
}

// Solves both arms for the grip. The right arm is also aimed, so it alone sets the direction of
// the shaft; the left arm only reaches for its place on it.
Keys polearm_grip_pose(float twist, Vec3 right, Vec3 direction, const Keys& extra) {
  const PolearmGrip grip = polearm_grip(right, direction);
  Keys arms = aimed_arm(kRightArm, grip.right, Vec3{1.0f, -0.5f, 0.3f}, grip.direction, {-1.0f, 0.0f, 0.0f});
  lay(arms, arm(kLeftArm, grip.left, Vec3{-0.6f, -0.7f, 0.4f}));
  // `extra` goes in last and may name trunk bones too. Those replace the values that the twist
  // would give them, while trunk bones it leaves out still follow the twist.
  lay(arms, extra);
  return polearm_twist_pose(twist, arms);
}

// Adds the whole number of turns that brings `angle` to within half a turn of `base`; an exact
// half turn ends up above it. Example: angle 3.0 and base −3.0 give floor(−0.955 + 0.5) = −1 turn,
// so the result is −3.283, which is 0.283 from the base instead of 6.0.
float near_angle(float angle, float base) { return angle + kTurn * std::floor((base - angle) / kTurn + 0.5f); }

// The grip pose with its angles brought close to those of `base`. Two angle triples a whole turn
// apart mean the same rotation, but blending from one to the other by angle would spin the limb
// once round. The polearm clips take their keys from here with the same base that they play over.
Keys polearm_key_pose(const Keys& base, float twist, Vec3 right, Vec3 direction, const Keys& extra) {
  Keys k = polearm_grip_pose(twist, right, direction, extra);
  // Keys that also carry an offset or a scale, such as hips written with `rot_off`, keep their
  // angles exactly as given.
  const auto rotation_only = [](const clip::BoneKey& key) { return key.rotation && !key.offset && !key.scale; };
  for (clip::BoneKey& key : k) {
    if (!rotation_only(key)) continue;
    for (const clip::BoneKey& b : base) {
      if (b.bone != key.bone) continue;
      if (rotation_only(b)) {
        // Each of the three angles is shifted on its own. A whole turn added to any one of them
        // leaves the rotation unchanged, so the pose looks the same as before.
        for (int i = 0; i < 3; ++i) (*key.rotation)[i] = near_angle((*key.rotation)[i], (*b.rotation)[i]);
      }
      // The first base key for the bone settles the matter, even when it was not a pure rotation.
      // A bone that the base does not name keeps its solved angles.
      break;
    }
  }
  return k;
}

// The guard hold that polearm clips play over and come back to with an empty key. It uses
// `polearm_grip_pose` directly, as there is no base yet to bring its angles close to.
Keys polearm_base_pose() { return polearm_grip_pose(0.42f, {-0.14f, -0.36f, -0.34f}, {0.12f, 0.45f, -0.88f}, {}); }

// The last pose of the pike windup and the first of the thrust, kept in one place so that the two
// clips meet. Hips, spine and chest are written out and override the twist (hips yaw 0.36 instead
// of 0.55 · 0.62 = 0.341); neck and head still get −0.279 each from it.
Keys pike_drawn_pose(const Keys& base) {
  return polearm_key_pose(base, 0.62f, {0.0f, -0.33f, -0.12f}, {0.22f, 0.42f, -0.88f},
                          {rot_off("hips", {0, 0.36f, 0}, {0, -0.1f, 0.12f}), rot("spine", 0, 0.14f, 0),
                           rot("chest", 0.02f, 0.12f, 0)});
}

Keys halberd_raised_pose(const Keys& base) {
  return polearm_key_pose(base, 0.5f, {0.02f, 0.16f, -0.06f}, {0.15f, 0.65f, 0.75f},
                          {rot_off("hips", {0.02f, 0.3f, 0}, {0, -0.06f, 0.08f}), rot("spine", 0.08f, 0.12f, 0),
                           rot("chest", 0.06f, 0.1f, 0), rot("head", -0.04f, -0.2f, 0)});
}

// Runs at 30 frames a second. The thrust and the chop need 60 and therefore build on `polearm_def`
// themselves.
ClipDef polearm_clip(const Keys& base, std::string name, float length, bool looping, std::vector<clip::ClipKey> keys) {
  ClipDef def = polearm_def(base, std::move(name), length, looping, 30.0f);
  def.keys = std::move(keys);
  return def;
}

// A slow sway around the base pose. The first and last keys are empty, which leaves the base in
// place at both ends, so the loop closes without a jump.
ClipDef pike_guard_clip(const Keys& base) {
  return polearm_clip(
      base, "pikeGuard", 2.2f, true,
      {key(0.0f, kSpline, {}),
       key(0.7f, kSmooth,
           polearm_key_pose(base, 0.45f, {-0.12f, -0.34f, -0.35f}, {0.17f, 0.49f, -0.85f},
                            {rot_off("hips", {-0.07f, 0.26f, 0}, {0, -0.09f, 0.03f})})),
       key(1.5f, kSmooth,
           polearm_key_pose(base, 0.4f, {-0.15f, -0.37f, -0.32f}, {0.07f, 0.41f, -0.91f}, {rot("head", 0.08f, -0.14f, 0)})),
       key(2.2f, kSmooth, {})});
}

// Reaches the drawn pose at 0.4, which is 0.8 of the length, and holds it with a step key until
// 0.5. The hold lets the thrust begin from a figure at rest in that pose.
ClipDef pike_windup_clip(const Keys& base) {
  const Keys drawn = pike_drawn_pose(base);
  return polearm_clip(base, "pikeWindup", 0.5f, false,
                      {key(0.0f, kSpline, {}), key(0.4f, kSmooth, drawn), key(0.5f, clip::Ease::Step, drawn)});
}

// Starts where the windup ends and has the hands fully forward at 0.1 s: the right hand's z goes
// from −0.12 to −0.5 within six frames at 60 a second. It gives back a little by 0.24 (z −0.46),
// then uses the remaining 0.46 s to return to the base.
ClipDef pike_thrust_clip(const Keys& base) {
  ClipDef def = polearm_def(base, "pikeThrust", 0.7f, false, 60.0f);
  def.keys = {key(0.0f, kSpline, pike_drawn_pose(base)),
              key(0.1f, kIn,
                  polearm_key_pose(base, 0.2f, {-0.06f, -0.27f, -0.5f}, {0, 0.42f, -0.9f},
                                   {rot_off("hips", {-0.18f, 0.1f, 0}, {0, -0.13f, -0.13f}), rot("spine", -0.18f, 0.06f, 0),
                                    rot("chest", -0.1f, 0.04f, 0), rot("head", 0.1f, -0.1f, 0)})),
              key(0.24f, kOut,
                  polearm_key_pose(base, 0.24f, {-0.06f, -0.28f, -0.46f}, {0.03f, 0.42f, -0.9f},
                                   {rot_off("hips", {-0.15f, 0.12f, 0}, {0, -0.12f, -0.11f}), rot("spine", -0.16f, 0.06f, 0)})),
              key(0.7f, kSmooth, {})};
  return def;
}

// The middle key at 0.248 (0.4 of the length) stands the shaft nearly upright, so it swings over
// the top on its way from pointing forward (z −0.88) to pointing back (z 0.75). The peak comes at
// 0.496, 0.8 of the length, and is held to the end.
ClipDef halberd_windup_clip(const Keys& base) {
  const Keys raised = halberd_raised_pose(base);
  return polearm_clip(base, "halberdWindup", 0.62f, false,
                      {key(0.0f, kSpline, {}),
                       key(0.248f, kSmooth,
                           polearm_key_pose(base, 0.48f, {-0.06f, -0.12f, -0.3f}, {0.3f, 0.9f, -0.3f},
                                            {rot_off("hips", {-0.02f, 0.28f, 0}, {0, -0.07f, 0.05f}), rot("spine", 0, 0.11f, 0)})),
                       key(0.496f, kSmooth, raised), key(0.62f, clip::Ease::Step, raised)});
}

// `lowering` is taken from the shaft's y in the two downward keys only; the raised start and the
// hand positions stay the same. With 0 the blow ends with y 0.46, still rising forward; with the
// mounted 0.55 it ends at −0.09, just below level.
ClipDef halberd_chop_clip(const Keys& base, std::string name, float lowering) {
  ClipDef def = polearm_def(base, std::move(name), 0.85f, false, 60.0f);
  Keys blow = polearm_key_pose(base, 0.28f, {0, -0.28f, -0.44f}, {0.08f, 0.46f - lowering, -0.89f},
                               {rot_off("hips", {-0.14f, 0.12f, 0}, {0, -0.18f, -0.07f}), rot("spine", -0.2f, 0.08f, 0),
                                rot("chest", -0.1f, 0.06f, 0), rot("head", 0.15f, -0.12f, 0)});
  // Copied before `blow` is moved into the key list below. It differs from the blow only in the
  // hips, which come up by 0.02 while the weapon stays down until 0.4 s.
  Keys settle = blow;
  set(settle, {rot_off("hips", {-0.12f, 0.12f, 0}, {0, -0.16f, -0.06f})});
  def.keys = {key(0.0f, kSpline, halberd_raised_pose(base)),
              key(0.13f, kIn,
                  polearm_key_pose(base, 0.3f, {0, -0.22f, -0.46f}, {0.08f, 0.52f - lowering, -0.85f},
                                   {rot_off("hips", {-0.1f, 0.12f, 0}, {0, -0.14f, -0.08f}), rot("spine", -0.16f, 0.08f, 0),
                                    rot("chest", -0.08f, 0.06f, 0), rot("head", 0.12f, -0.12f, 0)})),
              key(0.24f, kOut, std::move(blow)), key(0.4f, kSmooth, std::move(settle)), key(0.85f, kSmooth, {})};
  return def;
}

namespace {

// An obstacle or riding clip: the held weapon stays shown, the stance window off.
ClipDef moving_def(std::string name, float length, bool looping, float rate, Keys base) {
  ClipDef def = clip::catalogue_def(std::move(name), length, looping ? 1 : 0);
  def.base = std::move(base);
  def.prop = "propR";
  def.rate = rate;
  def.window_off = 1;
  return def;
}

// Thigh, knee and foot rotations of one leg ("L" or "R").
Keys leg(bool left, std::array<float, 3> thigh, std::array<float, 3> knee, std::array<float, 3> foot) {
  return {rot(left ? "thighL" : "thighR", thigh[0], thigh[1], thigh[2]), rot(left ? "kneeL" : "kneeR", knee[0], knee[1], knee[2]),
          rot(left ? "footL" : "footR", foot[0], foot[1], foot[2])};
}

// The weapon hand of a rider: low beside the right thigh, the weapon upright.
Keys rider_weapon_arm(Vec3 target) {
  return aimed_arm(kRightArm, target, Vec3{1.0f, -0.5f, 0.3f}, {0.08f, 0.96f, 0.24f}, {-1.0f, 0.0f, 0.0f});
}

}  // namespace

// The spread of the thighs is mirrored (z −0.42 and 0.42). The riding clips and all mounted weapon
// clips take their legs from here, so the legs do not shift when one gives way to another.
Keys riding_legs_pose() {
  return {rot("thighL", 1.3f, 0, -0.42f), rot("kneeL", -1.45f, 0, 0), rot("footL", 0.35f, 0, 0),
          rot("thighR", 1.3f, 0, 0.42f),  rot("kneeR", -1.45f, 0, 0), rot("footR", 0.35f, 0, 0)};
}

// Only the left hand, at `rein`, differs between the gaits. The weapon hand and the legs are the
// same in each, so a change of gait moves just the rein arm.
Keys ride_gait_pose(Vec3 rein) {
  Keys k = hips_key({0.008f, 0, 0}, {0, 0, 0});
  set(k, {rot("spine", -0.08f, 0, 0), rot("chest", -0.05f, 0, 0), rot("neck", 0.012f, 0, 0), rot("head", 0.06f, 0, 0)});
  lay(k, arm(kLeftArm, rein, Vec3{-1.0f, -0.5f, 0.3f}));
  lay(k, rider_weapon_arm({0.16f, -0.338f, -0.146f}));
  lay(k, riding_legs_pose());
  return k;
}

// A vault in four keys: crouch, legs swung over to one side, coming down, landing crouch. The clip
// has no base, so each key writes out hips, both arms and both legs itself.
ClipDef person_vault_clip() {
  ClipDef def = moving_def("personVault", 0.55f, false, 60.0f, {});
  const auto pose = [](std::array<float, 3> hips, Vec3 offset, std::initializer_list<clip::BoneKey> trunk,
                       const Keys& arms, const Keys& legs) {
    Keys k = hips_key(hips, offset);
    for (const clip::BoneKey& b : trunk) clip::set_bone(k, b);
    lay(k, arms);
    lay(k, legs);
    return k;
  };
  // Each arm gets its own target because the vault is lopsided: at 0.22 s the left hand is far
  // down at y −0.56 while the right is out to the side at x 0.42.
  const auto arms = [](Vec3 left, Vec3 left_pole, Vec3 right, Vec3 right_pole) {
    Keys k = arm(kLeftArm, left, left_pole);
    lay(k, arm(kRightArm, right, right_pole));
    return k;
  };
  // `left` comes in by value and serves as the result, so the right leg is laid into a copy and
  // the caller's keys stay untouched.
  const auto legs = [](Keys left, const Keys& right) {
    lay(left, right);
    return left;
  };
  def.keys = {
      key(0.0f, kOut,
          pose({-0.25f, 0.1f, 0}, {0, -0.16f, 0},
               {rot("spine", -0.3f, 0, 0), rot("chest", -0.15f, 0, 0), rot("head", 0.25f, 0, 0)},
               arms({0.05f, -0.4f, -0.3f}, {-1.0f, -0.5f, 0.3f}, {0.15f, -0.3f, -0.25f}, {1.0f, -0.5f, 0.3f}),
               legs(leg(true, {0.9f, 0, 0.05f}, {-1.3f, 0, 0}, {0.4f, 0, 0}),
                    leg(false, {0.5f, 0, -0.05f}, {-1.0f, 0, 0}, {0.4f, 0, 0})))),
      key(0.22f, kSmooth,
          pose({-0.1f, 0.75f, 0.35f}, {0, 0.05f, 0},
               {rot("spine", -0.15f, -0.3f, 0.15f), rot("chest", -0.05f, -0.2f, 0.1f), rot("head", 0.2f, -0.3f, 0)},
               arms({0.05f, -0.56f, -0.05f}, {-1.0f, 0, 0.5f}, {0.42f, -0.05f, -0.12f}, {1.0f, -0.3f, 0.3f}),
               legs(leg(true, {1.45f, 0, 0.55f}, {-1.7f, 0, 0}, {0.3f, 0, 0}),
                    leg(false, {1.3f, 0, 0.45f}, {-1.5f, 0, 0}, {0.3f, 0, 0})))),
      key(0.4f, kSmooth,
          pose({-0.05f, 0.3f, 0.1f}, {0, -0.02f, 0}, {rot("spine", -0.12f, -0.1f, 0.05f)},
               arms({-0.1f, -0.45f, -0.15f}, {-1.0f, -0.4f, 0.3f}, {0.3f, -0.2f, -0.15f}, {1.0f, -0.4f, 0.3f}),
               legs(leg(true, {0.8f, 0, 0.15f}, {-0.7f, 0, 0}, {0.1f, 0, 0}),
                    leg(false, {0.4f, 0, 0.1f}, {-0.5f, 0, 0}, {0.1f, 0, 0})))),
      key(0.55f, kIn,
          pose({-0.18f, 0.05f, 0}, {0, -0.2f, 0.02f}, {rot("spine", -0.22f, 0, 0), rot("head", 0.15f, 0, 0)},
               arm_pair_pose({0.08f, -0.4f, -0.2f}),
               legs(leg(true, {1.0f, 0, 0.05f}, {-1.5f, 0, 0}, {0.5f, 0, 0}),
                    leg(false, {0.8f, 0, -0.05f}, {-1.2f, 0, 0}, {0.4f, 0, 0})))),
  };
  return def;
}

// A climb onto something high, told by the height of the hands: −0.2 in the crouch, 0.42 reaching
// up, −0.3 as the body rises, −0.56 pressing down while the right knee comes up, then back to a
// crouched landing. Both arms share one target in every key.
ClipDef person_mantle_clip() {
  ClipDef def = moving_def("personMantle", 1.1f, false, 30.0f, {});
  const auto pose = [](std::array<float, 3> hips, Vec3 offset, std::initializer_list<clip::BoneKey> trunk, Vec3 target,
                       std::optional<Vec3> pole, std::initializer_list<clip::BoneKey> legs) {
    Keys k = hips_key(hips, offset);
    for (const clip::BoneKey& b : trunk) clip::set_bone(k, b);
    lay(k, arm_pair_pose(target, pole));
    // The legs are listed bone by bone, so a key may leave some out. The keys at 0, 0.2 and 0.86
    // name no feet, and the one at 0.68 names only the right foot.
    for (const clip::BoneKey& b : legs) clip::set_bone(k, b);
    return k;
  };
  def.keys = {
      key(0.0f, kSpline,
          pose({-0.15f, 0, 0}, {0, -0.12f, 0}, {rot("spine", -0.15f, 0, 0), rot("head", -0.1f, 0, 0)},
               {0.05f, -0.2f, -0.3f}, Vec3{1.0f, -0.3f, 0.4f},
               {rot("thighL", 0.6f, 0, 0), rot("kneeL", -1.0f, 0, 0), rot("thighR", 0.3f, 0, 0), rot("kneeR", -0.6f, 0, 0)})),
      key(0.2f, kOut,
          pose({-0.1f, 0, 0}, {0, -0.06f, 0}, {rot("spine", -0.1f, 0, 0), rot("head", -0.25f, 0, 0)}, {0, 0.42f, -0.24f},
               Vec3{1.0f, 0.4f, 0.4f},
               {rot("thighL", 0.5f, 0, 0), rot("kneeL", -0.8f, 0, 0), rot("thighR", 0.2f, 0, 0), rot("kneeR", -0.4f, 0, 0)})),
      key(0.44f, kSmooth,
          pose({0.05f, 0, 0}, {0, -0.02f, 0.05f},
               {rot("spine", -0.15f, 0, 0), rot("chest", -0.1f, 0, 0), rot("head", 0.1f, 0, 0)}, {0.02f, -0.3f, -0.32f},
               Vec3{1.0f, -0.2f, 0.6f},
               {rot("thighL", 0.3f, 0, 0.05f), rot("kneeL", -0.6f, 0, 0), rot("footL", -0.4f, 0, 0),
                rot("thighR", 0.1f, 0, -0.05f), rot("kneeR", -0.3f, 0, 0), rot("footR", -0.4f, 0, 0)})),
      key(0.68f, kSmooth,
          pose({-0.3f, 0, 0}, {0, -0.08f, -0.05f},
               {rot("spine", -0.45f, 0, 0), rot("chest", -0.2f, 0, 0), rot("head", 0.35f, 0, 0)}, {0.05f, -0.56f, -0.18f},
               Vec3{1.0f, -0.4f, 0.4f},
               {rot("thighR", 1.7f, 0, 0), rot("kneeR", -2.1f, 0, 0), rot("footR", 0.4f, 0, 0), rot("thighL", 0.2f, 0, 0),
                rot("kneeL", -0.5f, 0, 0)})),
      key(0.86f, kSmooth,
          pose({-0.1f, 0, 0}, {0, -0.05f, 0}, {rot("spine", -0.2f, 0, 0)}, {0.15f, -0.3f, -0.15f}, Vec3{1.0f, -0.4f, 0.3f},
               {rot("thighR", 0.5f, 0, 0), rot("kneeR", -0.6f, 0, 0), rot("thighL", 0.9f, 0, 0), rot("kneeL", -1.0f, 0, 0)})),
      key(1.1f, kIn,
          pose({-0.15f, 0, 0}, {0, -0.18f, 0.02f}, {rot("spine", -0.2f, 0, 0)}, {0.08f, -0.42f, -0.18f}, std::nullopt,
               {rot("thighL", 0.9f, 0, 0.05f), rot("kneeL", -1.4f, 0, 0), rot("footL", 0.5f, 0, 0),
                rot("thighR", 0.8f, 0, -0.05f), rot("kneeR", -1.2f, 0, 0), rot("footR", 0.4f, 0, 0)})),
  };
  return def;
}

// The whole seat is in the base; the middle key changes only spine and head for a slow breath, and
// the empty keys at both ends bring the loop back to the seat.
ClipDef ride_sit_clip() {
  Keys base = hips_key({0, 0, 0}, {0, 0, 0});
  set(base, {rot("spine", -0.06f, 0, 0), rot("chest", -0.04f, 0, 0)});
  lay(base, arm(kLeftArm, {0.12f, -0.4f, -0.3f}, Vec3{-1.0f, -0.5f, 0.3f}));
  lay(base, rider_weapon_arm({0.16f, -0.34f, -0.14f}));
  lay(base, riding_legs_pose());
  ClipDef def = moving_def("rideSit", 1.6f, true, 30.0f, std::move(base));
  def.keys = {key(0.0f, kSpline, {}), key(0.8f, kSmooth, {rot("spine", -0.1f, 0, 0), rot("head", 0.05f, 0, 0)}),
              key(1.6f, kSmooth, {})};
  return def;
}

// All three keys equal the base, so the clip is a still seat that loops without a seam. What sets
// one gait's clip apart from another's is its name and the place of the rein hand.
ClipDef ride_gait_clip(std::string name, Vec3 rein) {
  const Keys seat = ride_gait_pose(rein);
  ClipDef def = moving_def(std::move(name), 1.0f, true, 30.0f, seat);
  def.keys = {key(0.0f, kSpline, seat), key(0.5f, kSmooth, seat), key(1.0f, kSmooth, seat)};
  return def;
}

namespace {

// The pitch that lays the upright figure flat: positive on its back, negative on its face.
constexpr float kHalfPi = 1.5707964f;

// Thigh, knee and foot rotations of both legs, left then right, each a rotation triple.
Keys both_legs(std::array<float, 3> thigh_l, std::array<float, 3> knee_l, std::array<float, 3> foot_l,
               std::array<float, 3> thigh_r, std::array<float, 3> knee_r, std::array<float, 3> foot_r) {
  Keys k = leg(true, thigh_l, knee_l, foot_l);
  lay(k, leg(false, thigh_r, knee_r, foot_r));
  return k;
}

// A fall or a lying clip: 30 frames a second, the stance reported in `stance` (none: always off).
ClipDef body_def(std::string name, float length, bool looping, std::optional<clip::Window> stance, Keys base) {
  // No prop is set here, unlike in the weapon and riding definitions.
  ClipDef def = clip::catalogue_def(std::move(name), length, looping ? 1 : 0);
  def.base = std::move(base);
  if (stance) {
    def.window = *stance;
  } else {
    def.window_off = 1;
  }
  return def;
}

// Takes the pose by value, so a freshly built pose can be passed in and changed without touching a
// shared one.
Keys over(Keys pose, std::initializer_list<clip::BoneKey> keys) {
  for (const clip::BoneKey& k : keys) clip::set_bone(pose, k);
  return pose;
}

}  // namespace

// The root tips the whole figure and lifts it 0.12, while the hips are set to zero so that they
// add nothing to it. The pose ends the backward fall, starts getting up and is the base of
// `lieOut` and `lieDead`, so a change here moves all of them together.
Keys lying_back_pose() {
  Keys k = root_key({kHalfPi, 0, 0}, {0, 0.12f, 0.1f});
  lay(k, hips_key({0, 0, 0}, {0, 0, 0}));
  set(k, {rot("spine", -0.04f, 0, 0.02f), rot("chest", 0.02f, 0, 0), rot("neck", 0.1f, 0.25f, 0), rot("head", 0, 0.45f, 0.1f)});
  lay(k, arm(kRightArm, {0.4f, 0.1f, 0.15f}, Vec3{1, 0.4f, 0}));
  lay(k, arm(kLeftArm, {-0.32f, -0.38f, 0}, Vec3{-1, 0, 0.4f}));
  lay(k, both_legs({0.15f, 0, -0.18f}, {-0.35f, 0, 0}, {0.5f, 0, 0}, {0.35f, 0, 0.12f}, {-0.75f, 0, 0}, {0.45f, 0, 0}));
  return k;
}

// Starts from the pose on the back and keeps its hips, spine and chest. The root is moved, and
// neck, head, arms and legs are replaced by a straighter, more even rest.
Keys lying_abed_pose() {
  Keys k = lying_back_pose();
  lay(k, root_key({kHalfPi, 0, 0}, {0.22f, 0.05f, -0.75f}));
  set(k, {rot("neck", 0.12f, 0.1f, 0), rot("head", 0.08f, 0.2f, 0)});
  lay(k, arm(kRightArm, {-0.14f, -0.32f, -0.25f}, Vec3{1, 0.2f, 0.4f}));
  lay(k, arm(kLeftArm, {0.12f, -0.36f, -0.25f}, Vec3{-1, 0.2f, 0.4f}));
  lay(k, both_legs({0.04f, 0, -0.04f}, {-0.06f, 0, 0}, {0.6f, 0, 0}, {0.04f, 0, 0.04f}, {-0.06f, 0, 0}, {0.6f, 0, 0}));
  return k;
}

// The counterpart of `lying_back_pose` with the root tipped the other way. It ends the forward
// fall and is the base of `lieDeadFace`, which keeps those two in step.
Keys lying_face_pose() {
  Keys k = root_key({-kHalfPi, 0, 0}, {0, 0.14f, -0.1f});
  lay(k, hips_key({0, 0, 0}, {0, 0, 0}));
  set(k, {rot("spine", 0.04f, 0, -0.04f), rot("chest", 0.02f, 0, 0), rot("neck", -0.15f, 0.6f, 0), rot("head", -0.1f, 0.6f, 0)});
  lay(k, arm(kRightArm, {0.36f, 0.2f, -0.12f}, Vec3{1, 0.4f, 0}));
  lay(k, arm(kLeftArm, {-0.08f, -0.4f, -0.12f}, Vec3{-1, 0, 0.4f}));
  lay(k, both_legs({-0.1f, 0, -0.1f}, {-0.2f, 0, 0}, {-0.6f, 0, 0}, {0.15f, 0, 0.12f}, {-0.9f, 0, 0}, {-0.5f, 0, 0}));
  return k;
}

// Replaces both arms of the fight stance and adds hand rotations. Guard, windup and punch all play
// over it.
Keys fist_guard_pose() {
  Keys k = fight_stance_pose();
  lay(k, arm(kRightArm, {-0.02f, -0.08f, -0.26f}, Vec3{1, -0.8f, 0.1f}));
  lay(k, arm(kLeftArm, {0.03f, -0.04f, -0.3f}, Vec3{-1, -0.8f, 0.1f}));
  set(k, {rot("handR", -0.3f, 0, 0.2f), rot("handL", -0.3f, 0, -0.2f)});
  return k;
}

// The peak shared by the punch windup and the punch. The right fist goes back from z −0.26 to
// 0.04, while the left arm stays in the guard.
Keys punch_drawn_pose() {
  Keys k = fist_guard_pose();
  lay(k, hips_key({0, 0.28f, 0}, {0, -0.07f, 0.06f}));
  set(k, {rot("spine", 0, -0.18f, 0), rot("chest", 0, -0.14f, 0)});
  lay(k, arm(kRightArm, {0.12f, -0.12f, 0.04f}, Vec3{1, -0.6f, 0.3f}));
  return k;
}

// The stance window ends at 0.3, together with the buckling key, since after that the body no
// longer stands on its feet. The root then tips through 0.9 to a quarter turn, and the clip ends
// in exactly the pose that the lying clips start from.
ClipDef fall_back_clip() {
  ClipDef def = body_def("fallBack", 1.1f, false, clip::Window{0.0f, 0.3f}, {});
  Keys buckle = hips_key({0.1f, 0.15f, 0.08f}, {0, -0.42f, 0.12f});
  set(buckle, {rot("spine", 0.2f, 0.1f, 0.05f), rot("chest", 0.1f, 0, 0), rot("head", -0.2f, 0.2f, 0.1f)});
  lay(buckle, arm(kRightArm, {0.3f, -0.2f, 0.05f}, Vec3{1, -0.4f, 0.3f}));
  lay(buckle, arm(kLeftArm, {-0.3f, -0.25f, 0}, Vec3{-1, -0.4f, 0.3f}));
  // Begins as the final lying pose, so the bones not changed below, among them the arms and feet,
  // are already where they will come to rest.
  Keys tipping = lying_back_pose();
  lay(tipping, root_key({0.9f, 0, 0}, {0, 0.45f, 0.25f}));
  set(tipping, {rot("thighL", 0.8f, 0, -0.1f), rot("kneeL", -1.2f, 0, 0), rot("thighR", 0.9f, 0, 0.1f),
                rot("kneeR", -1.3f, 0, 0), rot("neck", -0.3f, 0, 0), rot("head", -0.2f, 0.1f, 0)});
  def.keys = {key(0.0f, kSpline, {}), key(0.3f, kIn, std::move(buckle)), key(0.62f, kIn, std::move(tipping)),
              key(0.85f, kOut, over(lying_back_pose(), {rot("neck", -0.1f, 0.1f, 0), rot("head", -0.05f, 0.25f, 0.05f)})),
              key(1.1f, kSmooth, lying_back_pose())};
  return def;
}

// Built like the backward fall, with the window closing at the doubled-up key at 0.25. The tipping
// pose starts from the face-down pose for the same reason.
ClipDef fall_forward_clip() {
  ClipDef def = body_def("fallForward", 1.0f, false, clip::Window{0.0f, 0.25f}, {});
  Keys double_up = hips_key({-0.3f, 0, 0}, {0, -0.35f, -0.06f});
  set(double_up, {rot("spine", -0.3f, 0, 0), rot("head", 0.3f, 0, 0)});
  lay(double_up, arm_pair_pose({0.05f, -0.3f, -0.3f}));
  Keys tipping = lying_face_pose();
  lay(tipping, root_key({-1.0f, 0, 0}, {0, 0.4f, -0.2f}));
  set(tipping, {rot("thighL", 0.5f, 0, 0), rot("kneeL", -1.0f, 0, 0), rot("thighR", 0.4f, 0, 0), rot("kneeR", -1.1f, 0, 0)});
  def.keys = {key(0.0f, kSpline, {}), key(0.25f, kIn, std::move(double_up)), key(0.6f, kIn, std::move(tipping)),
              key(1.0f, kOut, lying_face_pose())};
  return def;
}

// The base holds the entire pose, and the keys only raise the chest's pitch from 0.02 to 0.05 with
// a small neck movement, a slow breath every five seconds.
ClipDef lie_out_clip() {
  ClipDef def = body_def("lieOut", 5.0f, true, std::nullopt, lying_back_pose());
  def.keys = {key(0.0f, kSpline, {}), key(2.5f, kSmooth, {rot("chest", 0.05f, 0, 0), rot("neck", 0.12f, 0.27f, 0)}),
              key(5.0f, kSmooth, {})};
  return def;
}

// The stance window opens at 1.4, between sitting and crouching, and has no end, so the feet count
// as standing from there on. The first key is the shared lying pose, which lets the clip follow on
// from `lieOut`.
ClipDef get_up_back_clip() {
  ClipDef def = body_def("getUpBack", 2.4f, false, clip::Window{1.4f, std::numeric_limits<float>::infinity()}, {});
  Keys lift = lying_back_pose();
  set(lift, {rot("head", -0.3f, 0.1f, 0)});
  lay(lift, arm(kLeftArm, {-0.25f, -0.45f, 0.15f}, Vec3{-1, 0, 0.3f}));
  Keys sit = root_key({0.6f, 0, 0}, {0, 0.2f, 0.3f});
  lay(sit, hips_key({0, 0, 0}, {0, -0.5f, 0}));
  set(sit, {rot("spine", -0.4f, 0, 0), rot("chest", -0.2f, 0, 0), rot("head", 0.2f, 0, 0)});
  lay(sit, arm(kLeftArm, {-0.2f, -0.45f, 0.2f}, Vec3{-1, 0, 0.3f}));
  lay(sit, arm(kRightArm, {0.2f, -0.4f, -0.1f}, Vec3{1, 0, 0.3f}));
  set(sit, {rot("thighL", 1.4f, 0, 0), rot("kneeL", -2.0f, 0, 0), rot("thighR", 1.2f, 0, 0), rot("kneeR", -1.6f, 0, 0)});
  // From here on the poses have no root key: the tilt that laid the figure down is gone, and the
  // hips alone carry the crouch, 0.42 below standing.
  Keys crouch = hips_key({-0.35f, 0, 0}, {0, -0.42f, 0.06f});
  set(crouch, {rot("spine", -0.4f, 0, 0), rot("chest", -0.25f, 0, 0), rot("neck", 0.25f, 0, 0), rot("head", 0.2f, 0, 0)});
  lay(crouch, arm_pair_pose({-0.04f, -0.46f, -0.24f}, Vec3{1, 0, 0.4f}));
  Keys stand = hips_key({0.04f, 0.05f, 0.04f}, {0.02f, -0.03f, 0});
  set(stand, {rot("head", 0.1f, 0.1f, 0.06f)});
  def.keys = {key(0.0f, kSpline, lying_back_pose()), key(0.5f, kSmooth, std::move(lift)), key(1.1f, kSmooth, std::move(sit)),
              key(1.7f, kSmooth, std::move(crouch)), key(2.4f, kSmooth, std::move(stand))};
  return def;
}

// A glance over the shoulder meant to lie over another motion: the mask lets it act on neck and
// head fully, on the chest by half, and on no other bone. At 0.55 s neck and head alone turn 0.6 +
// 0.85 = 1.45 radians. The figure looks ahead again from 1.0 to 2.2, so more than half of each
// loop is spent facing forward.
ClipDef flee_look_clip() {
  ClipDef def = body_def("fleeLook", 2.2f, true, clip::Window{}, {});
  def.mask = std::vector<clip::MaskEntry>{{"chest", 0.5f}, {"neck", 1.0f}, {"head", 1.0f}};
  const Keys ahead = {rot("neck", 0.04f, 0, 0), rot("head", 0.02f, 0, 0)};
  def.keys = {key(0.0f, kSpline, ahead),
              key(0.55f, kSmooth, {rot("chest", 0, 0.3f, 0), rot("neck", -0.05f, 0.6f, 0), rot("head", 0, 0.85f, 0.05f)}),
              key(1.0f, kSmooth, ahead), key(2.2f, kSmooth, ahead)};
  return def;
}

ClipDef mourn_clip() {
  Keys kneel = hips_key({-0.1f, 0, 0}, {0, -0.48f, 0.1f});
  set(kneel, {rot("spine", -0.3f, 0, 0), rot("chest", -0.2f, 0, 0), rot("neck", 0.35f, 0, 0), rot("head", 0.3f, 0, 0)});
  lay(kneel, arm(kRightArm, {-0.1f, 0.1f, -0.24f}, Vec3{1, -0.8f, 0}));
  lay(kneel, arm(kLeftArm, {0.08f, 0.12f, -0.24f}, Vec3{-1, -0.8f, 0}));
  set(kneel, {rot("handR", -0.6f, 0, 0.3f), rot("handL", -0.6f, 0, -0.3f), rot("thighL", 1.5f, 0, -0.05f),
              rot("kneeL", -1.5f, 0, 0), rot("thighR", 0.2f, 0, 0.05f), rot("kneeR", -2.1f, 0, 0), rot("footR", 0.9f, 0, 0)});
  ClipDef def = body_def("mourn", 6.0f, true, std::nullopt, std::move(kneel));
  Keys reach = {rot("spine", -0.32f, 0.05f, 0), rot("head", 0.2f, 0.1f, 0)};
  lay(reach, arm(kLeftArm, {0, -0.4f, -0.38f}, Vec3{-1, -0.2f, 0.3f}));
  def.keys = {key(0.0f, kSpline, {}), key(1.8f, kSmooth, {rot("spine", -0.4f, 0, 0), rot("head", 0.4f, 0, 0)}),
              key(3.2f, kSmooth, std::move(reach)),
              key(4.6f, kSmooth, {rot("spine", -0.36f, 0, 0), rot("head", 0.32f, 0, 0)}), key(6.0f, kSmooth, {})};
  return def;
}

// Seats a standing pose: the riding legs go over it, and the hips keep only their turn about y.
// The halberd's raised hips, rotated (0.02, 0.3, 0) and moved by (0, −0.06, 0.08), become (0, 0.3,
// 0) with no offset, so a strike neither leans the seat nor lifts it off the saddle.
Keys seat_pose(const Keys& legs, const Keys& pose) {
  Keys r = clip::merge_pose(pose, legs);
  // Points into `pose` and not into the merged result, so changing `r` below cannot invalidate it.
  const clip::BoneKey* hips = nullptr;
  for (const clip::BoneKey& k : pose) {
    if (k.bone == "hips") {
      hips = &k;
      break;
    }
  }
  // Without a hips key none is added, so an empty key turns into the legs alone and its hips still
  // come from the clip's base.
  if (hips == nullptr) return r;
  // A hips key may carry only an offset; its turn then counts as 0.
  const float turn = hips->rotation ? (*hips->rotation)[1] : 0.0f;
  clip::set_bone(r, {"hips", std::array<float, 3>{0, turn, 0}, Vec3{0, 0, 0}, std::nullopt});
  return r;
}

// Copies the clip with its timing, easing, prop and rate, then seats the base and every key. The
// keys need this as well as the base, because many of them carry hips offsets of their own. The
// stance window goes off since a rider's feet are not on the ground.
ClipDef mounted_variant(const ClipDef& source, std::string_view name) {
  const Keys legs = riding_legs_pose();
  ClipDef def = source;
  def.name = std::string(name);
  def.base = seat_pose(legs, source.base);
  for (clip::ClipKey& k : def.keys) k.bones = seat_pose(legs, k.bones);
  def.window_off = 1;
  return def;
}

namespace {

// A weapon clip on the fight stance: the right-hand prop shown (`prop` false for the fists), `rate` 30 for
// guards and windups, 60 for strikes and the stagger.
ClipDef weapon_def(std::string name, float length, bool looping, float rate, Keys base, bool prop = true) {
  ClipDef def = clip::catalogue_def(std::move(name), length, looping ? 1 : 0);
  def.base = std::move(base);
  if (prop) def.prop = "propR";
  def.rate = rate;
  return def;
}

Keys right_aimed(Vec3 target, Vec3 pole, Vec3 forward, Vec3 up) { return aimed_arm(kRightArm, target, pole, forward, up); }

// The windup pattern: empty, the peak at 0.8 of the length, the peak held on a step key at the length.
ClipDef windup_def(ClipDef def, const Keys& peak, float peak_time) {
  // The last key takes its time from the definition itself, so the hold always runs to the clip's
  // end. For `swordWindup` the peak is reached at 0.36 and held until 0.45.
  def.keys = {key(0.0f, kSpline, {}), key(peak_time, kSmooth, peak), key(def.duration, clip::Ease::Step, peak)};
  return def;
}

}  // namespace

// The base of the sword clips and the start of the shield block: weapon up and forward on the
// right, left arm held in front of the body.
Keys sword_stance_pose() {
  Keys k = fight_stance_pose();
  lay(k, arm(kLeftArm, {-0.06f, -0.16f, -0.3f}, Vec3{-1.0f, -0.6f, 0.2f}));
  lay(k, right_aimed({0.17f, -0.18f, -0.16f}, {1.0f, -0.5f, 0.3f}, {0.1f, 0.62f, -0.78f}, {-0.95f, 0.1f, -0.1f}));
  return k;
}

// The peak shared by the sword's windup and cut. It changes hips, spine, chest, head and the
// weapon arm; neck and left arm stay as in the stance.
Keys sword_raised_pose() {
  Keys k = sword_stance_pose();
  lay(k, hips_key({0.02f, 0.32f, 0}, {0, -0.06f, 0.06f}));
  set(k, {rot("spine", 0.06f, -0.22f, 0), rot("chest", 0.04f, -0.18f, 0), rot("head", 0, 0.24f, 0)});
  lay(k, right_aimed({0.24f, 0.28f, 0.04f}, {1.0f, 0.2f, 0.6f}, {0.3f, 0.75f, 0.6f}, {-0.8f, 0.3f, 0.5f}));
  return k;
}

// One stance for every tool in `kToolSwings`; the tools differ only in the names and lengths of
// their clips.
Keys tool_stance_pose() {
  Keys k = fight_stance_pose();
  lay(k, right_aimed({0.1f, -0.12f, -0.26f}, {1.0f, -0.5f, 0.3f}, {0.05f, 0.7f, -0.7f}, {-1, 0, 0}));
  lay(k, arm(kLeftArm, {-0.1f, -0.22f, -0.26f}, Vec3{-1.0f, -0.6f, 0.3f}));
  return k;
}

// The peak shared by all tool windups and strikes, with the tool tipped back over the shoulder (z
// 0.8).
Keys tool_raised_pose() {
  Keys k = tool_stance_pose();
  lay(k, hips_key({0.04f, 0.2f, 0}, {0, -0.05f, 0.06f}));
  set(k, {rot("spine", 0.1f, -0.1f, 0), rot("chest", 0.06f, -0.08f, 0), rot("head", -0.04f, 0.1f, 0)});
  lay(k, right_aimed({0.12f, 0.34f, 0.06f}, {1.0f, 0.3f, 0.6f}, {0, 0.6f, 0.8f}, {-1, 0, 0}));
  return k;
}

// The weight shift at 0.8 moves hips and weapon arm; the key at 1.6 names no hips, so they return
// to the base while the weapon dips the other way.
ClipDef sword_guard_clip() {
  ClipDef def = weapon_def("swordGuard", 2.4f, true, 30.0f, sword_stance_pose());
  Keys shift = right_aimed({0.19f, -0.16f, -0.17f}, {1.0f, -0.5f, 0.3f}, {0.16f, 0.66f, -0.74f}, {-0.95f, 0.1f, -0.1f});
  lay(shift, hips_key({-0.06f, 0.22f, 0}, {0.01f, -0.08f, 0.03f}));
  Keys back = right_aimed({0.15f, -0.2f, -0.15f}, {1.0f, -0.5f, 0.3f}, {0.04f, 0.58f, -0.81f}, {-0.95f, 0.1f, -0.1f});
  set(back, {rot("head", 0.08f, 0.04f, 0)});
  def.keys = {key(0.0f, kSpline, {}), key(0.8f, kSmooth, std::move(shift)), key(1.6f, kSmooth, std::move(back)),
              key(2.4f, kSmooth, {})};
  return def;
}

ClipDef sword_windup_clip() {
  return windup_def(weapon_def("swordWindup", 0.45f, false, 30.0f, sword_stance_pose()), sword_raised_pose(), 0.36f);
}

// The hand travels from high on the right (0.24, 0.28) to low on the left (−0.14, −0.3) in 0.12 s,
// with the hips turning from 0.32 to −0.18. Both blow keys are laid over the full stance, so they
// also state bones that the blow leaves out, such as the left arm.
ClipDef sword_cut_clip() {
  ClipDef def = weapon_def("swordCut", 0.65f, false, 60.0f, sword_stance_pose());
  Keys blow = hips_key({-0.12f, -0.18f, 0}, {0, -0.1f, -0.06f});
  set(blow, {rot("spine", -0.2f, 0.18f, 0), rot("chest", -0.1f, 0.14f, 0), rot("head", 0.12f, -0.1f, 0)});
  lay(blow, right_aimed({-0.14f, -0.3f, -0.34f}, {1.0f, -0.6f, 0.2f}, {-0.55f, -0.35f, -0.75f}, {-0.6f, 0.6f, 0.5f}));
  Keys through = hips_key({-0.1f, -0.12f, 0}, {0, -0.09f, -0.04f});
  set(through, {rot("spine", -0.16f, 0.12f, 0)});
  lay(through, right_aimed({-0.16f, -0.34f, -0.28f}, {1.0f, -0.6f, 0.2f}, {-0.6f, -0.45f, -0.66f}, {-0.6f, 0.6f, 0.5f}));
  def.keys = {key(0.0f, kSpline, sword_raised_pose()), key(0.12f, kSmooth, with(sword_stance_pose(), blow)),
              key(0.22f, kOut, with(sword_stance_pose(), through)), key(0.65f, kSmooth, {})};
  return def;
}

// The block is the base itself, so it stands from the first frame. The only movement is the hips
// sinking and shifting back by 0.01 at mid-loop.
ClipDef shield_block_clip() {
  Keys base = sword_stance_pose();
  lay(base, hips_key({-0.1f, 0.1f, 0}, {0, -0.13f, 0.06f}));
  set(base, {rot("spine", -0.14f, -0.04f, 0), rot("chest", -0.06f, -0.04f, 0), rot("neck", 0, 0.04f, 0),
             rot("head", 0.12f, 0.04f, 0)});
  lay(base, arm(kLeftArm, {-0.02f, 0, -0.3f}, Vec3{-1.0f, -0.3f, 0.1f}));
  lay(base, right_aimed({0.2f, -0.22f, -0.06f}, {1.0f, -0.4f, 0.3f}, {0.1f, 0.5f, -0.86f}, {-0.95f, 0.1f, -0.1f}));
  ClipDef def = weapon_def("shieldBlock", 0.9f, true, 30.0f, std::move(base));
  def.keys = {key(0.0f, kSpline, {}), key(0.45f, kSmooth, hips_key({-0.1f, 0.1f, 0}, {0, -0.14f, 0.07f})),
              key(0.9f, kSmooth, {})};
  return def;
}

// Built on the fight stance, not the sword stance, with the weapon pointed almost level ahead. The
// hips sink by 0.01 once every four seconds and the head turns slightly.
ClipDef shield_bar_clip() {
  Keys base = fight_stance_pose();
  lay(base, hips_key({-0.08f, 0.05f, 0}, {0, -0.11f, 0.05f}));
  set(base, {rot("spine", -0.08f, -0.02f, 0), rot("chest", -0.04f, -0.02f, 0), rot("head", 0.04f, 0.02f, 0)});
  lay(base, arm(kLeftArm, {-0.02f, -0.12f, -0.32f}, Vec3{-1.0f, -0.5f, 0.2f}));
  lay(base, right_aimed({0.16f, -0.06f, -0.08f}, {1.0f, -0.2f, 0.5f}, {0, -0.05f, -1.0f}, {-1, 0, 0}));
  ClipDef def = weapon_def("shieldBar", 4.0f, true, 30.0f, std::move(base));
  Keys breath = hips_key({-0.08f, 0.05f, 0}, {0, -0.12f, 0.05f});
  set(breath, {rot("head", 0.04f, -0.08f, 0)});
  def.keys = {key(0.0f, kSpline, {}), key(2.0f, kSmooth, std::move(breath)), key(4.0f, kSmooth, {})};
  return def;
}

ClipDef tool_guard_clip() {
  ClipDef def = weapon_def("toolGuard", 2.0f, true, 30.0f, tool_stance_pose());
  Keys shift = hips_key({-0.06f, 0.24f, 0}, {0, -0.08f, 0.03f});
  lay(shift, right_aimed({0.12f, -0.1f, -0.24f}, {1.0f, -0.5f, 0.3f}, {0.1f, 0.75f, -0.65f}, {-1, 0, 0}));
  def.keys = {key(0.0f, kSpline, {}), key(1.0f, kSmooth, std::move(shift)), key(2.0f, kSmooth, {})};
  return def;
}

// The peak moves with the length: a windup of 0.5 s peaks at 0.4 and holds for 0.1.
ClipDef tool_windup_clip(std::string name, float length) {
  return windup_def(weapon_def(std::move(name), length, false, 30.0f, tool_stance_pose()), tool_raised_pose(), 0.8f * length);
}

// The blow and the follow-through stay at 0.12 and 0.27 whatever the length; only the recovery
// stretches. With a length of 0.7 it takes 0.43 s. `length` has to be above 0.27, or the last key
// would no longer come after the one before it.
ClipDef tool_strike_clip(std::string name, float length) {
  ClipDef def = weapon_def(std::move(name), length, false, 60.0f, tool_stance_pose());
  Keys blow = hips_key({-0.18f, 0, 0}, {0, -0.13f, -0.06f});
  set(blow, {rot("spine", -0.32f, 0.04f, 0), rot("chest", -0.14f, 0, 0), rot("head", 0.18f, 0, 0)});
  lay(blow, right_aimed({0.02f, -0.3f, -0.36f}, {1.0f, -0.4f, 0.3f}, {0, -0.7f, -0.7f}, {-1, 0, 0}));
  Keys through = hips_key({-0.14f, 0, 0}, {0, -0.11f, -0.04f});
  set(through, {rot("spine", -0.24f, 0, 0)});
  lay(through, right_aimed({0.03f, -0.34f, -0.3f}, {1.0f, -0.4f, 0.3f}, {0, -0.8f, -0.6f}, {-1, 0, 0}));
  def.keys = {key(0.0f, kSpline, tool_raised_pose()), key(0.12f, kSmooth, with(tool_stance_pose(), blow)),
              key(0.27f, kOut, with(tool_stance_pose(), through)), key(length, kSmooth, {})};
  return def;
}

// The names are put together from the tool's: "axe" would give "axeWindup" and "axeStrike". Weapon
// rows refer to clips by such names, so changing the suffixes breaks the lookups in `built_def`
// and `catalogue`.
std::pair<ClipDef, ClipDef> tool_fight_clips(const ToolSwing& row) {
  return {tool_windup_clip(std::string(row.tool) + "Windup", row.windup),
          tool_strike_clip(std::string(row.tool) + "Strike", row.strike)};
}

ClipDef fist_guard_clip() {
  ClipDef def = weapon_def("fistGuard", 1.6f, true, 30.0f, fist_guard_pose(), false);
  Keys shift = hips_key({-0.06f, 0.12f, 0.03f}, {0.01f, -0.08f, 0.03f});
  set(shift, {rot("head", 0.08f, 0.04f, 0.03f)});
  def.keys = {key(0.0f, kSpline, {}), key(0.8f, kSmooth, std::move(shift)), key(1.6f, kSmooth, {})};
  return def;
}

ClipDef punch_windup_clip() {
  return windup_def(weapon_def("punchWindup", 0.4f, false, 30.0f, fist_guard_pose(), false), punch_drawn_pose(), 0.32f);
}

// The fist goes from z 0.04 behind the shoulder line to −0.5 in 0.12 s, while the hips turn from
// 0.28 to −0.2 to drive it. It eases back a little by 0.22 before the return to the guard.
ClipDef punch_clip() {
  ClipDef def = weapon_def("punch", 0.55f, false, 60.0f, fist_guard_pose(), false);
  Keys blow = hips_key({-0.1f, -0.2f, 0}, {0, -0.09f, -0.06f});
  set(blow, {rot("spine", -0.1f, 0.18f, 0), rot("chest", -0.04f, 0.14f, 0)});
  lay(blow, arm(kRightArm, {-0.02f, 0, -0.5f}, Vec3{1.0f, -0.3f, 0.2f}));
  Keys through = hips_key({-0.08f, -0.14f, 0}, {0, -0.08f, -0.04f});
  lay(through, arm(kRightArm, {-0.02f, -0.03f, -0.44f}, Vec3{1.0f, -0.4f, 0.2f}));
  def.keys = {key(0.0f, kSpline, punch_drawn_pose()), key(0.12f, kSmooth, with(fist_guard_pose(), blow)),
              key(0.22f, kOut, with(fist_guard_pose(), through)), key(0.55f, kSmooth, {})};
  return def;
}

// Has no base, so the recoil is not tied to one weapon's stance. The jolt peaks after only 0.08 s
// and the rest of the clip is recovery.
ClipDef stagger_clip() {
  ClipDef def = weapon_def("stagger", 0.55f, false, 60.0f, {});
  Keys recoil = hips_key({0.14f, 0.1f, 0.06f}, {0, -0.05f, 0.1f});
  set(recoil, {rot("spine", 0.22f, 0.1f, 0.06f), rot("chest", 0.12f, 0.06f, 0), rot("neck", 0.1f, 0, 0),
               rot("head", -0.25f, 0.2f, 0.12f)});
  lay(recoil, arm(kRightArm, {0.26f, -0.3f, 0.02f}, Vec3{1.0f, -0.5f, 0.3f}));
  lay(recoil, arm(kLeftArm, {-0.24f, -0.26f, -0.06f}, Vec3{-1.0f, -0.5f, 0.3f}));
  Keys recover = hips_key({0.06f, 0.06f, 0.02f}, {0, -0.07f, 0.06f});
  set(recover, {rot("spine", 0.08f, 0.04f, 0), rot("head", -0.08f, 0.1f, 0.04f)});
  def.keys = {key(0.0f, kSpline, {}), key(0.08f, kOut, std::move(recoil)), key(0.3f, kSmooth, std::move(recover)),
              key(0.55f, kSmooth, {})};
  return def;
}

// ---- The catalogue ----

ClipDef lie_dead_clip(std::string name, Keys base) {
  // The whole pose lies in the base and both keys are empty, so the body is still; the four
  // seconds only set the length of the loop.
  ClipDef def = body_def(std::move(name), 4.0f, true, std::nullopt, std::move(base));
  def.keys = {key(0.0f, kSpline, {}), key(4.0f, kSpline, {})};
  return def;
}

namespace {

// The first definition of `defs` called `name`; none stops the program.
const ClipDef& built_def(const std::vector<ClipDef>& defs, std::string_view name) {
  // The result refers into `defs` and is good only until the vector grows.
  for (const ClipDef& def : defs) {
    if (def.name == name) return def;
  }
  ov_base::fatal("fight clip");
}

track::Activity single_activity(const clip::ClipSet& set, std::string_view name, std::string_view clip, float blend,
                                std::pair<float, float> speed, bool once) {
  track::ActivityVariant choice;
  // The clip is looked up here and now, so it has to be in the set before the activity is made.
  choice.clip = set.clip_named(clip);
  choice.weight = 1.0f;
  choice.repeats = {1, 1};
  choice.speed = speed;
  choice.repeatable = 0;
  track::Activity activity;
  activity.name = std::string(name);
  activity.variants.push_back(choice);
  activity.blend = blend;
  activity.hold = once ? 1 : 0;
  return activity;
}

}  // namespace

// Adds a seated windup and strike for every weapon row. Each row gets copies of its own, even
// where two rows name the same source clip. The new names are looked up again in `catalogue`,
// which builds them with the same format.
void append_mounted(std::vector<ClipDef>& defs, std::span<const WeaponSet> rows, const ClipDef& halberd_mounted) {
  for (const WeaponSet& row : rows) {
    // Copies first: appending may move the definitions they come from.
    ClipDef windup = built_def(defs, row.windup);
    // From horseback the halberd strikes with the lowered chop. That clip is passed in separately
    // and joins the list only in its seated form.
    ClipDef strike = row.weapon == "halberd" ? halberd_mounted : built_def(defs, row.strike);
    ClipDef ride_windup = mounted_variant(windup, fmt::format("ride:{}:windup", row.weapon));
    ClipDef ride_strike = mounted_variant(strike, fmt::format("ride:{}:strike", row.weapon));
    defs.push_back(std::move(ride_windup));
    defs.push_back(std::move(ride_strike));
  }
}

std::vector<ClipDef> clip_defs() {
  // All polearm clips get the same base, which is also the one their key angles were brought close
  // to.
  const Keys pole = polearm_base_pose();
  std::vector<ClipDef> defs;
  // Only memory set aside in advance; the list may hold more or fewer definitions.
  defs.reserve(53);
  defs.push_back(person_vault_clip());
  defs.push_back(person_mantle_clip());
  defs.push_back(ride_sit_clip());
  defs.push_back(ride_gait_clip("rideWalk", {0.12f, -0.42f, -0.32f}));
  defs.push_back(ride_gait_clip("rideTrot", {0.12f, -0.46f, -0.36f}));
  defs.push_back(ride_gait_clip("rideCanter", {0.12f, -0.45f, -0.4f}));
  defs.push_back(ride_gait_clip("rideGallop", {0.1f, -0.4f, -0.46f}));
  defs.push_back(pike_guard_clip(pole));
  defs.push_back(pike_windup_clip(pole));
  defs.push_back(pike_thrust_clip(pole));
  defs.push_back(halberd_windup_clip(pole));
  defs.push_back(halberd_chop_clip(pole, "halberdChop", 0.0f));
  defs.push_back(sword_guard_clip());
  defs.push_back(sword_windup_clip());
  defs.push_back(sword_cut_clip());
  defs.push_back(shield_block_clip());
  defs.push_back(shield_bar_clip());
  defs.push_back(tool_guard_clip());
  for (const ToolSwing& row : kToolSwings) {
    auto [windup, strike] = tool_fight_clips(row);
    defs.push_back(std::move(windup));
    defs.push_back(std::move(strike));
  }
  defs.push_back(fist_guard_clip());
  defs.push_back(punch_windup_clip());
  defs.push_back(punch_clip());
  defs.push_back(stagger_clip());
  defs.push_back(fall_back_clip());
  defs.push_back(fall_forward_clip());
  defs.push_back(lie_out_clip());
  defs.push_back(lie_dead_clip("lieDead", lying_back_pose()));
  defs.push_back(lie_dead_clip("lieDeadAbed", lying_abed_pose()));
  defs.push_back(lie_dead_clip("lieDeadFace", lying_face_pose()));
  defs.push_back(get_up_back_clip());
  defs.push_back(flee_look_clip());
  defs.push_back(mourn_clip());
  const ClipDef chop_mounted = halberd_chop_clip(pole, "halberdChopMounted", 0.55f);
  // Has to come after all the clips on foot, since each weapon's windup and strike are searched
  // for in `defs` and a missing name ends the program.
  append_mounted(defs, kWeaponSets, chop_mounted);
  return defs;
}

// For loops: the speed may lie anywhere from 0.9 to 1.1 of normal.
track::Activity held_activity(const clip::ClipSet& set, std::string_view name, std::string_view clip, float blend) {
  return single_activity(set, name, clip, blend, {0.9f, 1.1f}, false);
}

// For single actions: the speed is fixed at 1, so a windup of 0.5 s really takes 0.5 s.
track::Activity once_activity(const clip::ClipSet& set, std::string_view name, std::string_view clip, float blend) {
  return single_activity(set, name, clip, blend, {1.0f, 1.0f}, true);
}

void catalogue(clip::ClipSet& set, std::span<const Bone> bones, const Rig& rig) {
  // All clips go in first, as every activity below looks up its clip by name.
  for (const ClipDef& def : clip_defs()) set.add_clip(bones, def);
  auto& activities = set.activity_set.activities;
  for (const WeaponSet& row : kWeaponSets) {
    activities.push_back(held_activity(set, fmt::format("fight:{}:guard", row.weapon), row.guard, 0.35f));
    activities.push_back(once_activity(set, fmt::format("fight:{}:windup", row.weapon), row.windup, 0.16f));
    // The strike can blend in over just 0.04 s because its first key is the pose in which the
    // windup was held; a longer blend would eat into a blow that lands after about 0.1 s.
    activities.push_back(once_activity(set, fmt::format("fight:{}:strike", row.weapon), row.strike, 0.04f));
  }
  activities.push_back(held_activity(set, "block", "shieldBlock", 0.18f));
  activities.push_back(held_activity(set, "bar", "shieldBar", 0.4f));

  const std::uint16_t stagger_twin = clip::clip_index(rig, set.activity_set.clips, "stagger");
  track::Activity stagger = single_activity(set, "stagger", "stagger", 0.14f, {0.95f, 1.1f}, true);
  // `single_activity` always makes exactly one variant, so index 0 exists.
  stagger.variants[0].alternative = stagger_twin;
  activities.push_back(std::move(stagger));

  // The falls and the dead: clip, speed range, intro (empty: none), all held and blended in over 0.2 s.
  struct Lying {
    std::string_view name, clip, intro;
    float slow, fast;
  };
  // "dead" and "lyingDead" play the same clip. The first falls down before it; the second has no
  // intro and starts out lying.
  constexpr Lying kLying[] = {
      {"down", "lieOut", "fallBack", 0.9f, 1.1f},          {"dead", "lieDead", "fallBack", 0.92f, 1.08f},
      {"deadFace", "lieDeadFace", "fallForward", 0.92f, 1.08f}, {"lyingDead", "lieDead", "", 0.92f, 1.08f},
      {"deadAbed", "lieDeadAbed", "", 0.92f, 1.08f},
  };
  for (const Lying& l : kLying) {
    track::Activity a = single_activity(set, l.name, l.clip, 0.2f, {l.slow, l.fast}, false);
    // An empty intro is skipped, not looked up, and leaves the activity's default in place.
    if (!l.intro.empty()) a.intro = set.clip_named(l.intro);
    activities.push_back(std::move(a));
  }
  activities.push_back(once_activity(set, "getUp", "getUpBack", 0.3f));
  activities.push_back(single_activity(set, "mourn", "mourn", 0.6f, {0.85f, 1.1f}, false));
  activities.push_back(once_activity(set, "personVault", "personVault", 0.12f));
  activities.push_back(once_activity(set, "personMantle", "personMantle", 0.2f));
  activities.push_back(held_activity(set, "ride", "rideSit", 0.3f));
  for (const auto& [name, clip] : {std::pair<std::string_view, std::string_view>{"ride:walk", "rideWalk"},
                                   {"ride:trot", "rideTrot"}, {"ride:canter", "rideCanter"}, {"ride:gallop", "rideGallop"}}) {
    // Calls `single_activity` directly because the seat loops at a fixed speed, while
    // `held_activity` would let it vary from 0.9 to 1.1.
    activities.push_back(single_activity(set, name, clip, 0.35f, {1.0f, 1.0f}, false));
  }
  for (const WeaponSet& row : kWeaponSets) {
    // Activity and clip share this name, and it has to match the one that `append_mounted` gave
    // the clip.
    const std::string windup = fmt::format("ride:{}:windup", row.weapon);
    const std::string strike = fmt::format("ride:{}:strike", row.weapon);
    activities.push_back(single_activity(set, windup, windup, 0.16f, {1.0f, 1.0f}, true));
    activities.push_back(single_activity(set, strike, strike, 0.04f, {1.0f, 1.0f}, true));
  }

  // The size before the push is the index that the flee activity is about to get, so no other
  // activity may be added between these two lines. The layer request below refers to it by that
  // index.
  const auto flee = static_cast<std::uint16_t>(activities.size());
  activities.push_back(held_activity(set, "flee", "fleeLook", 0.3f));
  set.layer_requests.push_back({"flee", set.name_index("flee"), 0.3f, 0.5f, flee});
}

}  // namespace ov_anim::fight_clips
