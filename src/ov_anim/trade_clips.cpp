/*
 * Builds the keyframed clips for counters, keepers and yard work, and registers them together with
 * their activities. Small pose helpers return lists of bone keys; the clip functions combine them
 * with join, with and lay, pass a base pose to trade_def and list timed keys on top of it.
 * clip_defs gathers the clips, and catalogue adds them to the set before it looks them up by name
 * to fill the activities. The functions keep no state between calls, so order matters inside a
 * pose, where later parts lie over earlier ones, and inside catalogue.
 */
#include "ov_anim/trade_clips.hpp"

#include "ov_anim/internal/key_notation.hpp"
#include "ov_anim/poses.hpp"
#include "ov_anim/track.hpp"
#include "ov_base/math.hpp"

#include <string>
#include <utility>

namespace ov_anim::trade_clips {

namespace {

using clip::ClipDef;
using clip::ClipKey;
using namespace ov_anim::internal;
using Rot = std::array<float, 3>;

// The left pole is the right one with x negated. Poses meant to mirror each other rely on that, so
// change the two together.
constexpr Vec3 kRightPole{1.0f, -0.4f, 0.3f};
constexpr Vec3 kLeftPole{-1.0f, -0.4f, 0.3f};
constexpr float kHalfPi32 = static_cast<float>(ov_base::kPi / 2.0);

// Right arm to / left arm to, with the standard pole or another.
Keys right(Vec3 target, Vec3 pole = kRightPole) { return arm(kRightArm, target, pole); }
Keys left(Vec3 target, Vec3 pole = kLeftPole) { return arm(kLeftArm, target, pole); }
// Both arms to (x, y, z): the left target mirrored.
Keys both(Vec3 target) { return reach_both(target, {-target.x, target.y, target.z}); }
// "handR" (a, b, c) and "handL" (a, b, −c).
Keys hands(Keys pose, Rot r) { return with_hands(std::move(pose), r, {r[0], r[1], -r[2]}); }
clip::BoneKey hand_r(Rot r) { return rot("handR", r[0], r[1], r[2]); }
clip::BoneKey hand_l(Rot r) { return rot("handL", r[0], r[1], r[2]); }
// The poses joined in order, each laid over the ones before.
Keys join(std::initializer_list<Keys> parts) {
  Keys k;
  for (const Keys& p : parts) lay(k, p);
  return k;
}
// Wraps a single key so that it can stand among the pose lists given to join.
Keys one(clip::BoneKey k) { return {std::move(k)}; }

// Keys in the clips below name the bones they change and leave the rest to this base. The length
// given here equals the time of the clip's last key, so the two must change together.
ClipDef trade_def(std::string name, float length, std::uint8_t looping, Keys base) {
  ClipDef def = clip::catalogue_def(std::move(name), length, looping);
  def.base = std::move(base);
  return def;
}

}  // namespace

// ---- Counter stance and counter work ----

Keys reach_both(Vec3 right_target, Vec3 left_target) { return join({right(right_target), left(left_target)}); }

// Larger neck and head angles than counter_stance has: 0.12 against 0.07 and 0.2 against 0.1.
// counter_base is the stance with these laid over it.
Keys head_up() { return {rot("neck", 0.12f, 0, 0), rot("head", 0.2f, 0, 0)}; }

// Takes the two hand rotations separately, where hands derives the left one by negating the third
// angle. The pose arrives by value, so the caller's own list is not altered.
Keys with_hands(Keys pose, Rot r, Rot l) {
  set(pose, {hand_r(r), hand_l(l)});
  return pose;
}

// The arm targets (±0.17, -0.24, -0.30) are written out again in the count, arrange, smith and
// produce clips, where an arm returns to its resting place. If they move here, those keys have to
// follow, or the hand will end beside the stance.
Keys counter_stance() {
  Keys k = hips_key({-0.04f, 0, 0}, {0, -0.008f, 0.01f});
  set(k, {rot("spine", -0.07f, 0, 0), rot("chest", -0.05f, 0, 0), rot("neck", 0.07f, 0, 0), rot("head", 0.1f, 0, 0)});
  lay(k,
      with_hands(reach_both({0.17f, -0.24f, -0.30f}, {-0.17f, -0.24f, -0.30f}), {0.25f, 0, 0.15f}, {0.25f, 0, -0.15f}));
  return k;
}

Keys counter_base() { return with(counter_stance(), head_up()); }

// A missing chest is not the same as a chest rotation of zero: with nullopt the bone is left out
// of the key, as at 3.4 s in counter_wipe_clip. The left arm is not keyed here, so it comes from
// the base.
ClipKey wipe_key(float time, std::optional<Rot> chest, Vec3 target, Rot hand) {
  Keys k;
  if (chest) k.push_back(rot("chest", (*chest)[0], (*chest)[1], (*chest)[2]));
  lay(k, right(target));
  set(k, {hand_r(hand)});
  return key(time, kSmooth, std::move(k));
}

// The factor s selects the side: 1 and -1 mirror the hip roll of 0.02 and the sideways shift of
// 0.01, while the bend and both arm targets stay the same.
Keys lean_pose(float s) {
  Keys k = hips_key({-0.08f, 0, 0.02f * s}, {0.01f * s, -0.016f, 0.02f});
  set(k, {rot("spine", -0.12f, 0, 0)});
  lay(k, reach_both({0.22f, -0.24f, -0.33f}, {-0.22f, -0.24f, -0.33f}));
  return k;
}

// The caller varies four rotations, from spine to head. Hips, arms and hands are fixed here, so
// the looks of one clip can follow each other without new arm targets.
Keys look_pose(Rot spine, Rot chest, Rot neck, Rot head) {
  Keys k = hips_key({0.02f, 0, 0}, {0, 0, 0});
  set(k, {rot("spine", spine[0], spine[1], spine[2]), rot("chest", chest[0], chest[1], chest[2]),
          rot("neck", neck[0], neck[1], neck[2]), rot("head", head[0], head[1], head[2])});
  lay(k, with_hands(reach_both({0.2f, -0.3f, 0.02f}, {-0.2f, -0.3f, 0.02f}), {0, 0, 0.9f}, {0, 0, -0.9f}));
  return k;
}

// The hand's x swings between about 0.35 and 0 while z moves from -0.44 to -0.34, so each stroke
// runs along a new strip. y stays at -0.24, the height of the hands in the stance, and the chest
// turn changes sign with the swing.
ClipDef counter_wipe_clip() {
  ClipDef def = trade_def("counterWipe", 4.2f, 0, counter_base());
  // The empty keys at both ends name no bones, so the clip starts and finishes in its base pose.
  // Most clips below close the same way.
  def.keys = {key(0.0f, kSpline, {}),
              wipe_key(0.7f, Rot{-0.06f, 0.1f, 0}, {0.34f, -0.24f, -0.44f}, {0.5f, 0, 0.1f}),
              wipe_key(1.4f, Rot{-0.08f, -0.12f, 0}, {-0.02f, -0.24f, -0.41f}, {0.5f, 0.3f, 0.1f}),
              wipe_key(2.1f, Rot{-0.06f, 0.1f, 0}, {0.36f, -0.24f, -0.38f}, {0.5f, 0, 0.1f}),
              wipe_key(2.8f, Rot{-0.08f, -0.1f, 0}, {0, -0.24f, -0.36f}, {0.5f, 0.3f, 0.1f}),
              wipe_key(3.4f, std::nullopt, {0.3f, -0.24f, -0.34f}, {0.5f, 0, 0.1f}),
              key(4.2f, kSmooth, {})};
  return def;
}

ClipDef counter_lean_clip() {
  ClipDef def = trade_def("counterLean", 6.5f, 0, counter_stance());
  // lean_pose names neither neck nor head, so each variant can add its own angles. The last one
  // passes -1, which moves the weight to the other side between 2.6 and 4.2 s, along with the turn
  // of the head.
  Keys lean = with(lean_pose(1), {rot("head", 0.02f, 0, 0)});
  Keys look_left = with(lean_pose(1), {rot("neck", 0.02f, 0.2f, 0), rot("head", -0.04f, 0.35f, 0)});
  Keys look_right = with(lean_pose(-1), {rot("neck", 0.02f, -0.18f, 0), rot("head", -0.02f, -0.3f, 0)});
  def.keys = {key(0.0f, kSpline, {}),
              key(1.2f, kSmooth, std::move(lean)),
              key(2.6f, kSmooth, std::move(look_left)),
              key(4.2f, kSmooth, std::move(look_right)),
              key(5.4f, kSmooth, {rot("head", 0.06f, 0, 0)}),
              key(6.5f, kSmooth, {})};
  return def;
}

ClipDef counter_count_clip() {
  // The raised left arm is part of the base, so a key that leaves the left arm out keeps it up.
  Keys raised = join({head_up(), left({-0.07f, -0.15f, -0.32f}), one(hand_l({-1.2f, 0, -0.2f}))});
  ClipDef def = trade_def("counterCount", 5.0f, 0, with(counter_stance(), raised));
  def.keys = {key(0.0f, kSpline, right({0.17f, -0.24f, -0.30f})), key(0.6f, kSmooth, right({0.22f, -0.22f, -0.44f}))};
  // Rounds are 0.6 s apart: the first has its keys at 1.1 and 1.3 s, the fifth at 3.5 and 3.7 s. A
  // sixth would put its second key at 4.3 s, the time of the key that follows the loop.
  for (int i = 0; i < 5; ++i) {
    const float step = static_cast<float>(i) * 0.6f;
    def.keys.push_back(key(step + 1.1f, kSmooth, with(right({0.09f, -0.07f, -0.33f}), {hand_r({0.5f, 0, 0.5f})})));
    // As the right hand comes down, the left target drops from the base's -0.15 to -0.16. The next
    // round's first key does not name the left arm, so it rises again.
    def.keys.push_back(
        key(step + 1.3f, kIn,
            join({right({0, -0.12f, -0.32f}), one(hand_r({0.7f, 0, 0.5f})), left({-0.07f, -0.16f, -0.32f})})));
  }
  def.keys.push_back(
      key(4.3f, kSmooth,
          join({right({0.2f, -0.24f, -0.4f}), left({-0.14f, -0.22f, -0.4f}), one(hand_l({0.2f, 0, -0.2f}))})));
  // An empty key would raise the left arm again, because the base holds it up. The stance's arm
  // targets and left-hand rotation are therefore spelled out.
  def.keys.push_back(
      key(5.0f, kSmooth,
          join({right({0.17f, -0.24f, -0.30f}), left({-0.17f, -0.24f, -0.30f}), one(hand_l({0.25f, 0, -0.15f}))})));
  return def;
}

ClipDef counter_arrange_clip() {
  ClipDef def = trade_def("counterArrange", 5.2f, 0, counter_base());
  // The turn follows the working arm: 0.14 while the right hand reaches x = 0.38, and -0.14 while
  // the left reaches x = -0.34.
  const auto chest = [](float y) { return one(rot("chest", -0.08f, y, 0)); };
  // Spine and chest bend less than in the stance, -0.03 and -0.02 against -0.07 and -0.05, so the
  // figure straightens while its head turns one way and then the other.
  const auto straight = [](float head_turn) {
    return Keys{rot("spine", -0.03f, 0, 0), rot("chest", -0.02f, 0, 0), rot("head", 0.16f, head_turn, 0)};
  };
  // Between 2.4 and 3.0 s the left target moves by no more than 0.02 while the hand's second angle
  // goes from 0.5 to -0.5, so the hand turns almost on the spot. The right arm is sent back to its
  // stance target at 2.4 s; after that the base supplies it.
  def.keys = {
      key(0.0f, kSpline, {}),
      key(0.7f, kSmooth, join({chest(0.14f), right({0.38f, -0.18f, -0.46f}), one(hand_r({0.1f, 0, 0.3f}))})),
      key(1.3f, kSmooth, join({chest(0.06f), right({0.24f, -0.17f, -0.46f}), one(hand_r({0.1f, 0, 0.3f}))})),
      key(1.6f, kSmooth, right({0.24f, -0.2f, -0.46f})),
      key(2.4f, kSmooth,
          join({chest(-0.14f), right({0.17f, -0.24f, -0.30f}), left({-0.34f, -0.16f, -0.44f}),
                one(hand_l({0.1f, 0.5f, -0.3f}))})),
      key(3.0f, kSmooth, join({chest(-0.14f), left({-0.33f, -0.16f, -0.42f}), one(hand_l({0.1f, -0.5f, -0.3f}))})),
      key(3.8f, kSmooth, straight(0.12f)),
      key(4.4f, kSmooth, straight(-0.14f)),
      key(5.2f, kSmooth, {})};
  return def;
}

ClipDef counter_look_clip() {
  ClipDef def = trade_def("counterLook", 5.6f, 0, counter_stance());
  // The turn at 2.4 s grows up the body, 0.06, 0.1, 0.15 and 0.25 from spine to head, so the gaze
  // goes much further round than the shoulders.
  def.keys = {
      key(0.0f, kSpline, {}), key(1.0f, kSmooth, look_pose({0.03f, 0, 0}, {0.04f, 0, 0}, {0, 0, 0}, {-0.04f, 0, 0})),
      key(2.4f, kSmooth, look_pose({0.03f, 0.06f, 0}, {0.04f, 0.1f, 0}, {0, 0.15f, 0}, {-0.04f, 0.25f, 0})),
      key(4.0f, kSmooth, look_pose({0.03f, 0, 0}, {0.04f, 0, 0}, {0, 0, 0}, {0, 0, 0})), key(5.6f, kSmooth, {})};
  return def;
}

// ---- Keepers' own work ----

Keys pestle_pose(float p) {
  // Puts the right hand on a circle of radius 0.035 in the x-z plane, with p in radians. At p = 0
  // the target is (0.015, -0.11, -0.38); a quarter turn later it is (-0.02, -0.11, -0.345).
  const ov_base::SinCos sc = ov_base::sin_cos(static_cast<double>(p));
  const auto s = static_cast<float>(sc.sin);
  const auto c = static_cast<float>(sc.cos);
  return with(right({-0.02f + 0.035f * c, -0.11f, -0.38f + 0.035f * s}, {1.0f, 0.2f, 0.3f}), {hand_r({0.6f, 0, 0.4f})});
}

// x runs along the line of writing, and row shifts the hand by 0.03 in z: row 0 lies at -0.36 and
// row 1 at -0.33.
Keys write_pose(float x, float row) {
  return with(right({x, -0.21f, -0.36f + 0.03f * row}), {hand_r({0.5f, 0, 0.5f})});
}

// Height is the one free value, so keys built from it move the hand straight up and down at the
// same spot.
Keys shelf_reach(float y) {
  return join({one(rot("chest", -0.05f, 0.1f, 0)), right({0.3f, y, -0.44f}), one(hand_r({0.9f, 0, 0.3f}))});
}

Keys inspect_head() {
  return {rot("spine", -0.02f, 0, 0), rot("chest", 0, 0.08f, 0), rot("neck", 0.02f, 0, 0.05f),
          rot("head", 0.02f, 0.06f, 0.08f)};
}

// w tilts both hands by the same first angle, while hands mirrors the third. keep_leather_clip
// goes from 0.8 to -0.3 to turn the piece over with the arms still.
Keys hold_up(float w) {
  return join({one(rot("head", 0.26f, 0, 0)), hands(both({0.07f, -0.02f, -0.32f}), {w, 0, 0.8f})});
}

// Head pitch h and hand height y are passed together so that the two can move in step: the produce
// clip pairs 0.1 with the low hand and 0.04 with the high one.
Keys weigh_pose(float h, float y) {
  return join({one(rot("head", h, 0, 0)), left({-0.14f, y, -0.34f}), one(hand_l({-1.2f, 0, -0.2f}))});
}

ClipDef keep_herbs_clip() {
  Keys base = join({counter_base(), one(rot("chest", -0.06f, -0.06f, 0)), left({-0.1f, -0.2f, -0.38f}),
                    one(hand_l({0, 0.5f, -0.5f})), pestle_pose(0)});
  ClipDef def = trade_def("keepHerbs", 4.8f, 1, std::move(base));
  // Thirteen keys, a quarter turn and 0.3 s apart, make three full circles in 3.6 s. Linear easing
  // keeps the pace even, where an eased key would slow the hand at each quarter.
  for (int k = 0; k <= 12; ++k) {
    const auto kf = static_cast<float>(k);
    def.keys.push_back(key(kf * 0.3f, clip::Ease::Linear, pestle_pose(kf * kHalfPi32)));
  }
  // Repeats the pole and hand rotation of pestle_pose, so the change from stirring to pounding
  // affects the target alone. The strokes run between y = -0.04 and -0.12, with kIn on the way
  // down.
  const auto pound = [](Vec3 target) { return with(right(target, {1.0f, 0.2f, 0.3f}), {hand_r({0.6f, 0, 0.4f})}); };
  def.keys.push_back(key(3.9f, kSmooth, pound({0, -0.04f, -0.38f})));
  def.keys.push_back(key(4.05f, kIn, pound({0, -0.12f, -0.38f})));
  def.keys.push_back(key(4.25f, kOut, pound({0, -0.04f, -0.38f})));
  def.keys.push_back(key(4.4f, kIn, pound({0, -0.12f, -0.38f})));
  // Closes the loop: this is the pose of the first key, so the next cycle continues the circle
  // from the same point.
  def.keys.push_back(key(4.8f, kSmooth, pestle_pose(0)));
  return def;
}

ClipDef keep_general_clip() {
  Keys base =
      join({counter_base(), left({-0.12f, -0.24f, -0.37f}), one(hand_l({0.3f, 0.3f, -0.1f})), write_pose(-0.02f, 0)});
  ClipDef def = trade_def("keepGeneral", 6.0f, 1, std::move(base));
  // Odd marks sit 0.006 further along, which makes the strokes uneven: the positions are -0.02,
  // 0.021, 0.05, 0.091 and so on, with steps of 0.041 and 0.029 in turn.
  const auto x = [](int i) { return -0.02f + 0.035f * static_cast<float>(i) + (i % 2 == 1 ? 0.006f : 0.0f); };
  def.keys.push_back(key(0.0f, kSpline, {}));
  for (int i = 0; i <= 5; ++i) {
    def.keys.push_back(key(0.3f + 0.3f * static_cast<float>(i), clip::Ease::Linear, write_pose(x(i), 0)));
  }
  def.keys.push_back(key(2.3f, kSmooth, shelf_reach(-0.14f)));
  def.keys.push_back(key(2.6f, kIn, shelf_reach(-0.2f)));
  def.keys.push_back(key(2.9f, kOut, shelf_reach(-0.13f)));
  def.keys.push_back(key(3.5f, kSmooth, write_pose(-0.02f, 1)));
  // Starts at 1 because the key at 3.5 s is already x(0) on the second row; starting at 0 would
  // place two keys at the same time.
  for (int i = 1; i <= 5; ++i) {
    def.keys.push_back(key(3.5f + 0.3f * static_cast<float>(i), clip::Ease::Linear, write_pose(x(i), 1)));
  }
  // The hand returns to x = 0.12, the position of mark 4, one short of where the loop left it, and
  // stays there while the head comes round.
  def.keys.push_back(key(5.4f, kSmooth, with(write_pose(0.12f, 1), {rot("head", 0.14f, 0.1f, 0)})));
  def.keys.push_back(key(6.0f, kSmooth, {}));
  return def;
}

ClipDef keep_arms_clip() {
  ClipDef def = trade_def("keepArms", 6.4f, 1, counter_base());
  // Shared by the keys from 0.9 to 2.9 s, so the left arm stays still while the right hand passes
  // along from x = 0 to 0.3. The keys after that move both arms and give the left one new targets.
  const Keys hold = join({left({-0.12f, -0.08f, -0.36f}), one(hand_l({-1.1f, 0, -0.2f}))});
  def.keys = {
      key(0.0f, kSpline, {}),
      key(0.9f, kSmooth, join({hold, right({0.14f, -0.07f, -0.34f}), one(hand_r({-0.4f, 0, 0.6f}))})),
      key(1.5f, kSmooth, join({hold, right({0, -0.04f, -0.37f}), one(hand_r({0.3f, 0, 0.9f}))})),
      key(2.9f, kSmooth, join({hold, right({0.3f, -0.04f, -0.4f}), one(hand_r({0.3f, 0, 0.9f}))})),
      key(3.8f, kSmooth,
          join({inspect_head(), left({-0.06f, 0.02f, -0.44f}), one(hand_l({-0.9f, 0, -0.2f})),
                right({0.1f, 0.06f, -0.28f}), one(hand_r({-0.2f, 0, 0.5f}))})),
      key(4.8f, kSmooth,
          join({inspect_head(), left({-0.06f, 0.03f, -0.45f}), one(hand_l({-0.9f, 0.2f, -0.2f})),
                right({0.1f, 0.06f, -0.28f}), one(hand_r({-0.2f, 0.3f, 0.5f}))})),
      key(5.7f, kSmooth,
          join({left({-0.14f, -0.19f, -0.41f}), one(hand_l({-0.5f, 0, -0.2f})), right({0.16f, -0.19f, -0.41f})})),
      key(6.4f, kSmooth, {})};
  return def;
}

ClipDef keep_smith_clip() {
  ClipDef def = trade_def("keepSmith", 5.6f, 1, counter_base());
  // Height and wrist change together: the hand is at y = -0.19 with the wrist at 0.7 on the blow,
  // and higher with 0.4 between blows.
  const auto tap = [](float y, float wrist) { return join({right({0.1f, y, -0.32f}), one(hand_r({wrist, 0, 0.6f}))}); };
  // At 2.1 s the target moves by just 0.02 while the wrists turn to -1.3, so the piece is tipped
  // rather than carried. The key at 3.5 s sends the left arm back to its stance target, where the
  // base keeps it during the taps.
  def.keys = {key(0.0f, kSpline, {}),
              key(0.7f, kSmooth, hands(both({0.08f, -0.2f, -0.42f}), {0, 0, 0.5f})),
              key(1.4f, kSmooth, hands(both({0.08f, -0.04f, -0.34f}), {0, 0, 0.5f})),
              key(2.1f, kSmooth, hands(both({0.08f, -0.02f, -0.34f}), {-1.3f, 0, 0.5f})),
              key(2.8f, kSmooth,
                  join({one(rot("head", 0.14f, 0, 0.08f)), hands(both({0.09f, 0.02f, -0.33f}), {-1.3f, 0.3f, 0.5f})})),
              key(3.5f, kSmooth, join({tap(-0.04f, 0.4f), left({-0.17f, -0.24f, -0.30f})})),
              key(3.7f, kIn, tap(-0.19f, 0.7f)),
              key(3.95f, kOut, tap(-0.08f, 0.4f)),
              key(4.15f, kIn, tap(-0.19f, 0.7f)),
              key(4.8f, kSmooth, right({0.2f, -0.2f, -0.42f})),
              key(5.6f, kSmooth, {})};
  return def;
}

ClipDef keep_pots_clip() {
  ClipDef def = trade_def("keepPots", 6.0f, 1, counter_base());
  // Laid into the keys at 1.6, 2.4 and 3.2 s so that spine and head hold still while the hands
  // turn the pot.
  const Keys lifted = {rot("spine", -0.03f, 0, 0), rot("head", 0.1f, 0, 0)};
  // From 2.4 to 3.2 s the hands swap depth, z = -0.4 and -0.3 changing places, and the second
  // wrist angle flips sign. hands mirrors the third angle alone, so both wrists turn the same way.
  // reach_both is needed here because both would give the two hands equal depth.
  def.keys = {key(0.0f, kSpline, {}),
              key(0.8f, kSmooth, hands(both({0.11f, -0.14f, -0.44f}), {0, 0, 0.9f})),
              key(1.6f, kSmooth, join({lifted, hands(both({0.11f, 0.06f, -0.35f}), {0, 0, 0.9f})})),
              key(2.4f, kSmooth,
                  join({lifted, hands(reach_both({0.1f, 0.06f, -0.4f}, {-0.1f, 0.06f, -0.3f}), {0, 0.6f, 0.9f})})),
              key(3.2f, kSmooth,
                  join({lifted, hands(reach_both({0.1f, 0.06f, -0.3f}, {-0.1f, 0.06f, -0.4f}), {0, -0.6f, 0.9f})})),
              key(4.0f, kSmooth,
                  join({{rot("spine", -0.05f, 0, 0), rot("head", 0.24f, 0, 0)},
                        hands(both({0.11f, 0.02f, -0.32f}), {0.7f, 0, 0.9f})})),
              key(5.1f, kSmooth, hands(both({0.11f, -0.15f, -0.44f}), {0, 0, 0.9f})),
              key(6.0f, kSmooth, {})};
  return def;
}

ClipDef keep_cloth_clip() {
  // Starts from counter_stance and not counter_base, so the keys from 4.6 to 6.1 s lay head_up in
  // themselves.
  ClipDef def = trade_def("keepCloth", 6.6f, 1, counter_stance());
  def.keys = {key(0.0f, kSpline, {}), key(0.7f, kSmooth, both({0.05f, -0.16f, -0.42f}))};
  // The left hand holds one end at a fixed place during both passes; the right hand alone draws
  // the length out.
  const Keys end = join({left({-0.02f, -0.02f, -0.2f}), one(hand_l({0, 0, -0.6f}))});
  // Two passes 1.6 s apart, with keys at 1.4 and 2.2 s, then at 3.0 and 3.8 s.
  for (int j = 0; j < 2; ++j) {
    const float shift = 1.6f * static_cast<float>(j);
    // The zero rotations are needed: the base bends spine, chest and head, and a bone left out of
    // the key would keep that bend.
    def.keys.push_back(key(1.4f + shift, kSmooth,
                           join({{rot("spine", 0, 0, 0), rot("chest", 0, 0, 0), rot("head", 0, 0, 0)},
                                 end,
                                 right({0.1f, -0.05f, -0.24f}),
                                 one(hand_r({0, 0, 0.6f}))})));
    // The right hand goes out to x = 0.55, far beyond the other reaches in this clip, and takes a
    // pole that points mostly down in place of kRightPole.
    def.keys.push_back(key(2.2f + shift, kSmooth,
                           join({{rot("spine", 0, 0, 0), rot("chest", 0, 0.12f, 0), rot("head", 0, 0.2f, 0)},
                                 end,
                                 right({0.55f, -0.04f, -0.12f}, {0.4f, -1.0f, 0.2f}),
                                 one(hand_r({0, 0, 0.6f}))})));
  }
  def.keys.push_back(key(4.6f, kSmooth, join({head_up(), both({0.2f, -0.14f, -0.44f})})));
  def.keys.push_back(
      key(5.2f, kSmooth, join({head_up(), right({0.02f, -0.12f, -0.42f}), left({-0.2f, -0.2f, -0.44f})})));
  // Two pats: y goes down to -0.21, up to -0.17 and down again, with x and z unchanged.
  def.keys.push_back(key(5.6f, kIn, join({head_up(), both({0.1f, -0.21f, -0.41f})})));
  def.keys.push_back(key(5.9f, kOut, join({head_up(), both({0.1f, -0.17f, -0.41f})})));
  def.keys.push_back(key(6.1f, kIn, join({head_up(), both({0.1f, -0.21f, -0.41f})})));
  def.keys.push_back(key(6.6f, kSmooth, {}));
  return def;
}

ClipDef keep_leather_clip() {
  ClipDef def = trade_def("keepLeather", 5.4f, 1, counter_base());
  const Keys bend = {rot("chest", -0.03f, 0, 0)};
  // both mirrors the target, so x is half the distance between the hands. The two pulls widen it
  // from 0.1 to 0.52, let it back to 0.42 and take it to 0.54.
  def.keys = {key(0.0f, kSpline, {}),
              key(0.7f, kSmooth, hands(both({0.05f, -0.08f, -0.36f}), {0, 0, 0.8f})),
              key(1.3f, kOut, join({bend, hands(both({0.26f, -0.06f, -0.35f}), {0, 0, 0.8f})})),
              key(1.7f, kSmooth, hands(both({0.21f, -0.07f, -0.35f}), {0, 0, 0.8f})),
              key(2.0f, kOut, join({bend, hands(both({0.27f, -0.06f, -0.35f}), {0, 0, 0.8f})})),
              key(2.9f, kSmooth, hold_up(0.8f)),
              key(3.6f, kSmooth, hold_up(-0.3f)),
              key(4.5f, kSmooth, both({0.14f, -0.19f, -0.41f})),
              key(5.4f, kSmooth, {})};
  return def;
}

ClipDef keep_produce_clip() {
  ClipDef def = trade_def("keepProduce", 6.2f, 1, counter_base());
  // The palm stays at one place with the wrist bent at -1.2; y alone moves, from about -0.06 down
  // to -0.11 in two presses.
  const auto palm = [](float y) { return join({right({0.14f, y, -0.34f}), one(hand_r({-1.2f, 0, 0.2f}))}); };
  // The work changes hands at 3.7 s: that key returns the right arm to its stance target, and the
  // weighing keys after it name the left arm alone.
  def.keys = {
      key(0.0f, kSpline, {}),
      key(0.7f, kSmooth, join({one(rot("chest", -0.07f, 0.14f, 0)), right({0.36f, -0.19f, -0.44f})})),
      key(1.3f, kSmooth, palm(-0.06f)),
      key(1.6f, kIn, palm(-0.11f)),
      key(1.9f, kOut, palm(-0.05f)),
      key(2.2f, kIn, palm(-0.11f)),
      key(3.0f, kSmooth,
          join({one(rot("chest", -0.07f, -0.16f, 0)), right({-0.08f, -0.18f, -0.44f}), one(hand_r({0.2f, 0, 0.2f}))})),
      key(3.7f, kSmooth,
          join({one(rot("chest", -0.07f, -0.1f, 0)), right({0.17f, -0.24f, -0.30f}), left({-0.32f, -0.19f, -0.44f})})),
      key(4.3f, kSmooth, weigh_pose(0.1f, -0.04f)),
      key(4.6f, kOut, weigh_pose(0.04f, 0.06f)),
      key(5.0f, kIn, weigh_pose(0.1f, -0.04f)),
      key(5.6f, kSmooth, left({-0.26f, -0.19f, -0.44f})),
      key(6.2f, kSmooth, {})};
  return def;
}

ClipDef keep_bread_clip() {
  ClipDef def = trade_def("keepBread", 6.0f, 1, counter_base());
  def.keys = {key(0.0f, kSpline, {})};
  // Two loads 2.2 s apart: the first takes the keys from 0.6 to 2.3 s, the second those from 2.8
  // to 4.5 s. That leaves room for the key at 5.2 s.
  for (int j = 0; j < 2; ++j) {
    const float shift = 2.2f * static_cast<float>(j);
    // The second load is set down 0.08 higher than the first, at -0.06 instead of -0.14.
    const float y = -0.14f + 0.08f * static_cast<float>(j);
    // Both hands reach to the right, so the left one crosses the middle to x = 0.12. It takes a
    // pole with y = -0.2 instead of the usual -0.4; the right hand gets the matching pole when it
    // crosses over at 1.9 s.
    def.keys.push_back(
        key(0.6f + shift, kSmooth,
            join({one(rot("chest", -0.08f, 0.2f, 0)),
                  hands(join({right({0.36f, -0.18f, -0.44f}), left({0.12f, -0.18f, -0.46f}, {-1.0f, -0.2f, 0.3f})}),
                        {0, 0, 0.9f})})));
    def.keys.push_back(key(1.2f + shift, kSmooth,
                           join({one(rot("chest", -0.05f, 0, 0)),
                                 hands(reach_both({0.12f, -0.04f, -0.35f}, {-0.12f, -0.04f, -0.35f}), {0, 0, 0.9f})})));
    def.keys.push_back(key(
        1.9f + shift, kSmooth,
        join(
            {one(rot("chest", -0.08f, -0.2f, 0)),
             hands(join({right({-0.1f, y, -0.46f}, {1.0f, -0.2f, 0.3f}), left({-0.34f, y, -0.44f})}), {0, 0, 0.9f})})));
    def.keys.push_back(
        key(2.3f + shift, kSmooth,
            join({one(rot("chest", -0.06f, -0.1f, 0)), right({0.17f, -0.2f, -0.3f}), left({-0.17f, -0.2f, -0.3f})})));
  }
  def.keys.push_back(
      key(5.2f, kSmooth,
          join({one(rot("chest", -0.08f, -0.18f, 0)),
                hands(join({right({-0.08f, -0.1f, -0.44f}, {1.0f, -0.2f, 0.3f}), left({-0.36f, -0.1f, -0.44f})}),
                      {0, 0, 1.2f})})));
  def.keys.push_back(key(6.0f, kSmooth, {}));
  return def;
}

// ---- Inn and mill keepers, yard work ----

Keys rub_circle(float p) {
  // Circles the right hand with radius 0.03 in x and z, p in radians, and rocks the wrist in step
  // with it. At p = 0 the target is (0.03, 0, -0.3) and the hand rotation (0.4, 0.3, 0.7).
  const ov_base::SinCos sc = ov_base::sin_cos(static_cast<double>(p));
  const auto s = static_cast<float>(sc.sin);
  const auto c = static_cast<float>(sc.cos);
  const float s2 = sin_f32(2.0f * p);
  return with(right({0.03f * c, 0.02f * s2, -0.3f + 0.03f * s}), {hand_r({0.4f + 0.3f * s, 0.3f * c, 0.7f})});
}

// w is the second angle of the left hand, the one thing that changes between the two keys in
// keep_inn_clip, from 0.3 to -0.4: the raised hand turns in place.
Keys lift_left(float w) {
  return join({one(rot("head", -0.02f, -0.1f, 0)), left({-0.1f, 0.16f, -0.36f}), one(hand_l({-0.3f, w, -1.0f})),
               right({0.12f, -0.08f, -0.3f})});
}

Keys pump_stroke(float y) {
  // The hips sink by 0.04 along with the arm, so the body follows the handle down. y is the height
  // of the right hand; the left arm is not named and stays with the base.
  Keys k = hips_key({-0.06f, 0, 0}, {0, -0.04f, 0.02f});
  set(k, {rot("spine", -0.1f, 0.08f, 0)});
  lay(k, right({0.14f, y, -0.3f}, {1.0f, -0.4f, 0.4f}));
  return k;
}

// a moves both hands sideways by the same amount, which keeps them 0.24 apart, and b lowers the
// hips further. With a = 0.1 the targets are x = 0.22 and -0.02.
Keys grind_pose(float a, float b) {
  Keys k = hips_key({-0.1f, 0, 0}, {0, -0.02f - b, 0.03f});
  lay(k, hands(reach_both({0.12f + a, -0.33f, -0.4f}, {-0.12f + a, -0.33f, -0.4f}), {0.4f, 0, 0.6f}));
  return k;
}

ClipKey grind_key(int i) {
  const bool odd = i % 2 == 1;
  return key(0.45f * static_cast<float>(i), kSmooth, odd ? grind_pose(0.1f, 0.012f) : grind_pose(-0.1f, 0));
}

// Appends after what keys already holds, but its times start at 0 regardless, so earlier entries
// would overlap them. The nine keys run to 3.6 s and end on the even side, where they began.
void push_grind_keys(std::vector<ClipKey>& keys) {
  keys.reserve(keys.size() + 9);
  for (int i = 0; i <= 8; ++i) keys.push_back(grind_key(i));
}

std::vector<ClipKey> grind_cycle() {
  std::vector<ClipKey> keys;
  push_grind_keys(keys);
  return keys;
}

// Leaves the left arm out; grind_clip joins it in with a different target for each of its two
// resting keys.
Keys grind_rest() {
  return join({{rot("spine", -0.05f, 0, 0), rot("head", 0.14f, 0, 0)},
               right({0.14f, -0.14f, -0.3f}),
               one(hand_r({-0.5f, 0, 0.6f}))});
}

// r and o bend and shift the hips, s bends the spine, and t is the left hand's target. Chest, head
// and right arm are fixed, so the right hand holds on while the left one pulls.
Keys lace_low(float r, Vec3 o, float s, Vec3 t) {
  Keys k = hips_key({r, 0, 0}, o);
  set(k, {rot("spine", s, 0, 0), rot("chest", -0.06f, -0.12f, 0), rot("head", 0.12f, -0.1f, 0)});
  lay(k, left(t));
  lay(k, right({-0.1f, -0.26f, -0.4f}));
  return k;
}

// y lowers the hips and x is half the distance between the hands. stack_clip goes from 0.15 to
// 0.13 at almost the same depth, which closes the hands on the load before it is lifted.
Keys stoop_lift(float y, float x) {
  Keys k = hips_key({-0.5f, 0, 0}, {0, y, 0.12f});
  set(k, {rot("spine", -0.3f, 0, 0), rot("chest", -0.2f, 0, 0), rot("neck", 0.2f, 0, 0), rot("head", 0.2f, 0, 0)});
  lay(k, both({x, -0.5f, -0.2f}));
  return k;
}

// h turns the head and x moves the right hand across, both toward the same side in the two keys of
// stack_clip. The left arm hangs at a fixed target.
Keys stack_push(float h, float x) {
  return join({one(rot("head", 0, h, 0)), right({x, -0.06f, -0.44f}), one(hand_r({0.3f, 0, 0.2f})),
               left({-0.2f, -0.4f, -0.12f}), one(hand_l({0, 0, -0.1f}))});
}

Keys haul_arms(bool right_up) {
  // The two branches mirror each other: one hand at y = 0.3, the other at -0.16, and the chest
  // turned by 0.06 one way or the other. Edit them as a pair, or the pull becomes lopsided.
  if (right_up) {
    return join({right({0.05f, 0.3f, -0.26f}, {1.0f, -0.5f, 0.3f}),
                 left({-0.05f, -0.16f, -0.24f}, {-1.0f, -0.5f, 0.3f}), one(rot("chest", 0, 0.06f, 0))});
  }
  return join({left({-0.05f, 0.3f, -0.26f}, {-1.0f, -0.5f, 0.3f}), right({0.05f, -0.16f, -0.24f}, {1.0f, -0.5f, 0.3f}),
               one(rot("chest", 0, -0.06f, 0))});
}

// The hips drop to -0.05 when the left hand is up and return to -0.01 when the right one is, so
// the body sinks on every second pull.
ClipKey haul_key(float time, bool right_up) {
  Keys k = hips_key({0.02f, 0, 0}, right_up ? Vec3{0, -0.01f, 0.02f} : Vec3{0, -0.05f, 0.03f});
  lay(k, haul_arms(right_up));
  return key(time, kIn, std::move(k));
}

Keys haul_look() { return join({{rot("neck", -0.14f, 0, 0), rot("head", -0.3f, 0, 0)}, both({0.05f, -0.1f, -0.25f})}); }

ClipDef keep_inn_clip() {
  // The left hand's hold and the first point of the circle go into the base, so the rubbing keys
  // need to name the right arm alone.
  Keys own = join({{rot("spine", -0.03f, 0, 0), rot("chest", -0.02f, 0, 0), rot("head", 0.14f, 0, 0)},
                   left({-0.08f, -0.04f, -0.3f}),
                   one(hand_l({0, 0.3f, -1.0f})),
                   rub_circle(0)});
  ClipDef def = trade_def("keepInn", 5.6f, 1, with(counter_stance(), own));
  // Three circles in quarter turns, as in keep_herbs_clip but 0.275 s apart, so they end at 3.3 s.
  for (int k = 0; k <= 12; ++k) {
    const auto kf = static_cast<float>(k);
    def.keys.push_back(key(kf * 0.275f, clip::Ease::Linear, rub_circle(kf * kHalfPi32)));
  }
  def.keys.push_back(key(4.0f, kSmooth, lift_left(0.3f)));
  def.keys.push_back(key(4.7f, kSmooth, lift_left(-0.4f)));
  // The same pose as the key at 0, which the loop needs in order to close; the left arm, not named
  // here, comes down again to its place in the base.
  def.keys.push_back(key(5.6f, kSmooth, rub_circle(0)));
  return def;
}

ClipDef keep_mill_clip() {
  Keys base = join({counter_base(), left({-0.14f, -0.14f, -0.41f}), one(hand_l({0.2f, 0.4f, -0.6f}))});
  ClipDef def = trade_def("keepMill", 5.8f, 1, std::move(base));
  // Level in y, where kRightPole points down by 0.4. It serves the keys in which the hand works
  // near the middle, at x between -0.14 and 0.12.
  constexpr Vec3 kMiddlePole{1.0f, 0, 0.3f};
  const auto hand = [](Vec3 target, Vec3 pole, Rot wrist) { return join({right(target, pole), one(hand_r(wrist))}); };
  def.keys = {key(0.0f, kSpline, {})};
  // Two scoops 1.5 s apart, the second ending at 3.3 s. In each the wrist goes from 0.6 to -1.0 as
  // the hand lifts, keeps that angle on the way over, and returns to 0.6 to pour.
  for (int j = 0; j < 2; ++j) {
    const float shift = 1.5f * static_cast<float>(j);
    const Keys chest = {rot("chest", -0.08f, 0.16f, 0)};
    def.keys.push_back(
        key(0.6f + shift, kSmooth, join({chest, hand({0.36f, -0.22f, -0.44f}, kRightPole, {0.6f, 0, 0.2f})})));
    def.keys.push_back(
        key(1.0f + shift, kSmooth, join({chest, hand({0.34f, -0.16f, -0.44f}, kRightPole, {-1.0f, 0, 0.2f})})));
    def.keys.push_back(key(1.5f + shift, kSmooth, hand({-0.02f, -0.02f, -0.41f}, kMiddlePole, {-1.0f, 0, 0.2f})));
    def.keys.push_back(key(1.8f + shift, kSmooth, hand({-0.02f, -0.04f, -0.41f}, kMiddlePole, {0.6f, 0, 1.2f})));
  }
  def.keys.push_back(key(4.0f, kSmooth, hand({-0.14f, -0.07f, -0.41f}, kMiddlePole, {0, 0, 1.4f})));
  def.keys.push_back(key(4.7f, kSmooth, hand({0.12f, -0.07f, -0.41f}, kMiddlePole, {0, 0, 1.4f})));
  def.keys.push_back(key(5.8f, kSmooth, {}));
  return def;
}

ClipDef knead_clip() {
  Keys base = hips_key({-0.2f, 0, 0}, {0, -0.04f, 0.06f});
  set(base, {rot("spine", -0.2f, 0, 0), rot("chest", -0.12f, 0, 0), rot("neck", 0.16f, 0, 0), rot("head", 0.2f, 0, 0)});
  lay(base, hands(both({0.1f, -0.36f, -0.34f}), {0.5f, 0, 0.2f}));
  ClipDef def = trade_def("knead", 3.6f, 1, std::move(base));
  // Hips, spine and hands go down together, so the weight of the body drives the push: the hands
  // move from z = -0.34 in the base to -0.46.
  const auto press = [] {
    Keys k = hips_key({-0.25f, 0, 0}, {0, -0.06f, 0.04f});
    set(k, {rot("spine", -0.26f, 0, 0)});
    lay(k, hands(both({0.09f, -0.4f, -0.46f}), {0.8f, 0, 0.2f}));
    return k;
  };
  // Names the arms and hands alone, so hips and spine go back to the base between pushes.
  const auto ease_off = [] { return hands(both({0.1f, -0.34f, -0.32f}), {0.3f, 0, 0.2f}); };
  def.keys = {key(0.0f, kSpline, {}),
              key(0.45f, kIn, press()),
              key(1.0f, kSmooth, ease_off()),
              key(1.55f, kIn, press()),
              key(2.1f, kSmooth, ease_off()),
              key(2.6f, kSmooth,
                  join({reach_both({0.08f, -0.3f, -0.46f}, {-0.16f, -0.36f, -0.36f}), one(hand_r({-0.4f, 0, 0.2f}))})),
              key(3.1f, kSmooth,
                  join({reach_both({0.06f, -0.33f, -0.32f}, {-0.08f, -0.36f, -0.42f}), one(hand_r({0.6f, 0, 0.2f})),
                        one(hand_l({0.5f, 0.6f, -0.2f}))})),
              key(3.6f, kSmooth, {})};
  return def;
}

ClipDef pump_clip() {
  Keys base = {offset_key("hips", {0, -0.006f, 0}), rot("spine", -0.03f, 0.08f, 0), rot("chest", -0.02f, 0.1f, 0),
               rot("neck", 0.03f, -0.1f, 0), rot("head", 0.05f, -0.2f, 0)};
  lay(base, left({-0.2f, -0.3f, 0.02f}));
  set(base, {hand_l({0, 0, -0.9f})});
  // The base holds the handle at its top, y = 0.14. The strokes go down to -0.3, and the empty
  // last key lifts it again over 1.3 s, longer than the 1 s taken to push it down.
  lay(base, right({0.14f, 0.14f, -0.34f}, {1.0f, -0.6f, 0.2f}));
  ClipDef def = trade_def("pump", 2.6f, 1, std::move(base));
  def.keys = {key(0.0f, kSpline, {}), key(1.0f, kSmooth, pump_stroke(-0.3f)), key(1.3f, kSmooth, pump_stroke(-0.31f)),
              key(2.6f, kSmooth, {})};
  return def;
}

ClipDef grind_clip() {
  Keys base = hips_key({-0.1f, 0, 0}, {0, -0.02f, 0.03f});
  set(base,
      {rot("spine", -0.14f, 0, 0), rot("chest", -0.08f, 0, 0), rot("neck", 0.12f, 0, 0), rot("head", 0.2f, 0, 0)});
  // The arms sit midway between the two sides, as grind_pose(0, 0) would place them. The first and
  // last keys both use grind_pose(-0.1, 0), so the loop closes on that pose and not on the base.
  lay(base, hands(both({0.12f, -0.33f, -0.4f}), {0.4f, 0, 0.6f}));
  ClipDef def = trade_def("grind", 5.6f, 1, std::move(base));
  def.keys = grind_cycle();
  // These keys come after the cycle's last one at 3.6 s; lengthening the cycle means moving them
  // and the clip's length too.
  def.keys.push_back(
      key(4.3f, kSmooth, join({grind_rest(), left({-0.1f, -0.16f, -0.32f}), one(hand_l({-0.5f, 0, -0.6f}))})));
  def.keys.push_back(key(4.9f, kSmooth, join({grind_rest(), left({0, -0.13f, -0.31f}), one(hand_l({0, 0, -0.9f}))})));
  def.keys.push_back(key(5.6f, kSmooth, grind_pose(-0.1f, 0)));
  return def;
}

ClipDef lace_clip() {
  Keys base = {offset_key("hips", {0, -0.006f, 0}), rot("spine", -0.03f, 0, 0), rot("chest", -0.02f, 0, 0),
               rot("neck", 0.02f, 0, 0), rot("head", 0.02f, 0, 0)};
  lay(base, both({0.12f, -0.2f, -0.36f}));
  ClipDef def = trade_def("lace", 5.2f, 1, std::move(base));
  constexpr Vec3 kHighPole{1.0f, -0.6f, 0.2f};
  // The left hand reaches across to x = 0.14 and stays there for the four upper keys, while the
  // right hand pulls twice toward z = -0.26.
  const Keys crossed = left({0.14f, 0.04f, -0.4f}, {-1.0f, -0.6f, 0.2f});
  const Keys turned = {rot("chest", 0, 0.1f, 0), rot("head", -0.1f, 0.12f, 0)};
  const Keys rocked = hips_key({0.03f, 0, 0}, {0, 0, 0.03f});
  // The lower half repeats the pull on the other side: the keys at 3.0 and 4.0 s are identical,
  // and between them the left hand comes back from z = -0.4 to -0.26 as the hips move by 0.03.
  def.keys = {
      key(0.0f, kSpline, {}),
      key(0.8f, kSmooth, join({turned, right({0.3f, 0.12f, -0.4f}, kHighPole), crossed})),
      key(1.3f, kOut, join({rocked, turned, right({0.34f, 0.02f, -0.26f}, kHighPole), crossed})),
      key(1.7f, kSmooth, join({turned, right({0.3f, 0.1f, -0.4f}, kHighPole), crossed})),
      key(2.1f, kOut, join({rocked, one(rot("chest", 0, 0.1f, 0)), right({0.34f, 0, -0.26f}, kHighPole), crossed})),
      key(3.0f, kSmooth, lace_low(-0.1f, {0, -0.04f, 0.02f}, -0.14f, {-0.3f, -0.3f, -0.4f})),
      key(3.5f, kOut, lace_low(-0.08f, {0, -0.04f, 0.05f}, -0.12f, {-0.34f, -0.36f, -0.26f})),
      key(4.0f, kSmooth, lace_low(-0.1f, {0, -0.04f, 0.02f}, -0.14f, {-0.3f, -0.3f, -0.4f})),
      key(5.2f, kSmooth, {})};
  return def;
}

ClipDef stack_clip() {
  Keys base = {offset_key("hips", {0, -0.006f, 0}), rot("spine", -0.03f, 0, 0), rot("chest", -0.02f, 0, 0),
               rot("neck", 0.03f, 0, 0), rot("head", 0.04f, 0, 0)};
  lay(base, hands(both({0.14f, -0.3f, -0.3f}), {0, 0, 0.8f}));
  ClipDef def = trade_def("stack", 6.0f, 1, std::move(base));
  Keys upright = hips_key({0.03f, 0, 0}, {0, -0.01f, -0.01f});
  set(upright, {rot("spine", 0.04f, 0, 0)});
  lay(upright, both({0.14f, -0.26f, -0.24f}));
  // The load is gripped at 1.5 s, upright at 2.5 s, raised to y = -0.08 at 3.4 s and pushed on
  // from z = -0.4 to -0.48 by 3.9 s. stack_push then straightens it with one hand.
  def.keys = {key(0.0f, kSpline, {}),
              key(1.1f, kSmooth, stoop_lift(-0.3f, 0.15f)),
              key(1.5f, kSmooth, stoop_lift(-0.31f, 0.13f)),
              key(2.5f, kSmooth, std::move(upright)),
              key(3.4f, kSmooth, join({one(rot("head", -0.04f, 0, 0)), both({0.14f, -0.08f, -0.4f})})),
              key(3.9f, kSmooth, join({one(rot("head", -0.04f, 0, 0)), both({0.14f, -0.08f, -0.48f})})),
              key(4.5f, kSmooth, stack_push(0.14f, 0.2f)),
              key(5.1f, kSmooth, stack_push(-0.1f, 0.06f)),
              key(6.0f, kSmooth, {})};
  return def;
}

ClipDef haul_clip() {
  Keys base = hips_key({0.02f, 0, 0}, {0, -0.01f, 0.02f});
  set(base, {rot("spine", 0.03f, 0, 0), rot("neck", -0.08f, 0, 0), rot("head", -0.16f, 0, 0), hand_r({0, 0, 0.6f}),
             hand_l({0, 0, -0.6f})});
  // The base has the right hand up, so the empty first key counts as the first grip and the pulls
  // must begin with the left hand.
  lay(base, haul_arms(true));
  ClipDef def = trade_def("haul", 4.8f, 1, std::move(base));
  // Five pulls 0.6 s apart, left and right in turn, end with the left hand up at 3.0 s. haul_look
  // brings the hands together and holds that pose from 3.6 to 4.3 s, and the last key returns to
  // the right hand up.
  def.keys = {key(0.0f, kSpline, {}),
              haul_key(0.6f, false),
              haul_key(1.2f, true),
              haul_key(1.8f, false),
              haul_key(2.4f, true),
              haul_key(3.0f, false),
              key(3.6f, kSmooth, haul_look()),
              key(4.3f, kSmooth, haul_look()),
              key(4.8f, kSmooth, {})};
  return def;
}

// ---- The catalogue ----

ClipDef keeper_clip(KeeperKind kind) {
  switch (kind) {
    case KeeperKind::Herbs:
      return keep_herbs_clip();
    case KeeperKind::General:
      return keep_general_clip();
    case KeeperKind::Arms:
      return keep_arms_clip();
    case KeeperKind::Smith:
      return keep_smith_clip();
    case KeeperKind::Pots:
      return keep_pots_clip();
    case KeeperKind::Cloth:
      return keep_cloth_clip();
    case KeeperKind::Leather:
      return keep_leather_clip();
    case KeeperKind::Produce:
      return keep_produce_clip();
    case KeeperKind::Bread:
      return keep_bread_clip();
    case KeeperKind::Inn:
      return keep_inn_clip();
    case KeeperKind::Mill:
      return keep_mill_clip();
  }
  return keep_herbs_clip();  // not reached: the switch names every kind
}

// Builds the definitions anew on each call. Their order is free as far as catalogue is concerned,
// because it finds clips by name and not by position.
std::vector<clip::ClipDef> clip_defs() {
  std::vector<ClipDef> list;
  // Five counter clips, eleven keeper clips and six works; the number just saves reallocations,
  // and push_back would grow the list past it.
  list.reserve(22);
  list.push_back(counter_wipe_clip());
  list.push_back(counter_lean_clip());
  list.push_back(counter_count_clip());
  list.push_back(counter_arrange_clip());
  list.push_back(counter_look_clip());
  // The cast relies on the kinds being numbered from 0 without gaps, with kKeeperKinds as their
  // count. A new kind needs a case in keeper_clip and entries in the name tables that catalogue
  // reads.
  for (std::size_t k = 0; k < kKeeperKinds; ++k) list.push_back(keeper_clip(static_cast<KeeperKind>(k)));
  list.push_back(knead_clip());
  list.push_back(pump_clip());
  list.push_back(grind_clip());
  list.push_back(lace_clip());
  list.push_back(stack_clip());
  list.push_back(haul_clip());
  return list;
}

// Appends one activity per keeper kind and then one per work to whatever the set already holds, so
// calling it twice on one set would append them twice.
void catalogue(clip::ClipSet& set, std::span<const Bone> bones) {
  // Must run before the activities are built, since clip_named looks up names that these calls
  // add.
  for (const ClipDef& def : clip_defs()) set.add_clip(bones, def);
  for (std::size_t k = 0; k < kKeeperKinds; ++k) {
    track::Activity activity;
    // kKeeperActivities and kKeeperClips are read with the same index, so their entries have to
    // stand in the same order as the kinds.
    activity.name = std::string(kKeeperActivities[k]);
    track::ActivityVariant own;
    own.clip = set.clip_named(kKeeperClips[k]);
    // The weight is relative to the counter choices: if those added up to 5 as well, the keeper's
    // own clip would win half of the draws that follow it, and more after a counter clip, which
    // then drops out of the draw.
    own.weight = 5.0f;
    own.repeats = {1, 1};
    own.speed = {0.85f, 1.12f};
    own.repeatable = 1;
    activity.variants.push_back(own);
    for (const CounterChoice& c : kCounterChoices) {
      track::ActivityVariant v;
      v.clip = set.clip_named(c.clip);
      v.weight = c.weight;
      v.repeats = {1, 1};
      v.speed = {0.9f, 1.1f};
      // Keeps a counter clip from being picked twice running, while the keeper's own work may
      // repeat.
      v.repeatable = 0;
      activity.variants.push_back(v);
    }
    // With several variants the next clip is picked before the current one ends: at rate 1 and
    // speed 1, half a second early.
    activity.blend = 0.5f;
    set.activity_set.activities.push_back(std::move(activity));
  }
  // A work's name serves both as the activity name and as the clip name, so it must match a name
  // given to trade_def.
  for (const std::string_view work : kWorks) {
    track::Activity activity;
    activity.name = std::string(work);
    track::ActivityVariant v;
    v.clip = set.clip_named(work);
    v.weight = 1.0f;
    v.repeats = {1, 1};
    // Drawn again at every restart, so successive cycles differ in length: a 3.6 s clip takes
    // between about 3.2 and 4.2 s at rate 1.
    v.speed = {0.85f, 1.12f};
    v.repeatable = 1;
    activity.variants.push_back(v);
    // Used on entering the work. With a single looping variant, Track::update restarts the clip at
    // its end without a fade, which is why the first and last keys of these clips have to agree.
    activity.blend = 0.45f;
    set.activity_set.activities.push_back(std::move(activity));
  }
}

}  // namespace ov_anim::trade_clips
