/*
 * Turns a few hand-written seated records into clips and activities. A record gives hip, foot and
 * hand points; ground_pose solves it into bone keys, and the clip builders copy a record, change
 * some fields and solve again for each key. A clip's base is the pose its empty keys show, which
 * is how clips begin or end exactly on a position. The catalogue step bakes the definitions first
 * and then finds them by name to make the activities, so the names built in both places must
 * agree.
 */
#include "ov_anim/ground_clips.hpp"

#include "ov_anim/internal/key_notation.hpp"
#include "ov_anim/poses.hpp"
#include "ov_anim/track.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace ov_anim::ground_clips {

namespace {

using clip::ClipDef;
using namespace ov_anim::internal;

// The one body used for all clips here. The mouth and knee points are worked out from it too, so
// they fit only keys solved with the same measures.
constexpr GroundBody kBody{};

float acos_f32(float v) { return static_cast<float>(ov_base::acos(static_cast<double>(v))); }
float atan2_f32(float y, float x) {
  return static_cast<float>(ov_base::atan2(static_cast<double>(y), static_cast<double>(x)));
}

struct Turn {
  float sin, cos;
};
Turn turn_of(float radians) {
  const ov_base::SinCos sc = ov_base::sin_cos(static_cast<double>(radians));
  return {static_cast<float>(sc.sin), static_cast<float>(sc.cos)};
}

// A ground clip: 30 frames a second, the ground stance off, no events, mask, grip or prop.
ClipDef ground_def(std::string name, float length, std::uint8_t looping, Keys base) {
  ClipDef def = clip::catalogue_def(std::move(name), length, looping);
  def.base = std::move(base);
  def.window_off = 1;
  return def;
}

// The first key at 0 with a spline, every later one smooth.
void add_key(ClipDef& def, float time, Keys pose) {
  // Keys are stored in call order and an empty list marks the first, so callers add them with
  // rising times, beginning at 0.
  def.keys.push_back(key(time, def.keys.empty() ? kSpline : kSmooth, std::move(pose)));
}

Keys solved(const GroundPose& p) { return ground_pose(kBody, p); }

// The mouth point (y, z) of a record leant forward by `forward`: 0.07 m above the shoulders' height and 0.2 m
// in front of the chest, turned with the chest.
std::array<float, 2> mouth_point(const GroundPose& p, float forward) {
  // The same chain of pitches as in ground_pose, with the lean taken off the spine, so the two
  // must change together. For the legs-out bite the pitches add up to 0.45, 0.27 and 0.21, which
  // puts the mouth at about y 0.667, z 0.190.
  const float a1 = p.hips_pitch;
  const float a2 = a1 + p.spine_pitch - forward;
  const float a3 = a2 + p.chest_pitch;
  const Turn t1 = turn_of(a1), t2 = turn_of(a2), t3 = turn_of(a3);
  // Up along the chest is (cos, sin) in (y, z) and forward is (sin, −cos), since negative z lies
  // in front.
  const float y = p.hip_y + kBody.spine_len * t1.cos + kBody.chest_len * t2.cos + kBody.shoulder_y * t3.cos +
                  0.07f * t3.cos + 0.2f * t3.sin;
  const float z = p.hip_z + kBody.spine_len * t1.sin + kBody.chest_len * t2.sin + kBody.shoulder_y * t3.sin +
                  0.07f * t3.sin - 0.2f * t3.cos;
  return {y, z};
}

}  // namespace

