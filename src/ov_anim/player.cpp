/*
 * Turns a step's player input into a solved gear-rig pose plus flags and outputs such as head
 * height, bow draw and staff glow. A figure is built once by `make` and then advanced by `update`,
 * which picks target angles for the joints from the player's state, eases stored angles toward
 * them, lets the stance correct the legs on a separate leg rig, lays the climbing clip on top and
 * ends in `write_pose`. Later steps overwrite or mix what earlier ones chose, so the numbered
 * order decides which state wins. What carries over between steps lives in the figure itself,
 * mainly its smoothing state `s`, and the overlays write their result back there so that the next
 * step continues from the pose shown.
 */
#include "ov_anim/player.hpp"

#include "ov_anim/knight_clips.hpp"
#include "ov_anim/track.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ov_anim::player {

namespace {

// Gear rig bones (humanoid.hpp).
enum G : std::size_t {
  // These values index the gear rig's bones directly, so they have to match the bone order that
  // `gear_stow_rig` builds.
  gRoot = 0, gHips = 1, gSpine = 2, gChest = 3, gNeck = 4, gMouth = 8, gShoulderL = 9, gElbowL = 10,
  gShoulderR = 12, gElbowR = 13, gPropR = 15, gPropLoad = 16, gThighL = 17, gKneeL = 18, gFootL = 19,
  gThighR = 20, gKneeR = 21, gFootR = 22, gShieldL = 23, gPlume = 24, gStowSword = 25, gStowShield = 26,
  gStowBow = 27, gStowStaff = 28,
};
// Entry j is the gear bone that joint j drives. `fill_pose` walks both arrays with one index, so
// the order here must follow the joint enumeration: left and right shoulder, then left and right
// elbow, unlike the clip rig's shoulder, elbow, shoulder, elbow.
constexpr std::array<std::size_t, kJoints> kJointBone = {gHips,      gSpine,  gNeck,  gShoulderL, gShoulderR, gElbowL,
                                                         gElbowR,    gThighL, gThighR, gKneeL,    gKneeR};
// Leg rig bones.
enum L : std::size_t { lBody, lHips, lThighL, lKneeL, lFootL, lThighR, lKneeR, lFootR };

// The knight clip rig's bones 1 to 11 as figure joints (body, bone 0, is the root).
constexpr std::array<std::size_t, 12> kClipJoint = {0,          kHips,  kSpine,  kNeck,   kShoulderL, kElbowL,
                                                    kShoulderR, kElbowR, kThighL, kKneeL, kThighR,    kKneeR};

using Triple = std::array<float, 3>;
using Targets = std::array<Triple, kJoints>;

constexpr float kLimit = 1e5f;

// A float of the input: 0 when not finite, within ±100 km.
float readable(float v) { return std::isfinite(v) ? std::clamp(v, -kLimit, kLimit) : 0.0f; }

// The share of the remaining distance to cover in a step of `dt`. Being exponential, two half
// steps toward a fixed target land where one full step does, so the easing doesn't depend on the
// frame rate. Rate 14 with dt 1/60 gives 1 - e^-0.233, about 0.21; a dt of 0 gives 0 and holds the
// value.
float alpha(float rate, float dt) {
  return 1.0f - static_cast<float>(ov_base::exp(-static_cast<double>(rate) * static_cast<double>(dt)));
}
float approach(float value, float target, float rate, float dt) { return value + (target - value) * alpha(rate, dt); }

float lerpf(float a, float b, float t) { return a + (b - a) * t; }

// elapsed / duration within [0, 1]; `none` when the duration is not above 0. A tiny duration gives 1, not an
// infinity, and a negative elapsed time 0.
float fraction(float elapsed, float duration, float none) {
  // Written as a negated comparison so that a NaN duration also takes this way out.
  if (!(duration > 0.0f)) return none;
  return std::clamp(elapsed / duration, 0.0f, 1.0f);
}

// Angles are radians about x, y and z; `euler_xyz` is the way back.
Quat rotation(const Triple& t) { return quat_from_euler_xyz(t[0], t[1], t[2]); }

// The shorter-arc mix of the climbing overlay: normalised linear when the two are nearly one, else spherical.
Quat blend_toward(Quat a, Quat b, float w) {
  // The absolute value matters because q and -q are the same rotation. This close together, the
  // sine of the angle between them, by which a spherical mix divides, is nearly 0.
  if (std::fabs(dot(a, b)) >= 0.9999999f) return nlerp_shortest(a, b, w);
  return slerp_rotation(a, b, w);
}

// The input with every float readable and the position kept finite.
PlayerInput readable_input(const PlayerInput& raw, Vec3& last_position) {
  PlayerInput in = raw;
  // These fields feed angles and offsets that persist in the smoothing state, where one NaN would
  // stay for good, since easing from NaN gives NaN.
  for (float* f : {&in.seat_height, &in.row_slide, &in.row_roll, &in.row_twist, &in.row_lean, &in.row_legs,
                   &in.row_pull, &in.ladder_offset, &in.ladder_length, &in.ladder_slope, &in.climb_progress,
                   &in.climb_heading, &in.heading, &in.look_pitch, &in.speed, &in.act_elapsed, &in.act_duration,
                   &in.seat_height_idle}) {
    *f = readable(*f);
  }
  const Vec3 p = raw.position;
  // The position is taken whole or not at all: one component that isn't finite discards all three,
  // and the figure stays at the last good place rather than mixing old and new coordinates.
  if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
    last_position = {std::clamp(p.x, -kLimit, kLimit), std::clamp(p.y, -kLimit, kLimit),
                     std::clamp(p.z, -kLimit, kLimit)};
  }
  in.position = last_position;
  return in;
}

