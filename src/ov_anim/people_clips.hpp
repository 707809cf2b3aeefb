// This file defines the people catalogue of the people's clip set, the townsfolk's everyday acts: guards on
// watch and threatening, drinking at a table, fiddling in three tempos, mending, sawing, scraping hides,
// throwing pots, weeding, cowering, eating, cooking, warming the hands, weaving, spinning, preaching and
// praying, and the layer clips that play over the body: the door push, a shout and a nod on the gesture layer,
// a hand held over the head and a hunch on the rain layer. `catalogue` first runs the life and the trade
// catalogues, then bakes its own 32 definitions (`clip_defs`), registers 22 activities and 5 layer requests,
// and adds the layer name "rain" once.
//
// Every builder is a pure function of constants on the humanoid rig, in its axes (+x the figure's right, +y
// up, +z backward; radians, metres, seconds). Arm keys are hand targets solved by `arm_pose` (poses.hpp).
// Faults stop the program at start-up: "two clips named {}", "no clip {}" (the seated and tool activities take
// the work catalogue's "sitDown", "standUp", "takeTool" and "leaveTool", and three choices its "sitIdle").
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/clip_set.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/rig.hpp"
#include "ov_anim/track.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ov_anim::people_clips {

using Keys = std::vector<clip::BoneKey>;
using Rot = std::array<float, 3>;

// Runs the life and trade catalogues on `set`, then bakes the 32 definitions (each name checked against every
// clip already there), fetches the twins "sitIdle~", "idleLook~" and "idleShift~", and appends the 22
// activities and the 5 layer requests, each name looked up right before the record that needs it.
void catalogue(clip::ClipSet& set, std::span<const Bone> bones, const Rig& rig);
// The 32 definitions in catalogue order, built fresh.
std::vector<clip::ClipDef> clip_defs();

// An activity entered by sitting down ("sitDown") and left by standing up ("standUp").
track::Activity seated_activity(const clip::ClipSet& set, std::string_view name, float blend,
                                std::vector<track::ActivityVariant> choices);
// An activity entered by taking a tool ("takeTool") and left by putting it away ("leaveTool").
track::Activity tool_activity(const clip::ClipSet& set, std::string_view name, float blend,
                              std::vector<track::ActivityVariant> choices);
// A gesture: the clip of the activity's name once, at `speed_min` to `speed_max`, blended in over 0.15 s.
track::Activity gesture_activity(const clip::ClipSet& set, std::string_view name, float speed_min, float speed_max);

// ---- Guard, drink and fiddle ----
Keys guard_stance_pose();
Keys drink_seat_pose();
// The mug at the mouth: chest, neck and head pitched, the right hand at `target` with its pole's y `pole_y`.
Keys sip_pose(float chest, float neck, float head, Vec3 target, float pole_y);
Keys toast_pose(float head, Vec3 target);
Keys fiddle_base_pose();
clip::ClipDef guard_stand_clip();
clip::ClipDef guard_look_clip();
clip::ClipDef threaten_clip();
clip::ClipDef sit_mug_clip();
clip::ClipDef sip_clip();
clip::ClipDef toast_clip();
// `strokes` bow strokes of `stroke` seconds each, the body swaying once over the clip by `sway`.
clip::ClipDef fiddle_clip(std::string_view name, float stroke, int strokes, float sway);

// ---- Mending, bench work, pottery, weeding ----
// Both hands in the lap; `right` and `left` draw one hand outward.
Keys mend_hands_pose(float right, float left);
Keys saw_stance_pose();
// The saw drawn back (0) or pushed forward (1).
Keys saw_stroke_pose(float x);
Keys saw_look_pose(Rot head);
// The scraping knife up on the beam (0) or pushed down it (1).
Keys scrape_stroke_pose(float x);
Keys scrape_pose(float x);
Keys scrape_feel_pose(Rot head, Vec3 left_target);
Keys throw_seat_pose();
Keys throw_hands_pose(float lift, float head_turn);
Keys weed_crouch_pose();
clip::ClipDef mend_clip();
clip::ClipDef saw_clip();
clip::ClipDef saw_look_clip();
clip::ClipDef scrape_clip();
clip::ClipDef scrape_feel_clip();
clip::ClipDef throw_clip();
clip::ClipDef weed_clip();
clip::ClipDef weed_rest_clip();

