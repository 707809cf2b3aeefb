/*
 * Builds clip definitions out of small key poses and enters them into a ClipSet, together with the
 * activities and layer requests that play them. Pose helpers return sets of bone keys that are
 * laid over one another, and each clip builder picks a base pose and then lists timed keys for it.
 * clip_defs() gathers the definitions, and catalogue() adds them after the life and trade
 * catalogues, then turns the table rows into activities by looking clips up by name. Clips must
 * therefore be in the set before an activity refers to them, and layer rows are tied to their
 * activities by position.
 */
#include "ov_anim/people_clips.hpp"

#include "ov_anim/internal/key_notation.hpp"
#include "ov_anim/life_clips.hpp"
#include "ov_anim/poses.hpp"
#include "ov_anim/trade_clips.hpp"
#include "ov_base/math.hpp"

#include <cmath>
#include <string>
#include <utility>

namespace ov_anim::people_clips {

namespace {

using clip::ClipDef;
using clip::ClipKey;
using namespace ov_anim::internal;

// A quarter turn, the step between the keys of spin_clip(). Its eight steps make two full turns,
// so the turning hand ends where it began.
constexpr float kHalfPi32 = static_cast<float>(ov_base::kPi / 2.0);
// A sixth of a turn, the step between the keys of cook_clip(). Its six steps close exactly one
// circle.
constexpr float kThirdPi32 = static_cast<float>(ov_base::kPi / 3.0);
constexpr float kTwoPi32 = static_cast<float>(ov_base::kTwoPi);

// The standard elbow poles of the hearth, handwork, prayer and rain clips.
constexpr Vec3 kRightPole{1.0f, -0.4f, 0.3f};
constexpr Vec3 kLeftPole{-1.0f, -0.4f, 0.3f};

clip::BoneKey pitch(std::string_view bone, float x) { return rot(bone, x, 0, 0); }
clip::BoneKey turn(std::string_view bone, Rot r) { return rot(bone, r[0], r[1], r[2]); }
// join() takes whole poses, so a lone bone key is wrapped into a pose of one key before it can
// stand beside an arm pose.
Keys one(clip::BoneKey k) { return {std::move(k)}; }
// The poses joined in order, each laid over the ones before.
Keys join(std::initializer_list<Keys> parts) {
  // An empty list gives an empty pose. The order of the parts matters where two of them key the
  // same bone, since the later one lies on top. Callers here list hand rotations after the arm
  // targets; keep that order when adding parts.
  Keys k;
  for (const Keys& p : parts) lay(k, p);
  return k;
}
// The pole is passed on to arm() as it comes, so std::nullopt means that the pose states a target
// and leaves the pole to arm().
Keys right(Vec3 target, std::optional<Vec3> pole) { return arm(kRightArm, target, pole); }
Keys left(Vec3 target, std::optional<Vec3> pole) { return arm(kLeftArm, target, pole); }
// The right hand aimed down along `forward`, its side to the figure's left.
Keys aimed_right(Vec3 target, Vec3 pole, Vec3 forward) {
  return aimed_arm(kRightArm, target, pole, forward, {-1, 0, 0});
}

// Each definition in clip_defs() starts here, directly or through prop_def(), so a default for the
// whole list belongs in this function. Keys, mask and vector are filled in by the builders
// afterwards.
ClipDef people_def(std::string name, float length, std::uint8_t looping, Keys base) {
  ClipDef def = clip::catalogue_def(std::move(name), length, looping);
  def.base = std::move(base);
  return def;
}
ClipDef prop_def(std::string name, float length, std::uint8_t looping, Keys base) {
  ClipDef def = people_def(std::move(name), length, looping, std::move(base));
  def.prop = "propR";
  return def;
}

std::vector<clip::MaskEntry> mask(std::initializer_list<clip::MaskEntry> entries) { return entries; }

// A choice as the tables write it: one length a pick.
track::ActivityVariant choice(std::uint16_t clip, float weight, float speed_min, float speed_max, bool repeatable) {
  // Both ends of the repeat range are one, so a pick does not vary in repeats, while its speed
  // keeps a range.
  track::ActivityVariant v;
  v.clip = clip;
  v.weight = weight;
  v.repeats = {1, 1};
  v.speed = {speed_min, speed_max};
  v.repeatable = repeatable ? 1 : 0;
  return v;
}

// The intro and outro are resolved to clip indices at once, by name, so both clips have to be in
// the set before this runs. The choices carry indices too and were resolved by the caller.
track::Activity framed(const clip::ClipSet& set, std::string_view name, float blend,
                       std::vector<track::ActivityVariant> choices, std::string_view intro, std::string_view outro) {
  track::Activity a;
  a.name = std::string(name);
  a.intro = set.clip_named(intro);
  a.outro = set.clip_named(outro);
  a.variants = std::move(choices);
  a.blend = blend;
  return a;
}

}  // namespace

// ---- Guard, drink and fiddle ----

Keys guard_stance_pose() {
  // Neck and head are keyed with zero angles rather than left out, so the base pose names them
  // although they are at rest. guard_stand_clip() and guard_look_clip() share this pose as their
  // base.
  Keys k = {offset_key("hips", {0, -0.004f, 0}), pitch("spine", 0.02f), pitch("chest", 0.03f), rot("neck", 0, 0, 0),
            rot("head", 0, 0, 0)};
  lay(k, right({0.1f, -0.26f, -0.13f}, Vec3{1, -0.2f, 0.4f}));
  lay(k, left({-0.05f, -0.5f, -0.02f}, std::nullopt));
  set(k, {rot("handL", 0, 0, -0.08f)});
  return k;
}

// The common base of the mug, sip and toast clips. All three open and close on an empty key over
// it, so a change made here moves the start and end of each of them together.
Keys drink_seat_pose() {
  Keys k = seated_pose();
  lay(k, right({0.02f, -0.3f, -0.36f}, Vec3{1, -0.2f, 0.5f}));
  lay(k, left({-0.06f, -0.33f, -0.33f}, Vec3{-1, 0, 0.5f}));
  set(k, {rot("handL", 0.2f, 0, -0.3f), rot("handR", 0.3f, 0, 0.3f)});
  return k;
}

// The first three numbers are the chest, neck and head pitches, t is the right hand's target and y
// is the height of the elbow pole. sip_clip() lowers y from -0.6 to -0.7 as the hand comes up.
Keys sip_pose(float c, float n, float h, Vec3 t, float y) {
  return join({{pitch("chest", c), pitch("neck", n), pitch("head", h)}, right(t, Vec3{1, y, 0.2f})});
}

Keys toast_pose(float h, Vec3 t) {
  return join({{pitch("spine", -0.04f), pitch("chest", 0.02f), pitch("head", h)}, right(t, Vec3{1, -0.6f, 0.2f})});
}

// The chest, head and hip values here are repeated as constants in fiddle_clip(), which swings
// around them. Change both places together, or the strokes will drift away from the base pose.
Keys fiddle_base_pose() {
  Keys k = {offset_key("hips", {0, -0.012f, 0}), rot("spine", -0.02f, 0.06f, 0), rot("chest", -0.03f, 0.12f, 0),
            rot("neck", 0.06f, -0.05f, 0.12f), rot("head", 0.1f, 0.1f, 0.25f)};
  lay(k, left({-0.02f, -0.07f, -0.38f}, Vec3{-1, -0.6f, 0.2f}));
  set(k, {rot("handL", 0.2f, 0.3f, 0.6f)});
  lay(k, right({0.14f, -0.14f, -0.27f}, Vec3{1, -0.4f, 0.4f}));
  return k;
}

ClipDef guard_stand_clip() {
  ClipDef def = prop_def("guardStand", 7.0f, 1, guard_stance_pose());
  Keys shifted = hips_key({0, 0, 0.03f}, {0.012f, -0.008f, 0});
  set(shifted, {rot("spine", 0.02f, 0, -0.015f)});
  // The weight shift is reached at 2.2 s and keyed again at 4.6 s with a head turn added, so the
  // hips stay put while the head moves.
  def.keys = {key(0.0f, kSpline, {}), key(2.2f, kSmooth, shifted),
              key(4.6f, kSmooth, with(shifted, {rot("head", 0, 0.05f, 0)})), key(7.0f, kSmooth, {})};
  return def;
}

ClipDef guard_look_clip() {
  ClipDef def = prop_def("guardLook", 5.0f, 0, guard_stance_pose());
  def.keys = {
      key(0.0f, kSpline, {}),
      key(1.2f, kSmooth, {rot("chest", 0.03f, 0.12f, 0), rot("neck", 0, 0.25f, 0), rot("head", 0.02f, 0.4f, 0)}),
      key(2.6f, kSmooth, {rot("chest", 0.03f, -0.1f, 0), rot("neck", 0, -0.22f, 0), rot("head", 0.02f, -0.38f, 0)}),
      key(5.0f, kSmooth, {})};
  return def;
}

ClipDef threaten_clip() {
  Keys base = hips_key({-0.04f, 0.1f, 0}, {0, -0.05f, 0.02f});
  set(base, {rot("spine", -0.06f, 0.05f, 0), rot("chest", -0.04f, 0.08f, 0), rot("neck", 0.02f, -0.1f, 0),
             rot("head", 0.02f, -0.1f, 0)});
  lay(base, right({0.06f, -0.12f, -0.32f}, kRightPole));
  ClipDef def = prop_def("threaten", 2.6f, 1, std::move(base));
  def.vector = Vec3{0, 0, 0.3f};
  Keys sway = hips_key({-0.04f, 0.12f, 0}, {0, -0.06f, 0.02f});
  set(sway, {rot("head", 0, -0.05f, 0.05f)});
  // The thrust takes 0.55 s and carries the right hand from z -0.32 to -0.42. The empty key at 0.9
  // s ends it in a shorter 0.35 s, and the slower sway fills the rest of the loop.
  def.keys = {key(0.0f, kSpline, {}),
              key(0.55f, kIn,
                  join({{rot("spine", -0.12f, 0.05f, 0), rot("chest", -0.08f, 0.06f, 0)},
                        right({0.05f, -0.08f, -0.42f}, kRightPole)})),
              key(0.9f, kOut, {}), key(1.7f, kSmooth, std::move(sway)), key(2.6f, kSmooth, {})};
  return def;
}

ClipDef sit_mug_clip() {
  ClipDef def = prop_def("sitMug", 6.0f, 1, drink_seat_pose());
  def.keys = {
      key(0.0f, kSpline, {}),
      key(2.4f, kSmooth, {rot("spine", -0.1f, 0.06f, 0), rot("chest", -0.07f, 0.08f, 0), rot("head", 0.05f, 0.18f, 0)}),
      key(4.2f, kSmooth, {rot("spine", -0.06f, -0.04f, 0), rot("head", 0, -0.15f, 0.04f)}), key(6.0f, kSmooth, {})};
  return def;
}

ClipDef sip_clip() {
  ClipDef def = prop_def("sip", 3.2f, 0, drink_seat_pose());
  // Between 1.1 s and 2.0 s the hand rises by only 0.02 while the head tips from 0.22 to 0.28.
  // These two close poses make the long drink; the quick moves lie before and after them.
  def.keys = {key(0.0f, kSpline, {}),
              key(0.7f, kSmooth, sip_pose(-0.02f, 0, 0.05f, {-0.08f, 0.08f, -0.16f}, -0.6f)),
              key(1.1f, kSmooth, sip_pose(0.04f, 0.1f, 0.22f, {-0.1f, 0.13f, -0.14f}, -0.7f)),
              key(2.0f, clip::Ease::Linear, sip_pose(0.06f, 0.12f, 0.28f, {-0.1f, 0.15f, -0.13f}, -0.7f)),
              key(2.5f, kSmooth,
                  join({one(rot("head", 0.02f, 0.05f, 0)), right({-0.04f, -0.12f, -0.3f}, Vec3{1, -0.4f, 0.4f})})),
              key(3.2f, kSmooth, {})};
  return def;
}

ClipDef toast_clip() {
  ClipDef def = prop_def("toast", 2.6f, 0, drink_seat_pose());
  def.keys = {key(0.0f, kSpline, {}),
              key(0.6f, kOut, toast_pose(0.1f, {0, 0.18f, -0.36f})),
              key(1.0f, kSmooth, toast_pose(0.12f, {0, 0.16f, -0.38f})),
              key(1.5f, kSmooth,
                  join({{pitch("spine", 0.06f), pitch("chest", 0.06f), rot("head", 0.18f, 0.05f, 0)},
                        right({0.02f, -0.22f, -0.34f}, Vec3{1, -0.4f, 0.4f})})),
              key(1.8f, kSmooth, {pitch("spine", -0.1f), pitch("chest", -0.06f), rot("head", 0, 0.05f, 0)}),
              key(2.6f, kSmooth, {})};
  return def;
}

ClipDef fiddle_clip(std::string_view name, float s, int n, float b) {
  // s is the time of one bow stroke, n the number of strokes and b the strength of the body sway.
  // With s = 0.42 and n = 8 the loop lasts 3.36 s.
  const float length = s * static_cast<float>(n);
  ClipDef def = prop_def(std::string(name), length, 1, fiddle_base_pose());
  // Room for one key a stroke, plus the opening and closing keys.
  def.keys.reserve(static_cast<std::size_t>(n) + 2);
  def.keys.push_back(key(0.0f, kSpline, {}));
  for (int i = 0; i < n; ++i) {
    // One sine wave spans the whole clip, however many strokes it has. With n = 8, stroke 2 gives
    // g = 1 and stroke 6 gives g = -1. n divides here, but with n = 0 the loop body never runs.
    const float g = sin_f32(kTwoPi32 * static_cast<float>(i) / static_cast<float>(n));
    const float bg = b * g;
    // The sway in bg changes sides, while the dip of the hips and the head pitch follow the
    // absolute value and so come twice a loop. With b = 1, strokes 2 and 6 both drop the hips to
    // -0.02 but shift them to opposite sides.
    const float ag = std::fabs(g);
    Keys k = hips_key({0, 0.03f * bg, 0.02f * bg}, {0.015f * bg, -0.012f - 0.008f * ag, 0});
    set(k, {rot("chest", -0.03f, 0.12f + 0.04f * bg, 0.02f * bg),
            rot("head", 0.1f + 0.03f * ag, 0.1f, 0.25f + 0.04f * bg)});
    // Even strokes end at one bow position and odd strokes at the other. An even n keeps the
    // alternation going across the loop seam, as with the 8, 12 and 6 strokes that clip_defs()
    // asks for.
    const Vec3 bow = i % 2 == 0 ? Vec3{-0.08f, -0.08f, -0.31f} : Vec3{0.17f, -0.16f, -0.25f};
    lay(k, right(bow, Vec3{1, -0.4f, 0.4f}));
    set(k, {rot("handL", i % 3 == 0 ? 0.28f : 0.2f, 0.3f, 0.6f)});
    // Placing the key at 0.92 of the stroke keeps the last one ahead of the closing key. With s =
    // 0.42 and n = 8 it falls at 3.3264 s, before 3.36 s; a full 1.0 would put two keys at the
    // same time.
    def.keys.push_back(key((static_cast<float>(i) + 0.92f) * s, kSmooth, std::move(k)));
  }
  def.keys.push_back(key(length, kSmooth, {}));
  return def;
}

// ---- Mending, bench work, pottery, weeding ----

Keys mend_hands_pose(float a, float b) {
  // a moves the right hand and b the left, each in the direction of the other: a = 0.07 takes the
  // right target from x -0.12 to -0.05, and b = 0.05 takes the left from 0.12 to 0.07.
  return join({right({-0.12f + a, -0.36f, -0.32f}, Vec3{1, -0.2f, 0.5f}),
               left({0.12f - b, -0.37f, -0.31f}, Vec3{-1, -0.2f, 0.5f}),
               {rot("handR", 0.4f, 0, 0.6f), rot("handL", 0.4f, 0, -0.6f)}});
}

// The hips and chest here equal those of saw_stroke_pose(0), so laying that stroke over this
// stance changes neither. Keep the two in step.
Keys saw_stance_pose() {
  Keys k = hips_key({-0.4f, 0.12f, 0}, {0, -0.14f, 0.12f});
  set(k, {pitch("spine", -0.4f), rot("chest", -0.2f, 0.12f, 0), pitch("neck", 0.05f), rot("head", 0.25f, -0.05f, 0)});
  lay(k, left({-0.12f, -0.6f, -0.4f}, Vec3{-1, -0.2f, 0.4f}));
  set(k, {rot("handL", 0.3f, 0, -0.2f)});
  return k;
}

Keys saw_stroke_pose(float x) {
  // x is the progress of the stroke, 0 drawn back and 1 pushed out. The hand goes from {0.1,
  // -0.42, -0.08} to {0.07, -0.62, -0.48}, while the aim stays fixed so that the tool keeps its
  // angle and the hips and chest follow a little.
  Keys k = aimed_right({0.1f - 0.03f * x, -0.42f - 0.2f * x, -0.08f - 0.4f * x}, {1, -0.3f, 0.3f}, {0, -0.62f, -0.78f});
  set(k, {rot("chest", -0.2f - 0.05f * x, 0.12f - 0.08f * x, 0)});
  lay(k, hips_key({-0.4f - 0.04f * x, 0.12f, 0}, {0, -0.14f - 0.01f * x, 0.12f - 0.05f * x}));
  return k;
}

Keys saw_look_pose(Rot h) {
  Keys k = {pitch("spine", -0.16f), rot("chest", -0.06f, -0.12f, 0), turn("head", h)};
  lay(k, aimed_right({0.16f, -0.38f, -0.08f}, {1, -0.3f, 0.3f}, {0, -1, -0.1f}));
  return k;
}

Keys scrape_stroke_pose(float x) {
  // Here the aim changes with the stroke as well: from x = 0 to 1 the hand sinks from y -0.14 to
  // -0.44 and the forward direction flattens from y 0.35 to 0.05.
  Keys k = aimed_right({0.02f, -0.14f - 0.3f * x, -0.42f + 0.02f * x}, {1, -0.3f, 0.4f}, {0, 0.35f - 0.3f * x, -0.94f});
  set(k, {pitch("spine", -0.12f - 0.12f * x), pitch("chest", -0.08f - 0.06f * x)});
  lay(k, hips_key({-0.05f - 0.05f * x, 0, 0}, {0, -0.02f - 0.03f * x, 0.02f}));
  return k;
}

// Adds the neck and head for use as a base. The keys of scrape_clip() use the bare stroke instead
// and so say nothing about either bone.
Keys scrape_pose(float x) { return with({pitch("neck", 0.05f), pitch("head", 0.18f)}, scrape_stroke_pose(x)); }

Keys scrape_feel_pose(Rot h, Vec3 t) {
  Keys k = {turn("head", h)};
  lay(k, aimed_right({0.14f, -0.4f, -0.2f}, {1, -0.3f, 0.4f}, {0, -0.8f, -0.5f}));
  lay(k, left(t, Vec3{-1, -0.3f, 0.3f}));
  set(k, {rot("handL", 0.2f, 0, -0.4f)});
  return k;
}

Keys throw_seat_pose() {
  return with(seated_pose(),
              {pitch("spine", -0.22f), pitch("chest", -0.12f), pitch("neck", 0.15f), pitch("head", 0.3f)});
}

Keys throw_hands_pose(float a, float v) {
  // a is the lift of both hands, which share one height: a = 0 gives y -0.36 and a = 1 gives
  // -0.23. The head pitch eases from 0.3 to 0.22 on the way, and v turns the head about y. At a =
  // 0 the head pitch matches that of throw_seat_pose().
  return join(
      {right({-0.1f, 0.13f * a - 0.36f, -0.46f}, Vec3{1, -0.4f, 0.4f}),
       left({0.1f, 0.13f * a - 0.36f, -0.46f}, Vec3{-1, -0.4f, 0.4f}),
       {rot("handR", 0.3f, 0.2f, 0.9f), rot("handL", 0.3f, -0.2f, -0.9f), rot("head", 0.3f - 0.08f * a, v, 0)}});
}

Keys weed_crouch_pose() {
  Keys k = hips_key({-0.55f, 0, 0}, {0, -0.2f, 0.18f});
  set(k, {pitch("spine", -0.45f), pitch("chest", -0.25f), pitch("neck", 0.3f), pitch("head", 0.3f)});
  return k;
}

ClipDef mend_clip() {
  Keys base =
      with(seated_pose(), {pitch("spine", -0.18f), pitch("chest", -0.1f), pitch("neck", 0.15f), pitch("head", 0.25f)});
  ClipDef def = people_def("mend", 3.4f, 1, std::move(base));
  for (int k = 0; k <= 7; ++k) {
    // The first and last keys are held at the rest pose so that the loop closes. Without this test
    // k = 0 would count as an even step and k = 7 as an odd one, and the ends would differ.
    const bool end = k == 0 || k == 7;
    // Odd steps move the right hand and even steps the left, so the hands take turns: the right at
    // k = 1, 3 and 5, the left at 2, 4 and 6.
    const float a = !end && k % 2 == 1 ? 0.07f : 0.0f;
    const float b = !end && k % 2 == 0 ? 0.05f : 0.0f;
    def.keys.push_back(key(static_cast<float>(k) * 3.4f / 7.0f, k == 0 ? kSpline : kSmooth, mend_hands_pose(a, b)));
  }
  return def;
}

ClipDef saw_clip() {
  // Two strokes make one loop, with the hand drawn back at 0, 0.85 and 1.7 s. saw_look_clip() is
  // built on the same base, so work and pause begin and end in one pose.
  ClipDef def = prop_def("saw", 1.7f, 1, with(saw_stance_pose(), saw_stroke_pose(0)));
  def.keys = {key(0.0f, kSpline, {}), key(0.42f, kSmooth, saw_stroke_pose(1)), key(0.85f, kSmooth, saw_stroke_pose(0)),
              key(1.27f, kSmooth, saw_stroke_pose(1)), key(1.7f, kSmooth, {})};
  return def;
}

ClipDef saw_look_clip() {
  ClipDef def = prop_def("sawLook", 3.0f, 0, with(saw_stance_pose(), saw_stroke_pose(0)));
  def.keys = {key(0.0f, kSpline, {}), key(0.9f, kSmooth, saw_look_pose({0.25f, 0.2f, 0.1f})),
              key(2.0f, kSmooth, saw_look_pose({0.32f, -0.15f, -0.05f})), key(3.0f, kSmooth, {})};
  return def;
}

ClipDef scrape_clip() {
  ClipDef def = prop_def("scrape", 1.9f, 1, scrape_pose(0));
  def.vector = Vec3{-0.4f, 0, 0};
  // After the full stroke at 0.8 s the key at 1.05 s backs off to 0.92, which raises the hand from
  // y -0.44 to -0.416 before the longer return.
  def.keys = {key(0.0f, kSpline, {}), key(0.8f, kSmooth, scrape_stroke_pose(1)),
              key(1.05f, kOut, scrape_stroke_pose(0.92f)), key(1.9f, kSmooth, {})};
  return def;
}

ClipDef scrape_feel_clip() {
  // The base is a stroke stopped at 0.4, where the hand is at y -0.26, so this clip does not start
  // from the base of scrape_clip(), which stands at 0.
  ClipDef def = prop_def("scrapeFeel", 3.2f, 0, scrape_pose(0.4f));
  def.keys = {key(0.0f, kSpline, {}), key(1.0f, kSmooth, scrape_feel_pose({0.25f, 0.1f, 0}, {-0.02f, -0.3f, -0.42f})),
              key(2.2f, kSmooth, scrape_feel_pose({0.22f, -0.08f, 0}, {0.06f, -0.38f, -0.42f})),
              key(3.2f, kSmooth, {})};
  return def;
}

ClipDef throw_clip() {
  ClipDef def = people_def("throw", 3.6f, 1, with(throw_seat_pose(), throw_hands_pose(0, 0)));
  def.keys = {key(0.0f, kSpline, {}), key(2.4f, kSmooth, throw_hands_pose(1, 0.05f)),
              key(2.8f, kSmooth, throw_hands_pose(1.05f, -0.04f)), key(3.6f, kSmooth, {})};
  return def;
}

ClipDef weed_clip() {
  Keys base = join(
      {weed_crouch_pose(), left({0.05f, -0.5f, -0.2f}, std::nullopt), right({0.05f, -0.55f, -0.25f}, std::nullopt)});
  ClipDef def = people_def("weed", 2.4f, 1, std::move(base));
  // The left hand is keyed only at 0.5 s, while the right reaches down, pulls up by 0.8 s and
  // swings out to x 0.35 by 1.2 s. The chest and spine turn with that last move.
  def.keys = {key(0.0f, kSpline, {}),
              key(0.5f, kSmooth,
                  join({right({0.08f, -0.6f, -0.36f}, Vec3{1, 0, 0.5f}), left({-0.02f, -0.58f, -0.3f}, std::nullopt)})),
              key(0.8f, kIn, join({one(pitch("spine", -0.4f)), right({0.1f, -0.4f, -0.28f}, Vec3{1, 0, 0.5f})})),
              key(1.2f, kOut,
                  join({{rot("spine", -0.42f, -0.1f, 0), rot("chest", -0.24f, -0.12f, 0)},
                        right({0.35f, -0.35f, -0.1f}, Vec3{1, 0, 0.3f})})),
              key(2.4f, kSmooth, {})};
  return def;
}

ClipDef weed_rest_clip() {
  ClipDef def = people_def("weedRest", 3.5f, 0, weed_crouch_pose());
  // Worked out once and laid over both middle keys, so the arms hold still between 1.0 s and 2.4 s
  // while the head turns from 0.2 to -0.25.
  const Keys hands_back = arm_pair_pose({0.02f, -0.38f, 0.12f}, Vec3{1, 0, -0.5f});
  Keys first = hips_key({0.04f, 0, 0}, {0, -0.01f, -0.02f});
  set(first, {pitch("spine", 0.12f), pitch("chest", 0.06f), rot("neck", 0, 0, 0), rot("head", 0.1f, 0.2f, 0)});
  lay(first, hands_back);
  Keys second = hips_key({0.04f, 0, 0}, {0, -0.01f, -0.02f});
  set(second, {pitch("spine", 0.1f), pitch("chest", 0.06f), rot("head", 0.05f, -0.25f, 0)});
  lay(second, hands_back);
  def.keys = {key(0.0f, kSpline, {}), key(1.0f, kSmooth, std::move(first)), key(2.4f, kSmooth, std::move(second)),
              key(3.5f, kSmooth, {})};
  return def;
}

// ---- Meals, cooking, the hearth, weaving and spinning ----

Keys table_seat() {
  // Shared base of eat_clip() and eat_bread_clip(). The hand rotations are set after both arms are
  // laid, so they have the last word.
  Keys k =
      with(seated_pose(), {pitch("spine", -0.12f), pitch("chest", -0.08f), pitch("neck", 0.1f), pitch("head", 0.12f)});
  lay(k, right({0, -0.3f, -0.37f}, Vec3{1.0f, -0.3f, 0.4f}));
  lay(k, left({-0.04f, -0.31f, -0.35f}, Vec3{-1.0f, -0.2f, 0.4f}));
  set(k, {rot("handR", 0.3f, 0, 0.2f), rot("handL", 0.2f, 0, -0.4f)});
  return k;
}

Keys hands_forward(float x, float y) {
  // One x serves both sides with its sign flipped, so the hands stay mirrored. In eat_bread_clip()
  // going from 0.03 to 0.1 moves them apart.
  return join({right({x, y, -0.33f}, kRightPole), left({-x, y, -0.33f}, kLeftPole)});
}

Keys bite_right(float s, float n, float h, Vec3 t) {
  return join({{pitch("spine", s), pitch("neck", n), pitch("head", h)},
               right(t, Vec3{1.0f, -0.7f, 0.2f}),
               one(rot("handR", 0.1f, -0.4f, 0.6f))});
}

Keys bite_left(float h, Vec3 t) {
  return join({one(pitch("head", h)), left(t, Vec3{-1.0f, -0.7f, 0.2f}), one(rot("handL", 0.1f, 0.4f, -0.6f))});
}

Keys cook_stance() {
  Keys k = stand_pose();
  lay(k, hips_key({-0.12f, 0, 0}, {0, -0.03f, 0.04f}));
  set(k, {pitch("spine", -0.16f), pitch("chest", -0.1f), pitch("neck", 0.12f), pitch("head", 0.2f)});
  lay(k, left({-0.06f, -0.42f, -0.22f}, Vec3{-1.0f, -0.2f, 0.4f}));
  return k;
}

Keys stir_pose(float p) {
  // The right hand runs on a level circle of radius 0.07 around x 0.02, z -0.43. p = 0 gives x
  // 0.09 and z -0.43, the point from which the cook clips start.
  const ov_base::SinCos sc = ov_base::sin_cos(static_cast<double>(p));
  const auto s = static_cast<float>(sc.sin);
  const auto c = static_cast<float>(sc.cos);
  return join({right({0.02f + 0.07f * c, -0.38f, -0.43f + 0.07f * s}, Vec3{1.0f, -0.3f, 0.4f}),
               one(rot("handR", 0.2f, 0, 0.3f))});
}

Keys taste_pose(float n, Rot r, Vec3 t) {
  Keys k = hips_key({-0.04f, 0, 0}, {0, -0.01f, 0.01f});
  set(k, {pitch("spine", -0.06f), pitch("chest", -0.03f), pitch("neck", n), turn("head", r)});
  lay(k, right(t, Vec3{1.0f, -0.7f, 0.2f}));
  return k;
}

Keys warm_hands_pose(Vec3 a, Vec3 b) {
  return join({right(a, Vec3{1.0f, -0.6f, 0.2f}),
               left(b, Vec3{-1.0f, -0.6f, 0.2f}),
               {rot("handR", 0, 0, 0.6f), rot("handL", 0, 0, -0.6f)}});
}

Keys weave_arms(Vec3 a, Vec3 b, float y) {
  return join({right(a, Vec3{1.0f, y, 0.2f}), left(b, Vec3{-1.0f, y, 0.2f})});
}

Keys spin_pose(float a, float b) {
  // a drives the right hand round an upright circle of radius 0.12 at x 0.28, while b draws the
  // left hand out and back: b = 1 takes it from {-0.12, -0.2, -0.42} to {-0.34, -0.2, -0.12}. The
  // chest and head turn with b.
  const ov_base::SinCos sc = ov_base::sin_cos(static_cast<double>(a));
  const auto s = static_cast<float>(sc.sin);
  const auto c = static_cast<float>(sc.cos);
  return join({{rot("chest", -0.02f, -0.06f - 0.08f * b, 0), rot("head", 0.08f, -0.12f - 0.2f * b, 0)},
               right({0.28f, -0.24f + 0.12f * s, -0.36f + 0.12f * c}, Vec3{1.0f, -0.3f, 0.2f}),
               left({-0.12f - 0.22f * b, -0.2f, -0.42f + 0.3f * b}, Vec3{-1.0f, -0.4f, 0.2f})});
}

ClipDef eat_clip() {
  ClipDef def = people_def("eat", 3.1f, 1, table_seat());
  def.keys = {key(0.0f, kSpline, {}),
              key(0.5f, kSmooth, join({one(pitch("head", 0.2f)), right({0, -0.36f, -0.42f}, Vec3{1.0f, -0.3f, 0.4f})})),
              key(1.15f, kSmooth, bite_right(-0.16f, 0.14f, 0.05f, {-0.09f, 0.08f, -0.18f})),
              key(1.5f, kSmooth, bite_right(-0.15f, 0.12f, 0.02f, {-0.08f, 0.06f, -0.19f})),
              key(2.2f, kSmooth, right({0.02f, -0.29f, -0.36f}, Vec3{1.0f, -0.3f, 0.4f})),
              key(3.1f, kSmooth, {})};
  return def;
}

ClipDef eat_bread_clip() {
  ClipDef def = people_def("eatBread", 4.4f, 0, table_seat());
  // Both hands come together by 0.6 s and part by 0.9 s; from there the bite is keyed for the left
  // hand alone.
  def.keys = {key(0.0f, kSpline, {}),
              key(0.6f, kSmooth, hands_forward(0.03f, -0.24f)),
              key(0.9f, kOut, hands_forward(0.1f, -0.25f)),
              key(1.6f, kSmooth, bite_left(0.02f, {0.07f, 0.07f, -0.18f})),
              key(2.1f, kSmooth, bite_left(0, {0.06f, 0.06f, -0.19f})),
              key(3.0f, kSmooth, {rot("head", 0.04f, 0.3f, 0), rot("neck", 0.08f, 0.1f, 0)}),
              key(4.4f, kSmooth, {})};
  return def;
}

ClipDef cook_clip() {
  ClipDef def = people_def("cook", 2.4f, 1, with(cook_stance(), stir_pose(0)));
  // Seven keys, 0.4 s and a sixth of a turn apart, reach a full circle at 2.4 s, the clip's
  // length. The easing is linear so that the stirring does not slow down at each key. A new length
  // or step count has to keep both products matching.
  for (int k = 0; k <= 6; ++k) {
    const auto kf = static_cast<float>(k);
    def.keys.push_back(key(0.4f * kf, clip::Ease::Linear, stir_pose(kf * kThirdPi32)));
  }
  return def;
}

ClipDef cook_taste_clip() {
  ClipDef def = people_def("cookTaste", 3.6f, 0, with(cook_stance(), stir_pose(0)));
  // The hand returns to stir_pose(0) at 2.6 s, a second before the end, so the clip closes on the
  // pose from which the stirring loop starts.
  def.keys = {key(0.0f, kSpline, {}), key(0.9f, kSmooth, taste_pose(0.05f, {0.02f, 0, 0}, {-0.08f, 0.06f, -0.2f})),
              key(1.6f, kSmooth, taste_pose(0.06f, {0.05f, 0.05f, 0}, {-0.08f, 0.08f, -0.19f})),
              key(2.6f, kSmooth, stir_pose(0)), key(3.6f, kSmooth, {})};
  return def;
}

ClipDef warm_hands_clip() {
  Keys base = with(stand_pose(), {pitch("spine", -0.05f), pitch("chest", -0.04f), pitch("head", 0.08f)});
  lay(base, right({0.1f, -0.24f, -0.4f}, Vec3{1.0f, -0.4f, 0.2f}));
  lay(base, left({-0.1f, -0.24f, -0.4f}, Vec3{-1.0f, -0.4f, 0.2f}));
  set(base, {rot("handR", -0.6f, 0, 0.3f), rot("handL", -0.6f, 0, -0.3f)});
  ClipDef def = people_def("warmHands", 6.0f, 1, std::move(base));
  Keys shift = hips_key({0, 0, 0.03f}, {0.015f, -0.01f, 0});
  set(shift, {rot("head", 0.1f, 0.1f, 0)});
  // Used at 2.8 s and again at 3.4 s, with the opposite pose between them. As one hand goes up the
  // other goes down: the right at y -0.25 meets the left at -0.28, and then the two swap heights.
  const Keys rub_a = warm_hands_pose({0.02f, -0.25f, -0.31f}, {-0.04f, -0.28f, -0.3f});
  def.keys = {key(0.0f, kSpline, {}),
              key(1.8f, kSmooth, std::move(shift)),
              key(2.5f, kSmooth, warm_hands_pose({0.03f, -0.27f, -0.3f}, {-0.03f, -0.27f, -0.3f})),
              key(2.8f, kSmooth, rub_a),
              key(3.1f, kSmooth, warm_hands_pose({0.04f, -0.28f, -0.3f}, {-0.02f, -0.25f, -0.31f})),
              key(3.4f, kSmooth, rub_a),
              key(4.2f, kSmooth, {}),
              key(6.0f, kSmooth, {})};
  return def;
}

ClipDef weave_clip() {
  Keys base = with(stand_pose(), {pitch("spine", -0.03f), pitch("head", 0.1f)});
  lay(base, weave_arms({0.24f, -0.16f, -0.38f}, {-0.12f, -0.2f, -0.4f}, -0.5f));
  ClipDef def = people_def("weave", 3.6f, 1, std::move(base));
  // The beat is the short step from 2.0 s to 2.4 s, in which both hands drop together from y 0 to
  // -0.26. The earlier keys carry the hands from side to side with the chest turned.
  def.keys = {
      key(0.0f, kSpline, {}),
      key(0.9f, kSmooth,
          join({{rot("chest", -0.02f, 0.1f, 0), rot("head", 0.1f, 0.12f, 0)},
                weave_arms({-0.05f, -0.16f, -0.42f}, {-0.26f, -0.17f, -0.38f}, -0.5f)})),
      key(1.3f, kSmooth,
          join({{rot("chest", -0.02f, 0.12f, 0), rot("head", 0.1f, 0.15f, 0)},
                weave_arms({0.05f, -0.2f, -0.4f}, {-0.28f, -0.18f, -0.36f}, -0.5f)})),
      key(2.0f, kSmooth, weave_arms({0.16f, 0, -0.4f}, {-0.16f, 0, -0.4f}, -0.6f)),
      key(2.4f, kIn,
          join({one(pitch("spine", -0.06f)), weave_arms({0.16f, -0.26f, -0.33f}, {-0.16f, -0.26f, -0.33f}, -0.4f)})),
      key(3.6f, kSmooth, {})};
  return def;
}

ClipDef spin_clip() {
  ClipDef def = people_def("spin", 3.2f, 1, with(stand_pose(), spin_pose(0, 0)));
  // How far the thread is drawn at each of the nine keys: six steps out, 2.4 s in all, then two
  // steps back in 0.8 s. It begins and ends at zero so that the loop closes, and it needs one
  // entry for each key of the loop below.
  constexpr std::array<float, 9> kDraw = {0.0f,        1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f,
                                          5.0f / 6.0f, 1.0f,        0.5f,        0.0f};
  for (int k = 0; k <= 8; ++k) {
    const auto kf = static_cast<float>(k);
    def.keys.push_back(
        key(0.4f * kf, clip::Ease::Linear, spin_pose(kf * kHalfPi32, kDraw[static_cast<std::size_t>(k)])));
  }
  return def;
}

// ---- Cowering, preaching, praying, gestures and rain ----

Keys preach_arms(Rot r, Vec3 a, Vec3 b) {
  return join({{pitch("spine", 0.03f), pitch("chest", 0.04f), turn("head", r)},
               right(a, Vec3{1.0f, -0.3f, 0.3f}),
               left(b, Vec3{-1.0f, -0.3f, 0.3f}),
               {rot("handR", -0.8f, 0, 0.4f), rot("handL", -0.8f, 0, -0.4f)}});
}

Keys hug_arms(float x, float y, float z) {
  // The signs are the reverse of those in hands_forward(): a positive x gives the right hand -x
  // and the left hand +x. The poles point mostly downwards, and their x parts are mirrored.
  return join({right({-x, y, z}, Vec3{0.3f, -1.0f, 0.15f}), left({x, y, z}, Vec3{-0.3f, -1.0f, 0.15f})});
}

ClipDef cower_clip() {
  Keys base = hips_key({0.05f, 0, 0}, {0, -0.07f, 0.05f});
  set(base, {pitch("spine", 0.08f), pitch("chest", -0.1f), pitch("neck", -0.15f), pitch("head", 0.1f)});
  lay(base, right({-0.05f, -0.12f, -0.25f}, Vec3{1.0f, -0.8f, 0}));
  lay(base, left({0.05f, -0.1f, -0.26f}, Vec3{-1.0f, -0.8f, 0}));
  set(base, {rot("handR", -0.4f, 0, 0.3f), rot("handL", -0.4f, 0, -0.3f)});
  ClipDef def = people_def("cower", 1.6f, 1, std::move(base));
  def.keys = {key(0.0f, kSpline, {}),
              key(0.4f, kSmooth, {rot("chest", -0.12f, 0.03f, 0.01f), rot("head", 0.12f, 0.05f, 0)}),
              key(0.8f, kSmooth, {rot("chest", -0.09f, -0.02f, -0.01f), rot("head", 0.09f, -0.04f, 0)}),
              key(1.6f, kSmooth, {})};
  return def;
}

ClipDef shout_clip() {
  Keys base = {pitch("chest", 0.08f), pitch("neck", 0.12f), pitch("head", 0.15f)};
  lay(base, right({-0.12f, 0.08f, -0.2f}, Vec3{1.0f, -0.7f, 0.3f}));
  set(base, {rot("handR", 0, -0.6f, 0.3f)});
  ClipDef def = people_def("shout", 1.8f, 0, std::move(base));
  // The mask names the bones the clip acts on and how strongly. The right arm has full weight,
  // while the chest, neck and head are below one, so the body's own motion is not wholly replaced
  // there.
  def.mask =
      mask({{"shoulderR", 1.0f}, {"elbowR", 1.0f}, {"handR", 1.0f}, {"chest", 0.7f}, {"neck", 0.8f}, {"head", 0.8f}});
  def.keys = {key(0.0f, kSpline, {}), key(0.5f, kSmooth, {pitch("chest", 0.12f), pitch("head", 0.22f)}),
              key(1.2f, kSmooth, {}), key(1.8f, kSmooth, {})};
  return def;
}

ClipDef nod_clip() {
  ClipDef def = people_def("nod", 1.1f, 0, {});
  def.mask = mask({{"neck", 1.0f}, {"head", 1.0f}, {"chest", 0.3f}});
  def.keys = {key(0.0f, kSpline, {}), key(0.3f, kSmooth, {pitch("neck", -0.08f), pitch("head", -0.22f)}),
              key(0.6f, kSmooth, {pitch("head", 0.03f)}), key(1.1f, kSmooth, {})};
  return def;
}

ClipDef preach_clip() {
  Keys base = with(stand_pose(), {pitch("head", 0.12f)});
  lay(base, right({0.08f, -0.3f, -0.34f}, kRightPole));
  lay(base, left({-0.08f, -0.3f, -0.34f}, kLeftPole));
  set(base, {rot("handR", 0.4f, 0, 0.3f), rot("handL", 0.4f, 0, -0.3f)});
  ClipDef def = people_def("preach", 7.0f, 1, std::move(base));
  def.keys = {key(0.0f, kSpline, {}),
              key(1.5f, kSmooth, {rot("head", 0.18f, 0.04f, 0)}),
              key(2.6f, kSmooth, preach_arms({-0.08f, 0, 0}, {0.3f, 0.05f, -0.26f}, {-0.3f, 0.05f, -0.26f})),
              key(4.0f, kSmooth, preach_arms({-0.06f, 0.1f, 0}, {0.32f, 0.06f, -0.24f}, {-0.29f, 0.04f, -0.27f})),
              key(5.2f, kSmooth, {}),
              key(7.0f, kSmooth, {rot("head", 0.16f, -0.05f, 0)})};
  return def;
}

ClipDef pray_clip() {
  Keys base =
      with(seated_pose(), {pitch("spine", -0.1f), pitch("chest", -0.08f), pitch("neck", 0.2f), pitch("head", 0.25f)});
  lay(base, right({-0.02f, -0.25f, -0.26f}, Vec3{1.0f, -0.6f, 0.2f}));
  lay(base, left({0.02f, -0.25f, -0.26f}, Vec3{-1.0f, -0.6f, 0.2f}));
  set(base, {rot("handR", -0.3f, 0, 0.9f), rot("handL", -0.3f, 0, -0.9f)});
  ClipDef def = people_def("pray", 9.0f, 1, std::move(base));
  def.keys = {key(0.0f, kSpline, {}), key(3.5f, kSmooth, {pitch("neck", 0.24f), pitch("head", 0.3f)}),
              key(5.5f, kSmooth, {pitch("neck", 0.05f), rot("head", 0, 0.05f, 0)}),
              key(7.0f, kSmooth, {pitch("neck", 0.05f), rot("head", 0.02f, 0.05f, 0)}), key(9.0f, kSmooth, {})};
  return def;
}

ClipDef rain_hand_clip() {
  // Unlike kRightPole, this one points up and forward-side with y 0.4 and z -0.2. The base and the
  // middle key share it, so the small bob of the hand does not also swing the elbow.
  constexpr Vec3 kRaisedPole{1.0f, 0.4f, -0.2f};
  Keys base = {pitch("chest", -0.08f), pitch("neck", 0.14f), pitch("head", 0.22f)};
  lay(base, right({-0.1f, 0.36f, -0.12f}, kRaisedPole));
  set(base, {rot("handR", -0.2f, 0, 1.2f)});
  ClipDef def = people_def("rainHand", 1.6f, 1, std::move(base));
  def.mask =
      mask({{"shoulderR", 1.0f}, {"elbowR", 1.0f}, {"handR", 1.0f}, {"chest", 0.5f}, {"neck", 0.8f}, {"head", 0.8f}});
  def.keys = {key(0.0f, kSpline, {}), key(0.8f, kSmooth, right({-0.09f, 0.34f, -0.13f}, kRaisedPole)),
              key(1.6f, kSmooth, {})};
  return def;
}

ClipDef rain_hunch_clip() {
  Keys base = join({{pitch("chest", -0.14f), pitch("neck", 0.18f), pitch("head", 0.26f)},
                    hug_arms(0.13f, -0.12f, -0.13f),
                    {rot("handR", 0.3f, 0, 0.6f), rot("handL", 0.3f, 0, -0.6f)}});
  ClipDef def = people_def("rainHunch", 2.2f, 1, std::move(base));
  // Both arms are listed at full weight, since hug_arms() poses the two of them; rain_hand_clip()
  // lists the right arm alone.
  def.mask = mask({{"shoulderR", 1.0f},
                   {"elbowR", 1.0f},
                   {"handR", 1.0f},
                   {"shoulderL", 1.0f},
                   {"elbowL", 1.0f},
                   {"handL", 1.0f},
                   {"chest", 0.6f},
                   {"neck", 0.8f},
                   {"head", 0.8f}});
  def.keys = {key(0.0f, kSpline, {}),
              key(1.1f, kSmooth, join({one(pitch("chest", -0.16f)), hug_arms(0.12f, -0.1f, -0.14f)})),
              key(2.2f, kSmooth, {})};
  return def;
}

// ---- The catalogue ----

std::vector<clip::ClipDef> clip_defs() {
  // The room reserved fits the 32 definitions pushed below. The names have to match the ones the
  // activity tables and layer lists use, because catalogue() finds clips by name.
  std::vector<ClipDef> list;
  list.reserve(32);
  list.push_back(guard_stand_clip());
  list.push_back(guard_look_clip());
  list.push_back(threaten_clip());
  list.push_back(sit_mug_clip());
  list.push_back(sip_clip());
  list.push_back(toast_clip());
  list.push_back(fiddle_clip("fiddle", 0.42f, 8, 1.0f));
  list.push_back(fiddle_clip("fiddleQuick", 0.30f, 12, 1.4f));
  list.push_back(fiddle_clip("fiddleSlow", 0.70f, 6, 0.6f));
  list.push_back(mend_clip());
  list.push_back(saw_clip());
  list.push_back(saw_look_clip());
  list.push_back(scrape_clip());
  list.push_back(scrape_feel_clip());
  list.push_back(throw_clip());
  list.push_back(weed_clip());
  list.push_back(weed_rest_clip());
  list.push_back(cower_clip());
  list.push_back(shout_clip());
  list.push_back(nod_clip());
  list.push_back(eat_clip());
  list.push_back(eat_bread_clip());
  list.push_back(cook_clip());
  list.push_back(cook_taste_clip());
  list.push_back(warm_hands_clip());
  list.push_back(weave_clip());
  list.push_back(spin_clip());
  list.push_back(preach_clip());
  list.push_back(pray_clip());
  // The door push, a layer clip of the right arm and a little of the chest.
  ClipDef push = people_def("pushDoor", 1.2f, 0, right({0.1f, -0.2f, -0.45f}, Vec3{1, -0.4f, 0.2f}));
  set(push.base, {rot("handR", -1, 0, 0.3f)});
  push.mask = mask({{"shoulderR", 1.0f}, {"elbowR", 1.0f}, {"handR", 1.0f}, {"chest", 0.3f}});
  push.keys = {key(0.0f, kSpline, {}), key(0.4f, kSmooth, right({0.12f, -0.18f, -0.52f}, Vec3{1, -0.4f, 0.2f})),
               key(0.8f, kSmooth, right({0.16f, -0.2f, -0.4f}, Vec3{1, -0.4f, 0.2f})), key(1.2f, kSmooth, {})};
  list.push_back(std::move(push));
  list.push_back(rain_hand_clip());
  list.push_back(rain_hunch_clip());
  return list;
}

// clip_defs() defines neither sitDown nor standUp, so this relies on both being in the set
// already. The same goes for takeTool and leaveTool in tool_activity().
track::Activity seated_activity(const clip::ClipSet& set, std::string_view name, float blend,
                                std::vector<track::ActivityVariant> choices) {
  return framed(set, name, blend, std::move(choices), "sitDown", "standUp");
}

track::Activity tool_activity(const clip::ClipSet& set, std::string_view name, float blend,
                              std::vector<track::ActivityVariant> choices) {
  return framed(set, name, blend, std::move(choices), "takeTool", "leaveTool");
}

// The activity and its single clip share one name, so a gesture row has to be named exactly like
// its clip. Blend and hold are fixed here instead of coming from the row.
track::Activity gesture_activity(const clip::ClipSet& set, std::string_view name, float speed_min, float speed_max) {
  track::Activity a;
  a.name = std::string(name);
  a.variants.push_back(choice(set.clip_named(name), 1.0f, speed_min, speed_max, false));
  a.blend = 0.15f;
  a.hold = 1;
  return a;
}

void catalogue(clip::ClipSet& set, std::span<const Bone> bones, const Rig& rig) {
  // These two catalogues go first, and the clips of clip_defs() follow, because the activities
  // built further down look their clips up by name.
  life_clips::catalogue(set, bones);
  trade_clips::catalogue(set, bones);
  for (const ClipDef& def : clip_defs()) set.add_clip(bones, def);
  // The returned indices are dropped, so these calls stand for their effect on the clip list and
  // not for a result.
  for (const std::string_view twin : {"sitIdle", "idleLook", "idleShift"}) {
    clip::clip_index(rig, set.activity_set.clips, twin);
  }

  // Rows are built aside and appended together in table order, behind the activities already in
  // the set, so the indices of those do not shift.
  std::vector<track::Activity> body;
  body.reserve(kActivities.size());
  for (const ActivityRow& row : kActivities) {
    std::vector<track::ActivityVariant> choices;
    for (const ChoiceRow& c : kChoices) {
      // Choices belong to a row by name, and they keep their order from kChoices. A row that no
      // choice names gets an empty list of variants.
      if (c.activity != row.name) continue;
      track::ActivityVariant v = choice(set.clip_named(c.clip), c.weight, c.speed_min, c.speed_max, c.repeatable);
      // The mirror column works only as a switch: when it is filled, the alternative is looked up
      // through c.clip, not through the column's own text.
      if (!c.mirror.empty()) v.alternative = clip::clip_index(rig, set.activity_set.clips, c.clip);
      choices.push_back(v);
    }
    switch (row.kind) {
      case Kind::Seated:
        body.push_back(seated_activity(set, row.name, row.blend, std::move(choices)));
        break;
      case Kind::Tool:
        body.push_back(tool_activity(set, row.name, row.blend, std::move(choices)));
        break;
      case Kind::Plain:
      // Both kinds get no intro or outro here. A Gesture row in this table also takes its blend
      // from the row and leaves hold alone, unlike the activities made by gesture_activity().
      case Kind::Gesture: {
        track::Activity a;
        a.name = std::string(row.name);
        a.variants = std::move(choices);
        a.blend = row.blend;
        body.push_back(std::move(a));
        break;
      }
    }
  }
  // This refers to the vector itself, so it stays valid as the list grows. References to single
  // activities would not survive a push_back that reallocates.
  auto& activities = set.activity_set.activities;
  for (track::Activity& a : body) activities.push_back(std::move(a));

  // The layer acts, each remembered at the index it was appended at.
  std::array<std::uint16_t, kLayers.size()> layer_activity{};
  // Runs on through both loops below, gestures first and then rain. The two lists together must
  // not hold more entries than kLayers, or the writes would pass the end of layer_activity.
  std::size_t n = 0;
  for (const GestureRow& g : kGestures) {
    // The size before the append is the index the new activity will get, so it has to be read
    // before push_back. With 30 activities present and three gestures, the gestures get 30 to 32
    // and the first rain activity gets 33. The cast needs indices that fit in 16 bits.
    layer_activity[n++] = static_cast<std::uint16_t>(activities.size());
    activities.push_back(gesture_activity(set, g.name, g.speed_min, g.speed_max));
  }
  for (const std::string_view rain : kRain) {
    track::Activity a;
    a.name = std::string(rain);
    a.variants.push_back(choice(set.clip_named(rain), 1.0f, 0.9f, 1.1f, false));
    a.blend = 0.3f;
    layer_activity[n++] = static_cast<std::uint16_t>(activities.size());
    activities.push_back(std::move(a));
  }
  // Row i takes the activity in slot i, and no names are compared. kLayers must therefore list the
  // gestures in the order of kGestures and then the rain acts in the order of kRain; moving a row
  // in one table alone would make a layer play another act.
  for (std::size_t i = 0; i < kLayers.size(); ++i) {
    const LayerRow& row = kLayers[i];
    set.layer_requests.push_back(
        {std::string(row.name), set.name_index(row.layer), row.fade_in, row.fade_out, layer_activity[i]});
  }
}

}  // namespace ov_anim::people_clips