// Solves the gear rig from the figure's joints (the first two steps of `write_pose` and the solve).
void fill_pose(PlayerFigure& f) {
  // Resets the entire pose first, so anything `write_pose` adds for the shield, plume or stowed
  // gear has to come after this call.
  Pose& pose = f.pose;
  std::fill(pose.rotations.begin(), pose.rotations.end(), Quat{});
  std::fill(pose.offsets.begin(), pose.offsets.end(), Vec3{});
  std::fill(pose.scales.begin(), pose.scales.end(), 1.0f);
  pose.rotations.at(gRoot) = f.root;
  pose.offsets.at(gRoot) = f.s.root_offset;
  for (std::size_t j = 0; j < kJoints; ++j) pose.rotations.at(kJointBone[j]) = f.joints[j];
  // `hips_offset` is measured from the root, while the pose wants the difference from the rest
  // position. The starting value {0, hip_height, 0} therefore gives a zero offset here.
  pose.offsets.at(gHips) = f.s.hips_offset - Vec3{0, f.proportions.hip_height, 0};
  pose.rotations.at(gFootL) = f.foot_left;
  pose.rotations.at(gFootR) = f.foot_right;
}

// The hands on the ladder's rails: each hand (left first) reaches for the rung at or below where the rung
// cycle puts it, no higher than its arm reaches, on a rail 0.12 × body scale to its side, a third of a metre
// (× body scale) in front of the chest; the elbow bends outward by no more than asin(0.7).
void grip_rails(PlayerFigure& f, const PlayerInput& in, float weight) {
  const float length = in.ladder_length;
  if (!(length > 0.0f)) return;
  // Rungs are about 0.32 apart, adjusted so that a whole number fits the length. A length of 3
  // gives 9.375, so 9 rungs spaced 0.333; a length of 0.1 rounds to 0 and is raised to 1, which
  // keeps the division below valid.
  const float count = std::max(ov_base::round_half_away(length / 0.32f), 1.0f);
  const float spacing = length / count;
  const float climbed = in.position.y - in.ladder_offset;
  const RungCycle cycle = step_cycle(climbed, length, 0.44f * f.leg_scale, 1.28f * f.body_scale);
  // The hips bob with the rung phase (in f64: a ladder of a tiny length has a tiny spacing).
  const double rungs = static_cast<double>(climbed) / static_cast<double>(spacing);
  // `floor` rather than truncation keeps the phase from going negative when the figure is below
  // the ladder's base. The half sine then lowers the hips most midway between two rungs and not at
  // all on a rung.
  const float phase = static_cast<float>(rungs - std::floor(rungs));
  f.s.hips_offset.y += -0.02f * f.leg_scale * sin_f32(static_cast<float>(ov_base::kPi) * phase) * weight;

  // The chest and shoulders are read from the model below, so the rig must be solved with the
  // joints and hips as they stand now. This solve is temporary: `write_pose` repeats it at the end
  // of the update.
  fill_pose(f);
  Rig::solve(f.model, f.rig.bones, f.pose, 0);
  const Quat chest = f.model.rotations.at(gChest);
  const BodyProportions& p = f.proportions;
  for (int hand = 0; hand < 2; ++hand) {
    const float side = hand == 0 ? -1.0f : 1.0f;
    const std::size_t shoulder_bone = hand == 0 ? gShoulderL : gShoulderR;
    const Vec3 shoulder = f.model.positions.at(shoulder_bone);
    const float arm = p.upper_arm + p.forearm;
    // The second foot's hand is the left, the first foot's the right.
    const float place = cycle.limbs[hand == 0 ? 2 : 3].first;
    const double step = spacing;
    // Shoulder height is relative to the figure, so adding `climbed` turns it into a height on the
    // ladder. Taking 0.9 of the arm's length leaves some bend at the elbow for a hand straight
    // above.
    const double highest = static_cast<double>(climbed) + shoulder.y + 0.9 * static_cast<double>(arm);
    double index = std::floor(static_cast<double>(place) / step);
    // With a spacing of 0.333, a place of 2.5 gives index 7, the rung at 2.33. If the arm reaches
    // no higher than 2.1, the index drops to 6, the rung at 2.0. A reach below the base gives rung
    // 0, not a negative one.
    if (index * step > highest) index = std::max(std::floor(highest / step), 0.0);
    const float rung = static_cast<float>(index * step);
    // Back in figure space: subtracting `climbed` undoes the ladder height, and negative z is the
    // figure's front.
    const Vec3 target{side * 0.12f * f.body_scale, rung - climbed, shoulder.z - 0.33f * f.body_scale};
    const Vec3 dir = normalize_or_zero(target - shoulder);
    Vec3 bend = rig::bend_direction(dir, {side, -0.2f, 0.6f});
    constexpr float kOut = 0.7f;  // the sine of the widest outward bend
    // Caps the sideways part at 0.7 and rescales the other two so that the direction stays of unit
    // length. (0.8, 0, 0.6) has a rest of 0.6 and k = 0.714 / 0.6 = 1.19, giving (0.7, 0, 0.714).
    // The floor of 1e-12 keeps the division finite when the bend is purely sideways.
    if (std::fabs(bend.x) > kOut) {
      const float rest = std::sqrt(std::max(bend.y * bend.y + bend.z * bend.z, 1e-12f));
      const float k = std::sqrt(1.0f - kOut * kOut) / rest;
      bend = {std::copysign(kOut, bend.x), bend.y * k, bend.z * k};
    }
    const rig::Reach reach = rig::aim_at(shoulder, target, p.upper_arm, p.forearm, shoulder + bend, false, 0.998f);
    // The reach comes back in model space, while joints are relative to their parent bone: the
    // upper arm to the chest, the forearm to the upper arm.
    const Quat upper_local = conjugate(chest) * reach.upper;
    const Quat lower_local = conjugate(reach.upper) * reach.lower;
    const std::size_t js = hand == 0 ? kShoulderL : kShoulderR;
    const std::size_t je = hand == 0 ? kElbowL : kElbowR;
    f.joints[js] = blend_toward(f.joints[js], upper_local, weight);
    f.joints[je] = blend_toward(f.joints[je], lower_local, weight);
  }
  // Turn the pending tilt of the ladder's lean into the next update's root.
  const double slope = in.ladder_slope;
  // A slope of 0 is handled apart because 1 / slope would divide by zero; π/2 is the limit for
  // small positive slopes. A slope of 1 gives π/4.
  const double lean = slope == 0.0 ? ov_base::kPi / 2.0 : ov_base::atan(1.0 / slope);
  f.s.pending_tilt = -weight * static_cast<float>(lean);
}

