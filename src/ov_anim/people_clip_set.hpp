// This file defines `build_people_clips`, how the play world builder assembles the people's one clip set at
// start-up: the humanoid rig of the default body measures, the humanoid base clips with the builder's own five
// activities ("idle", "wave", "flinch", "carry", "talk") and four layers on the slot names "gesture", "react",
// "carry", "talk"; then the run table, the work, people (with life and trade), fight and ground catalogues in
// that order; then the tables the presenters read: three flags per activity, the ladder activity, the walk
// clip, 12 named layers and the 38-entry act table.
//
// Faults of the built-in data stop the program: "two clips named {}", "no clip {}", "no layer named {}",
// "no activity named {}". The set is built once on one thread and read from many afterwards.
#pragma once

#include "ov_anim/clip_set.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_anim/rig.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ov_anim {

// The twenty default body measures of the play world's people.
BodyProportions people_measures();

// A person's run cycle for a run variant (0 plain, 1 skirt, 2 child, 3 old).
struct RunClip {
  std::uint16_t variant = 0;
  std::uint16_t clip = 0;
};
struct RunTable {
  std::array<RunClip, 4> runs{};
  std::uint16_t walk = 0;
  std::uint16_t run = 0;
};

// A layer request the presenters start by role: its index in the set's layer requests and its slot (the index
// of its layer name).
struct NamedLayer {
  std::uint16_t layer = 0;
  std::size_t slot = 0;
};

inline constexpr std::array<std::string_view, 12> kNamedLayers = {
    "talk", "carry", "lead", "flee", "rainHand", "rainHunch", "wave", "nod", "flinch", "shout", "pushDoor", "kick"};

inline constexpr std::array<std::string_view, 38> kActNames = {
    "idle",  "sit",   "hammer",   "scythe", "sweep", "drink", "fiddle", "mend",  "guard", "mourn",
    "weed",  "cower", "threaten", "tune",   "chop",  "sticks", "sleep", "abed",  "eat",   "cook",
    "weave", "spin",  "warm",     "preach", "pray",  "knead", "pump",   "grind", "lace",  "stack",
    "haul",  "throw", "saw",      "scrape", "climb", "groundOut", "groundKnee", "groundUp"};

// The people's clip set with the builder's tables.
struct PeopleClips {
  Rig rig;
  clip::ClipSet set;
  RunTable run_table;
  std::array<NamedLayer, kNamedLayers.size()> layers{};
  std::array<std::uint16_t, kActNames.size()> acts{};
};

// The builder's humanoid steps on `set`: the base clips baked for `rig`, the five activities with their twins,
// the four slot names and four layers. Catalogues run after it.
void add_people_base(clip::ClipSet& set, const Rig& rig);

// Fills `out.set` for `out.rig`: the humanoid steps, the run table, the four catalogues, the flags, the ladder
// activity, the walk clip, the named layers and the act table. A second fill of one set stops at the first
// clip name it repeats.
void fill_people_set(PeopleClips& out);

// The rig of the default measures and its filled set.
PeopleClips build_people_clips();

// The per-activity flags by name: a pose placed where the person lies or kneels (no look target), lying in
// bed (resting), and a fight or mounted weapon act ("fight:…", or "ride:" with exactly two ':' in all).
bool placed_pose_act(std::string_view name);
bool in_bed_act(std::string_view name);
bool fight_or_ride_act(std::string_view name);

// Looked up by exact name, in table order; a missing name stops the program.
std::array<NamedLayer, kNamedLayers.size()> named_layers(const clip::ClipSet& set);
std::array<std::uint16_t, kActNames.size()> act_table(const clip::ClipSet& set);

}  // namespace ov_anim
