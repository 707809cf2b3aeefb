/*
 * Assembles the people's clip set in one fixed sequence: base clips, the builder's activities and
 * layers, the four catalogues, then the tables that refer to them by index. The constant tables
 * below describe the builder's share by name, and `add_people_base` turns those names into clip,
 * activity and slot indices. `fill_people_set` runs the sequence on `out.set` for the rig already
 * in `out.rig`. The flags, named layers and act table come last because they cover entries that
 * the catalogues add. A name that cannot be resolved stops the program, so a finished set holds no
 * unresolved entries.
 */
#include "ov_anim/people_clip_set.hpp"

#include "ov_anim/crowd.hpp"
#include "ov_anim/fight_clips.hpp"
#include "ov_anim/ground_clips.hpp"
#include "ov_anim/humanoid_clips.hpp"
#include "ov_anim/people_clips.hpp"
#include "ov_anim/track.hpp"
#include "ov_anim/work_clips.hpp"
#include "ov_base/fatal.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace ov_anim {

namespace {

// The builder's activities: name, blend, restart (played anew when chosen again).
struct BuilderActivity {
  std::string_view name;
  float blend;
  // Stored as the activity's `hold` value, 1 or 0.
  bool restart;
};

constexpr std::array<BuilderActivity, 5> kBuilderActivities = {{
    {"idle", 0.5f, false},
    {"wave", 0.15f, true},
    {"flinch", 0.15f, true},
    {"carry", 0.3f, false},
    {"talk", 0.3f, false},
}};

// Their variants in order; each plays once a pick and is not repeatable.
struct BuilderVariant {
  // Must equal a name in `kBuilderActivities`; a variant with any other name is passed over
  // without a message.
  std::string_view activity;
  std::string_view clip;
  // Whether the variant also gets its clip's twin, the one named with a trailing "~", as its
  // alternative.
  bool twin;
  // Relative to the other variants of the same activity; the weights need not add up to 1. Those
  // of "idle" add up to 13.5.
  float weight;
  float speed_min, speed_max;
};

constexpr std::array<BuilderVariant, 14> kBuilderVariants = {{
    {"idle", "idleShift", true, 2.6f, 0.85f, 1.12f},
    {"idle", "idleLook", true, 3.0f, 0.85f, 1.15f},
    {"idle", "idleScratch", true, 1.1f, 0.9f, 1.1f},
    {"idle", "idleYawn", true, 0.7f, 0.9f, 1.05f},
    {"idle", "idleFold", true, 2.4f, 0.85f, 1.1f},
    {"idle", "idleBehind", false, 2.2f, 0.85f, 1.12f},
    {"idle", "idleHands", true, 1.5f, 0.9f, 1.1f},
    {"wave", "wave", true, 1.0f, 0.95f, 1.1f},
    {"flinch", "flinch", true, 1.0f, 0.95f, 1.1f},
    {"carry", "carry", false, 1.0f, 0.85f, 1.15f},
    {"talk", "talkBeat", true, 3.0f, 0.9f, 1.2f},
    {"talk", "talkShrug", false, 1.5f, 0.9f, 1.15f},
    {"talk", "talkPoint", true, 1.5f, 0.9f, 1.1f},
    {"talk", "talkNod", false, 2.0f, 0.9f, 1.2f},
}};

// The order matters: `BuilderLayer::slot` is an index into this list.
constexpr std::array<std::string_view, 4> kSlots = {"gesture", "react", "carry", "talk"};

// The builder's layers: name, slot, fade in, fade out, activity.
struct BuilderLayer {
  std::string_view name;
  std::size_t slot;
  float fade_in, fade_out;
  std::uint16_t activity;
};

// The last number is the activity's place in `kBuilderActivities`, 1 for "wave" up to 4 for
// "talk". It goes into the layer request as it stands, so it is right only while these five are
// the first activities of the set; reordering that table means renumbering here.
constexpr std::array<BuilderLayer, 4> kBuilderLayers = {{
    {"wave", 0, 0.3f, 0.45f, 1},
    {"flinch", 1, 0.13f, 0.45f, 2},
    {"carry", 2, 0.5f, 0.5f, 3},
    {"talk", 3, 0.35f, 0.45f, 4},
}};

// Names are matched whole, so "dead" does not cover "deadly", and a new lying or kneeling activity
// needs its own entry.
constexpr std::array<std::string_view, 11> kPlacedPose = {"abed",   "down",  "dead",     "sleep",    "climb",    "getUp",
                                                          "mourn", "fiddle", "deadFace", "deadAbed", "lyingDead"};

}  // namespace

// The values are positional: their order must follow the members of `BodyProportions`.
BodyProportions people_measures() {
  return {1.72f, 0.93f, 0.092f, 0.4403f, 0.4097f, 0.08f,  0.13f,  0.055f, 0.07f,  0.17f,
          0.25f, 0.07f, 0.2f,   0.215f,  0.285f,  0.255f, 0.085f, 0.038f, 0.105f, 0.098f};
}

bool placed_pose_act(std::string_view name) {
  return std::find(kPlacedPose.begin(), kPlacedPose.end(), name) != kPlacedPose.end();
}

// Both names are also in `kPlacedPose`, so a resting activity has no look target either.
bool in_bed_act(std::string_view name) { return name == "abed" || name == "sleep"; }

