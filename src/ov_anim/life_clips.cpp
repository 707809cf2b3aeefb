/*
 * Builds nine clip definitions from constants and registers them in a clip set. Each builder
 * combines hip, trunk and solved arm keys, either as a base pose or as timed keys that hold
 * departures from it. A bone that a key does not name stands at its base value there, so an empty
 * key brings the figure back to the base. Registration bakes the clips first, then builds the
 * activities by clip name, and ends with the layer requests, which store activity indices; each
 * stage refers to the one before it.
 */
#include "ov_anim/life_clips.hpp"

#include "ov_anim/internal/key_notation.hpp"
#include "ov_anim/poses.hpp"
#include "ov_anim/track.hpp"

#include <utility>

namespace ov_anim::life_clips {

namespace {

using clip::ClipDef;
using namespace ov_anim::internal;

// Takes the base by value and moves it in, so a caller can hand over a finished stance without a
// copy. The looping flag is 1 or 0.
ClipDef prop_def(std::string name, float length, std::uint8_t looping, Keys base) {
  ClipDef def = clip::catalogue_def(std::move(name), length, looping);
  def.base = std::move(base);
  def.prop = "propR";
  return def;
}

// The right hand of the stick stance and of the strikes: target, wind-up or strike.
Keys stick_arm(Vec3 target, Vec3 pole, Vec3 forward) { return aimed_arm(kRightArm, target, pole, forward, {-1, 0, 0}); }

}  // namespace

Keys chop_stance() {
  // The first triple of a hips key is its rotation, the second its offset: 0.1 rad of forward
  // pitch, 6 cm down and 4 cm back.
  Keys k = hips_key({-0.1f, 0, 0}, {0, -0.06f, 0.04f});
  set(k, {rot("spine", -0.18f, 0, 0), rot("chest", -0.12f, 0, 0), rot("neck", 0.05f, 0, 0), rot("head", 0.1f, 0, 0)});
  // Only the right arm is laid in. With the hips and the four trunk bones this makes a base of
  // eight bones; the left arm stays unkeyed.
  lay(k, aimed_arm(kRightArm, {-0.02f, -0.42f, -0.42f}, Vec3{1, -0.2f, 0.5f}, {0, -0.55f, -0.85f}, {-1, 0, 0}));
  return k;
}

// The head angles are a parameter so that one body pose serves two keys of the resting clip, which
// differ only in where the head turns. The neck is not keyed, so the 0.05 of the chop stance shows
// through.
Keys chop_rest_pose(std::array<float, 3> head) {
  Keys k = hips_key({0.03f, 0, 0}, {0, -0.01f, 0});
  set(k, {rot("spine", 0.1f, 0, 0), rot("chest", 0.05f, 0, 0), rot("head", head[0], head[1], head[2])});
  lay(k, aimed_arm(kRightArm, {0.1f, -0.5f, -0.12f}, Vec3{1, -0.2f, 0.5f}, {0, -1, 0}, {-1, 0, 0}));
  lay(k, arm(kLeftArm, {0.02f, -0.38f, 0.12f}, Vec3{-1, 0, -0.5f}));
  return k;
}

Keys stick_stance() {
  Keys k = hips_key({-0.05f, 0.25f, 0}, {0, -0.05f, 0});
  set(k, {rot("spine", -0.06f, -0.12f, 0), rot("chest", -0.04f, -0.1f, 0), rot("neck", 0.02f, -0.04f, 0),
          rot("head", 0.02f, -0.05f, 0)});
  lay(k, stick_arm({0.08f, -0.12f, -0.38f}, {1, -0.4f, 0.4f}, {0, 0.35f, -0.94f}));
  lay(k, arm(kLeftArm, {-0.2f, -0.3f, 0.05f}, Vec3{-1, -0.3f, 0.3f}));
  return k;
}

// The height goes straight into the y of the hand target. The aim {-1, 0.1, 0} runs almost along
// the {-1, 0, 0} that stick_arm passes as its last axis, so aimed_arm is called directly with {0,
// 0, 1} there.
Keys parry_pose(float height) {
  Keys k = hips_key({0.05f, 0.2f, 0}, {0, -0.1f, 0.06f});
  set(k, {rot("spine", 0.06f, -0.1f, 0), rot("head", -0.1f, -0.05f, 0)});
  lay(k, aimed_arm(kRightArm, {0.05f, height, -0.25f}, Vec3{1, -0.4f, -0.2f}, {-1, 0.1f, 0}, {0, 0, 1}));
  return k;
}

ClipDef tune_clip() {
  Keys base = {offset_key("hips", {0, -0.012f, 0}), rot("spine", -0.02f, 0.06f, 0), rot("chest", -0.03f, 0.12f, 0),
               rot("neck", 0.1f, -0.08f, 0.14f), rot("head", 0.16f, 0.06f, 0.28f)};
  lay(base, arm(kLeftArm, {-0.02f, -0.07f, -0.38f}, Vec3{-1, -0.6f, 0.2f}));
  set(base, {rot("handL", 0.2f, 0.3f, 0.6f)});
  lay(base, arm(kRightArm, {-0.02f, -0.2f, -0.26f}, Vec3{1, -0.4f, 0.4f}));
  ClipDef def = prop_def("tune", 4.2f, 1, std::move(base));
  // Keeps the pole of the base's right arm, so these keys differ from the base only by the hand
  // target.
  const auto right = [](Vec3 target) { return arm(kRightArm, target, Vec3{1, -0.4f, 0.4f}); };
  // Puts the left hand 8 cm further forward than the base, z -0.46 against -0.38. The wrist value
  // runs 0.3, 0.7, 0.3 over the keys at 1.2, 1.6 and 2.0 s while the hand target stays put, which
  // reads as one twist and back.
  const auto reach = [](float wrist) {
    Keys k = arm(kLeftArm, {-0.08f, -0.03f, -0.46f}, Vec3{-1, -0.6f, 0.2f});
    set(k, {rot("handL", 0.2f, wrist, 0.9f)});
    return k;
  };
  Keys across = right({0.12f, -0.14f, -0.27f});
  set(across, {rot("head", 0.12f, 0.1f, 0.25f)});
  // The head turn of the key at 0.5 s does not last: the key at 1.2 s names only the left arm, so
  // the head is back at its base by then.
  def.keys = {key(0.0f, kSpline, {}),
              key(0.25f, kOut, right({-0.04f, -0.18f, -0.27f})),
              key(0.5f, kSmooth, {rot("head", 0.2f, 0.08f, 0.3f)}),
              key(1.2f, kSmooth, reach(0.3f)),
              key(1.6f, kSmooth, reach(0.7f)),
              key(2.0f, kSmooth, reach(0.3f)),
              key(2.4f, kSmooth, {}),
              key(2.6f, kOut, right({-0.04f, -0.18f, -0.27f})),
              key(3.1f, kSmooth, std::move(across)),
              key(3.8f, kSmooth, right({-0.06f, -0.09f, -0.31f})),
              key(4.2f, kSmooth, {})};
  return def;
}

ClipDef chop_clip() {
  ClipDef def = prop_def("chop", 2.0f, 1, chop_stance());
  def.vector = Vec3{0, 0, 0.12f};
  // The event time equals the time of the strike key below. Move both together, or the event no
  // longer falls on the blow.
  def.events = {{1.12f, "chop"}};
  // Trunk bones bend about x alone, where a negative angle leans forward. The neck is left to the
  // base.
  const auto body = [](std::array<float, 3> hips, Vec3 offset, float spine, float chest, float head) {
    Keys k = hips_key(hips, offset);
    set(k, {rot("spine", spine, 0, 0), rot("chest", chest, 0, 0), rot("head", head, 0, 0)});
    return k;
  };
  Keys wind = body({0.02f, 0, 0}, {0, -0.01f, 0}, 0.08f, 0.06f, -0.05f);
  lay(wind, aimed_arm(kRightArm, {0.03f, 0.26f, -0.2f}, Vec3{1, -0.3f, -0.2f}, {0, 0.92f, 0.38f}, {-1, 0, 0}));
  // An in-between pose that brings the hand forward early, from z -0.2 to -0.42, while it drops
  // only from y 0.26 to 0.05. The larger part of the fall, down to -0.44, is left to the last 0.2
  // s.
  Keys swing = body({-0.05f, 0, 0}, {0, -0.04f, 0.02f}, -0.08f, -0.04f, 0.04f);
  lay(swing, aimed_arm(kRightArm, {0, 0.05f, -0.42f}, Vec3{1, -0.3f, 0.2f}, {0, 0.3f, -0.95f}, {-1, 0, 0}));
  Keys strike = body({-0.14f, 0, 0}, {0, -0.09f, 0.05f}, -0.26f, -0.16f, 0.14f);
  lay(strike, aimed_arm(kRightArm, {-0.02f, -0.44f, -0.45f}, Vec3{1, -0.2f, 0.5f}, {0, -0.6f, -0.8f}, {-1, 0, 0}));
  // The first and last keys are both empty, so the loop closes on the same pose. After the blow
  // the clip returns to the stance at 1.45 s, and the key at 1.65 s lifts the hand by 4 cm, from y
  // -0.42 to -0.38, before it settles.
  def.keys = {key(0.0f, kSpline, {}),
              key(0.75f, kSmooth, std::move(wind)),
              key(0.92f, kIn, std::move(swing)),
              key(1.12f, kSmooth, std::move(strike)),
              key(1.45f, kOut, {}),
              key(1.65f, kSmooth,
                  aimed_arm(kRightArm, {0, -0.38f, -0.4f}, Vec3{1, -0.2f, 0.5f}, {0, -0.4f, -0.9f}, {-1, 0, 0})),
              key(2.0f, kSmooth, {})};
  return def;
}

ClipDef chop_rest_clip() {
  // Shares its base with the chopping clip and begins and ends on it, so the two can follow each
  // other without a jump in pose.
  ClipDef def = prop_def("chopRest", 4.0f, 0, chop_stance());
  def.keys = {key(0.0f, kSpline, {}), key(1.0f, kSmooth, chop_rest_pose({0.05f, 0.3f, 0})),
              key(2.8f, kSmooth, chop_rest_pose({0.02f, -0.25f, 0})), key(4.0f, kSmooth, {})};
  return def;
}

ClipDef stick_clip(std::string_view name, float length, int strikes) {
  ClipDef def = prop_def(std::string(name), length, 1, stick_stance());
  // Each strike gets an equal share of the clip. For 1.8 s and 2 strikes the period is 0.9 s: the
  // first strike has its keys at 0.324, 0.54 and 0.81 s, the second at 1.224, 1.44 and 1.71 s.
  const float period = length / static_cast<float>(strikes);
  def.keys = {key(0.0f, kSpline, {})};
  for (int i = 0; i < strikes; ++i) {
    const float m = static_cast<float>(i) * period;
    // Counting from zero makes the first strike a high one. With three strikes the order is high,
    // low, high, and the loop then starts high again.
    const bool even = i % 2 == 0;
    const float wind_y = even ? 0.18f : 0.02f;
    const float strike_y = even ? -0.05f : -0.2f;
    const float aim_y = even ? 0.1f : -0.3f;
    Keys wind = {rot("chest", -0.02f, 0.1f, 0), rot("spine", -0.04f, 0.05f, 0)};
    lay(wind, stick_arm({0.28f, wind_y, -0.2f}, {1, -0.3f, 0.2f}, {0.5f, 0.6f, -0.6f}));
    // The chest yaw goes from 0.1 in the wind-up to -0.28 here, so the trunk turns through the
    // blow along with the arm.
    Keys strike = hips_key({-0.07f, 0.15f, 0}, {0, -0.07f, -0.04f});
    set(strike, {rot("chest", -0.06f, -0.28f, 0), rot("spine", -0.1f, -0.15f, 0)});
    lay(strike, stick_arm({-0.12f, strike_y, -0.42f}, {1, -0.3f, 0.3f}, {-0.6f, aim_y, -0.8f}));
    def.keys.push_back(key(m + 0.36f * period, kSmooth, std::move(wind)));
    def.keys.push_back(key(m + 0.6f * period, kIn, std::move(strike)));
    // Back in the stance for the last tenth of the period, so every strike starts from the same
    // pose whatever the height of the one before.
    def.keys.push_back(key(m + 0.9f * period, kOut, {}));
  }
  // The last strike ends a tenth of a period early; this key holds the stance up to the exact clip
  // length.
  def.keys.push_back(key(length, kSmooth, {}));
  return def;
}

ClipDef sticks_parry_clip() {
  ClipDef def = prop_def("sticksParry", 1.3f, 0, stick_stance());
  // The two parry poses differ by 2 cm in hand height, which keeps the arm drifting slightly
  // between 0.3 and 0.7 s.
  def.keys = {key(0.0f, kSpline, {}), key(0.3f, kOut, parry_pose(0.25f)), key(0.7f, kSmooth, parry_pose(0.27f)),
              key(1.3f, kSmooth, {})};
  return def;
}

ClipDef lead_clip() {
  ClipDef def = clip::catalogue_def("lead", 2.4f, 1);
  def.mask = std::vector<clip::MaskEntry>{{"shoulderR", 1.0f}, {"elbowR", 1.0f}, {"handR", 1.0f}, {"chest", 0.2f}};
  def.base = arm(kRightArm, {0.24f, -0.2f, -0.3f}, Vec3{1, -0.4f, 0.3f});
  set(def.base, {rot("handR", 0.2f, 0, 0.4f)});
  // A slow sway: at 1.2 s the hand is 1 cm further out, 3 cm higher and 3 cm further forward than
  // in the base, then it returns.
  def.keys = {key(0.0f, kSpline, {}), key(1.2f, kSmooth, arm(kRightArm, {0.25f, -0.17f, -0.33f}, Vec3{1, -0.4f, 0.3f})),
              key(2.4f, kSmooth, {})};
  return def;
}

ClipDef kick_clip() {
  ClipDef def = clip::catalogue_def("kick", 0.8f, 0);
  // The mask names hips, trunk and arms but no leg bone, so the legs are left to what plays
  // underneath.
  def.mask = std::vector<clip::MaskEntry>{{"hips", 0.6f},      {"spine", 1.0f},  {"chest", 1.0f},
                                          {"shoulderL", 1.0f}, {"elbowL", 1.0f}, {"handL", 1.0f},
                                          {"shoulderR", 1.0f}, {"elbowR", 1.0f}, {"handR", 1.0f}};
  // The arms swing against each other: here the left hand is forward and the right one back, and
  // the thrown pose swaps them.
  Keys back = {rot("hips", 0.1f, 0.1f, 0), rot("spine", 0.12f, 0, 0), rot("chest", 0.06f, 0.1f, 0)};
  lay(back, arm(kLeftArm, {-0.3f, -0.2f, -0.15f}, Vec3{-1, -0.3f, 0.3f}));
  lay(back, arm(kRightArm, {0.2f, -0.35f, 0.15f}, Vec3{1, -0.3f, 0.3f}));
  Keys thrown = {rot("hips", -0.08f, -0.06f, 0), rot("spine", -0.1f, 0, 0), rot("chest", -0.06f, -0.12f, 0)};
  lay(thrown, arm(kLeftArm, {-0.25f, -0.3f, 0.1f}, Vec3{-1, -0.3f, 0.3f}));
  lay(thrown, arm(kRightArm, {0.18f, -0.3f, -0.2f}, Vec3{1, -0.3f, 0.3f}));
  def.keys = {key(0.0f, kSpline, {}), key(0.22f, kOut, std::move(back)), key(0.42f, kIn, std::move(thrown)),
              key(0.8f, kSmooth, {})};
  return def;
}

ClipDef beckon_clip() {
  ClipDef def = clip::catalogue_def("beckon", 1.8f, 0);
  def.mask = std::vector<clip::MaskEntry>{
      {"shoulderR", 1.0f}, {"elbowR", 1.0f}, {"handR", 1.0f}, {"chest", 0.4f}, {"head", 0.3f}};
  def.base = arm(kRightArm, {0.22f, 0.05f, -0.3f}, Vec3{1, -0.6f, 0.2f});
  set(def.base, {rot("handR", -0.3f, 0, 0)});
  // The hand pulled in with the wrist bent the other way, 0.5 against -0.3. Alternating it with
  // empty keys gives two pulls, at 0.4 and 1.2 s.
  const auto drawn = [] {
    Keys k = arm(kRightArm, {0.12f, 0, -0.18f}, Vec3{1, -0.6f, 0.2f});
    set(k, {rot("handR", 0.5f, 0, 0)});
    return k;
  };
  def.keys = {key(0.0f, kSpline, {}), key(0.4f, kSmooth, drawn()), key(0.8f, kSmooth, {}), key(1.2f, kSmooth, drawn()),
              key(1.8f, kSmooth, {})};
  return def;
}

std::vector<clip::ClipDef> clip_defs() {
  std::vector<ClipDef> list;
  // The order of the pushes below is the order in which the clips enter the set.
  list.reserve(9);
  list.push_back(tune_clip());
  list.push_back(chop_clip());
  list.push_back(chop_rest_clip());
  list.push_back(stick_clip("sticks", 1.8f, 2));
  list.push_back(stick_clip("sticksQuick", 1.6f, 3));
  list.push_back(sticks_parry_clip());
  list.push_back(lead_clip());
  list.push_back(kick_clip());
  list.push_back(beckon_clip());
  return list;
}

void catalogue(clip::ClipSet& set, std::span<const Bone> bones) {
  for (const ClipDef& def : clip_defs()) set.add_clip(bones, def);
  // Taken before anything is appended, so that a position in kActivities can be turned into an
  // index in the whole set.
  const std::size_t first = set.activity_set.activities.size();
  for (const ActivityRow& row : kActivities) {
    track::Activity activity;
    activity.name = std::string(row.name);
    if (!row.intro.empty()) activity.intro = set.clip_named(row.intro);
    if (!row.outro.empty()) activity.outro = set.clip_named(row.outro);
    // Variants keep the order of their rows in kChoices, because the table is scanned from the top
    // for each activity.
    for (const ChoiceRow& c : kChoices) {
      if (c.activity != row.name) continue;
      track::ActivityVariant v;
      v.clip = set.clip_named(c.clip);
      v.weight = c.weight;
      v.repeats = {1, 1};
      v.speed = {c.speed_min, c.speed_max};
      v.repeatable = c.repeatable ? 1 : 0;
      activity.variants.push_back(v);
    }
    activity.blend = row.blend;
    activity.hold = row.once ? 1 : 0;
    set.activity_set.activities.push_back(std::move(activity));
  }
  for (const LayerRow& row : kLayers) {
    // Finds the row's position in kActivities. The loop ends only on a match, so each layer row
    // must name an activity of that table. For "kick" it stops at 4, and the request stores first
    // + 4.
    std::size_t own = 0;
    while (kActivities[own].name != row.activity) ++own;
    set.layer_requests.push_back({std::string(row.name), set.name_index(row.layer), row.fade_in, row.fade_out,
                                  static_cast<std::uint16_t>(first + own)});
  }
}

}  // namespace ov_anim::life_clips