// Solves the triangle of thigh, shin and hip-to-ankle line with the law of cosines. In the crouch
// the left ankle is 0.345 from the hip: the line leans 0.175 forward of straight down and the
// corner at the hip adds 1.073, so theta is 1.248, and hips pitched by −0.45 make the thigh key
// 1.698.
Keys leg_pose(float thigh, float shin, std::uint8_t side, std::array<float, 2> hip, std::array<float, 2> ankle,
              float hips_pitch, float foot_angle) {
  const float dy = ankle[0] - hip[0];
  // Positive when the ankle is in front of the hip, because z grows backwards.
  const float dz = hip[1] - ankle[1];
  // The margins keep the triangle from collapsing. With the default lengths the reach stays within
  // 0.0506 and 0.8499, so the division by it below is sound and the knee keeps a slight bend.
  const float lower = std::fabs(thigh - shin) + 0.02f;
  const float upper = thigh + shin - 0.0001f;
  const float d = std::sqrt(dy * dy + dz * dz);
  const float reach = std::isnan(d) ? lower : ov_base::clamp(d, lower, upper);
  const float phi = atan2_f32(dz, hip[0] - ankle[0]);
  // The cap keeps the ratio inside the arc cosine's domain should rounding carry it past 1.
  const float along = std::min(1.0f, (thigh * thigh + reach * reach - shin * shin) / (2.0f * thigh * reach));
  const float theta = phi + acos_f32(along);
  const float inner =
      acos_f32(ov_base::clamp((thigh * thigh + shin * shin - reach * reach) / (2.0f * thigh * shin), -1.0f, 1.0f));
  // inner is the angle between thigh and shin, pi for a straight leg, so bend counts from
  // straight: the crouch gives pi − 0.834 = 2.308.
  const float bend = kPi32 - inner;
  const float splay = 0.05f + 0.1f * ov_base::clamp((theta - 1.2f) / 1.2f, 0.0f, 1.0f);
  const bool left = side == kLeftLeg;
  // Each key is relative to its parent, so the pitches add up along the leg: hips_pitch + (theta −
  // hips_pitch) − bend + (foot_angle − theta + bend) = foot_angle. Only the splay changes sign
  // between the sides.
  return {rot(left ? "thighL" : "thighR", theta - hips_pitch, 0.0f, left ? splay : -splay),
          rot(left ? "kneeL" : "kneeR", -bend, 0.0f, 0.0f),
          rot(left ? "footL" : "footR", foot_angle - theta + bend, 0.0f, 0.0f)};
}

Keys ground_pose(const GroundBody& body, const GroundPose& p) {
  // The hips' offset counts from the rest pose: hip_y 0.12 against a hip_height of 0.93 gives
  // −0.81. The twist is shared 0.4 to 0.6 and the lean half and half, so spine and chest together
  // carry the full amounts.
  Keys k = {rot_off("hips", {p.hips_pitch, 0.0f, 0.0f}, {0.0f, p.hip_y - body.hip_height, p.hip_z}),
            rot("spine", p.spine_pitch, 0.4f * p.twist, 0.5f * p.lean),
            rot("chest", p.chest_pitch, 0.6f * p.twist, 0.5f * p.lean),
            rot("neck", p.neck_rotation[0], p.neck_rotation[1], p.neck_rotation[2]),
            rot("head", p.head_rotation[0], p.head_rotation[1], p.head_rotation[2])};
  const std::array<float, 2> hip{p.hip_y, p.hip_z};
  lay(k, leg_pose(body.thigh, body.shin, kLeftLeg, hip, p.left_foot, p.hips_pitch, p.left_foot_angle));
  lay(k, leg_pose(body.thigh, body.shin, kRightLeg, hip, p.right_foot, p.hips_pitch, p.right_foot_angle));
  // The shoulders after the three pitches: a pitch a turns a segment of length l pointing up into
  // (l·cos a, l·sin a) in (y, z).
  const float a1 = p.hips_pitch;
  const float a2 = a1 + p.spine_pitch;
  const float a3 = a2 + p.chest_pitch;
  const Turn t1 = turn_of(a1), t2 = turn_of(a2), t3 = turn_of(a3);
  // The legs-out record has running pitches of 0.62, 0.5 and 0.42, which put the shoulders at
  // about y 0.522, z 0.460.
  const float sy = p.hip_y + body.spine_len * t1.cos + body.chest_len * t2.cos + body.shoulder_y * t3.cos;
  const float sz = p.hip_z + body.spine_len * t1.sin + body.chest_len * t2.sin + body.shoulder_y * t3.sin;
  // A hand point relative to its shoulder, turned into the chest's axes.
  const auto target = [&](Vec3 hand, float x) {
    const float y = hand.y - sy, z = hand.z - sz;
    // Undoes the chest's pitch a3. The legs-out left hand lies 0.462 below and 0.140 behind its
    // shoulder, which becomes y −0.365, z 0.317 along the chest.
    return Vec3{x, t3.cos * y + t3.sin * z, t3.cos * z - t3.sin * y};
  };
  // The left shoulder sits at −shoulder_x and the right at +shoulder_x, hence the opposite signs:
  // a left hand at −0.26 becomes −0.06. The poles are handed on as they are, without this turn.
  if (p.left_hand) lay(k, arm(kLeftArm, target(*p.left_hand, p.left_hand->x + body.shoulder_x), p.left_pole));
  if (p.right_hand) lay(k, arm(kRightArm, target(*p.right_hand, p.right_hand->x - body.shoulder_x), p.right_pole));
  return k;
}