bool fight_or_ride_act(std::string_view name) {
  if (name.starts_with("fight:")) return true;
  // The prefix's own colon counts: "ride:walk" has one and is plain riding, "ride:sword:strike"
  // has two and is a weapon act, "ride:a:b:c" has three and is not.
  return name.starts_with("ride:") && std::count(name.begin(), name.end(), ':') == 2;
}

void add_people_base(clip::ClipSet& set, const Rig& rig) {
  // All base clips go in first, because the variants below look their clips up by name.
  for (const clip::ClipDef& def : humanoid_clips::catalogue()) set.add_clip(rig.bones, def);
  for (const BuilderActivity& a : kBuilderActivities) {
    track::Activity activity;
    activity.name = std::string(a.name);
    activity.blend = a.blend;
    activity.hold = a.restart ? 1 : 0;
    for (const BuilderVariant& v : kBuilderVariants) {
      if (v.activity != a.name) continue;
      track::ActivityVariant variant;
      variant.clip = set.clip_named(v.clip);
      if (v.twin) variant.alternative = clip::clip_index(rig, set.activity_set.clips, v.clip);
      variant.weight = v.weight;
      variant.repeats = {1, 1};
      variant.speed = {v.speed_min, v.speed_max};
      variant.repeatable = 0;
      activity.variants.push_back(variant);
    }
    set.activity_set.activities.push_back(std::move(activity));
  }
  // Entering the slots before any layer gives them the indices 0 to 3 in a set that has no names
  // yet.
  for (const std::string_view slot : kSlots) set.name_index(slot);
  for (const BuilderLayer& l : kBuilderLayers) {
    set.layer_requests.push_back({std::string(l.name), set.name_index(kSlots[l.slot]), l.fade_in, l.fade_out, l.activity});
  }
}

std::array<NamedLayer, kNamedLayers.size()> named_layers(const clip::ClipSet& set) {
  std::array<NamedLayer, kNamedLayers.size()> out{};
  for (std::size_t i = 0; i < kNamedLayers.size(); ++i) {
    const auto& requests = set.layer_requests;
    // Takes the first request of that name; its place in the list becomes the layer index, so
    // requests must not be reordered afterwards.
    const auto it = std::find_if(requests.begin(), requests.end(),
                                 [&](const animator::LayerRequest& r) { return r.name == kNamedLayers[i]; });
    if (it == requests.end()) ov_base::fatal("no layer named {}", kNamedLayers[i]);
    out[i] = {static_cast<std::uint16_t>(it - requests.begin()), it->group};
  }
  return out;
}

std::array<std::uint16_t, kActNames.size()> act_table(const clip::ClipSet& set) {
  std::array<std::uint16_t, kActNames.size()> out{};
  for (std::size_t i = 0; i < kActNames.size(); ++i) out[i] = set.activity_named(kActNames[i]);
  return out;
}

void fill_people_set(PeopleClips& out) {
  clip::ClipSet& set = out.set;
  const Rig& rig = out.rig;
  add_people_base(set, rig);

  constexpr std::array<std::string_view, 4> kRuns = {"run", "runSkirt", "runChild", "runOld"};
  // The place in `kRuns` is the run variant: 0 plain, 1 skirt, 2 child, 3 old.
  for (std::size_t v = 0; v < kRuns.size(); ++v) {
    out.run_table.runs[v] = {static_cast<std::uint16_t>(v), set.clip_named(kRuns[v])};
  }
  out.run_table.walk = set.clip_named("walk");
  out.run_table.run = set.clip_named("run");

  work_clips::catalogue(set, rig.bones, rig);
  people_clips::catalogue(set, rig.bones, rig);
  fight_clips::catalogue(set, rig.bones, rig);
  ground_clips::catalogue(set, rig.bones);

  // The figure step's bones, walk clip and ladder activity ("climb"), then one set of flags per activity: the
  // figure keeps its own gaze where the pose is placed (lying, kneeling, climbing), rests (slow breath, no
  // fidgets, eyes shut) in bed, and its posture weighs lightly in fights and mounted weapon acts.
  crowd::fill_bone_fields(set, rig);
  const auto& activities = set.activity_set.activities;
  // Flags are matched to activities by index alone, so the list is rebuilt whole, and only after
  // the last catalogue has added its activities.
  set.activity_flags.clear();
  for (std::size_t a = 0; a < activities.size(); ++a) {
    const std::string_view name = activities[a].name;
    // The three values are, in order, `no_look`, `resting` and `light_posture`.
    set.activity_flags.push_back({static_cast<std::uint8_t>(placed_pose_act(name) ? 1 : 0),
                                  static_cast<std::uint8_t>(in_bed_act(name) ? 1 : 0),
                                  static_cast<std::uint8_t>(fight_or_ride_act(name) ? 1 : 0)});
  }
  // Needs the catalogues: "lead", for one, is not among the builder's four layers.
  out.layers = named_layers(set);
  out.acts = act_table(set);
}

PeopleClips build_people_clips() {
  PeopleClips out;
  // The rig has to be in place first, since the fill bakes every clip against `out.rig`.
  out.rig = Rig(humanoid_rig(people_measures()));
  fill_people_set(out);
  return out;
}

}  // namespace ov_anim
