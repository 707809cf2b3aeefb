#include "ov_anim/testing/people_set.hpp"

#include "ov_anim/humanoid_clips.hpp"
#include "ov_anim/track.hpp"

#include <array>
#include <string_view>

namespace ov_anim::testing {

namespace {

// The builder's activities: name, blend, restart (played anew when chosen again).
struct BuilderActivity {
  std::string_view name;
  float blend;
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
  std::string_view activity;
  std::string_view clip;
  bool twin;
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

// The builder's layers: name, layer name, fade in, fade out, activity.
struct BuilderLayer {
  std::string_view name;
  std::string_view layer;
  float fade_in, fade_out;
  std::uint16_t activity;
};

constexpr std::array<BuilderLayer, 4> kBuilderLayers = {{
    {"wave", "gesture", 0.3f, 0.45f, 1},
    {"flinch", "react", 0.13f, 0.45f, 2},
    {"carry", "carry", 0.5f, 0.5f, 3},
    {"talk", "talk", 0.35f, 0.45f, 4},
}};

}  // namespace

BodyProportions default_measures() {
  return {1.72f, 0.93f, 0.092f, 0.4403f, 0.4097f, 0.08f,  0.13f,  0.055f, 0.07f,  0.17f,
          0.25f, 0.07f, 0.2f,   0.215f,  0.285f,  0.255f, 0.085f, 0.038f, 0.105f, 0.098f};
}

PeopleSet people_set_start() {
  PeopleSet out{Rig(humanoid_rig(default_measures())), {}};
  clip::ClipSet& set = out.set;
  for (const clip::ClipDef& def : humanoid_clips::catalogue()) set.add_clip(out.rig.bones, def);
  for (const BuilderActivity& a : kBuilderActivities) {
    track::Activity activity;
    activity.name = std::string(a.name);
    activity.blend = a.blend;
    activity.hold = a.restart ? 1 : 0;
    for (const BuilderVariant& v : kBuilderVariants) {
      if (v.activity != a.name) continue;
      track::ActivityVariant variant;
      variant.clip = set.clip_named(v.clip);
      if (v.twin) variant.alternative = clip::clip_index(out.rig, set.activity_set.clips, v.clip);
      variant.weight = v.weight;
      variant.repeats = {1, 1};
      variant.speed = {v.speed_min, v.speed_max};
      variant.repeatable = 0;
      activity.variants.push_back(variant);
    }
    set.activity_set.activities.push_back(std::move(activity));
  }
  for (const std::string_view name : {"gesture", "react", "carry", "talk"}) set.name_index(name);
  for (const BuilderLayer& l : kBuilderLayers) {
    set.layer_requests.push_back({std::string(l.name), set.name_index(l.layer), l.fade_in, l.fade_out, l.activity});
  }
  return out;
}

}  // namespace ov_anim::testing