Keys upright_pose() {
  Keys k = {offset_key("hips", {0.0f, -0.006f, 0.0f}), rot("spine", -0.02f, 0, 0), rot("chest", -0.02f, 0, 0),
            rot("neck", 0.03f, 0, 0), rot("head", 0.01f, 0, 0)};
  // These hand points are already relative to the shoulder, so they go to the arm solver without
  // the turn ground_pose makes.
  lay(k, arm(kRightArm, {0.045f, -0.526f, -0.045f}));
  lay(k, arm(kLeftArm, {-0.045f, -0.526f, -0.045f}));
  set(k, {rot("thighL", 0, 0, 0), rot("kneeL", 0, 0, 0), rot("footL", 0, 0, 0), rot("thighR", 0, 0, 0),
          rot("kneeR", 0, 0, 0), rot("footR", 0, 0, 0)});
  return k;
}

// Repeats the hip half of leg_pose for hips fixed at (0.12, 0.25), so a record that moves its hips
// can no longer take its hand points from here.
Vec3 knee_hand(float x, float d, std::array<float, 2> offset) {
  const float thigh = kBody.thigh, shin = kBody.shin;
  // 0.8499 is the upper limit leg_pose works out from the default lengths; both must move if the
  // lengths do.
  const float reach = std::min(std::sqrt(0.04f * 0.04f + d * d), 0.8499f);
  const float theta =
      atan2_f32(d, 0.04f) + acos_f32(std::min(1.0f, (reach * reach + thigh * thigh - shin * shin) / (2.0f * thigh * reach)));
  const Turn t = turn_of(theta);
  // For d 0.35 theta is 2.523 and the knee lies at about y 0.479, z −0.005; the offset (−0.05,
  // −0.17) then puts the hand at 0.429, −0.175.
  return {x, 0.12f - thigh * t.cos + offset[0], 0.25f - thigh * t.sin + offset[1]};
}

// The ankles lie 0.77 and 0.75 from the hips, short of full reach, so the knees are solved with
// bends of about 0.87 and 0.97 rad.
GroundPose out_record() {
  GroundPose p;
  p.left_hand = Vec3{-0.26f, 0.06f, 0.6f};
  p.right_hand = Vec3{0.26f, 0.06f, 0.6f};
  p.left_pole = Vec3{-0.3f, 0, 1};
  p.right_pole = Vec3{0.3f, 0, 1};
  p.hip_y = 0.12f, p.hip_z = 0.25f;
  p.hips_pitch = 0.62f, p.spine_pitch = -0.12f, p.chest_pitch = -0.08f;
  p.left_foot = {0.075f, -0.52f}, p.right_foot = {0.075f, -0.5f};
  p.left_foot_angle = 1.25f, p.right_foot_angle = 1.15f;
  p.neck_rotation = {-0.22f, 0, 0}, p.head_rotation = {-0.14f, 0, 0};
  return p;
}

