// This file defines the work catalogue of the people's clip set: taking a seat and resting on it, lying down to
// sleep on the floor, going to bed and sleeping in it, climbing, and three tool trades (hammering, mowing with
// a scythe, sweeping with a broom). `clip_defs` lists its 27 definitions in their fixed order; `catalogue`
// bakes them into a set that already holds the humanoid base set, adds the mirrored twin "sitIdle~" and
// registers the seven activities "sit", "sleep", "abed", "climb", "hammer", "scythe" and "sweep" (no layer).
//
// Every builder is a pure function of constants on the humanoid rig, in its axes (+x the figure's right, +y
// up, +z backward; radians, metres, seconds). Arm keys are hand targets solved by `arm_pose` (poses.hpp). The
// bed poses are the floor lying pose mirrored onto the other side and moved 0.22 m to the right (`bed_variant`,
// `turn_root_for_bed`). Faults of the constant data stop the program at start-up: "two clips named {}", "no
// clip {}", "a lying pose turns the root".
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/clip_set.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/rig.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_anim::work_clips {

using Keys = std::vector<clip::BoneKey>;

// Bakes the 27 definitions into `set` (each name checked against every clip already there), appends the twin
// "sitIdle~" through `clip::clip_index` on `rig`, then the seven activities. Layers are not touched.
void catalogue(clip::ClipSet& set, std::span<const Bone> bones, const Rig& rig);
// The 27 definitions in catalogue order, built fresh.
std::vector<clip::ClipDef> clip_defs();

// ---- Taking a seat ----
clip::ClipDef sit_down_clip();
clip::ClipDef stand_up_clip();
clip::ClipDef sit_idle_clip();
clip::ClipDef sit_lean_clip();
// Seated with the hips tilted back a little and 1 cm to the right; chest and head as given.
Keys sit_shift_pose(std::array<float, 3> chest, std::array<float, 3> head);
// Seated, leaning forward with the forearms on the thighs.
Keys sit_lean_pose(std::array<float, 3> spine, std::array<float, 3> chest, std::array<float, 3> neck,
                   std::array<float, 3> head, float hand_x);

// ---- Lying down and sleeping on the floor ----
clip::ClipDef lie_down_clip();
clip::ClipDef get_up_clip();
clip::ClipDef sleep_clip();
clip::ClipDef sleep_shift_clip();
// "eyeL" and "eyeR" with scale `scale` only (0.02 reads as shut).
Keys eye_keys(float scale);
// Bent well forward, hips 0.4 m low, hands toward the knees.
Keys crouch_pose();
// Kneeling, body bent forward, hands down in front.
Keys kneel_pose();
// Half down on the floor, propped on the arms, the root turned and tipped.
Keys propped_pose();
// Lying on the right side on the floor, knees drawn up, eyes shut.
Keys lying_pose();

// ---- Going to bed ----
clip::ClipDef into_bed_clip();
clip::ClipDef out_of_bed_clip();
// `pose` with its root moved to (0.22, 0.2, −0.78); a pose without a root key with a rotation stops the
// program with "a lying pose turns the root".
Keys turn_root_for_bed(Keys pose);
Keys bed_lying_pose();
Keys bed_awake_pose();
Keys bed_drowsy_pose();
Keys bed_stretch_pose();
// Seated on the bed edge, turned a quarter turn to the left.
Keys bed_edge_pose();
Keys bed_edge_rest_pose();
Keys bed_edge_legs_up_pose();
Keys legs_up_keys();
Keys roll_arms();
// Between the bed edge with the legs up (f = 0) and lying in bed (f = 1), the root at `root_offset`, laid over
// the arm keys `arms`. Each from-to value is a + (b − a)·f in f32, with b − a rounded to f32 first.
Keys roll_pose(float f, Vec3 root_offset, const Keys& arms);
// The bed twin of a floor definition, named `name`: base mirrored with its root turned for bed, every key
// mirrored (not turned), everything else copied.
clip::ClipDef bed_variant(const clip::ClipDef& floor, std::string name);

// ---- Tools ----
Keys hammer_stance();
Keys scythe_stance();
Keys broom_stance();
Keys hammer_look_pose(float hand_turn, float head_turn);
Keys hammer_wipe_pose(float reach_x, float head_turn);
// `side` −1 winds the body to the right, +1 to the left.
Keys scythe_swing_pose(float width, float side, float hip_shift, Vec3 hand_target);
Keys scythe_rest_pose(float head_turn);
Keys broom_rest_pose(float head_turn);
// Looping strokes of length `length`, each with a cue at the strike.
clip::ClipDef hammer_swing(std::string_view name, float length, float strength);
clip::ClipDef scythe_swing(std::string_view name, float length, float width);
clip::ClipDef sweep_swing(std::string_view name, float length, float width);
clip::ClipDef hammer_look_clip();
clip::ClipDef hammer_wipe_clip();
clip::ClipDef scythe_rest_clip();
clip::ClipDef sweep_rest_clip();

// ---- Taking and leaving tools, climbing ----
// Stooped, both hands low in front at the targets (metres from the shoulder joints).
Keys stoop_reach_pose(Vec3 right_target, Vec3 left_target);
// Turned to the right, the right hand reaching out to the side.
Keys tool_reach_pose();
clip::ClipDef climb_clip();
clip::ClipDef take_hammer_clip();
clip::ClipDef leave_hammer_clip();
clip::ClipDef take_tool_clip();
clip::ClipDef leave_tool_clip();

// ---- Activities ----

// One choice of an activity, as the table writes it.
struct ChoiceRow {
  std::string_view activity;
  std::string_view clip;
  float weight;
  std::uint32_t min_reps, max_reps;
  float speed_min, speed_max;
  bool repeatable;
  std::string_view mirror;  // the twin played instead by chance; empty for none
};

// The choices of the seven activities, row for row.
inline constexpr std::array<ChoiceRow, 17> kChoices = {{
    {"sit", "sitIdle", 3.0f, 1, 1, 0.85f, 1.1f, false, "sitIdle~"},
    {"sit", "sitLean", 1.5f, 1, 1, 0.85f, 1.1f, false, ""},
    {"sleep", "sleep", 5.0f, 1, 3, 0.92f, 1.08f, true, ""},
    {"sleep", "sleepShift", 1.0f, 1, 1, 0.92f, 1.08f, false, ""},
    {"abed", "sleepAbed", 5.0f, 1, 3, 0.92f, 1.08f, true, ""},
    {"abed", "sleepShiftAbed", 1.0f, 1, 1, 0.92f, 1.08f, false, ""},
    {"climb", "climb", 1.0f, 1, 1, 0.95f, 1.05f, false, ""},
    {"hammer", "hammer", 6.0f, 1, 1, 0.86f, 1.14f, true, ""},
    {"hammer", "hammerTap", 4.0f, 1, 1, 0.85f, 1.18f, true, ""},
    {"hammer", "hammerLook", 0.9f, 1, 1, 0.92f, 1.08f, false, ""},
    {"hammer", "hammerWipe", 0.5f, 1, 1, 0.92f, 1.08f, false, ""},
    {"scythe", "scythe", 6.0f, 1, 1, 0.86f, 1.12f, true, ""},
    {"scythe", "scytheShort", 3.0f, 1, 1, 0.86f, 1.14f, true, ""},
    {"scythe", "scytheRest", 0.7f, 1, 1, 0.92f, 1.08f, false, ""},
    {"sweep", "sweep", 6.0f, 1, 1, 0.84f, 1.18f, true, ""},
    {"sweep", "sweepWide", 3.5f, 1, 1, 0.86f, 1.14f, true, ""},
    {"sweep", "sweepRest", 0.8f, 1, 1, 0.92f, 1.08f, false, ""},
}};

// An activity's frame: intro and outro clips (empty for none), blend seconds, once.
struct ActivityRow {
  std::string_view name;
  std::string_view intro;
  std::string_view outro;
  float blend;
  bool once;
};

// The seven activities in registration order, row for row.
inline constexpr std::array<ActivityRow, 7> kActivities = {{
    {"sit", "sitDown", "standUp", 0.6f, false},
    {"sleep", "lieDown", "getUp", 0.8f, false},
    {"abed", "intoBed", "outOfBed", 0.5f, false},
    {"climb", "", "", 0.3f, false},
    {"hammer", "takeHammer", "leaveHammer", 0.22f, false},
    {"scythe", "takeTool", "leaveTool", 0.3f, false},
    {"sweep", "takeTool", "leaveTool", 0.25f, false},
}};

}  // namespace ov_anim::work_clips
