// This file defines the humanoid base set, the first clips of the people's clip set: how a person walks and
// runs (one stride of the upper body; the figure code places the feet), the seven standing idles, carrying a
// load on the shoulder, waving, flinching and four talking gestures. `catalogue` lists the 19 definitions in
// their fixed order; the play world builder bakes them into the empty set (indices 0 to 18) and registers its
// own activities and layers over them (`add_people_base`, people_clip_set.hpp).
//
// Every builder is a pure function of constants: it returns a fresh definition or pose, written on the
// humanoid rig in its axes (+x the figure's right, +y up, +z backward; angles in radians, lengths in metres,
// times in seconds). Arm keys are hand targets solved by `arm_pose` (poses.hpp), except the running arms,
// which are written as joint angles. The four run clips come from one phase table and one style row each.
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/math.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_anim::humanoid_clips {

using Keys = std::vector<clip::BoneKey>;

// The 19 definitions in catalogue order: walk, run, runSkirt, runChild, runOld, idleShift, idleLook,
// idleScratch, idleYawn, idleFold, idleBehind, idleHands, carry, wave, flinch, talkBeat, talkShrug,
// talkPoint, talkNod. Built fresh on every call.
std::vector<clip::ClipDef> catalogue();

// Locomotion: loops of one 1.0 s stride of two steps; no leg bone and no root keyed.
clip::ClipDef walk_clip();
clip::ClipDef run_clip();
clip::ClipDef run_skirt_clip();
clip::ClipDef run_child_clip();
clip::ClipDef run_old_clip();

// A running arm's keys (shoulder, elbow, hand of `side`) for a swing of −1 … 1 at stride time `time`.
using RunArm = Keys (*)(std::uint8_t side, float swing, float time);

// What sets one run variant apart: its arms and five numbers.
struct RunStyle {
  RunArm arm = nullptr;
  float bob = 0.0f;         // metres the hips drop per unit of the phase's bob
  float twist = 0.0f;       // radians of hips and trunk turn per unit of the phase's twist
  float sway = 0.0f;        // radians, amplitude of the side roll of hips and trunk
  float lean = 0.0f;        // radians, forward bend of the trunk
  float neck_pitch = 0.0f;  // radians, extra pitch of the neck
};

// One row of the phase table all run variants share.
struct RunPhase {
  float time = 0.0f;   // seconds into the stride
  float swing = 0.0f;  // arm swing, −1 … 1; +1 the right arm forward
  float bob = 0.0f;    // how far the hips drop, as a factor of the style's bob
  float twist = 0.0f;  // how far hips and trunk turn, as a factor of the style's twist
};

Keys skirt_run_arm(std::uint8_t side, float swing, float time);
Keys child_run_arm(std::uint8_t side, float swing, float time);
Keys old_run_arm(std::uint8_t side, float swing, float time);

// The stride's eight phases, row for row.
inline constexpr std::array<RunPhase, 8> kRunPhases = {{
    //  time  swing   bob   twist
    {0.0f, 1.0f, 0.45f, -1.0f},
    {0.16f, 0.55f, 1.0f, -0.45f},
    {0.28f, 0.0f, 0.5f, 0.15f},
    {0.4f, -0.6f, -0.15f, 0.65f},
    {0.5f, -1.0f, 0.45f, 1.0f},
    {0.66f, -0.55f, 1.0f, 0.45f},
    {0.78f, 0.0f, 0.5f, -0.15f},
    {0.9f, 0.6f, -0.15f, -0.65f},
}};

// A named run style.
struct RunStyleRow {
  std::string_view clip;
  RunStyle style;
};

// The three run variants, row for row: arm builder, bob, twist, sway, lean, neck pitch.
inline constexpr std::array<RunStyleRow, 3> kRunStyles = {{
    {"runSkirt", {skirt_run_arm, 0.06f, 0.11f, 0.07f, 0.09f, 0.02f}},
    {"runChild", {child_run_arm, 0.085f, 0.2f, 0.05f, 0.05f, -0.06f}},
    {"runOld", {old_run_arm, 0.035f, 0.08f, 0.09f, 0.32f, -0.18f}},
}};

// A run variant: the style's base lean and one key per phase row, looping over 1.0 s.
clip::ClipDef run_variant_clip(std::string name, const RunStyle& style);
// Key `index` of a run variant, for phase row `phase`: hips, spine, chest, neck, head, then both arms.
clip::ClipKey run_variant_key(const RunStyle& style, std::size_t index, const RunPhase& phase);
// The plain run's arm of `side` at swing w: shoulder (0.05 + 0.72·w, ∓0.22, ±0.12), elbow 1.5 + 0.18·w.
Keys run_arm(std::uint8_t side, float swing);
// Both running arms: the right at `swing`, the left at −`swing`.
Keys run_arms(float swing);
// A key of the plain run: hips, spine, chest, the neck and head when given, both arms at `swing`.
clip::ClipKey run_key(float time, std::array<float, 3> hips_rotation, Vec3 hips_offset, std::array<float, 3> spine,
                      std::array<float, 3> chest, std::optional<std::array<float, 3>> neck,
                      std::optional<std::array<float, 3>> head, float swing);

// The standing idles: each starts and ends on the standing pose.
clip::ClipDef idle_shift_clip();
clip::ClipDef idle_look_clip();
clip::ClipDef idle_scratch_clip();
clip::ClipDef idle_fold_clip();
clip::ClipDef idle_behind_clip();
clip::ClipDef idle_hands_clip();

// The right hand resting on the right hip, elbow out and back.
Keys hand_on_hip();
// The right hand at the back of the bowed head, moved by (dx, dy) for the scratching.
Keys scratch_pose(float dx, float dy);
// Arms folded before the chest; `look` turns chest, neck and head, `shift` moves the hips aside.
Keys fold_pose(float look, float shift);
// Hands clasped behind the back; `rock` tilts onto toes (+) or heels (−), `look` turns the head.
Keys behind_pose(float rock, float look);
// Hands together before the belly at the two targets, head bowed by `bow`.
Keys hands_pose(Vec3 right_target, Vec3 left_target, float bow);

// The layer clips: each with a mask that keeps it to the upper body.
clip::ClipDef carry_clip();
clip::ClipDef wave_clip();
clip::ClipDef talk_beat_clip();
clip::ClipDef talk_shrug_clip();
clip::ClipDef talk_point_clip();
clip::ClipDef talk_nod_clip();

// A talking gesture: `keys` over the talking base pose, with the shared talk mask, not looping.
clip::ClipDef talk_clip(std::string_view name, float length, std::vector<clip::ClipKey> keys);
// Forearms held forward before the belly, elbows bent about 1.45.
Keys talk_base_pose();
// The right forearm at hand height y (x across), head pitched by `head_pitch`.
Keys beat_pose(float hand_y, float head_pitch, float hand_x);
// Both forearms open with the palms up, from `arms`' shoulder and elbow keys, shoulders lifted by `lift`.
// `arms` without both shoulder keys with a rotation stops the program with "reach gives the shoulder",
// without both elbow keys with "elbow".
Keys shrug_pose(const Keys& arms, float lift, float head_yaw);

// The talk mask, shared by the four gestures (each definition takes its own copy).
inline constexpr std::array<clip::MaskEntry, 9> kTalkMask = {{
    {"shoulderL", 1.0f},
    {"elbowL", 1.0f},
    {"handL", 1.0f},
    {"shoulderR", 1.0f},
    {"elbowR", 1.0f},
    {"handR", 1.0f},
    {"chest", 0.5f},
    {"neck", 0.6f},
    {"head", 0.7f},
}};

}  // namespace ov_anim::humanoid_clips