// The climbing overlay (after the stance): samples the remembered move and blends the joints toward it.
void lay_climb(PlayerFigure& f, const PlayerInput& in, bool climbing, float dt) {
  if (climbing) {
    // Fades in faster than it fades out. The move is remembered only while climbing, so during the
    // fade-out the overlay keeps sampling the last one instead of an empty move.
    f.s.clip_weight = approach(f.s.clip_weight, 1.0f, 16.0f, dt);
    f.climb = {in.climb_progress, in.climb_heading, in.climb_move, in.climb_extra};
  } else {
    f.s.clip_weight = approach(f.s.clip_weight, 0.0f, 7.0f, dt);
  }
  const float w = f.s.clip_weight;
  // Exponential easing only creeps toward 0, so a small threshold ends the overlay.
  if (!(w >= 0.002f) || f.climb.move == kNone) return;
  const KnightClips& set = knight_clips();
  // Moves above 3 fall back to clip 0, which keeps the index within the moves handled here.
  const std::uint8_t move = f.climb.move <= 3 ? f.climb.move : 0;
  const clip::Clip& c = set.clips[move];
  const float progress = f.climb.progress;
  // Move 2 reaches the end of its clip at a progress of 0.6 and move 3 at 0.9; the others at 1.
  // For move 2, a progress of 0.3 samples the middle of the clip. Larger progress passes a time
  // beyond the duration on to `sample`.
  const float t = move == 2 ? progress / 0.6f * c.duration : move == 3 ? progress / 0.9f * c.duration
                                                                       : progress * c.duration;
  c.sample(t, f.clip_pose);
  // Starts at 1 because bone 0 is the root, which isn't a joint and is mixed separately below.
  for (std::size_t b = 1; b < kClipJoint.size(); ++b) {
    Quat& q = f.joints[kClipJoint[b]];
    q = blend_toward(q, f.clip_pose.rotations[b], w);
  }
  f.root = blend_toward(f.root, f.clip_pose.rotations[0], w);
  f.s.root_offset = lerp(f.s.root_offset, f.clip_pose.offsets[0] * f.leg_scale, w);
  // The clip stores the hips as a difference from rest, for a figure of leg scale 1. Scaling it
  // and adding the hip height brings it to the convention of `hips_offset`.
  const Vec3 hips = f.clip_pose.offsets[1] * f.leg_scale + Vec3{0, f.proportions.hip_height, 0};
  f.s.hips_offset = lerp(f.s.hips_offset, hips, w);
  // Runs after the clip has been mixed in, as it corrects the arms from that pose, and before the
  // angles are stored, so that they include the gripping hands.
  if (move == 2 && in.ladder != 0 && climbing) grip_rails(f, in, w);
  // The smoothing in `update` works on these angles and rebuilds the joints from them. Without
  // this write-back the next step would start from the pose under the overlay and the figure would
  // jump.
  for (std::size_t j = 0; j < kJoints; ++j) f.s.angles[j] = euler_xyz(f.joints[j]);
  f.s.root_angles = euler_xyz(f.root);
}

}  // namespace

// Reads the angles from the entries of the rotation matrix for x, then y, then z, where r02 is the
// sine of the y angle. Expects a unit quaternion. Works in double, since the differences from 1
// lose precision in float.
std::array<float, 3> euler_xyz(Quat q) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  const double r02 = 2.0 * (x * z + w * y);
  // Rounding can push the entry slightly past 1, for which the arcsine has no value.
  const double term = std::clamp(r02, -1.0, 1.0);
  const float b = static_cast<float>(ov_base::asin(term));
  // With y at a quarter turn, x and z turn about the same axis and can't be told apart. The whole
  // turn goes into x and z becomes 0: angles (0.3, π/2, 0.2) come back as (0.5, π/2, 0), the same
  // rotation.
  if (std::fabs(term) >= 0.999999) {
    const double r21 = 2.0 * (y * z + w * x);
    const double r11 = 1.0 - 2.0 * (x * x + z * z);
    return {static_cast<float>(ov_base::atan2(r21, r11)), b, 0.0f};
  }
  const double r12 = 2.0 * (y * z - w * x);
  const double r22 = 1.0 - 2.0 * (x * x + y * y);
  const double r01 = 2.0 * (x * y - w * z);
  const double r00 = 1.0 - 2.0 * (y * y + z * z);
  return {static_cast<float>(ov_base::atan2(-r12, r22)), b, static_cast<float>(ov_base::atan2(-r01, r00))};
}

// Sets up both rigs, the clip pose and the feet from the proportions, and solves the rest pose
// once, so the model is usable before the first `update`.
PlayerFigure PlayerFigure::make(const BodyProportions& p, std::array<float, 4> gait, float height, float phase_seed,
                                const Settings& settings) {
  PlayerFigure f;
  f.rig = gear_stow_rig(p);
  f.pose = Pose::identity(f.rig.bones.size());
  f.model = ModelPose::with_bones(f.rig.bones.size());
  // The order of these bones must match the leg rig enumeration above, whose values index the leg
  // pose. Each offset is relative to the named parent.
  const BoneDef legs[] = {
      {"body", std::nullopt, {0, 0, 0}, 0},
      {"hips", "body", {0, p.hip_height, 0}, 0},
      {"thighL", "hips", {-p.hip_half_width, 0, 0}, 0},
      {"kneeL", "thighL", {0, -p.thigh, 0}, 0},
      {"footL", "kneeL", {0, -p.shin, 0}, 0},
      {"thighR", "hips", {p.hip_half_width, 0, 0}, 0},
      {"kneeR", "thighR", {0, -p.thigh, 0}, 0},
      {"footR", "kneeR", {0, -p.shin, 0}, 0},
  };
  f.leg_rig = Rig(legs);
  f.leg_pose = Pose::identity(f.leg_rig.bones.size());
  f.clip_pose = Pose::identity(knight_clips().rig.bones.size());
  Figure& legs_state = f.legs;
  legs_state.left = {lFootL, lThighL, lKneeL};
  legs_state.right = {lFootR, lThighR, lKneeR};
  legs_state.hips = lHips;
  legs_state.body = lHips;
  legs_state.thigh_length = p.thigh;
  legs_state.shin_length = p.shin;
  feet::Feet& ft = legs_state.feet;
  ft.leg_length = p.thigh + p.shin;
  ft.half_width = p.hip_half_width;
  // The three foot values of the proportions, where they are given.
  if (p.measure_5 > 0.0f) ft.ankle_height = p.measure_5;
  if (p.measure_6 > 0.0f) ft.toe_length = p.measure_6;
  if (p.measure_7 > 0.0f) ft.heel_length = p.measure_7;
  // The ratio sets the stride only if it's finite, as a tiny first value could overflow the
  // division. Values of 0.8 and 1.2 give a stride scale of 1.5; otherwise the default stays.
  if (gait[0] > 0.0f && std::isfinite(gait[1] / gait[0])) ft.stride_scale = gait[1] / gait[0];
  if (gait[3] > 0.0f) ft.lift_scale = gait[3];
  f.proportions = p;
  f.gait = gait;
  f.out.head_height = height + 0.25f;
  f.settings = settings;
  f.height = height;
  // Both scales are 1 for the build the constants in this code are tuned to: a hip height of 0.82
  // and a height of 1.8. Hips at 0.41 give a leg scale of 0.5.
  f.leg_scale = p.hip_height / 0.82f;
  f.body_scale = height / 1.8f;
  f.s.hips_offset = {0, p.hip_height, 0};
  // The clock drives breathing, strokes and glow, so figures with different seeds don't move in
  // unison.
  f.s.clock = phase_seed;
  write_pose(f);
  return f;
}

