// This file defines the fight clips of the people's clip set, beginning with the ready stance every armed or
// unarmed fight pose stands on and the polearm clips: the two-handed grip, the held guard "pikeGuard", the
// drawn-back thrust ("pikeWindup", "pikeThrust"), the overhead chop ("halberdWindup", "halberdChop") and the
// lowered chop the mounted halberd strike is made from ("halberdChopMounted").
//
// Poses are lists of bone keys of the humanoid rig in its axes (+x the figure's right, +y up, +z backward; the
// figure faces −z); rotations are Euler angles in radians, +y turning toward the figure's left. Arm keys are
// hand targets solved by `arm_pose` (poses.hpp), in metres from that arm's shoulder in chest axes. Everything is
// built once, at start-up, while the fight catalogue's list runs.
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/clip_set.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/rig.hpp"
#include "ov_anim/track.hpp"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_anim::fight_clips {

using Keys = std::vector<clip::BoneKey>;

// The ready stance: the hips turned 0.18 rad to the left and sunk 7 cm, spine and chest turned back, neck and
// head forward again, the arms hanging a little forward of the body.
Keys fight_stance_pose();

// The ready stance with the trunk turned by the twist factor `twist` and the given arm keys laid over it (any
// trunk key among `arms` replaces the turned one).
Keys polearm_twist_pose(float twist, const Keys& arms);

// The two hand targets and the pole's unit direction of a polearm grip with the right hand's grip point
// `right` and the pole running along `direction` (a zero vector counts as length 1): the left hand grips the
// pole 0.42 m behind the right, moved into the left shoulder's frame (the shoulders are 0.4 m apart); each
// hand stops 0.085 m short of its grip point.
struct PolearmGrip {
  Vec3 right;
  Vec3 left;
  Vec3 direction;
};
PolearmGrip polearm_grip(Vec3 right, Vec3 direction);

// Both hands on a pole (the right hand turned along it), then `extra` over the arms, on the twisted stance.
Keys polearm_grip_pose(float twist, Vec3 right, Vec3 direction, const Keys& extra);

// `angle` moved by whole turns to within half a turn of `base` (a turn the f32 6.2831855).
float near_angle(float angle, float base);

// The grip pose with each rotation-only key's angles brought within half a turn of the first rotation-only key
// of the same bone in `base`, so that baking from the base into the key never turns a joint the long way.
// Keys with offsets or scales are left as they are.
Keys polearm_key_pose(const Keys& base, float twist, Vec3 right, Vec3 direction, const Keys& extra);

// The fixed poses: the pole held before the body, point forward and up; drawn back along the body; raised over
// the right shoulder.
Keys polearm_base_pose();
Keys pike_drawn_pose(const Keys& base);
Keys halberd_raised_pose(const Keys& base);

// A polearm definition on `base`: the pole is the right-hand prop, the second hand pulled to (0, 0, 0.42) of
// the prop's frame, 30 frames a second, the stance window on.
clip::ClipDef polearm_clip(const Keys& base, std::string name, float length, bool looping, std::vector<clip::ClipKey> keys);
clip::ClipDef pike_guard_clip(const Keys& base);
clip::ClipDef pike_windup_clip(const Keys& base);
// Baked at 60 frames a second.
clip::ClipDef pike_thrust_clip(const Keys& base);
clip::ClipDef halberd_windup_clip(const Keys& base);
// The chop with its blow's pole directions lowered by `lowering` (0 for "halberdChop", 0.55 for the mounted
// "halberdChopMounted"); baked at 60 frames a second.
clip::ClipDef halberd_chop_clip(const Keys& base, std::string name, float lowering);

// ---- Obstacles and riding ----
// The six leg keys astride a horse: thighs lifted 1.3 rad and spread 0.42 rad outward, knees bent 1.45 rad.
Keys riding_legs_pose();
// The seated rider with the rein hand at `rein` (left arm), the weapon hand low beside the right thigh.
Keys ride_gait_pose(Vec3 rein);
// A one-hand vault over a low obstacle (60 frames a second) and pulling up onto a ledge; no base, every key
// naming its bones in full.
clip::ClipDef person_vault_clip();
clip::ClipDef person_mantle_clip();
// Seated on a standing horse, breathing; and a still seat at a gait (three copies of the seated rider).
clip::ClipDef ride_sit_clip();
clip::ClipDef ride_gait_clip(std::string name, Vec3 rein);