// ---- Meals, cooking, the hearth, weaving and spinning ----
Keys table_seat();
Keys hands_forward(float x, float y);
Keys bite_right(float spine, float neck, float head, Vec3 target);
Keys bite_left(float head, Vec3 target);
Keys cook_stance();
// The stirring hand at `phase` of its circle (one sincos of the phase).
Keys stir_pose(float phase);
Keys taste_pose(float neck, Rot head, Vec3 target);
Keys warm_hands_pose(Vec3 right, Vec3 left);
Keys weave_arms(Vec3 right, Vec3 left, float pole_y);
// The wheel hand at phase `wheel` (one sincos), the thread drawn out by `draw` (0 … 1).
Keys spin_pose(float wheel, float draw);
clip::ClipDef eat_clip();
clip::ClipDef eat_bread_clip();
clip::ClipDef cook_clip();
clip::ClipDef cook_taste_clip();
clip::ClipDef warm_hands_clip();
clip::ClipDef weave_clip();
clip::ClipDef spin_clip();

// ---- Cowering, preaching, praying, gestures and rain ----
Keys preach_arms(Rot head, Vec3 right, Vec3 left);
// Arms folded across the chest: each hand `x` toward the middle, `y` below and `z` before its shoulder.
Keys hug_arms(float x, float y, float z);
clip::ClipDef cower_clip();
clip::ClipDef shout_clip();
clip::ClipDef nod_clip();
clip::ClipDef preach_clip();
clip::ClipDef pray_clip();
clip::ClipDef rain_hand_clip();
clip::ClipDef rain_hunch_clip();

// ---- Activities ----

// How an activity is framed: no intro or outro, seated, with a tool, a gesture.
enum class Kind : std::uint8_t { Plain, Seated, Tool, Gesture };

// One choice, as the activity table writes it; each plays one length. `mirror` names the twin, empty for none.
struct ChoiceRow {
  std::string_view activity;
  std::string_view clip;
  float weight;
  float speed_min, speed_max;
  bool repeatable;
  std::string_view mirror;
};

