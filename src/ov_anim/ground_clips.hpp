// This file defines the ground catalogue of the people's clip set: sitting on the bare ground. Three positions,
// each an activity ("groundOut": legs stretched out, leaning back on the hands; "groundKnee": the right knee
// drawn up with the right hand on it; "groundUp": both knees up, a hand on each), each with a sit-down clip from
// standing, a get-up clip back to standing, a looping idle, a look-around and a bite, and for the legs-out
// position lying back in the sun: 16 clips and 3 activities, no layers, no twins.
//
// No ground key is written bone by bone. A key is a `GroundPose` record (where the hips, feet and hands are
// relative to the ground, how the trunk and head bend), and `ground_pose` solves it into bone keys: both legs
// onto their ankle points, the shoulders after the three trunk pitches, both arms aimed at their hand points. A
// variant changes a field or two of a copy of a record and keeps hands and feet planted.
//
// Ground axes: relative to the figure's root, which rests on the ground; y the height above the ground, z the
// distance behind the root (negative in front), x to the figure's right. Metres, radians, seconds; f32, the arc
// functions through ov_base's f64 functions rounded to f32. The catalogue runs once, last of all catalogues,
// while the play world is built; its faults stop the program: "two clips named {}", "no clip {}", "a right hand
// to bite from".
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/clip_set.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/rig.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_anim::ground_clips {

using Keys = std::vector<clip::BoneKey>;

// The body measures the solver uses; the defaults are the humanoid rig's proportions.
struct GroundBody {
  float thigh = 0.4403f;       // hip joint to knee
  float shin = 0.4097f;        // knee to ankle
  float hip_height = 0.93f;    // the hips joint above the root in the rest pose
  float shoulder_x = 0.2f;     // each shoulder joint's sideways distance from the middle
  float spine_len = 0.07f;     // hips joint to spine joint
  float chest_len = 0.17f;     // spine joint to chest joint
  float shoulder_y = 0.215f;   // chest joint to the height of the shoulder joints
};

// One seated key as a record. Feet are (y, z); rotations Euler (x, y, z).
struct GroundPose {
  std::optional<Vec3> left_hand;   // absent: the left arm is not keyed
  std::optional<Vec3> right_hand;
  std::optional<Vec3> left_pole;   // the elbow pole handed to `arm_pose` (absent: its default)
  std::optional<Vec3> right_pole;
  float hip_y = 0.0f;              // the hips joint above the ground
  float hip_z = 0.0f;
  float hips_pitch = 0.0f;         // + leans the whole body back
  float spine_pitch = 0.0f;
  float chest_pitch = 0.0f;
  std::array<float, 2> left_foot{};   // the left ankle's height and z
  std::array<float, 2> right_foot{};
  float left_foot_angle = 0.0f;    // the foot's pitch in ground axes: 0 flat, + toes up
  float right_foot_angle = 0.0f;
  float twist = 0.0f;              // the trunk turned to the figure's left (+)
  float lean = 0.0f;               // the trunk tilted sideways
  std::array<float, 3> neck_rotation{};
  std::array<float, 3> head_rotation{};
};

// The sides `leg_pose` takes.
inline constexpr std::uint8_t kLeftLeg = 0;
inline constexpr std::uint8_t kRightLeg = 1;

// The three keys of one leg ("thighL", "kneeL", "footL" or the right ones) that put its ankle at `ankle` from a
// hip at `hip` (both (y, z)) under hips pitched by `hips_pitch`, the foot keeping `foot_angle` in ground axes.
// The hip-to-ankle distance is held within |thigh − shin| + 0.02 … thigh + shin − 0.0001 (one that is not a
// number takes the lower bound); the knees splay from 0.05 to 0.15 as the thigh rises from 1.2 to 2.4 rad.
Keys leg_pose(float thigh, float shin, std::uint8_t side, std::array<float, 2> hip, std::array<float, 2> ankle,
              float hips_pitch, float foot_angle);

// The bone keys of a record: hips, spine, chest, neck, head, the left and the right leg, then each arm whose hand
// point is given ("shoulderL", "elbowL", then the right), aimed from the shoulders as the three pitches leave
// them (the twist and lean do not move the shoulder point).
Keys ground_pose(const GroundBody& body, const GroundPose& pose);

// The standing pose under the sit-down and get-up clips, the legs keyed straight.
Keys upright_pose();

// The seven records: the three positions, the legs-out position held upright for biting, and the three
// transition records (the squat on the way down, the first contact, halfway up).
GroundPose out_record();
GroundPose out_bite_record();
GroundPose knee_record();
GroundPose up_record();
GroundPose crouch_record();
GroundPose settle_record();
GroundPose rise_record();

// A hand resting on the knee of a leg whose ankle lies `d` in front of the hip and 0.04 below it (hips at
// (0.12, 0.25)): the knee as `leg_pose` finds it, moved by `offset` (y, z); x as given.
Vec3 knee_hand(float x, float d, std::array<float, 2> offset);

// The builders of the clip table. P is the position record; `side` +1 glances to the figure's left first.
clip::ClipDef sit_down_clip(std::string name, const GroundPose& position);
clip::ClipDef get_up_clip(std::string name, const GroundPose& position);
clip::ClipDef ground_idle_clip(std::string name, const GroundPose& position, float side);
clip::ClipDef ground_look_clip(std::string name, const GroundPose& position, float side);
// Bites from the right hand, leaning forward by `forward`; `left_hand`, when given, replaces the record's.
clip::ClipDef ground_bite_clip(std::string name, const GroundPose& position, float forward,
                               std::optional<Vec3> left_hand);
// "groundOutSun", on the legs-out record.
clip::ClipDef sun_clip(const GroundPose& position);

// The 16 definitions in catalogue order, built fresh.
std::vector<clip::ClipDef> clip_defs();

// Bakes the 16 definitions into `set` (each name checked against every clip already there), then appends the
// three activities, each one's clips looked up by name before it is appended.
void catalogue(clip::ClipSet& set, std::span<const Bone> bones);

// A row of the position table: the main clip (also the activity's name), the position word and the look
// choice's weight.
struct PositionRow {
  std::string_view name;
  std::string_view word;
  float look_weight;
};
inline constexpr std::array<PositionRow, 3> kPositions = {{
    {"groundOut", "Out", 1.2f},
    {"groundKnee", "Knee", 1.5f},
    {"groundUp", "Up", 1.5f},
}};

}  // namespace ov_anim::ground_clips
