// This file defines the trade catalogue of the people's clip set: the keepers behind their counters and six
// kinds of yard and workshop work. Five counter clips that every keeper mixes into its own work (wiping,
// leaning, counting coins, arranging wares, looking up), one looping clip of its own per keeper kind (pounding
// herbs, writing a ledger, sighting a blade, … rubbing a tankard, scooping flour), and the single-clip works
// "knead", "pump", "grind", "lace", "stack" and "haul". `clip_defs` lists the 22 definitions; `catalogue` bakes
// them into a set and registers eleven keeper activities ("keep:herbs" … "keep:mill") and the six works. It
// adds no layer.
//
// Every builder is a pure function of constants on the humanoid rig, in its axes (+x the figure's right, +y
// up, +z backward; radians, metres, seconds). Arm keys are hand targets solved by `arm_pose` (poses.hpp), with
// the elbow poles (1, −0.4, 0.3) on the right and (−1, −0.4, 0.3) on the left unless a pole is given. Faults
// stop the program at start-up: "two clips named {}", "no clip {}".
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/clip_set.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/rig.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_anim::trade_clips {

using Keys = std::vector<clip::BoneKey>;

// The kinds of keeper, in the order in which the catalogue builds their clips and registers their activities.
enum class KeeperKind : std::uint8_t {
  Herbs,
  General,
  Arms,
  Smith,
  Pots,
  Cloth,
  Leather,
  Produce,
  Bread,
  Inn,
  Mill,
};
inline constexpr std::size_t kKeeperKinds = 11;

// Each kind's own clip and its activity, indexed by the kind's value.
inline constexpr std::array<std::string_view, kKeeperKinds> kKeeperClips = {
    "keepHerbs",   "keepGeneral", "keepArms",  "keepSmith", "keepPots", "keepCloth",
    "keepLeather", "keepProduce", "keepBread", "keepInn",   "keepMill"};
inline constexpr std::array<std::string_view, kKeeperKinds> kKeeperActivities = {
    "keep:herbs",   "keep:general", "keep:arms",  "keep:smith", "keep:pots", "keep:cloth",
    "keep:leather", "keep:produce", "keep:bread", "keep:inn",   "keep:mill"};

// Bakes the 22 definitions into `set` (each name checked against every clip already there), then the eleven
// keeper activities in kind order and the six works, each clip looked up right before its activity is appended.
void catalogue(clip::ClipSet& set, std::span<const Bone> bones);
// The 22 definitions in catalogue order: the five counter clips, the own clips in kind order, the six works.
std::vector<clip::ClipDef> clip_defs();
// The own clip of `kind`.
clip::ClipDef keeper_clip(KeeperKind kind);

// ---- Counter stance and counter work ----
// Right arm to `right`, left arm to `left`, both with the standard poles.
Keys reach_both(Vec3 right, Vec3 left);
// Neck (0.12, 0, 0) and head (0.2, 0, 0): the gaze raised across the counter.
Keys head_up();
// `pose` with "handR" set to `right` and "handL" to `left`.
Keys with_hands(Keys pose, std::array<float, 3> right, std::array<float, 3> left);
// Bent a little over the counter, both hands resting on it.
Keys counter_stance();
// The stance looking up across the counter.
Keys counter_base();
// A smooth key of the wiping hand: the chest turned (if given), the right hand at `target`, turned by `hand`.
clip::ClipKey wipe_key(float time, std::optional<std::array<float, 3>> chest, Vec3 target, std::array<float, 3> hand);
// Leaning further over the counter, the weight toward `side` (+1 or −1).
Keys lean_pose(float side);
// Upright off the counter, hands at the waist, the trunk and head turned as given.
Keys look_pose(std::array<float, 3> spine, std::array<float, 3> chest, std::array<float, 3> neck,
               std::array<float, 3> head);
clip::ClipDef counter_wipe_clip();
clip::ClipDef counter_lean_clip();
clip::ClipDef counter_count_clip();
clip::ClipDef counter_arrange_clip();
clip::ClipDef counter_look_clip();

// ---- Keepers' own work ----
// The pestle hand at phase `phase` of its circle.
Keys pestle_pose(float phase);
// The pen at `x` on row `row` of the ledger.
Keys write_pose(float x, float row);
// Reaching to a shelf at the right at height `y`.
Keys shelf_reach(float y);
Keys inspect_head();
// A hide held up at face height, the wrists at `wrist`.
Keys hold_up(float wrist);
// A fruit weighed in the left palm at height `y`, the head pitched `head`.
Keys weigh_pose(float head, float y);
clip::ClipDef keep_herbs_clip();
clip::ClipDef keep_general_clip();
clip::ClipDef keep_arms_clip();
clip::ClipDef keep_smith_clip();
clip::ClipDef keep_pots_clip();
clip::ClipDef keep_cloth_clip();
clip::ClipDef keep_leather_clip();
clip::ClipDef keep_produce_clip();
clip::ClipDef keep_bread_clip();

// ---- Inn and mill keepers, yard work ----
// The rubbing hand at phase `phase` of its small circle (one sincos of the phase, one sine of twice it).
Keys rub_circle(float phase);
// The left hand lifted in front, turned by `wrist`.
Keys lift_left(float wrist);
Keys pump_stroke(float y);
// Both hands on the bar shifted by `shift`, the hips `dip` lower.
Keys grind_pose(float shift, float dip);
// Key i of a grinding cycle: at 0.45·i, the left end for even i, the right end for odd i.
clip::ClipKey grind_key(int i);
// Appends the nine keys of one grinding cycle.
void push_grind_keys(std::vector<clip::ClipKey>& keys);
std::vector<clip::ClipKey> grind_cycle();
Keys grind_rest();
Keys lace_low(float hips_pitch, Vec3 hips_offset, float spine_pitch, Vec3 left_target);
Keys stoop_lift(float drop, float spread);
Keys stack_push(float head_turn, float reach);
// Hand over hand on a rope: the right hand high, or the left.
Keys haul_arms(bool right_up);
clip::ClipKey haul_key(float time, bool right_up);
Keys haul_look();
clip::ClipDef keep_inn_clip();
clip::ClipDef keep_mill_clip();
clip::ClipDef knead_clip();
clip::ClipDef pump_clip();
clip::ClipDef grind_clip();
clip::ClipDef lace_clip();
clip::ClipDef stack_clip();
clip::ClipDef haul_clip();

// ---- Activities ----

// A keeper's choices after its own clip, in order: clip, weight (each plays once, at 0.9 to 1.1, never twice
// in a row).
struct CounterChoice {
  std::string_view clip;
  float weight;
};
inline constexpr std::array<CounterChoice, 5> kCounterChoices = {{
    {"counterWipe", 1.0f},
    {"counterLean", 1.2f},
    {"counterCount", 0.6f},
    {"counterArrange", 1.2f},
    {"counterLook", 1.0f},
}};
// The single-clip works, each an activity of its clip's name.
inline constexpr std::array<std::string_view, 6> kWorks = {"knead", "pump", "grind", "lace", "stack", "haul"};

}  // namespace ov_anim::trade_clips