GroundPose out_bite_record() {
  GroundPose p = out_record();
  // Only the trunk changes, so hips and ankles keep their points. The thigh keys make up for the
  // lost pitch: the left one goes from 1.310 to 1.480.
  p.hips_pitch = 0.45f, p.spine_pitch = -0.1f, p.chest_pitch = -0.06f;
  return p;
}

GroundPose knee_record() {
  GroundPose p;
  p.left_hand = Vec3{-0.33f, 0.06f, 0.42f};
  // 0.35 is the hips' z of 0.25 less the right foot's −0.1, and the foot's height of 0.08 is the
  // 0.04 below the hips that knee_hand counts on. Moving the foot alone would take the hand off
  // the knee.
  p.right_hand = knee_hand(0.13f, 0.35f, {-0.05f, -0.17f});
  p.left_pole = Vec3{-0.4f, 0, 1};
  p.right_pole = Vec3{1, -0.4f, 0.2f};
  p.hip_y = 0.12f, p.hip_z = 0.25f;
  p.hips_pitch = 0.22f, p.spine_pitch = -0.12f, p.chest_pitch = -0.08f;
  p.left_foot = {0.075f, -0.5f}, p.right_foot = {0.08f, -0.1f};
  p.left_foot_angle = 1.2f, p.right_foot_angle = 0;
  p.neck_rotation = {0.02f, -0.1f, 0}, p.head_rotation = {0.05f, -0.12f, 0};
  return p;
}

GroundPose up_record() {
  GroundPose p;
  // Again d is hip z less foot z: 0.25 + 0.14 = 0.39 on the left and 0.25 + 0.12 = 0.37 on the
  // right.
  p.left_hand = knee_hand(-0.09f, 0.39f, {-0.04f, -0.13f});
  p.right_hand = knee_hand(0.09f, 0.37f, {-0.04f, -0.13f});
  p.left_pole = Vec3{-1, -0.4f, 0.2f};
  p.right_pole = Vec3{1, -0.4f, 0.2f};
  p.hip_y = 0.12f, p.hip_z = 0.25f;
  p.hips_pitch = 0.3f, p.spine_pitch = -0.28f, p.chest_pitch = -0.14f;
  p.left_foot = {0.08f, -0.14f}, p.right_foot = {0.08f, -0.12f};
  p.neck_rotation = {0.08f, 0, 0}, p.head_rotation = {0.08f, 0, 0};
  return p;
}

// The feet are still almost under the root while the hips have come down to 0.42, and the three
// pitches bend the trunk forward by 0.8 in all.
GroundPose crouch_record() {
  GroundPose p;
  p.left_hand = Vec3{-0.2f, 0.28f, -0.12f};
  p.right_hand = Vec3{0.3f, 0.12f, 0.28f};
  p.left_pole = Vec3{-0.3f, -0.2f, 1};
  p.right_pole = Vec3{0.4f, 0, 1};
  p.hip_y = 0.42f, p.hip_z = 0.08f;
  p.hips_pitch = -0.45f, p.spine_pitch = -0.25f, p.chest_pitch = -0.1f;
  p.left_foot = {0.08f, 0.02f}, p.right_foot = {0.08f, 0};
  p.neck_rotation = {0.3f, 0, 0}, p.head_rotation = {0.15f, 0, 0};
  return p;
}

// Shares its hip point with the three seated positions, so the hips are already in place when a
// sit-down clip reaches this key. Its right foot is also where the knee record has it, so that
// foot need not slide.
GroundPose settle_record() {
  GroundPose p;
  p.left_hand = Vec3{-0.28f, 0.06f, 0.52f};
  p.right_hand = Vec3{0.28f, 0.06f, 0.52f};
  p.left_pole = Vec3{-0.3f, 0, 1};
  p.right_pole = Vec3{0.3f, 0, 1};
  p.hip_y = 0.12f, p.hip_z = 0.25f;
  p.hips_pitch = 0.35f, p.spine_pitch = -0.12f, p.chest_pitch = -0.06f;
  p.left_foot = {0.08f, -0.12f}, p.right_foot = {0.08f, -0.1f};
  p.neck_rotation = {-0.05f, 0, 0}, p.head_rotation = {0, 0, 0};
  return p;
}

