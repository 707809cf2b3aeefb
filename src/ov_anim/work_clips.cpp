/*
 * Builds the clips for sitting, sleeping, going to bed, climbing and tool work as code, then
 * enters them in a clip set with the activities that play them. Pose functions return lists of
 * bone keys, clip builders set those poses on a timeline over a base pose, clip_defs gathers the
 * definitions, and catalogue adds them before it looks clips up by name. Neighbouring clips share
 * poses so that they meet: sitDown ends in the pose that sitIdle rests on and standUp starts from.
 * The bed poses for lying come from the floor ones by mirroring, so a change to lying_pose reaches
 * both sets.
 */
#include "ov_anim/work_clips.hpp"

#include "ov_anim/internal/key_notation.hpp"
#include "ov_anim/poses.hpp"
#include "ov_anim/track.hpp"
#include "ov_base/fatal.hpp"

#include <utility>

namespace ov_anim::work_clips {

namespace {

using clip::ClipDef;
using namespace ov_anim::internal;

// Both angles are divided in double and rounded to float once, at the end.
constexpr float kHalfPi32 = static_cast<float>(ov_base::kPi / 2.0);
constexpr float kQuarterPi32 = static_cast<float>(ov_base::kPi / 4.0);

// A one-number rotation: (x, 0, 0).
clip::BoneKey pitch(std::string_view bone, float x) { return rot(bone, x, 0, 0); }

// Gives a definition its name, length, loop flag and base pose, the pose a clip shows where a key
// is left empty. Keys, windows and events are not set here, so the calling builder has to fill
// them in.
ClipDef work_def(std::string name, float length, std::uint8_t looping, Keys base) {
  ClipDef def = clip::catalogue_def(std::move(name), length, looping);
  def.base = std::move(base);
  return def;
}

// Every key of a pose laid on the lying pose, with the eyes at `eyes`.
Keys lying_with(const Keys& changes, float eyes) {
  Keys p = with(lying_pose(), changes);
  // The eye keys go on last, so the argument decides the eyes and not the 0.02 that lying_pose
  // already carries.
  lay(p, eye_keys(eyes));
  return p;
}

// The bed rule: mirrored onto the other side, the root moved for the bed.
Keys bed_pose(const Keys& floor) { return turn_root_for_bed(mirror_pose(floor)); }

// The grip of the long tools: the second hand on the shaft.
constexpr Vec3 kShaftGrip{0, 0, 0.36f};
// The elbow pole of the right hand on a long shaft (scythe, broom, a tool carried in front).
constexpr Vec3 kShaftPole{1, 0, 0.6f};
// The scythe hand's side direction.
constexpr Vec3 kScytheSide{-0.81f, 0.25f, -0.52f};
// The broom hand's aim.
constexpr Vec3 kBroomForward{0.35f, -0.59f, -0.74f};
constexpr Vec3 kBroomSide{-0.82f, 0.19f, -0.54f};

// Adds only the prop name to work_def. The grip vector, events and prop window differ from tool to
// tool and stay with the builders.
ClipDef tool_def(std::string name, float length, std::uint8_t looping, Keys base) {
  ClipDef def = work_def(std::move(name), length, looping, std::move(base));
  def.prop = "propR";
  return def;
}

// The pause clips: the stance, then two key poses, back to the stance.
ClipDef pause_clip(std::string name, float length, Keys stance, float t1, Keys p1, float t2, Keys p2, bool grip) {
  // The clip does not loop, and its first and last keys are empty, so it leaves the stance and
  // comes back to it exactly. The times must satisfy 0 < t1 < t2 < length, because the keys are
  // listed in that order; scytheRest uses 1.1 and 3.0 in a length of 4.2.
  ClipDef def = tool_def(std::move(name), length, 0, std::move(stance));
  // Grip is asked for where the key poses leave the left arm out, as the scythe and broom rests
  // do. The hammer pauses key the left arm themselves and pass false.
  if (grip) def.vector = kShaftGrip;
  def.keys = {key(0.0f, kSpline, {}), key(t1, kSmooth, std::move(p1)), key(t2, kSmooth, std::move(p2)),
              key(length, kSmooth, {})};
  return def;
}

// The hammer's raise key arm at strength s, also the rebound's at 0.12·s.
Keys hammer_raise_arm(float s) {
  // Each number is a stance value plus a part that grows with s. At s = 0 the hand target is
  // {-0.1, -0.25, -0.33} and the aim {0, 0.55, -0.85}, just as in hammer_stance; at s = 1 they are
  // {0.05, 0.25, 0.11} and {0, 0.8, 0.6}. Change the constants here and in the stance together, or
  // weak strokes no longer start near the stance.
  return aimed_arm(kRightArm, {0.15f * s - 0.1f, 0.5f * s - 0.25f, 0.44f * s - 0.33f}, Vec3{1, -0.3f, -0.2f},
                   {0, 0.55f + 0.25f * s, 1.45f * s - 0.85f}, {-1, 0, 0});
}

// The right arm that carries a long tool in front.
Keys tool_carry_arm() {
  // Keys the right arm alone. takeTool ends on it and leaveTool begins on it, so both clips meet
  // in the same carried position.
  return aimed_arm(kRightArm, {0.08f, -0.3f, -0.33f}, kShaftPole, {0.1f, -0.9f, -0.4f}, {-1, 0, 0});
}

}  // namespace

// ---- Taking a seat ----

Keys sit_shift_pose(std::array<float, 3> chest, std::array<float, 3> head) {
  // Hips and spine are fixed and only chest and head vary, so two keys made with it differ in
  // where the sitter looks while the shifted weight stays put.
  return {rot_off("hips", {0.1f, 0, 0.03f}, {0.01f, -0.43f, 0.31f}), rot("spine", -0.02f, 0, -0.03f),
          rot("chest", chest[0], chest[1], chest[2]), rot("head", head[0], head[1], head[2])};
}

// Hips stay fixed between calls, so a held lean can drift in the trunk, head and hands without the
// seat sliding.
Keys sit_lean_pose(std::array<float, 3> spine, std::array<float, 3> chest, std::array<float, 3> neck,
                   std::array<float, 3> head, float hand_x) {
  Keys k = hips_key({-0.2f, 0, 0}, {0, -0.435f, 0.29f});
  set(k, {rot("spine", spine[0], spine[1], spine[2]), rot("chest", chest[0], chest[1], chest[2]),
          rot("neck", neck[0], neck[1], neck[2]), rot("head", head[0], head[1], head[2])});
  lay(k, arm_pair_pose({hand_x, -0.44f, -0.1f}, Vec3{1, 0.2f, 0.1f}));
  return k;
}

// The base is the standing pose, so the last key must spell out seated_pose in full; an empty key
// there would stand the figure up again.
ClipDef sit_down_clip() {
  ClipDef def = work_def("sitDown", 1.5f, 0, stand_pose());
  Keys lean = hips_key({-0.25f, 0, 0}, {0, -0.2f, 0.2f});
  set(lean, {pitch("spine", -0.28f), pitch("chest", -0.2f), pitch("neck", 0.2f), pitch("head", 0.15f)});
  lay(lean, arm_pair_pose({0.02f, -0.36f, -0.3f}));
  // The drop starts from the whole seated pose and then changes hips, spine and chest. What it
  // leaves alone already has its final value when the last key arrives.
  Keys drop = seated_pose();
  lay(drop, hips_key({-0.08f, 0, 0}, {0, -0.445f, 0.3f}));
  set(drop, {pitch("spine", -0.2f), pitch("chest", -0.12f)});
  def.keys = {key(0.0f, kSpline, {}), key(0.6f, kSmooth, std::move(lean)), key(1.05f, kIn, std::move(drop)),
              key(1.5f, kOut, seated_pose())};
  return def;
}

// The base is again the standing pose, which turns the scheme of sitDown round: the first key
// spells out seated_pose and the last one can be empty.
ClipDef stand_up_clip() {
  ClipDef def = work_def("standUp", 1.4f, 0, stand_pose());
  Keys push = seated_pose();
  lay(push, hips_key({-0.3f, 0, 0}, {0, -0.4f, 0.24f}));
  set(push, {pitch("spine", -0.35f), pitch("chest", -0.22f), pitch("neck", 0.25f), pitch("head", 0.2f)});
  lay(push, arm_pair_pose({-0.06f, -0.44f, -0.2f}, Vec3{1, 0, 0.3f}));
  // A nearly upright step: the hips are 0.1 down here, against 0.4 in the push before it, and the
  // last key brings them to the standing base.
  Keys rise = hips_key({-0.12f, 0, 0}, {0, -0.1f, 0.06f});
  set(rise, {pitch("spine", -0.15f), pitch("chest", -0.08f)});
  lay(rise, arm_pair_pose({0.03f, -0.5f, -0.14f}));
  def.keys = {key(0.0f, kSpline, seated_pose()), key(0.5f, kSmooth, std::move(push)),
              key(0.95f, kSmooth, std::move(rise)), key(1.4f, kSmooth, {})};
  return def;
}

// The first two looks key only spine, chest, neck and head. The hips move first at 5.2, when
// sit_shift_pose brings in the change of weight, and the empty last key returns to the seat.
ClipDef sit_idle_clip() {
  ClipDef def = work_def("sitIdle", 9.0f, 0, seated_pose());
  def.keys = {key(0.0f, kSmooth, {}),
              key(1.6f, kSmooth,
                  {rot("spine", -0.1f, 0.05f, 0), rot("chest", -0.06f, 0.1f, 0), rot("neck", 0.05f, 0.2f, 0),
                   rot("head", 0.02f, 0.3f, 0)}),
              key(3.8f, kSmooth,
                  {rot("spine", -0.1f, 0.05f, 0), rot("chest", -0.07f, 0.1f, 0), rot("neck", 0.03f, 0.22f, 0),
                   rot("head", -0.04f, 0.34f, 0.03f)}),
              key(5.2f, kSmooth, sit_shift_pose({0, 0, 0}, {0.08f, -0.05f, 0})),
              key(7.2f, kSmooth, sit_shift_pose({0, -0.04f, 0}, {0.05f, -0.15f, 0})),
              key(9.0f, kSmooth, {})};
  return def;
}

ClipDef sit_lean_clip() {
  ClipDef def = work_def("sitLean", 8.0f, 0, seated_pose());
  def.keys = {key(0.0f, kSmooth, {}),
              key(1.4f, kSmooth, sit_lean_pose({-0.38f, 0, 0}, {-0.3f, 0, 0}, {0.2f, 0, 0}, {0.1f, 0, 0}, -0.12f)),
              key(5.6f, kSmooth,
                  sit_lean_pose({-0.4f, 0, 0}, {-0.3f, 0.04f, 0}, {0.1f, 0.08f, 0}, {-0.05f, 0.12f, 0}, -0.125f)),
              key(8.0f, kSmooth, {})};
  return def;
}

// ---- Lying down and sleeping on the floor ----

Keys eye_keys(float scale) { return {scale_key("eyeL", scale), scale_key("eyeR", scale)}; }

// No leg bone is keyed here, unlike in kneel_pose, propped_pose and lying_pose. lieDown passes
// through it on the way down and getUp on the way up, so an edit changes both.
Keys crouch_pose() {
  Keys k = hips_key({-0.35f, 0, 0}, {0, -0.4f, 0.06f});
  set(k, {pitch("spine", -0.45f), pitch("chest", -0.3f), pitch("neck", 0.3f), pitch("head", 0.2f)});
  lay(k, arm_pair_pose({-0.04f, -0.46f, -0.24f}, Vec3{1, 0, 0.4f}));
  return k;
}

// From this pose downwards the thighs and knees are keyed by hand. The thighs splay by 0.1 with
// opposite signs, so left and right have to be changed as a pair.
Keys kneel_pose() {
  Keys k = hips_key({-0.5f, 0, 0}, {0, -0.6f, 0.14f});
  set(k, {pitch("spine", -0.55f), pitch("chest", -0.3f), pitch("neck", 0.4f), pitch("head", 0.3f)});
  lay(k, arm_pair_pose({-0.03f, -0.5f, -0.12f}, Vec3{1, 0, 0.3f}));
  set(k, {rot("thighL", 1.75f, 0, -0.1f), pitch("kneeL", -2.3f), rot("thighR", 1.75f, 0, 0.1f), pitch("kneeR", -2.3f)});
  return k;
}

// The step between kneeling and lying, used in both directions. The root is partly turned, 0.75 of
// about 1.57 in pitch and -1.0 of about -1.57 in yaw, and its offset is likewise partway to that
// of lying_pose.
Keys propped_pose() {
  Keys k = root_key({0.75f, -1.0f, 0}, {0, 0.12f, -0.42f});
  lay(k, hips_key({0, 0, 0}, {0, -0.45f, 0}));
  set(k, {pitch("spine", -0.3f), pitch("chest", -0.2f), pitch("neck", 0.12f), pitch("head", 0.1f)});
  lay(k, arm(kRightArm, {0.14f, -0.4f, -0.22f}, Vec3{1, 0, 0.3f}));
  lay(k, arm(kLeftArm, {0.1f, -0.36f, -0.26f}, Vec3{-1, -0.3f, 0.3f}));
  set(k, {pitch("thighL", 1.3f), pitch("kneeL", -1.6f), pitch("footL", -0.3f), pitch("thighR", 1.1f),
          pitch("kneeR", -1.5f), pitch("footR", -0.3f)});
  return k;
}

// The root of the sleeping poses: it is the base of sleep and sleepShift, and lying_with builds
// the other lying poses on it. Its root key must keep a rotation, because turn_root_for_bed
// searches for one and ends in a fatal error if there is none.
Keys lying_pose() {
  Keys k = root_key({kHalfPi32, -kHalfPi32, 0}, {0, 0.2f, -0.78f});
  lay(k, hips_key({0, 0, 0}, {0, 0, 0}));
  set(k, {pitch("spine", -0.18f), pitch("chest", -0.14f), rot("neck", 0.06f, 0, -0.12f), rot("head", 0, 0, -0.14f)});
  lay(k, arm(kRightArm, {-0.08f, 0.2f, -0.16f}, Vec3{1, 0.2f, -0.3f}));
  lay(k, arm(kLeftArm, {0.12f, -0.3f, -0.28f}, Vec3{-1, -0.4f, 0.3f}));
  set(k, {pitch("thighL", 1.05f), pitch("kneeL", -1.45f), pitch("footL", -0.4f), pitch("thighR", 0.75f),
          pitch("kneeR", -1.2f), pitch("footR", -0.4f)});
  // The eyes are nearly closed by default. Poses that need them open lay larger eye keys over
  // these, as lying_with does.
  lay(k, eye_keys(0.02f));
  return k;
}

ClipDef lie_down_clip() {
  ClipDef def = work_def("lieDown", 3.8f, 0, stand_pose());
  // The window closes at 1.9, after the kneel at 1.6 and before the propped pose at 2.6. If those
  // keys are moved, this bound has to move with them.
  def.window = {0.0f, 1.9f};
  def.keys = {key(0.0f, kSpline, {}), key(0.85f, kSmooth, crouch_pose()), key(1.6f, kSmooth, kneel_pose()),
              key(2.6f, kSmooth, propped_pose()), key(3.8f, kSmooth, lying_with({}, 1.0f))};
  return def;
}

// Runs the poses of lieDown in reverse order with its own timing. It begins with the eyes at 1.0,
// the same pose in which lieDown ends.
ClipDef get_up_clip() {
  ClipDef def = work_def("getUp", 3.6f, 0, stand_pose());
  // Opens shortly before the kneel at 2.0. The end is taken from a default Window, so it stays at
  // whatever bound that type uses when none is given.
  def.window = {1.9f, clip::Window{}.to};
  def.keys = {key(0.0f, kSpline, lying_with({}, 1.0f)), key(1.0f, kSmooth, propped_pose()),
              key(2.0f, kSmooth, kneel_pose()), key(2.8f, kSmooth, crouch_pose()), key(3.6f, kSmooth, {})};
  return def;
}

// A looping clip with one small change at its midpoint, 6.0 of 12.0: the chest goes from -0.14 to
// -0.15 and the left thigh from 1.05 to 1.08. No key repeats the start at 12.0, since the first
// key is the base itself.
ClipDef sleep_clip() {
  ClipDef def = work_def("sleep", 12.0f, 1, lying_pose());
  def.window_off = 1;
  def.keys = {key(0.0f, kSpline, {}),
              key(6.0f, kSmooth, {rot("head", 0.02f, 0, -0.16f), pitch("thighL", 1.08f), pitch("chest", -0.15f)})};
  return def;
}

ClipDef sleep_shift_clip() {
  ClipDef def = work_def("sleepShift", 7.0f, 0, lying_pose());
  def.window_off = 1;
  // Both stirring keys share everything but the head, so from 1.6 to 4.6 the body holds its new
  // position and only the head moves. The root is not keyed, which bed_variant relies on.
  const auto stir = [](std::array<float, 3> head) {
    Keys k = {pitch("spine", -0.1f), rot("chest", -0.08f, 0.06f, 0), rot("head", head[0], head[1], head[2])};
    lay(k, arm(kLeftArm, {0.2f, -0.38f, -0.2f}, Vec3{-1, -0.4f, 0.3f}));
    set(k, {pitch("thighL", 0.7f), pitch("kneeL", -0.9f), pitch("thighR", 0.5f), pitch("kneeR", -0.8f)});
    return k;
  };
  def.keys = {key(0.0f, kSpline, {}), key(1.6f, kSmooth, stir({0.06f, 0.1f, -0.1f})),
              key(4.6f, kSmooth, stir({0.04f, 0.12f, -0.1f})), key(7.0f, kSmooth, {})};
  return def;
}

// ---- Going to bed ----

Keys turn_root_for_bed(Keys pose) {
  // The offset is replaced, not added to, and the rotation is kept. Against the {0, 0.2, -0.78} of
  // lying_pose only x differs. A root key without rotation is passed over, and a pose with no
  // rotated root ends in the fatal error below.
  for (clip::BoneKey& k : pose) {
    if (k.bone == "root" && k.rotation) {
      k.offset = Vec3{0.22f, 0.2f, -0.78f};
      return pose;
    }
  }
  ov_base::fatal("a lying pose turns the root");
}

// Calling bed_pose mirrors first and sets the root offset afterwards, so the 0.22 in x is kept as
// written and is not itself mirrored.
Keys bed_lying_pose() { return bed_pose(lying_with({}, 0.02f)); }

// The changes are written for the floor side and mirrored with the rest, so a key named for the
// left leg here ends up on the right one in bed. The poses at the bed's edge are not mirrored and
// name their final sides.
Keys bed_awake_pose() {
  return bed_pose(lying_with({rot("neck", 0.02f, 0, -0.06f), rot("head", 0.05f, 0.12f, -0.04f), pitch("thighL", 0.85f),
                              pitch("kneeL", -1.2f), pitch("thighR", 0.6f), pitch("kneeR", -1.0f)},
                             1.0f));
}

// Comes between awake and asleep in intoBed, with the eyes at 0.5. The arm given as kLeftArm
// becomes the right arm after the mirroring.
Keys bed_drowsy_pose() {
  Keys changes = {rot("chest", -0.18f, 0.05f, 0), rot("neck", 0.08f, 0, -0.16f), rot("head", 0.02f, 0.06f, -0.2f)};
  lay(changes, arm(kLeftArm, {0.02f, -0.12f, -0.22f}, Vec3{-1, -0.2f, 0.4f}));
  set(changes, {pitch("thighL", 1.15f), pitch("kneeL", -1.5f), pitch("thighR", 0.85f), pitch("kneeR", -1.3f)});
  return bed_pose(lying_with(changes, 0.5f));
}

// The legs are almost straight, with thighs near 0.3 instead of the 1.05 and 0.75 of lying_pose,
// and the eyes are at 0.6. outOfBed places it between waking and bed_awake_pose.
Keys bed_stretch_pose() {
  Keys changes = {pitch("spine", 0.05f), pitch("chest", 0.02f), rot("neck", -0.1f, 0, -0.08f),
                  rot("head", -0.18f, 0.05f, -0.1f)};
  lay(changes, arm(kLeftArm, {0.1f, 0.42f, -0.08f}, Vec3{-1, 0.2f, 0.3f}));
  set(changes, {pitch("thighL", 0.35f), pitch("kneeL", -0.45f), pitch("footL", 0.2f), pitch("thighR", 0.3f),
                pitch("kneeR", -0.5f), pitch("footR", 0.2f)});
  return bed_pose(lying_with(changes, 0.6f));
}

// Sits with the root turned a quarter turn and not offset. Hips height and depth, -0.37 and 0.28,
// are repeated in roll_pose as its start values, so the two must be changed together.
Keys bed_edge_pose() {
  Keys k = seated_pose();
  lay(k, hips_key({0.04f, 0, 0}, {0, -0.37f, 0.28f}));
  lay(k, arm_pair_pose({0.02f, -0.36f, -0.12f}, Vec3{1, 0, 0.3f}));
  lay(k, root_key({0, kHalfPi32, 0}, {0, 0, 0}));
  return k;
}

// Keeps the root and legs of bed_edge_pose and changes hips, trunk and arms, so going from one to
// the other does not turn the sitter.
Keys bed_edge_rest_pose() {
  Keys k = bed_edge_pose();
  lay(k, hips_key({0, 0, 0}, {0, -0.375f, 0.27f}));
  set(k, {pitch("spine", -0.2f), pitch("chest", -0.14f), pitch("neck", 0.16f), rot("head", 0.2f, 0.08f, 0)});
  lay(k, arm_pair_pose({-0.06f, -0.42f, -0.24f}, Vec3{1, 0, 0.5f}));
  return k;
}

// The same thigh and knee values are the f = 0 end of roll_pose. outOfBed lays them straight on
// bed_edge_pose, while bed_edge_legs_up_pose adds a tilt of the root.
Keys legs_up_keys() {
  return {pitch("thighL", 1.45f), pitch("kneeL", -1.5f), pitch("footL", -0.2f),
          pitch("thighR", 1.4f),  pitch("kneeR", -1.5f), pitch("footR", -0.2f)};
}

// Tilts the root by 0.28, a first part of the quarter turn that roll_pose carries on; its key at f
// = 0.4 stands at about 0.63.
Keys bed_edge_legs_up_pose() {
  Keys k = with(bed_edge_pose(), legs_up_keys());
  lay(k, root_key({0.28f, kHalfPi32, 0}, {0, 0, -0.05f}));
  set(k, {rot("spine", -0.12f, 0, -0.1f), rot("chest", -0.06f, 0, -0.06f), rot("neck", 0.05f, 0, 0.15f),
          rot("head", 0.05f, 0, 0.18f)});
  lay(k, arm(kLeftArm, {0.22f, -0.42f, -0.02f}, Vec3{-1, 0, 0.3f}));
  lay(k, arm(kRightArm, {-0.06f, -0.42f, -0.22f}, Vec3{1, 0, 0.5f}));
  return k;
}

// Arms for the roll, in final bed sides. roll_pose takes the arms as an argument because intoBed
// needs another right arm towards the end.
Keys roll_arms() {
  Keys k = arm(kLeftArm, {0.18f, -0.2f, -0.18f}, Vec3{-1, -0.2f, 0.3f});
  lay(k, arm(kRightArm, {-0.1f, -0.36f, -0.24f}, Vec3{1, 0, 0.5f}));
  return k;
}

// Blends from sitting on the edge with legs raised (f = 0) to lying (f = 1). The root offset is
// not derived from f: the caller supplies one for each key, so a new f needs a matching offset.
Keys roll_pose(float f, Vec3 root_offset, const Keys& arms) {
  // a + (b − a)·f, the difference rounded to f32 before it is scaled.
  const auto from_to = [f](float a, float b) {
    const float d = b - a;
    return a + d * f;
  };
  // Zero at f = 0 and, but for rounding, at f = 1, so the extra bend of the legs leaves the end
  // poses alone. At f = 0.4 it is about 0.95: the left thigh blends to 1.21 and gains 0.24, which
  // keeps it near 1.45, and the left knee goes from -1.38 to about -1.67.
  const float s = sin_f32(kPi32 * f);
  Keys k = {rot_off("root", {from_to(0, kHalfPi32), kHalfPi32, 0}, root_offset),
            rot_off("hips", {from_to(0.04f, 0), 0, 0}, {0, from_to(-0.37f, 0), from_to(0.28f, 0)}),
            rot("spine", from_to(-0.1f, -0.18f), 0, 0),
            rot("chest", from_to(-0.06f, -0.14f), 0, 0),
            rot("neck", from_to(0.05f, 0.06f), 0, from_to(0, 0.12f)),
            rot("head", from_to(0.03f, 0.05f), 0, from_to(0, 0.1f)),
            rot("thighL", from_to(1.45f, 0.85f) + 0.25f * s, 0, 0),
            rot("kneeL", from_to(-1.5f, -1.2f) - 0.3f * s, 0, 0),
            rot("footL", -0.2f, 0, 0),
            rot("thighR", from_to(1.4f, 0.6f) + 0.3f * s, 0, 0),
            rot("kneeR", from_to(-1.5f, -1.0f) - 0.3f * s, 0, 0),
            rot("footR", -0.2f, 0, 0)};
  // The list above names no arm bone, so the arms come wholly from the argument.
  return clip::merge_pose(arms, k);
}

// Copies the floor clip with its timing, loop flag and window setting and changes only name and
// poses. The base goes through bed_pose and so must hold a rotated root.
ClipDef bed_variant(const ClipDef& floor, std::string name) {
  ClipDef def = floor;
  def.name = std::move(name);
  def.base = bed_pose(floor.base);
  // Keys are mirrored but not passed through bed_pose: the sleep clips key no root, and
  // turn_root_for_bed would end in its fatal error on them. The bed position comes from the base
  // alone.
  for (clip::ClipKey& k : def.keys) k.bones = mirror_pose(k.bones);
  return def;
}

ClipDef into_bed_clip() {
  ClipDef def = work_def("intoBed", 6.4f, 0, stand_pose());
  // Closes at 3.4, the time of the key where the legs are up on the bed. The two numbers belong
  // together.
  def.window = {0.0f, 3.4f};
  Keys turn = root_key({0, kHalfPi32, 0}, {0, 0, 0});
  set(turn, {offset_key("hips", {0, -0.03f, 0.02f}), rot("spine", -0.05f, 0.1f, 0), rot("neck", 0.06f, 0.28f, 0),
             rot("head", 0.12f, 0.38f, 0)});
  Keys down = hips_key({-0.25f, 0, 0}, {0, -0.2f, 0.18f});
  set(down, {pitch("spine", -0.28f), pitch("chest", -0.18f), rot("neck", 0.2f, 0.1f, 0), rot("head", 0.15f, 0.15f, 0)});
  lay(down, arm(kLeftArm, {0.12f, -0.42f, 0.12f}, Vec3{-1, 0, -0.3f}));
  lay(down, arm(kRightArm, {-0.02f, -0.38f, -0.22f}, Vec3{1, 0, 0.4f}));
  set(down, {rot("handL", 0.3f, 0, -0.3f), rot("handR", 0.3f, 0, 0.3f)});
  // The quarter turn is repeated because the base is stand_pose, which the root would otherwise
  // return to between the turn and sitting down.
  lay(down, root_key({0, kHalfPi32, 0}, {0, 0, 0}));
  Keys rest_up = bed_edge_rest_pose();
  set(rest_up, {pitch("chest", -0.1f), rot("head", 0.16f, 0.05f, 0)});
  // Nearly lying: the right arm already as it lies in bed.
  Keys late_arms = roll_arms();
  // This pose is already mirrored, so its right arm can be copied by bone name. Only shoulder and
  // elbow are taken over; the left arm keeps the values of roll_arms until the next key.
  const Keys lying = bed_lying_pose();
  for (const clip::BoneKey& k : lying) {
    if (k.bone == "shoulderR" || k.bone == "elbowR") clip::set_bone(late_arms, k);
  }
  Keys settled = bed_lying_pose();
  // The eyes close in steps over the last keys: 1.0 awake, 0.5 drowsy, 0.1 here. The bed sleeping
  // clip then has them at 0.02.
  lay(settled, eye_keys(0.1f));
  def.keys = {key(0.0f, kSpline, {}),
              key(0.7f, kSmooth, std::move(turn)),
              key(1.35f, kSmooth, std::move(down)),
              key(1.9f, kOut, bed_edge_pose()),
              key(2.6f, kSmooth, bed_edge_rest_pose()),
              key(2.95f, kSmooth, std::move(rest_up)),
              key(3.4f, kSmooth, bed_edge_legs_up_pose()),
              key(3.95f, kSpline, roll_pose(0.4f, {0.164f, -0.141f, -0.378f}, roll_arms())),
              key(4.5f, kSpline, roll_pose(0.8f, {0.195f, -0.006f, -0.7f}, late_arms)),
              key(5.0f, kOut, bed_awake_pose()),
              key(5.7f, kSmooth, bed_drowsy_pose()),
              key(6.4f, kSmooth, std::move(settled))};
  return def;
}

// Wakes, stretches, rolls back with f falling from 0.75 to 0.35, sits, reaches, pushes off and
// stands. The base is stand_pose, so only the last key can be empty and the earlier ones have to
// name the root.
ClipDef out_of_bed_clip() {
  ClipDef def = work_def("outOfBed", 5.4f, 0, stand_pose());
  // Opens at 2.85, between the last rolling key at 2.5 and the seat on the edge at 3.0, and runs
  // to the default end.
  def.window = {2.85f, clip::Window{}.to};
  Keys woken = bed_lying_pose();
  lay(woken, eye_keys(1.0f));
  Keys reach = bed_edge_pose();
  set(reach, {pitch("spine", 0.1f), pitch("chest", 0.12f), pitch("neck", -0.12f), pitch("head", -0.2f)});
  lay(reach, arm_pair_pose({0.08f, 0.12f, -0.38f}, Vec3{1, -0.4f, 0.2f}));
  Keys push = bed_edge_pose();
  lay(push, hips_key({-0.3f, 0, 0}, {0, -0.33f, 0.22f}));
  set(push, {pitch("spine", -0.35f), pitch("chest", -0.22f)});
  lay(push, arm_pair_pose({-0.06f, -0.44f, -0.2f}, Vec3{1, 0, 0.3f}));
  // Half of the quarter turn is still left here, so the figure turns back to the front while
  // rising, not after it.
  Keys rise = root_key({0, kQuarterPi32, 0}, {0, 0, 0});
  lay(rise, hips_key({-0.1f, 0, 0}, {0, -0.06f, 0.04f}));
  set(rise, {pitch("spine", -0.12f)});
  def.keys = {key(0.0f, kSpline, std::move(woken)),
              key(0.7f, kSmooth, bed_stretch_pose()),
              key(1.5f, kSmooth, bed_awake_pose()),
              key(2.0f, kSpline, roll_pose(0.75f, {0.171f, -0.061f, -0.663f}, roll_arms())),
              key(2.5f, kSpline, roll_pose(0.35f, {0.131f, -0.153f, -0.323f}, roll_arms())),
              key(3.0f, kOut, with(bed_edge_pose(), legs_up_keys())),
              key(3.55f, kSmooth, std::move(reach)),
              key(4.05f, kSmooth, bed_edge_rest_pose()),
              key(4.5f, kSmooth, std::move(push)),
              key(4.95f, kSmooth, std::move(rise)),
              key(5.4f, kSmooth, {})};
  return def;
}

// ---- Tools ----

Keys hammer_stance() {
  // Base of the hammer strokes and pauses, last key of takeHammer and first of leaveHammer. An
  // edit here moves all of them, and hammer_swing repeats its trunk and arm numbers as the values
  // for strength 0.
  Keys k = hips_key({-0.06f, 0.12f, 0}, {0, -0.05f, 0.02f});
  set(k, {pitch("spine", -0.2f), rot("chest", -0.16f, 0.04f, 0), pitch("neck", 0.02f), pitch("head", -0.12f)});
  lay(k, arm(kLeftArm, {0, -0.27f, -0.44f}));
  set(k, {pitch("handL", 0.2f)});
  lay(k, aimed_arm(kRightArm, {-0.1f, -0.25f, -0.33f}, Vec3{1, -0.2f, 0.5f}, {0, 0.55f, -0.85f}, {-1, 0, 0}));
  return k;
}

Keys scythe_stance() {
  Keys k = hips_key({-0.1f, 0, 0}, {0, -0.07f, 0.02f});
  set(k, {pitch("spine", -0.2f), pitch("chest", -0.14f), pitch("neck", 0.14f), pitch("head", 0.08f)});
  lay(k, arm(kLeftArm, {0.1f, -0.3f, -0.3f}));
  // Swing and rest poses use the same elbow pole and hand side, so only the target and aim change
  // between keys and the elbow stays on one side.
  lay(k, aimed_arm(kRightArm, {0.085f, -0.23f, -0.47f}, kShaftPole, {0.5f, -0.06f, -0.86f}, kScytheSide));
  return k;
}

Keys broom_stance() {
  Keys k = hips_key({-0.06f, 0, 0}, {0, -0.04f, 0.01f});
  set(k, {pitch("spine", -0.16f), pitch("chest", -0.12f), pitch("neck", 0.02f), pitch("head", -0.14f)});
  lay(k, arm(kLeftArm, {0.1f, -0.2f, -0.3f}));
  // sweep_swing uses the same pole, aim and side for its strokes, so the broom keeps its angle to
  // the hand and only the hand target travels.
  lay(k, aimed_arm(kRightArm, {-0.035f, -0.29f, -0.37f}, kShaftPole, kBroomForward, kBroomSide));
  return k;
}

// The head tilts by a tenth of the left hand's turn, and head_turn is added to a fixed 0.12. With
// -0.6 and 0.05 the hand turns by -0.6, the head by 0.17, and its tilt is -0.06.
Keys hammer_look_pose(float hand_turn, float head_turn) {
  Keys k = hips_key({-0.02f, 0.1f, 0}, {0, -0.03f, 0.02f});
  set(k, {pitch("spine", -0.08f), rot("chest", -0.06f, 0.1f, 0),
          rot("head", -0.22f, 0.12f + head_turn, 0.1f * hand_turn)});
  lay(k, arm(kLeftArm, {0.1f, -0.12f, -0.36f}, Vec3{-1, -0.5f, 0.2f}));
  set(k, {rot("handL", 0.2f, hand_turn, 0)});
  lay(k, aimed_arm(kRightArm, {0.03f, -0.44f, -0.2f}, std::nullopt, {0, -0.35f, -0.95f}, {-1, 0, 0}));
  return k;
}

// Only x of the hand target varies. hammerWipe goes from -0.3 to -0.16 while the head turns from
// -0.2 to 0.25, so hand and head move across together.
Keys hammer_wipe_pose(float reach_x, float head_turn) {
  Keys k = hips_key({0, 0.08f, 0}, {0, -0.02f, 0.02f});
  set(k, {pitch("spine", -0.04f), pitch("chest", -0.02f), rot("head", -0.05f, head_turn, 0)});
  lay(k, aimed_arm(kRightArm, {reach_x, 0.27f, -0.15f}, Vec3{1, -0.2f, -0.1f}, {-0.6f, 0.8f, 0}, {-0.8f, -0.6f, 0}));
  lay(k, arm(kLeftArm, {-0.02f, -0.4f, -0.3f}));
  return k;
}

Keys scythe_swing_pose(float width, float side, float hip_shift, Vec3 hand_target) {
  // Signed swing: side gives the direction, width the size. Hips, spine and chest add up to
  // 0.77·t, while neck and head turn back by 0.47·t, so the head follows only 0.3·t. For width 0.7
  // and side -1 the trunk sum is about -0.54 and the head's about -0.21.
  const float t = width * side;
  Keys k = hips_key({-0.1f, 0.25f * t, 0}, {hip_shift, -0.07f, 0.02f});
  set(k, {rot("spine", -0.2f, 0.22f * t, 0), rot("chest", -0.14f, 0.3f * t, 0), rot("neck", 0.14f, -0.22f * t, 0),
          rot("head", 0.08f, -0.25f * t, 0)});
  // The hand target and the hip shift come from the caller and are not scaled by width, so a
  // narrow swing turns the body less but carries the hand just as far.
  lay(k, aimed_arm(kRightArm, hand_target, kShaftPole, {0.5f, -0.06f, -0.86f}, kScytheSide));
  return k;
}

// Names no left arm, so its clip sets the shaft grip. Only the turn of the head differs between
// the two keys of scytheRest.
Keys scythe_rest_pose(float head_turn) {
  Keys k = hips_key({0.02f, 0, 0}, {0, -0.01f, 0});
  set(k, {pitch("spine", 0.08f), pitch("chest", 0.08f), pitch("neck", 0.05f), rot("head", 0.12f, head_turn, 0)});
  lay(k, aimed_arm(kRightArm, {0.1f, -0.3f, -0.36f}, kShaftPole, {0.35f, -0.7f, -0.62f}, kScytheSide));
  return k;
}

Keys broom_rest_pose(float head_turn) {
  Keys k = hips_key({0, 0, -0.04f}, {-0.02f, -0.02f, 0});
  set(k, {rot("spine", -0.04f, 0, 0.03f), pitch("chest", -0.03f), rot("head", 0.01f, head_turn, 0)});
  lay(k, aimed_arm(kRightArm, {-0.02f, -0.2f, -0.3f}, kShaftPole, {0.2f, -0.85f, -0.5f}, kBroomSide));
  return k;
}

// Every key time is a fraction of length, and strength scales how far trunk and arm leave the
// stance. The hips angles are the same at any strength.
ClipDef hammer_swing(std::string_view name, float length, float strength) {
  const float s = strength, L = length;
  ClipDef def = tool_def(std::string(name), L, 1, hammer_stance());
  // Uses the same 0.55·L as the blow key, so the event falls on the impact: 0.5775 for a length of
  // 1.05 and 0.341 for 0.62.
  def.events = {{0.55f * L, "hammer"}};
  Keys raise = hips_key({-0.03f, 0.06f, 0}, {0, -0.03f, 0.03f});
  set(raise, {rot("spine", 0.14f * s - 0.2f, -0.08f * s, 0), rot("chest", 0.14f * s - 0.16f, 0.04f - 0.2f * s, 0),
              rot("head", -0.12f - 0.1f * s, 0.1f * s, 0)});
  lay(raise, hammer_raise_arm(s));
  Keys blow = hips_key({-0.1f, 0.16f, 0}, {0, -0.05f - 0.035f * s, 0});
  set(blow, {rot("spine", -0.2f - 0.1f * s, 0.05f * s, 0), rot("chest", -0.16f - 0.08f * s, 0.04f + 0.1f * s, 0),
             rot("head", 0.06f * s - 0.12f, 0, 0)});
  // The hand target does not depend on strength, so weak and strong strokes land in the same
  // place; only the body behind them differs.
  lay(blow, aimed_arm(kRightArm, {-0.12f, -0.31f, -0.35f}, Vec3{1, -0.1f, 0.5f}, {0, 0.14f, -1}, {-1, 0, 0}));
  // The stroke speeds up into the blow, and the key at 0.66·L then lifts the arm slightly. At
  // strength 1 the rebound's hand height is 0.5·0.12 - 0.25 = -0.19, against -0.31 in the blow.
  def.keys = {key(0.0f, kSpline, {}), key(0.38f * L, kSmooth, std::move(raise)), key(0.55f * L, kIn, std::move(blow)),
              key(0.66f * L, kOut, hammer_raise_arm(0.12f * s)), key(L, kSmooth, {})};
  return def;
}

// Width reaches only the two turned poses. The cut and the return are fixed, so a short swing
// passes through the same middle as a wide one.
ClipDef scythe_swing(std::string_view name, float length, float width) {
  const float L = length;
  ClipDef def = tool_def(std::string(name), L, 1, scythe_stance());
  def.vector = kShaftGrip;
  // Lies just before the end of the swing at 0.52·L; for a length of 1.7 that is 0.85 against
  // 0.884.
  def.events = {{0.5f * L, "scythe"}};
  Keys cut = hips_key({-0.12f, 0, 0}, {0, -0.09f, 0.02f});
  set(cut, {pitch("spine", -0.24f), pitch("chest", -0.16f)});
  Keys back = hips_key({-0.06f, 0, 0}, {0, -0.05f, 0.02f});
  set(back, {pitch("spine", -0.16f), pitch("chest", -0.1f)});
  lay(back, aimed_arm(kRightArm, {0.09f, -0.19f, -0.46f}, kShaftPole, {0.5f, 0, -0.86f}, kScytheSide));
  // There is no key at L, because the clip loops and the first key is also where the return leads.
  // That key is a full turned pose and not the stance, so the loop never stops in the middle.
  def.keys = {key(0.0f, kSpline, scythe_swing_pose(width, -1, 0.02f, {0.16f, -0.25f, -0.42f})),
              key(0.3f * L, kIn, std::move(cut)),
              key(0.52f * L, kOut, scythe_swing_pose(width, 1, -0.02f, {0, -0.22f, -0.48f})),
              key(0.78f * L, kSmooth, std::move(back))};
  return def;
}

// Width scales the body's turn and its sideways shift but not the hand targets. Hips, spine and
// chest together turn from -0.4·w to 0.4·w, so a width of 1.5 gives 0.6 either way.
ClipDef sweep_swing(std::string_view name, float length, float width) {
  const float L = length, w = width;
  ClipDef def = tool_def(std::string(name), L, 1, broom_stance());
  def.vector = kShaftGrip;
  // Shares 0.45·L with the stroke key; if one moves, the other has to follow.
  def.events = {{0.45f * L, "sweep"}};
  const auto broom_arm = [](Vec3 target) {
    return aimed_arm(kRightArm, target, kShaftPole, kBroomForward, kBroomSide);
  };
  Keys start = hips_key({-0.06f, -0.1f * w, 0}, {0.015f * w, -0.04f, 0.01f});
  set(start, {rot("spine", -0.16f, -0.1f * w, 0), rot("chest", -0.12f, -0.2f * w, 0)});
  lay(start, broom_arm({0.06f, -0.3f, -0.38f}));
  Keys stroke = hips_key({-0.08f, 0.1f * w, 0}, {-0.015f * w, -0.05f, 0.01f});
  set(stroke, {rot("spine", -0.18f, 0.1f * w, 0), rot("chest", -0.12f, 0.2f * w, 0)});
  lay(stroke, broom_arm({-0.12f, -0.3f, -0.33f}));
  // Brings the hand back towards the start, 0.05 higher than in the stroke, with the hips turned
  // straight. The loop leads from here to the first key.
  Keys lift = hips_key({-0.05f, 0, 0}, {0, -0.035f, 0.01f});
  lay(lift, broom_arm({-0.03f, -0.25f, -0.37f}));
  def.keys = {key(0.0f, kSpline, std::move(start)), key(0.45f * L, kIn, std::move(stroke)),
              key(0.7f * L, kOut, std::move(lift))};
  return def;
}

ClipDef hammer_look_clip() {
  return pause_clip("hammerLook", 3.4f, hammer_stance(), 0.9f, hammer_look_pose(0.5f, 0), 2.1f,
                    hammer_look_pose(-0.6f, 0.05f), false);
}
ClipDef hammer_wipe_clip() {
  return pause_clip("hammerWipe", 3.0f, hammer_stance(), 0.8f, hammer_wipe_pose(-0.3f, -0.2f), 1.6f,
                    hammer_wipe_pose(-0.16f, 0.25f), false);
}
ClipDef scythe_rest_clip() {
  return pause_clip("scytheRest", 4.2f, scythe_stance(), 1.1f, scythe_rest_pose(0.2f), 3.0f, scythe_rest_pose(-0.3f),
                    true);
}
ClipDef sweep_rest_clip() {
  return pause_clip("sweepRest", 3.6f, broom_stance(), 0.9f, broom_rest_pose(0.35f), 2.5f, broom_rest_pose(-0.3f),
                    true);
}

// ---- Taking and leaving tools, climbing ----

Keys stoop_reach_pose(Vec3 right_target, Vec3 left_target) {
  // Only the hand targets vary, so the hammer clips can move the hands by a few hundredths while
  // the trunk keeps its stoop.
  Keys k = hips_key({-0.08f, 0.06f, 0}, {0, -0.04f, 0.02f});
  set(k, {rot("spine", -0.22f, -0.04f, 0), rot("chest", -0.16f, -0.06f, 0), pitch("head", -0.12f)});
  lay(k, arm(kRightArm, right_target));
  lay(k, arm(kLeftArm, left_target));
  return k;
}

// Taking and leaving a long tool use this one pose, and each clip holds it over two keys so that
// the hand is still while the tool changes place.
Keys tool_reach_pose() {
  Keys k = hips_key({0, -0.12f, 0}, {0.03f, -0.012f, 0});
  set(k, {rot("spine", -0.05f, -0.1f, -0.03f), rot("chest", -0.04f, -0.14f, -0.03f), rot("neck", 0.03f, -0.1f, 0),
          rot("head", -0.05f, -0.2f, 0)});
  lay(k, arm(kRightArm, {0.2f, -0.24f, -0.32f}, Vec3{1, -0.3f, 0.4f}));
  return k;
}

// The trunk changes go into the base, so they hold for the whole loop; the two keys need only
// hips, arms and legs.
ClipDef climb_clip() {
  Keys base =
      with(stand_pose(), {pitch("spine", -0.1f), pitch("chest", -0.06f), pitch("neck", 0.12f), pitch("head", 0.18f)});
  ClipDef def = work_def("climb", 1.25f, 1, std::move(base));
  def.window_off = 1;
  // Right hand and left leg are high together. left_up is the same pose with the sides swapped and
  // the sideways signs reversed, so each change here needs its counterpart there.
  Keys right_up = hips_key({-0.08f, 0, 0.03f}, {0, -0.02f, 0.06f});
  lay(right_up, arm(kRightArm, {0.16f, 0.3f, -0.28f}, Vec3{1, 0, 0.3f}));
  lay(right_up, arm(kLeftArm, {-0.16f, -0.06f, -0.3f}, Vec3{-1, 0, 0.3f}));
  set(right_up, {pitch("thighL", 1.05f), pitch("kneeL", -1.5f), pitch("footL", 0.35f), pitch("thighR", 0.2f),
                 pitch("kneeR", -0.35f), pitch("footR", 0.1f)});
  Keys left_up = hips_key({-0.08f, 0, -0.03f}, {0, -0.02f, 0.06f});
  lay(left_up, arm(kLeftArm, {-0.16f, 0.3f, -0.28f}, Vec3{-1, 0, 0.3f}));
  lay(left_up, arm(kRightArm, {0.16f, -0.06f, -0.3f}, Vec3{1, 0, 0.3f}));
  set(left_up, {pitch("thighR", 1.05f), pitch("kneeR", -1.5f), pitch("footR", 0.35f), pitch("thighL", 0.2f),
                pitch("kneeL", -0.35f), pitch("footL", 0.1f)});
  // The second key is at half the length of 1.25, which gives both steps the same time.
  def.keys = {key(0.0f, kSpline, std::move(right_up)), key(0.625f, kSpline, std::move(left_up))};
  return def;
}

ClipDef take_hammer_clip() {
  ClipDef def = tool_def("takeHammer", 1.15f, 0, stand_pose());
  // The prop window opens at reach_time, while the hand is between its two low keys at 0.5 and
  // 0.66. Keep both values equal and within that span.
  def.prop_window = {0.52f, clip::Window{}.to};
  def.reach_time = 0.52f;
  def.keys = {key(0.0f, kSpline, {}), key(0.5f, kSmooth, stoop_reach_pose({-0.03f, -0.3f, -0.4f}, {0, -0.4f, -0.3f})),
              key(0.66f, kSmooth, stoop_reach_pose({-0.04f, -0.28f, -0.39f}, {0, -0.36f, -0.36f})),
              key(1.15f, kSmooth, hammer_stance())};
  return def;
}

ClipDef leave_hammer_clip() {
  ClipDef def = tool_def("leaveHammer", 1.05f, 0, stand_pose());
  // The reverse of takeHammer: the prop window starts at 0 and ends at reach_time, between the
  // keys at 0.46 and 0.6.
  def.prop_window = {0.0f, 0.5f};
  def.reach_time = 0.5f;
  Keys rising = hips_key({-0.06f, 0.04f, 0}, {0, -0.03f, 0.02f});
  set(rising, {rot("spine", -0.18f, -0.03f, 0), rot("chest", -0.12f, -0.04f, 0), pitch("head", -0.1f)});
  lay(rising, arm(kRightArm, {-0.03f, -0.3f, -0.38f}));
  lay(rising, arm(kLeftArm, {0, -0.44f, -0.24f}));
  def.keys = {key(0.0f, kSpline, hammer_stance()),
              key(0.46f, kSmooth, stoop_reach_pose({-0.03f, -0.3f, -0.4f}, {0, -0.4f, -0.3f})),
              key(0.6f, kSmooth, std::move(rising)), key(1.05f, kSmooth, {})};
  return def;
}

ClipDef take_tool_clip() {
  ClipDef def = tool_def("takeTool", 1.2f, 0, stand_pose());
  // 0.55 falls between two identical keys at 0.5 and 0.68, so the window opens while the reaching
  // arm is held.
  def.prop_window = {0.55f, clip::Window{}.to};
  def.reach_time = 0.55f;
  def.keys = {key(0.0f, kSpline, {}), key(0.5f, kSmooth, tool_reach_pose()), key(0.68f, kSmooth, tool_reach_pose()),
              key(1.2f, kSmooth, tool_carry_arm())};
  return def;
}

ClipDef leave_tool_clip() {
  ClipDef def = tool_def("leaveTool", 1.15f, 0, stand_pose());
  // The window ends at reach_time, again inside the held reach, here from 0.5 to 0.66. The arm
  // then returns to the standing base.
  def.prop_window = {0.0f, 0.55f};
  def.reach_time = 0.55f;
  def.keys = {key(0.0f, kSpline, tool_carry_arm()), key(0.5f, kSmooth, tool_reach_pose()),
              key(0.66f, kSmooth, tool_reach_pose()), key(1.15f, kSmooth, {})};
  return def;
}

// ---- The catalogue ----

std::vector<clip::ClipDef> clip_defs() {
  std::vector<ClipDef> list;
  // Matches the number of entries below, so the list grows without reallocating; a different
  // number would cost only time, not correctness.
  list.reserve(27);
  list.push_back(sit_down_clip());
  list.push_back(stand_up_clip());
  list.push_back(sit_idle_clip());
  list.push_back(sit_lean_clip());
  list.push_back(lie_down_clip());
  list.push_back(get_up_clip());
  list.push_back(sleep_clip());
  list.push_back(sleep_shift_clip());
  // The bed versions are made from freshly built floor clips, so edits to sleep_clip or
  // sleep_shift_clip carry over without further work here.
  list.push_back(bed_variant(sleep_clip(), "sleepAbed"));
  list.push_back(bed_variant(sleep_shift_clip(), "sleepShiftAbed"));
  list.push_back(into_bed_clip());
  list.push_back(out_of_bed_clip());
  list.push_back(climb_clip());
  list.push_back(hammer_swing("hammer", 1.05f, 1.0f));
  list.push_back(hammer_swing("hammerTap", 0.62f, 0.4f));
  list.push_back(hammer_look_clip());
  list.push_back(hammer_wipe_clip());
  list.push_back(scythe_swing("scythe", 1.7f, 1.0f));
  list.push_back(scythe_swing("scytheShort", 1.35f, 0.7f));
  list.push_back(scythe_rest_clip());
  list.push_back(sweep_swing("sweep", 1.0f, 1.0f));
  list.push_back(sweep_swing("sweepWide", 1.25f, 1.5f));
  list.push_back(sweep_rest_clip());
  list.push_back(take_hammer_clip());
  list.push_back(leave_hammer_clip());
  list.push_back(take_tool_clip());
  list.push_back(leave_tool_clip());
  return list;
}

void catalogue(clip::ClipSet& set, std::span<const Bone> bones, const Rig& rig) {
  // All clips go in before any activity is built, because the lookups by name below search the set
  // that this loop fills.
  for (const ClipDef& def : clip_defs()) set.add_clip(bones, def);
  clip::clip_index(rig, set.activity_set.clips, "sitIdle");
  for (const ActivityRow& row : kActivities) {
    track::Activity activity;
    activity.name = std::string(row.name);
    for (const ChoiceRow& c : kChoices) {
      // The whole choice table is scanned for each activity, so variants keep table order and the
      // rows need not be grouped. A choice that names no listed activity is skipped without a
      // message, and an activity without choices gets an empty variant list.
      if (c.activity != row.name) continue;
      track::ActivityVariant v;
      v.clip = set.clip_named(c.clip);
      // The mirror field is only tested for being empty; the lookup itself passes the clip's own
      // name. With an empty field the alternative keeps its default.
      if (!c.mirror.empty()) v.alternative = clip::clip_index(rig, set.activity_set.clips, c.clip);
      v.weight = c.weight;
      v.repeats = {c.min_reps, c.max_reps};
      v.speed = {c.speed_min, c.speed_max};
      v.repeatable = c.repeatable ? 1 : 0;
      activity.variants.push_back(v);
    }
    // An empty intro or outro name means there is none, and the activity's field then keeps its
    // default value.
    if (!row.intro.empty()) activity.intro = set.clip_named(row.intro);
    if (!row.outro.empty()) activity.outro = set.clip_named(row.outro);
    activity.blend = row.blend;
    activity.hold = row.once ? 1 : 0;
    set.activity_set.activities.push_back(std::move(activity));
  }
}

}  // namespace ov_anim::work_clips