// ---- Falls, lying, mourning, fists and the mounted conversion ----
// Lying knocked over on the back (head toward +z), laid out in a bed with the hands folded, and face down.
Keys lying_back_pose();
Keys lying_abed_pose();
Keys lying_face_pose();
// Both fists up before the chest on the ready stance; the right fist drawn back beside the chest.
Keys fist_guard_pose();
Keys punch_drawn_pose();
clip::ClipDef fall_back_clip();
clip::ClipDef fall_forward_clip();
clip::ClipDef lie_out_clip();
clip::ClipDef get_up_back_clip();
// A masked layer clip: a look back over the left shoulder while running.
clip::ClipDef flee_look_clip();
clip::ClipDef mourn_clip();
// `pose` with the legs laid over it and its hips (when it has a "hips" key) seated: only the hips' turn about
// y is kept, no offset. A pose without "hips" gets none.
Keys seat_pose(const Keys& legs, const Keys& pose);
// `source` as played from the saddle: its base and every key seated on the riding legs (empty keys too), the
// stance window off, everything else copied; the source is left unchanged.
clip::ClipDef mounted_variant(const clip::ClipDef& source, std::string_view name);

// ---- Sword, shield, tool and fist clips; stagger ----
// The sword stance (shield arm before the chest, sword up and forward at the right side) and the sword drawn
// up behind the right shoulder; the tool stance (both hands on the shaft) and the tool lifted over the right
// shoulder.
Keys sword_stance_pose();
Keys sword_raised_pose();
Keys tool_stance_pose();
Keys tool_raised_pose();
clip::ClipDef sword_guard_clip();
clip::ClipDef sword_windup_clip();
clip::ClipDef sword_cut_clip();
clip::ClipDef shield_block_clip();
clip::ClipDef shield_bar_clip();
clip::ClipDef tool_guard_clip();
// The tools share every pose; only the lengths differ (the strike's blow stays at 0.12 s and 0.27 s).
clip::ClipDef tool_windup_clip(std::string name, float length);
clip::ClipDef tool_strike_clip(std::string name, float length);
clip::ClipDef fist_guard_clip();
clip::ClipDef punch_windup_clip();
clip::ClipDef punch_clip();
// A short recoil of the trunk and arms; no base, nine bones keyed.
clip::ClipDef stagger_clip();

// One row of the tool swing table: the tool (the stem of its clip names) and its windup and strike lengths.
struct ToolSwing {
  std::string_view tool;
  float windup;
  float strike;
};
inline constexpr ToolSwing kToolSwings[] = {{"hammer", 0.6f, 0.8f}, {"scythe", 0.75f, 0.9f}, {"broom", 0.5f, 0.6f}};
// The pair of a tool row: "{}Windup" and "{}Strike".
std::pair<clip::ClipDef, clip::ClipDef> tool_fight_clips(const ToolSwing& row);


// ---- The catalogue ----
// One row of the weapon-set table: the weapon (the word in its act names) and the three clips its fighter
// plays; several weapons share clips.
struct WeaponSet {
  std::string_view weapon;
  std::string_view guard;
  std::string_view windup;
  std::string_view strike;
};
inline constexpr WeaponSet kWeaponSets[] = {
    {"halberd", "pikeGuard", "halberdWindup", "halberdChop"},
    {"halberdThrust", "pikeGuard", "pikeWindup", "pikeThrust"},
    {"spear", "pikeGuard", "pikeWindup", "pikeThrust"},
    {"sword", "swordGuard", "swordWindup", "swordCut"},
    {"hammer", "toolGuard", "hammerWindup", "hammerStrike"},
    {"scythe", "toolGuard", "scytheWindup", "scytheStrike"},
    {"broom", "toolGuard", "broomWindup", "broomStrike"},
    {"fists", "fistGuard", "punchWindup", "punch"},
};

// A dead body holding a lying pose still: `base` under two empty keys, 4 s, looping, the stance window off.
clip::ClipDef lie_dead_clip(std::string name, Keys base);

// Appends to `defs`, for each row in order, its windup and strike as played from the saddle ("ride:{}:windup",
// "ride:{}:strike"), each copied from the first definition in `defs` of the row's clip name; the halberd's
// strike is copied from `halberd_mounted` instead. A row whose clip is not among `defs` stops the program with
// "fight clip".
void append_mounted(std::vector<clip::ClipDef>& defs, std::span<const WeaponSet> rows, const clip::ClipDef& halberd_mounted);

// The 53 definitions in catalogue order, built fresh: the obstacle and riding clips, the weapons, the falls and
// the dead, then the 16 mounted windups and strikes.
std::vector<clip::ClipDef> clip_defs();

// The two ways most fight acts play their one clip: held (0.9 to 1.1 speed, played on) and once (speed 1, then
// held). One length a pick, not repeatable, no twin, intro or outro.
track::Activity held_activity(const clip::ClipSet& set, std::string_view name, std::string_view clip, float blend);
track::Activity once_activity(const clip::ClipSet& set, std::string_view name, std::string_view clip, float blend);

// Bakes the 53 definitions (each name checked against every clip already in `set`), then registers the 58
// fight, fall, death, obstacle and riding acts in order, making the twin "stagger~" right before the act that
// plays it, and the "flee" layer request on the layer name "flee" (added once). Names are looked up right
// before the record that needs them.
void catalogue(clip::ClipSet& set, std::span<const Bone> bones, const Rig& rig);

}  // namespace ov_anim::fight_clips