// The last step of a pose: adds the parts no joint drives, then solves the rig. It reads only
// stored state, so flags, plume and shield raise must be final before the call.
void write_pose(PlayerFigure& f) {
  fill_pose(f);
  Pose& pose = f.pose;
  const float d = f.s.shield_raise;
  constexpr Quat q0{0, 0.7071068f, 0, 0.7071068f};
  constexpr Quat q1{-0.7071068f, 0, 0, 0.7071068f};
  // The shield turns spherically between two fixed rotations. Their dot product is 0.5, so they
  // are π/3 apart, and the mix can use that constant. Halfway, both weights are sin 30° / sin 60°
  // = 0.577 and the result still has unit length. Changing q0 or q1 means changing this angle too.
  const float third = static_cast<float>(ov_base::kPi / 3.0);
  const float s = sin_f32(third);
  const float a = sin_f32((1.0f - d) * third) / s;
  const float b = sin_f32(d * third) / s;
  pose.rotations.at(gShieldL) = {a * q0.x + b * q1.x, a * q0.y + b * q1.y, a * q0.z + b * q1.z, a * q0.w + b * q1.w};
  const BodyProportions& p = f.proportions;
  pose.offsets.at(gShieldL) = {f.height / 1.72f * 0.12f * d, -(1.3f * p.hand + 0.43f * p.forearm) * d, 0};
  pose.rotations.at(gPlume) = quat_from_euler_xyz(f.s.plume, 0, 0);
  pose.scales.at(gMouth) = 0.0f;
  pose.scales.at(gPropLoad) = 0.0f;
  // Scales serve as switches from here: a flag of 0 shrinks the bone's gear to nothing and 1 shows
  // it at full size.
  pose.scales.at(gPropR) = f.flags.sword_in_hand;
  pose.scales.at(gShieldL) = f.flags.shield_on_arm;
  pose.scales.at(gPlume) = 1.0f;
  pose.scales.at(gStowSword) = f.flags.sword_stowed;
  pose.scales.at(gStowShield) = f.flags.shield_stowed;
  pose.scales.at(gStowBow) = f.flags.bow_stowed;
  pose.scales.at(gStowStaff) = f.flags.staff_stowed;
  Rig::solve(f.model, f.rig.bones, pose, 0);
}