GroundPose rise_record() {
  GroundPose p;
  p.left_hand = Vec3{-0.25f, 0.11f, 0.3f};
  p.right_hand = Vec3{0.17f, 0.5f, -0.15f};
  p.left_pole = Vec3{-0.3f, 0, 1};
  p.right_pole = Vec3{1, -0.3f, 0.3f};
  p.hip_y = 0.3f, p.hip_z = 0.12f;
  p.hips_pitch = -0.25f, p.spine_pitch = -0.35f, p.chest_pitch = -0.15f;
  p.left_foot = {0.08f, 0}, p.right_foot = {0.08f, -0.02f};
  p.neck_rotation = {0.3f, 0, 0}, p.head_rotation = {0.1f, 0, 0};
  return p;
}

// The empty first key shows the standing base. The last key falls on the clip's length, so the
// clip ends on the pose the position's idle starts from.
ClipDef sit_down_clip(std::string name, const GroundPose& position) {
  ClipDef def = ground_def(std::move(name), 2.1f, 0, upright_pose());
  add_key(def, 0.0f, {});
  add_key(def, 0.7f, solved(crouch_record()));
  add_key(def, 1.25f, solved(settle_record()));
  add_key(def, 2.1f, solved(position));
  return def;
}

// Here the empty key comes last, so the clip ends standing. It passes through the settle record
// again but rises by a record of its own instead of the squat.
ClipDef get_up_clip(std::string name, const GroundPose& position) {
  ClipDef def = ground_def(std::move(name), 2.2f, 0, upright_pose());
  add_key(def, 0.0f, solved(position));
  add_key(def, 0.7f, solved(settle_record()));
  add_key(def, 1.35f, solved(rise_record()));
  add_key(def, 2.2f, {});
  return def;
}

// The empty keys at both ends show the same base, so the loop closes. Hands and feet stay planted
// because each variant keeps their points and is solved again.
ClipDef ground_idle_clip(std::string name, const GroundPose& position, float side) {
  const auto& n = position.neck_rotation;
  const auto& h = position.head_rotation;
  ClipDef def = ground_def(std::move(name), 9.0f, 1, solved(position));
  GroundPose glance = position;
  glance.neck_rotation = {n[0] + 0.02f, n[1] + 0.25f * side, 0};
  glance.head_rotation = {h[0] - 0.04f, h[1] + 0.35f * side, 0.04f};
  GroundPose breath = position;
  breath.hips_pitch += 0.03f;
  breath.spine_pitch += 0.02f;
  GroundPose other = position;
  // The second glance goes to the other side and a little less far, 0.2 and 0.3 against 0.25 and
  // 0.35.
  other.neck_rotation = {n[0], n[1] - 0.2f * side, 0};
  other.head_rotation = {h[0] + 0.04f, h[1] - 0.3f * side, -0.03f};
  add_key(def, 0.0f, {});
  add_key(def, 2.2f, solved(glance));
  add_key(def, 4.4f, solved(breath));
  add_key(def, 6.6f, solved(other));
  add_key(def, 9.0f, {});
  return def;
}

