// This file defines the life catalogue of the people's clip set: small scenes of daily life. A two-handed task
// with the prop held before the chest ("tune"), chopping with a two-handed tool and resting on it ("chop",
// "chopRest"), stick fighting ("sticks", "sticksQuick", "sticksParry"), and three upper-body clips that play on
// layers over whatever the body does: leading with the right hand held out ("lead") and two gestures ("kick",
// "beckon"). `clip_defs` lists the nine definitions; `catalogue` bakes them into a set that already holds the
// humanoid base set and the work catalogue, then registers six activities and three layer requests.
//
// Every builder is a pure function of constants on the humanoid rig, in its axes (+x the figure's right, +y
// up, +z backward; radians, metres, seconds). Arm keys are hand targets solved by `arm_pose` (poses.hpp).
// Faults stop the program at start-up: "two clips named {}", "no clip {}" (the chopping and stick activities
// take the work catalogue's "takeTool" and "leaveTool").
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

namespace ov_anim::life_clips {

using Keys = std::vector<clip::BoneKey>;

// Bakes the nine definitions into `set` (each name checked against every clip already there), then appends
// the six activities and the three layer requests, each name looked up right before its record is appended.
void catalogue(clip::ClipSet& set, std::span<const Bone> bones);
// The nine definitions in catalogue order, built fresh.
std::vector<clip::ClipDef> clip_defs();

clip::ClipDef tune_clip();
clip::ClipDef chop_clip();
clip::ClipDef chop_rest_clip();
// `strikes` strikes of the right hand in `length` seconds, alternating a high and a lower wind-up.
clip::ClipDef stick_clip(std::string_view name, float length, int strikes);
clip::ClipDef sticks_parry_clip();
clip::ClipDef lead_clip();
clip::ClipDef kick_clip();
clip::ClipDef beckon_clip();

// Bent forward over the two-handed tool, ready to strike.
Keys chop_stance();
// Upright on the tool's haft: the tool hanging in the right hand, the left hand on the lower back.
Keys chop_rest_pose(std::array<float, 3> head);
// Side-on with the stick held forward and slightly up, the left hand out at the side.
Keys stick_stance();
// The high parry, the right hand `height` above the shoulder.
Keys parry_pose(float height);

// ---- Activities ----

// One choice of an activity, as the table writes it; each plays one length and has no mirrored twin.
struct ChoiceRow {
  std::string_view activity;
  std::string_view clip;
  float weight;
  float speed_min, speed_max;
  bool repeatable;
};

inline constexpr std::array<ChoiceRow, 9> kChoices = {{
    {"tune", "tune", 1.0f, 0.85f, 1.15f, true},
    {"chop", "chop", 6.0f, 0.85f, 1.12f, true},
    {"chop", "chopRest", 0.8f, 0.9f, 1.1f, false},
    {"sticks", "sticks", 3.0f, 0.85f, 1.2f, true},
    {"sticks", "sticksQuick", 2.0f, 0.9f, 1.2f, true},
    {"sticks", "sticksParry", 1.2f, 0.9f, 1.15f, false},
    {"lead", "lead", 1.0f, 0.9f, 1.1f, false},
    {"kick", "kick", 1.0f, 0.9f, 1.15f, false},
    {"beckon", "beckon", 1.0f, 0.9f, 1.1f, false},
}};

// An activity's frame: intro and outro clips (empty for none), blend seconds, once.
struct ActivityRow {
  std::string_view name;
  std::string_view intro;
  std::string_view outro;
  float blend;
  bool once;
};

inline constexpr std::array<ActivityRow, 6> kActivities = {{
    {"tune", "", "", 0.4f, false},
    {"chop", "takeTool", "leaveTool", 0.3f, false},
    {"sticks", "takeTool", "leaveTool", 0.25f, false},
    {"lead", "", "", 0.3f, false},
    {"kick", "", "", 0.1f, true},
    {"beckon", "", "", 0.15f, true},
}};

// A layer request: its act name, the layer's name, fade times, the activity it plays.
struct LayerRow {
  std::string_view name;
  std::string_view layer;
  float fade_in, fade_out;
  std::string_view activity;
};

inline constexpr std::array<LayerRow, 3> kLayers = {{
    {"lead", "carry", 0.4f, 0.4f, "lead"},
    {"kick", "gesture", 0.1f, 0.3f, "kick"},
    {"beckon", "gesture", 0.2f, 0.35f, "beckon"},
}};

}  // namespace ov_anim::life_clips