// Advances the figure by one step. A `dt` that is negative, not finite or under a microsecond
// becomes 0, which holds the eased values, and longer steps are cut to one second. `make` must
// have run first, since rigs and poses are sized there.
void update(PlayerFigure& f, float dt_in, const PlayerInput& raw, const GroundQuery* ground) {
  // A step under a microsecond is no step: the feet and the stance divide by the step.
  const float dt = std::isfinite(dt_in) && dt_in >= 1e-6f ? std::min(dt_in, 1.0f) : 0.0f;
  const PlayerInput in = readable_input(raw, f.last_position);
  Smoothing& s = f.s;
  const Settings& set = f.settings;
  const BodyProportions& body = f.proportions;
  const float leg = f.leg_scale;
  const float bscale = f.body_scale;

  // 1. Clock and tilt.
  s.clock += dt;
  // Applies the tilt left by the previous step's ladder grip. It has to go into `root_angles` as
  // well, because step 18 rebuilds the root from them, and it's cleared so that it counts once.
  if (s.pending_tilt != 0.0f) {
    f.root = f.root * quat_from_axis_angle({1, 0, 0}, -s.pending_tilt);
    s.root_angles = euler_xyz(f.root);
    s.pending_tilt = 0.0f;
  }
  // 2. Flags and heading.
  const bool climbing = in.climb_move != kNone;
  f.flags.not_act_12 = in.act != kNoStance ? 1 : 0;
  f.out.heading = climbing ? in.climb_heading : in.heading;
  // 3. Seated inputs.
  const bool seated = in.seated != 0;
  const bool rowing = seated && (in.row_flags & 1u) != 0;
  // A seated figure that isn't rowing takes the idle seat height and a slight lean; the rowing
  // inputs are then ignored.
  const float seat = rowing ? in.seat_height : in.seat_height_idle;
  const float row_lean = rowing ? in.row_lean : 0.02f;
  const float row_legs = rowing ? in.row_legs : 0.0f;
  const float row_pull = rowing ? in.row_pull : 0.0f;
  const float row_twist = rowing ? in.row_twist : 0.0f;
  const float row_roll = rowing ? in.row_roll : 0.0f;
  // 4. Speed.
  const float speed_target =
      set.run_speed > 0.0f ? std::min((seated ? 0.0f : in.speed) / set.run_speed, 1.4f) : 0.0f;
  // Speed is a fraction of the run speed: 6 against a run speed of 5 aims for 1.2, and 1.4 is the
  // ceiling. A run speed of 0 gives 0 instead of a division by zero, and sitting also aims for 0.
  s.speed = approach(s.speed, speed_target, 8.0f, dt);
  // 5. Feet.
  const feet::NearGround near(ground, in.position.y);
  const float heading = f.out.heading;
  // Happens once per figure, before the first `place_feet`, so that the feet start under the
  // figure.
  if (f.planted == 0) {
    feet::plant_foot(f.legs.feet, in.position.x, in.position.y, in.position.z, heading, &near);
    // The stance's ground starts where the figure stands, as a crowd member's does: from 0 it sprang up
    // from below the world's zero, and a figure first shown high on a hill sank out of sight for its first
    // half second.
    f.legs.ground = {in.position.y, 0.0f};
    f.planted = 1;
  }
  feet::place_feet(f.legs.feet, dt, in.position.x, in.position.y, in.position.z, heading, &near, true);
  // 6. Gait.
  const double theta = ov_base::kTwoPi * f.legs.feet.phase + ov_base::kPi / 2.0;
  // The quarter-turn shift makes `s1` a cosine of the foot phase: 1 at phase 0, 0 at 0.25, -1 at
  // 0.5. `s2` runs 1.1 radians ahead for the knees, and `s3` goes twice per stride.
  const float s1 = static_cast<float>(ov_base::sin(theta));
  const float s2 = static_cast<float>(ov_base::sin(theta + 1.1));
  const float s3 = static_cast<float>(ov_base::sin(2.0 * theta));
  const float v = std::min(s.speed, 1.0f);
  const float sw = in.sprinting != 0 ? v : 0.0f;
  const float breath = 0.02f * sin_f32(1.8f * s.clock);
  const float lean = std::clamp(0.7f * in.look_pitch, -0.6f, 0.6f);
  const float aim = std::clamp(in.look_pitch, -0.8f, 0.8f);
  const float p = fraction(in.act_elapsed, in.act_duration, 0.0f);
  // 7. Footstep.
  f.flags.footstep = 0;
  // `swim_weight` is still the previous step's value here, as step 10 updates it later. If both
  // feet land in the same step, the first foot's landing is the one reported.
  if (s.swim_weight < 0.5f && (in.grounded != 0 || seated) && !climbing && s.speed > 0.3f) {
    f.flags.footstep = f.legs.feet.feet[0].landed == 1 ? 1 : f.legs.feet.feet[1].landed;
  }
  // 8. Base targets.
  Targets t{};
  // The swings scale with `v`, so at rest these shrink to a standing pose with breathing. Left
  // thigh and right shoulder share the sign of `s1`, which moves opposite arm and leg together.
  t[kHips] = {0, 0.1f * s1 * v, 0};
  t[kSpine] = {0.05f + 0.3f * sw + breath, -0.12f * s1 * v, 0};
  t[kNeck] = {lean - 0.25f * sw, 0, 0};
  t[kShoulderL] = {0.35f - 0.35f * s1 * v, 0, -0.12f};
  t[kShoulderR] = {0.45f + 0.3f * (1 + sw) * s1 * v, 0, 0.1f};
  t[kElbowL] = {0.5f, 0, 0};
  t[kElbowR] = {0.7f + 0.3f * sw, 0, 0};
  t[kThighL] = {(0.55f + 0.35f * sw) * s1 * v, 0, 0};
  t[kThighR] = {-(0.55f + 0.35f * sw) * s1 * v, 0, 0};
  // Knees bend one way only, hence the negative angles, and the clamps let just one bend at a
  // time. At full walking speed with `s2` at -1, the left knee goes to -0.9 and the right stays at
  // 0.
  t[kKneeL] = {-(0.9f + 0.5f * sw) * v * std::max(-s2, 0.0f), 0, 0};
  t[kKneeR] = {-(0.9f + 0.5f * sw) * v * std::max(s2, 0.0f), 0, 0};
  // One easing rate serves all the joints in a step. Later states either set it outright or only
  // raise it with `max`.
  float rate = 14.0f;
  float root_height = 0.0f;
  float root_pitch = 0.0f;
  // 9. Seated, airborne, crouching or the walking bob.
  if (seated) {
    rate = 40.0f;
    t[kHips] = {-row_lean, row_twist, -row_roll};
    t[kSpine][0] = breath / 2.0f;
    t[kNeck][0] = 0.85f * row_lean + lean;
    // Pushing with the legs opens hips and knees together: from 0 to 1, the thighs go from 1.35 to
    // 0.9 plus the lean, and the knees from -1.35 to -0.85.
    t[kThighL][0] = t[kThighR][0] = 1.35f + row_lean - 0.45f * row_legs;
    t[kThighL][2] = -0.32f;
    t[kThighR][2] = 0.32f;
    t[kKneeL][0] = t[kKneeR][0] = 0.5f * row_legs - 1.35f;
    t[kShoulderL][0] = 3.0f * row_pull + 0.4f * row_lean + 0.7f;
    t[kShoulderL][2] = -0.05f;
    t[kElbowL][0] = -2.5f * row_pull - 0.3f * row_lean + 0.7f;
    t[kShoulderR][0] = 0.4f * row_lean + 0.45f;
    // Subtracting the hip height puts the hips 0.66 above the seat level whatever the leg length.
    // With a seat level of 0 and hips at 0.82, the root goes to -0.16.
    root_height = seat + set.seat_base - 0.22f + 0.88f - body.hip_height;
  } else if (in.grounded == 0) {
    t[kThighL][0] = 0.7f;
    t[kThighR][0] = 0.3f;
    t[kKneeL][0] = -1.0f;
    t[kKneeR][0] = -0.6f;
  } else if (in.crouching != 0 && in.riding == 0) {
    t[kSpine][0] = 0.4f + breath;
    t[kNeck][0] = lean - 0.3f;
    t[kThighL] = {1.1f + 0.3f * s1 * v, t[kThighL][1], -0.1f};
    t[kThighR] = {1.1f - 0.3f * s1 * v, t[kThighR][1], 0.1f};
    t[kKneeL][0] = t[kKneeR][0] = -1.9f;
    root_height = -0.42f * leg;
  } else {
    // The absolute value gives two rises per stride, one for each leg.
    root_height = (0.03f + 0.04f * sw) * std::fabs(s1) * v * leg * f.gait[2];
  }
  // 10. Swimming.
  const bool swim = in.swimming != 0 && in.riding == 0 && !climbing && !seated;
  // The faster rate follows the raw swimming input, not `swim`, so mounting or climbing out while
  // still in water fades the stroke at 12 rather than 5.
  s.swim_weight = approach(s.swim_weight, swim ? 1.0f : 0.0f, in.swimming != 0 ? 12.0f : 5.0f, dt);
  if (s.swim_weight > 0.02f) {
    const float w = s.swim_weight;
    const float stroke = 0.7f * sin_f32(4.3f * s.clock) + 0.3f * sin_f32(7.1f * s.clock + 1.3f);
    // Mixes from whatever the earlier steps chose, so a partly faded swim still shows the walk
    // beneath it.
    const auto toward = [w](float& value, float target) { value = lerpf(value, target, w); };
    toward(t[kSpine][0], 0.32f + breath);
    toward(t[kSpine][1], -0.3f);
    toward(t[kNeck][0], lean - 0.15f);
    toward(t[kThighL][0], 1.25f);
    toward(t[kThighR][0], 0.15f);
    toward(t[kKneeL][0], -1.35f);
    toward(t[kKneeR][0], -1.25f);
    toward(t[kShoulderL][0], 0.45f);
    toward(t[kShoulderL][2], -1.3f - 0.25f * stroke);
    toward(t[kShoulderR][0], 0.45f);
    toward(t[kShoulderR][2], 1.3f + 0.25f * stroke);
    toward(root_height, -0.34f * leg);
    rate = std::max(rate, 12.0f);
  }
  // 11. Riding.
  if (in.riding != 0) {
    // Riding replaces the targets it sets instead of mixing, and sets the rate outright, so it
    // overrides a swim that is still fading.
    const float freq = (1.2f * in.speed + 2.2f) * s.clock;
    const float g = sin_f32(freq);
    const float h = 0.35f * sin_f32(freq + 1.5f);
    t[kSpine] = {0.25f + std::min(0.12f * in.speed, 0.35f), 0, 0};
    t[kNeck][0] = -0.25f;
    t[kShoulderL] = {1.3f + 0.25f * g, 0.4f + 0.5f * g, -0.5f};
    t[kShoulderR] = {1.3f + 0.25f * g, -0.4f - 0.5f * g, 0.5f};
    t[kElbowL][0] = t[kElbowR][0] = 0.6f - 0.3f * g;
    t[kThighL] = {0.3f + h, 0, -0.1f};
    t[kThighR] = {0.3f - h, 0, 0.1f};
    t[kKneeL][0] = t[kKneeR][0] = -0.7f;
    // Raises shorter figures so that their heads are level with one of height 1.8: a height of 1.6
    // is lifted by 0.2.
    root_height = 1.8f - f.height;
    rate = 8.0f;
  }
  // 12. Acts.
  const std::uint8_t hold = in.weapon_set >= kSwordAndShield ? static_cast<std::uint8_t>(in.weapon_set - 6) : 2;
  // `hold` picks the handling of the gear: 0 for sword and shield, 1 for the bow, 2 for the staff.
  // Weapon sets below `kSwordAndShield` count as 2, and a set of 7 gives 1.
  const std::uint8_t act = in.act;
  if (!climbing) {
    struct Swing {
      Triple shoulder;
      float elbow;
      float spine_x, spine_y;
    };
    // One row per swing style, holding the pose at the start and at the end of the strike. The
    // wind-up leads to the first, the strike goes from first to second, and the recovery returns
    // from the second.
    static constexpr std::array<std::array<Swing, 2>, 3> kSwings = {{
        {{{{1.4f, -1.1f, 0.2f}, 0.4f, 0.05f, -0.45f}, {{1.3f, 1.0f, 0.0f}, 0.2f, 0.1f, 0.45f}}},
        {{{{1.5f, 1.0f, 0.0f}, 1.0f, 0.05f, 0.4f}, {{1.2f, -1.1f, 0.3f}, 0.2f, 0.1f, -0.4f}}},
        {{{{2.9f, 0.0f, 0.2f}, 0.8f, -0.2f, 0.0f}, {{0.7f, 0.0f, 0.1f}, 0.1f, 0.45f, 0.0f}}},
    }};
    if (act >= kWindUp && act <= kRecover) {
      const auto& row = kSwings[std::min<std::uint8_t>(in.swing_style, 2)];
      // Taken from the targets of this very step, so a swing starts from and returns to the
      // current walk, seat or ride rather than a fixed pose.
      const Swing cur{t[kShoulderR], t[kElbowR][0], t[kSpine][0], t[kSpine][1]};
      const auto mix = [](const Swing& a, const Swing& b, float k) {
        return Swing{{lerpf(a.shoulder[0], b.shoulder[0], k), lerpf(a.shoulder[1], b.shoulder[1], k),
                      lerpf(a.shoulder[2], b.shoulder[2], k)},
                     lerpf(a.elbow, b.elbow, k), lerpf(a.spine_x, b.spine_x, k), lerpf(a.spine_y, b.spine_y, k)};
      };
      // The wind-up eases out by a cube: halfway through it has already covered 1 - 0.125 = 0.875
      // of the way. Strike and recovery are linear in `p`.
      const float q = 1.0f - p;
      const Swing out = act == kWindUp ? mix(cur, row[0], 1.0f - q * q * q)
                        : act == kStrike ? mix(row[0], row[1], p)
                                         : mix(row[1], cur, p);
      t[kShoulderR] = out.shoulder;
      t[kElbowR][0] = out.elbow;
      t[kSpine][0] = out.spine_x;
      t[kSpine][1] = out.spine_y;
      if (!seated) t[kShoulderL] = {0.6f, 0.3f, -0.2f};
      rate = act == kWindUp ? 30.0f : act == kStrike ? 45.0f : 18.0f;
    } else if (act == kArmBack) {
      // Half a sine: no effect at the start, full at the midpoint, none at the end, so the act
      // joins the base pose on both sides.
      const float b = sin_f32(static_cast<float>(ov_base::kPi) * p);
      for (int k = 0; k < 3; ++k) {
        t[kShoulderR][k] = lerpf(t[kShoulderR][k], Triple{-0.3f, 0, 0.25f}[k], b);
        t[kElbowR][k] = lerpf(t[kElbowR][k], Triple{0.2f, 0, 0}[k], b);
      }
      rate = 22.0f;
    } else if (act == kArmHigh) {
      const float q = fraction(in.act_elapsed, set.arm_high_duration, 1.0f);
      t[kShoulderR] = {2.9f + 0.35f * q, 0, 0.2f};
      t[kElbowR][0] = 0.8f;
      t[kSpine] = {-0.2f - 0.15f * q, 0, 0};
      rate = 14.0f;
    } else if (act == kRecoil) {
      // The shake dies out as the act runs its course, leaving the steady backward lean of -0.35.
      t[kSpine] = {0.12f * sin_f32(14.0f * in.act_elapsed) * (1.0f - p) - 0.35f, 0, 0.15f};
      t[kNeck] = {-0.3f, 0.2f, 0};
      t[kShoulderL] = {0.3f, 0, -0.9f};
      t[kShoulderR] = {0.2f, 0, 0.8f};
      rate = 18.0f;
    } else if (act == kLunge) {
      t[kSpine] = {0.45f, 0, 0};
      // The arms of the lunge: the weapon arm thrust forward, the other drawn back for balance.
      t[kShoulderR] = {1.45f, 0, 0.1f};
      t[kElbowR] = {0.15f, 0, 0};
      t[kShoulderL] = {0.2f, 0, -0.35f};
      t[kElbowL] = {0.6f, 0, 0};
      t[kThighL] = {0.6f, 0, 0};
      t[kThighR] = {-0.2f, 0, 0};
      t[kKneeL] = {-0.9f, 0, 0};
      t[kKneeR] = {-0.7f, 0, 0};
      root_height = -0.18f * leg;
      rate = 22.0f;
    } else if (act == kLying || act == kLyingToo) {
      t[kSpine] = {0, 0, 0};
      t[kShoulderL] = {0.2f, 0, -0.5f};
      t[kShoulderR] = {0.2f, 0, 0.5f};
      // Lying elbows: nearly straight, slightly bent.
      t[kElbowL] = {0.25f, 0, 0};
      t[kElbowR] = {0.25f, 0, 0};
      t[kThighL] = {0.1f, 0, -0.1f};
      t[kThighR] = {0.2f, 0, 0.1f};
      // About 83 degrees backward, applied to the root in step 18, so the whole body goes down
      // with it.
      root_pitch = -1.45f;
      root_height = 0.14f * bscale;
      rate = 9.0f;
    } else if (act == kResting) {
      t[kHips] = {0, 0, 0};
      t[kSpine] = {2.0f * breath - 0.35f, 0, 0.08f};
      t[kNeck] = {0.35f, 0.2f, 0};
      t[kShoulderL] = {-0.55f, 0, -0.35f};
      t[kShoulderR] = {-0.55f, 0, 0.35f};
      t[kElbowL] = t[kElbowR] = {0.1f, 0, 0};
      t[kThighL] = {1.45f, 0, -0.15f};
      t[kThighR] = {1.3f, 0, 0.2f};
      t[kKneeL] = {-0.5f, 0, 0};
      t[kKneeR] = {-1.1f, 0, 0};
      root_height = -0.66f * leg;
      rate = 6.0f;
    }
  }
  // 13. Weapon set.
  const bool idle = (act == kNoAct || act == kArmBack) && !seated && in.riding == 0;
  // Set again in each step because the branches below only switch them on; otherwise a finished
  // draw would stay visible.
  f.flags.drawing = 0;
  f.out.bow_draw = 0.0f;
  f.out.bow_aim = 0.55f;
  const float draw = fraction(in.act_elapsed, set.draw_duration, 1.0f);
  if (hold == 1) {
    // With the bow, `kRecover` keeps both arms aiming, replacing the arm targets of step 12. The
    // elbow bend tells the two acts apart: 2.1 for a drawn string, 0.8 after.
    if ((act == kRecover || act == kBowDraw) && in.riding == 0) {
      t[kShoulderL] = {1.55f + aim, 0.15f, 0};
      t[kShoulderR] = {1.5f + aim, -0.55f, 0};
      t[kElbowL] = {0, 0, 0};
      t[kElbowR][0] = act == kBowDraw ? 2.1f : 0.8f;
      t[kSpine] = {t[kSpine][0], 0.35f, 0};
      rate = std::max(rate, 18.0f);
      f.out.bow_aim = 1.0f;
      if (act == kBowDraw) {
        f.flags.drawing = 1;
        f.out.bow_draw = draw;
      }
    } else {
      if (idle) {
        t[kShoulderL] = {1.2f, -0.3f, 0};
        t[kElbowL][0] = 0.15f;
      }
      // On a mount the draw is reported but the arms stay with the riding pose.
      if (in.riding != 0 && act == kBowDraw) {
        f.flags.drawing = 1;
        f.out.bow_draw = draw;
      }
    }
  } else if (hold == 2) {
    if ((act == kRecover || act == kChannel) && in.riding == 0) {
      t[kShoulderR] = {1.6f + aim, -0.15f, 0};
      t[kElbowR] = {0.1f, 0, 0};
      t[kSpine][1] = -0.2f;
      rate = std::max(rate, 22.0f);
    } else if (idle && in.gear_stowed == 0) {
      t[kShoulderR] = {1.25f, -0.15f, 0};
      t[kElbowR][0] = 0.2f;
    }
  }
  // 14. Block.
  float shield_target = 0.0f;
  // Other acts, among them the wind-up, strike and recovery, ignore a held block, so the shield
  // lowers during a swing.
  const bool blockable = act == kNoAct || act == kArmBack || act == kBowDraw || act == kArmHigh ||
                         act == kChannel || act == kLunge || act == kNoStance;
  if (in.blocking != 0 && !climbing && blockable) {
    t[kShoulderL] = {1.45f, -0.35f, 0};
    t[kElbowL][0] = 0.25f;
    shield_target = 1.0f;
  }
  // 15. Emote overlay.
  step_emote(f, dt, in, t, root_height, rate);
  // An emote counts as shown past half its weight. Sitting and dancing move the legs themselves,
  // so the stance has to let go of them in step 19.
  const bool emote_shown = f.emote.kind != kNone && f.emote.weight > 0.5f;
  const bool legs_emote = emote_shown && (f.emote.kind == static_cast<std::uint8_t>(Emote::Sit) ||
                                          f.emote.kind == static_cast<std::uint8_t>(Emote::Dance));
  // 16. Smoothing.
  const float a = alpha(rate, dt);
  // `step_emote` receives the targets, root height and rate just before this, so those must be
  // settled by now. The easing works on each angle and the joint is rebuilt from the result.
  for (std::size_t j = 0; j < kJoints; ++j) {
    for (int k = 0; k < 3; ++k) s.angles[j][k] += (t[j][k] - s.angles[j][k]) * a;
    f.joints[j] = rotation(s.angles[j]);
  }
  // 17. Plume.
  s.plume = approach(s.plume, 0.08f + 0.18f * v + 0.3f * sw + 0.06f * s3 * v + 0.03f * sin_f32(1.7f * s.clock), 9.0f,
                     dt);
  // 18. Root.
  s.root_offset.y = seated ? root_height : approach(s.root_offset.y, root_height, 14.0f, dt);
  s.root_angles[0] += (root_pitch - s.root_angles[0]) * a;
  f.root = rotation(s.root_angles);
  // 19. Stance weight and legs.
  if (act == kLying || act == kResting || act == kLyingToo) {
    s.stance_weight = approach(s.stance_weight, 0.0f, 16.0f, dt);
  } else if (in.grounded != 0 && !seated && in.riding == 0 && !climbing && f.flags.not_act_12 != 0 &&
             s.swim_weight < 0.5f && !legs_emote) {
    // The stance takes hold more slowly than it releases, at 10 against 16. It needs a grounded
    // figure with its legs free of sitting, riding, climbing, swimming and leg emotes.
    s.stance_weight = approach(s.stance_weight, 1.0f, 10.0f, dt);
  } else {
    s.stance_weight = approach(s.stance_weight, 0.0f, 16.0f, dt);
  }
  // The leg rig is filled afresh from this step's joints, with the root reduced to its height and
  // pitch.
  Pose& lp = f.leg_pose;
  std::fill(lp.rotations.begin(), lp.rotations.end(), Quat{});
  std::fill(lp.offsets.begin(), lp.offsets.end(), Vec3{});
  std::fill(lp.scales.begin(), lp.scales.end(), 1.0f);
  lp.offsets.at(lBody) = {0, s.root_offset.y, 0};
  lp.rotations.at(lBody) = quat_from_euler_xyz(s.root_angles[0], 0, 0);
  lp.rotations.at(lHips) = f.joints[kHips];
  lp.rotations.at(lThighL) = f.joints[kThighL];
  lp.rotations.at(lKneeL) = f.joints[kKneeL];
  lp.rotations.at(lThighR) = f.joints[kThighR];
  lp.rotations.at(lKneeR) = f.joints[kKneeR];
  // A step of no time leaves the legs as the last step's stance left them.
  if (dt > 0.0f) {
    // Changes the leg pose in place; the lines below copy the result back. `hips_offset` becomes a
    // height from the root again, and rowing slides the hips along negative z.
    stance::apply_stance(f.legs, f.leg_rig.bones, lp, in.position, heading, s.stance_weight, dt);
    const Vec3 h = lp.offsets.at(lHips);
    s.hips_offset = {h.x, body.hip_height + h.y, h.z - (rowing ? in.row_slide : 0.0f)};
    f.joints[kThighL] = lp.rotations.at(lThighL);
    f.joints[kKneeL] = lp.rotations.at(lKneeL);
    f.joints[kThighR] = lp.rotations.at(lThighR);
    f.joints[kKneeR] = lp.rotations.at(lKneeR);
    f.foot_left = lp.rotations.at(lFootL);
    f.foot_right = lp.rotations.at(lFootR);
    // Stores the corrected legs as the start of the next smoothing. Otherwise the easing would
    // continue from the uncorrected angles.
    for (const std::size_t j : {kThighL, kKneeL, kThighR, kKneeR}) s.angles[j] = euler_xyz(f.joints[j]);
  }
  // 20. Climbing overlay.
  lay_climb(f, in, climbing, dt);
  // 21. Shield raise.
  s.shield_raise = approach(s.shield_raise, emote_shown ? 0.0f : shield_target, 20.0f, dt);
  // 22. Visibility.
  const bool away = in.gear_stowed != 0 || climbing ||
                    (emote_shown && f.emote.kind != static_cast<std::uint8_t>(Emote::Cheer));
  // Cheering is the one emote that keeps the gear out. Sword, bow and staff are either in hand or
  // stowed, never both. The shield is also on the back while the staff is in use: hold 2 with gear
  // out sets `staff_in_hand` and `shield_stowed`.
  Flags& fl = f.flags;
  fl.sword_in_hand = hold == 0 && !away;
  fl.shield_on_arm = hold == 0 && !away;
  fl.bow_in_hand = hold == 1 && !away;
  fl.staff_in_hand = hold == 2 && !away;
  fl.sword_stowed = hold == 0 && away;
  fl.shield_stowed = hold != 1 && (away || hold == 2);
  fl.bow_stowed = hold == 1 && away;
  fl.staff_stowed = hold == 2 && away;
  fl.staff_kind = fl.staff_in_hand != 0 ? in.weapon_set : kNone;
  // 23. Staff glow.
  if (hold == 2) {
    // Channelling raises the glow from 2 to 3.6 times over the cast, 2.8 at the halfway point, on
    // top of a slow pulse between 0.7 and 1.
    const float m = act == kChannel && in.act_duration != 0.0f
                        ? 2.0f + 1.6f * fraction(in.act_elapsed, set.cast_duration, 1.0f)
                        : 1.0f;
    f.out.staff_glow = (0.85f + 0.15f * sin_f32(3.0f * s.clock)) * m;
  }
  // 24. Flash and head height.
  f.out.flash = std::max(f.out.flash - 6.0f * dt, 0.0f);
  // Lying and resting figures get a head height of 1 for a body of 1.8; the rest use their full
  // height plus a 0.25 margin.
  if (act == kLying || act == kResting || act == kLyingToo) {
    f.out.head_height = bscale;
  } else {
    f.out.head_height = f.height + 0.25f + (seated ? 0.7f + 0.88f - body.hip_height : 0.0f);
  }
  // The pose.
  write_pose(f);
}

}  // namespace ov_anim::player