ClipDef ground_look_clip(std::string name, const GroundPose& position, float side) {
  const auto& n = position.neck_rotation;
  const auto& h = position.head_rotation;
  ClipDef def = ground_def(std::move(name), 7.0f, 0, solved(position));
  GroundPose look = position;
  // The sideways turns are set, not added, so a turn the record already has is dropped: the knee
  // record's neck goes from −0.1 to 0.45.
  look.twist = 0.35f * side;
  look.neck_rotation = {n[0] - 0.04f, 0.45f * side, 0};
  look.head_rotation = {h[0] - 0.02f, 0.5f * side, 0.04f * side};
  // Copied from the look, not from the position, so the trunk stays twisted until the last key
  // brings the base back.
  GroundPose lower = look;
  lower.head_rotation = {h[0] + 0.05f, 0.42f * side, 0};
  add_key(def, 0.0f, {});
  add_key(def, 1.6f, solved(look));
  add_key(def, 4.6f, solved(lower));
  add_key(def, 7.0f, {});
  return def;
}

ClipDef ground_bite_clip(std::string name, const GroundPose& position, float forward,
                         std::optional<Vec3> left_hand) {
  // Checked first because the hand is read on the next line and the lap point is derived from it.
  if (!position.right_hand) ov_base::fatal("a right hand to bite from");
  const Vec3 r = *position.right_hand;
  const float hx = position.head_rotation[0];
  GroundPose lean = position;
  lean.spine_pitch -= forward;
  if (left_hand) lean.left_hand = left_hand;
  lean.right_pole = Vec3{1, -0.7f, 0.2f};
  lean.neck_rotation = {position.neck_rotation[0] + 0.06f, 0, 0};
  // Takes the position before leaning, since mouth_point subtracts the lean itself; passing the
  // leant copy would count it twice.
  const std::array<float, 2> m = mouth_point(position, forward);
  // The legs-out hand at (0.26, 0.06, 0.6) gives the lap point (0.06, 0.23, 0.5).
  const Vec3 lap{0.06f, 0.5f * r.y + 0.2f, r.z - 0.1f};
  const Vec3 mouth{kBody.shoulder_x - 0.1f, m[0], m[1]};
  const Vec3 chew{kBody.shoulder_x - 0.09f, m[0] - 0.02f, m[1] - 0.02f};
  struct Step {
    float time;
    Vec3 hand;
    std::array<float, 3> head;
    bool hand_key;  // the hand turned to hold the food at the mouth
  };
  const Step steps[] = {
      {0.9f, lap, {hx + 0.1f, 0, 0}, false},     {1.6f, mouth, {hx + 0.1f, 0, 0}, true},
      {2.0f, chew, {hx + 0.06f, 0, 0}, true},    {2.8f, lap, {hx + 0.04f, 0.1f, 0}, false},
      {3.6f, mouth, {hx + 0.1f, 0, 0}, true},    {4.0f, chew, {hx + 0.1f, 0, 0}, true},
      {4.9f, lap, {hx + 0.02f, -0.15f, 0}, false},
  };
  ClipDef def = ground_def(std::move(name), 6.4f, 0, solved(position));
  add_key(def, 0.0f, {});
  for (const Step& s : steps) {
    // Each step starts from the leant copy again, so nothing carries over from the step before.
    GroundPose p = lean;
    p.right_hand = s.hand;
    p.head_rotation = s.head;
    Keys k = solved(p);
    if (s.hand_key) set(k, {rot("handR", 0.1f, -0.4f, 0.6f)});
    add_key(def, s.time, std::move(k));
  }
  add_key(def, 6.4f, {});
  return def;
}

ClipDef sun_clip(const GroundPose& position) {
  ClipDef def = ground_def("groundOutSun", 8.2f, 0, solved(position));
  GroundPose back = position;
  // Adds to the record's pitch, 0.62 to 0.74 for legs out, while the hand points stay where they
  // are and the arms are solved to suit.
  back.hips_pitch += 0.12f;
  back.neck_rotation = {-0.35f, 0, 0};
  back.head_rotation = {-0.3f, 0, 0};
  GroundPose turned = back;
  turned.head_rotation = {-0.26f, 0.08f, 0};
  // The eyes shut: scaled to 5 % between the two keys, open again (scale 1) at both ends.
  const auto eyes_shut = [](Keys k) {
    set(k, {scale_key("eyeL", 0.05f), scale_key("eyeR", 0.05f)});
    return k;
  };
  add_key(def, 0.0f, {});
  add_key(def, 1.8f, eyes_shut(solved(back)));
  add_key(def, 6.5f, eyes_shut(solved(turned)));
  add_key(def, 8.2f, {});
  return def;
}