inline constexpr std::array<ChoiceRow, 32> kChoices = {{
    {"guard", "guardStand", 4.0f, 0.85f, 1.1f, false, ""},
    {"guard", "guardLook", 1.5f, 0.85f, 1.15f, false, ""},
    {"threaten", "threaten", 1.0f, 0.9f, 1.15f, false, ""},
    {"drink", "sitMug", 3.0f, 0.85f, 1.15f, false, ""},
    {"drink", "sip", 2.0f, 0.85f, 1.1f, false, ""},
    {"drink", "toast", 0.6f, 0.9f, 1.1f, false, ""},
    {"fiddle", "fiddle", 4.0f, 0.95f, 1.05f, true, ""},
    {"fiddle", "fiddleQuick", 2.5f, 0.95f, 1.05f, true, ""},
    {"fiddle", "fiddleSlow", 1.5f, 0.95f, 1.05f, true, ""},
    {"mend", "mend", 5.0f, 0.85f, 1.15f, true, ""},
    {"mend", "sitIdle", 1.0f, 0.9f, 1.1f, false, "sitIdle~"},
    {"saw", "saw", 6.0f, 0.85f, 1.15f, true, ""},
    {"saw", "sawLook", 0.8f, 0.9f, 1.1f, false, ""},
    {"scrape", "scrape", 6.0f, 0.85f, 1.15f, true, ""},
    {"scrape", "scrapeFeel", 1.0f, 0.9f, 1.1f, false, ""},
    {"throw", "throw", 5.0f, 0.85f, 1.15f, true, ""},
    {"throw", "sitIdle", 0.6f, 0.9f, 1.1f, false, "sitIdle~"},
    {"weed", "weed", 6.0f, 0.85f, 1.15f, true, ""},
    {"weed", "weedRest", 1.0f, 0.9f, 1.1f, false, ""},
    {"cower", "cower", 1.0f, 0.9f, 1.2f, false, ""},
    {"eat", "eat", 5.0f, 0.85f, 1.15f, true, ""},
    {"eat", "eatBread", 2.0f, 0.9f, 1.1f, false, ""},
    {"eat", "sitIdle", 0.8f, 0.9f, 1.1f, false, "sitIdle~"},
    {"cook", "cook", 5.0f, 0.8f, 1.2f, true, ""},
    {"cook", "cookTaste", 1.0f, 0.9f, 1.1f, false, ""},
    {"warm", "warmHands", 4.0f, 0.85f, 1.15f, false, ""},
    {"warm", "idleLook", 1.0f, 0.85f, 1.1f, false, "idleLook~"},
    {"warm", "idleShift", 1.0f, 0.85f, 1.1f, false, "idleShift~"},
    {"weave", "weave", 1.0f, 0.85f, 1.15f, true, ""},
    {"spin", "spin", 1.0f, 0.9f, 1.1f, true, ""},
    {"preach", "preach", 1.0f, 0.9f, 1.1f, true, ""},
    {"pray", "pray", 1.0f, 0.9f, 1.1f, true, ""},
}};

// The seventeen full-body activities in registration order.
struct ActivityRow {
  std::string_view name;
  Kind kind;
  float blend;
};
inline constexpr std::array<ActivityRow, 17> kActivities = {{
    {"guard", Kind::Plain, 0.5f},
    {"threaten", Kind::Plain, 0.35f},
    {"drink", Kind::Seated, 0.5f},
    {"fiddle", Kind::Plain, 0.4f},
    {"mend", Kind::Seated, 0.5f},
    {"saw", Kind::Tool, 0.35f},
    {"scrape", Kind::Tool, 0.4f},
    {"throw", Kind::Seated, 0.5f},
    {"weed", Kind::Plain, 0.6f},
    {"cower", Kind::Plain, 0.25f},
    {"eat", Kind::Seated, 0.45f},
    {"cook", Kind::Plain, 0.4f},
    {"warm", Kind::Plain, 0.5f},
    {"weave", Kind::Plain, 0.4f},
    {"spin", Kind::Plain, 0.4f},
    {"preach", Kind::Plain, 0.6f},
    {"pray", Kind::Seated, 0.6f},
}};

// The three gestures (speed range) and the two rain postures (blend 0.3 s, one choice at 0.9 to 1.1).
struct GestureRow {
  std::string_view name;
  float speed_min, speed_max;
};
inline constexpr std::array<GestureRow, 3> kGestures = {{
    {"pushDoor", 0.95f, 1.1f},
    {"shout", 0.95f, 1.1f},
    {"nod", 0.9f, 1.15f},
}};
inline constexpr std::array<std::string_view, 2> kRain = {"rainHand", "rainHunch"};

// A layer request: act name (also its activity's), layer name, fade times.
struct LayerRow {
  std::string_view name;
  std::string_view layer;
  float fade_in, fade_out;
};
inline constexpr std::array<LayerRow, 5> kLayers = {{
    {"pushDoor", "gesture", 0.2f, 0.35f},
    {"shout", "gesture", 0.2f, 0.4f},
    {"nod", "gesture", 0.15f, 0.3f},
    {"rainHand", "rain", 0.45f, 0.6f},
    {"rainHunch", "rain", 0.45f, 0.6f},
}};

}  // namespace ov_anim::people_clips
