// This file defines rowing: the fixed stroke table of seven phases, `stroke_pose`, which turns it into the
// looping clip "row" for a rower of given proportions on the humanoid rig (the seated trunk and legs from the
// table, `seat_keys`, and arms that reach for the two oar handles, `key_pose`), and `update`, the oar angles at
// any moment of the 2.6 s stroke, so that the boats presenter turns the oars in step with the clip.
//
// The seat frame is the rower rig's model space (origin at `root`; left −X, facing −Z). The right oar pivots
// at (0.6472, 0.4298, −0.22), the left at (−0.6472, 0.4298, −0.22); the hand grip lies 0.49 m inboard of the
// pivot along the shaft, shifted by (0, −0.1718, −0.035). Sweep turns an oar about the vertical, dip about the
// fore-and-aft axis (positive lowers the blade), feather about its own shaft.
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_anim/rig.hpp"

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace ov_anim::rowing {

// One phase of the stroke.
struct Phase {
  std::string_view name;
  float time;
  float sweep, dip, feather;  // the oar
  float hips, spine, chest;   // trunk lean, forward negative
};

inline constexpr float kStroke = 2.6f;  // seconds; phase 0 follows phase 6

inline constexpr std::array<Phase, 7> kPhases = {{
    {"catch", 0.0f, 0.78f, 0.36f, 0.0f, -0.34f, -0.08f, -0.04f},
    {"drive", 0.4f, 0.18f, 0.38f, 0.0f, -0.08f, -0.02f, 0.0f},
    {"finish", 0.85f, -0.5f, 0.37f, 0.0f, 0.22f, 0.04f, 0.02f},
    {"release", 1.1f, -0.52f, 0.17f, 1.35f, 0.2f, 0.04f, 0.02f},
    {"hands away", 1.55f, -0.05f, 0.16f, 1.5f, 0.02f, 0.0f, 0.0f},
    {"body over", 2.05f, 0.45f, 0.17f, 1.5f, -0.24f, -0.06f, -0.03f},
    {"square", 2.4f, 0.72f, 0.21f, 0.25f, -0.33f, -0.08f, -0.04f},
}};

// The oar angles.
struct Oars {
  float sweep = 0.0f;
  float dip = 0.0f;
  float feather = 0.0f;
};

// The rowing clip "row" for a rower of `body`: seven spline keys, events "catch" at 0 and "finish" at 0.85,
// 2.6 s looping at 30 frames a second.
clip::ClipDef stroke_pose(const BodyProportions& body);

// The bone keys of one phase on the rig of `bones`: the seat keys, each arm reaching its oar's grip (right,
// then left), the hands turned in. A bone the rig lacks stops the program ("no bone {}", "chest", "shoulder").
std::vector<clip::BoneKey> key_pose(std::span<const Bone> bones, const BodyProportions& body, float sweep, float dip,
                                    float feather, float hips, float spine, float chest);

// The seated trunk, head and legs for trunk leans `hips`, `spine`, `chest`: the hip-to-foot distance is
// 0.995 of the legs' length, at most 0.66880536, and neck and head turn back 90 % of the trunk's lean.
std::vector<clip::BoneKey> seat_keys(const BodyProportions& body, float hips, float spine, float chest);

// The oar angles at stroke time `t` (any real t; a time that is not finite reads as 0): a Catmull-Rom spline
// through the phases over their uneven times. Allocates nothing.
Oars update(float t);

}  // namespace ov_anim::rowing