std::vector<ClipDef> clip_defs() {
  const GroundPose out = out_record(), knee = knee_record(), up = up_record();
  std::vector<ClipDef> defs;
  defs.reserve(16);
  defs.push_back(sit_down_clip("groundDownOut", out));
  defs.push_back(get_up_clip("groundUpOut", out));
  defs.push_back(ground_idle_clip("groundOut", out, 1.0f));
  defs.push_back(ground_look_clip("groundOutLook", out, -1.0f));
  // This bite has a more upright record of its own, which is also its base, and its left hand
  // leaves the ground for the leant keys.
  defs.push_back(ground_bite_clip("groundOutBite", out_bite_record(), 0.08f, Vec3{-0.12f, 0.2f, -0.02f}));
  defs.push_back(sun_clip(out));
  defs.push_back(sit_down_clip("groundDownKnee", knee));
  defs.push_back(get_up_clip("groundUpKnee", knee));
  defs.push_back(ground_idle_clip("groundKnee", knee, -1.0f));
  defs.push_back(ground_look_clip("groundKneeLook", knee, 1.0f));
  defs.push_back(ground_bite_clip("groundKneeBite", knee, 0.06f, std::nullopt));
  defs.push_back(sit_down_clip("groundDownUp", up));
  defs.push_back(get_up_clip("groundUpUp", up));
  defs.push_back(ground_idle_clip("groundUp", up, 1.0f));
  defs.push_back(ground_look_clip("groundUpLook", up, -1.0f));
  defs.push_back(ground_bite_clip("groundUpBite", up, 0.1f, std::nullopt));
  return defs;
}

void catalogue(clip::ClipSet& set, std::span<const Bone> bones) {
  // Every clip goes in before the first lookup, as the activities below refer to clips by the
  // index their name gives.
  for (const ClipDef& def : clip_defs()) set.add_clip(bones, def);
  for (const PositionRow& row : kPositions) {
    const std::string main(row.name);
    const std::uint16_t idle = set.clip_named(main);
    const std::uint16_t look = set.clip_named(main + "Look");
    const std::uint16_t bite = set.clip_named(main + "Bite");
    const bool sun = row.word == "Out";
    // The 0 only fills the variable for the other positions; it is read just where sun is true.
    const std::uint16_t sunning = sun ? set.clip_named("groundOutSun") : 0;
    const std::uint16_t down = set.clip_named("groundDown" + std::string(row.word));
    // This prefix is also the third position's name: groundUpOut gets up from legs out, while
    // groundUpLook is a look-around with both knees up. A position word Look would therefore clash
    // with an existing clip.
    const std::uint16_t rise = set.clip_named("groundUp" + std::string(row.word));
    const auto choice = [](std::uint16_t clip, float weight, float slow, float fast) {
      track::ActivityVariant v;
      v.clip = clip;
      v.weight = weight;
      v.repeats = {1, 1};
      v.speed = {slow, fast};
      v.repeatable = 0;
      return v;
    };
    track::Activity activity;
    activity.name = main;
    activity.variants = {choice(idle, 3.0f, 0.85f, 1.1f), choice(look, row.look_weight, 0.85f, 1.1f),
                         choice(bite, 2.0f, 0.9f, 1.1f)};
    if (sun) activity.variants.push_back(choice(sunning, 1.0f, 0.85f, 1.1f));
    activity.intro = down;
    activity.outro = rise;
    activity.blend = 0.7f;
    activity.hold = 0;
    set.activity_set.activities.push_back(std::move(activity));
  }
}

}  // namespace ov_anim::ground_clips
