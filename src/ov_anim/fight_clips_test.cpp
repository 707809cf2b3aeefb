/*
 * Checks the fight clips by comparing freshly built definitions with tables of bone angles typed
 * in here, then baking them and reading back frame counts, bone weights and sampled poses. The
 * early tests work on grip arithmetic, poses and single definitions. The catalogue tests then run
 * the whole registration on a set and follow names to clip, activity and layer indices. Those
 * indices depend on order, so a definition or act moved in the catalogue also moves the typed
 * tables and the bare index numbers. Tests that bake start from their own set and share nothing
 * but the constant tables.
 */
#include "ov_anim/fight_clips.hpp"

#include "ov_anim/testing/activity_rows.hpp"
#include "ov_anim/testing/clip_rows.hpp"
#include "ov_anim/testing/people_set.hpp"
#include "ov_anim/testing/pose_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_anim {
namespace {

using namespace ov_anim::testing;

// Compares axis by axis, so the tolerance bounds each component and not the distance: at 1e-4 the
// points may lie up to about 1.7e-4 apart. `what` is printed with a failing axis to tell which
// vector was wrong.
void expect_near(Vec3 got, Vec3 want, float tolerance, std::string_view what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST(PolearmGrip, TargetsOfTheBasePoseAndTheThrustsBlow) {
  // The direction is deliberately not of unit length: its length is about 0.9956, so the returned
  // direction must differ from the input in the third decimal, 0.12 becoming 0.1205.
  const fight_clips::PolearmGrip base = fight_clips::polearm_grip({-0.14f, -0.36f, -0.34f}, {0.12f, 0.45f, -0.88f});
  // The grip point is 0.5146 m from the shoulder, and stopping 0.085 m short scales it by 1 -
  // 0.085 / 0.5146 = 0.8348: x goes from -0.14 to -0.1169.
  expect_near(base.right, {-0.1169f, -0.3005f, -0.2838f}, 1e-4f, "base right");
  expect_near(base.direction, {0.1205f, 0.452f, -0.8839f}, 1e-4f, "base direction");
  // Going 0.42 m back along the unit pole gives (-0.1906, -0.5498, 0.0312), and adding 0.4 to x
  // gives the point seen from the left shoulder. That point is 0.5892 m away, so it is scaled by
  // 0.8557 to the values here.
  expect_near(base.left, {0.1792f, -0.4705f, 0.0267f}, 1e-4f, "base left");
  // A second pole with no sideways part: the left grip's x is then just -0.06 + 0.4 = 0.34 before
  // shortening, and 0.2897 after it. A sign error in the shoulder shift shows here without the
  // pole's x mixed in.
  const fight_clips::PolearmGrip blow = fight_clips::polearm_grip({-0.06f, -0.27f, -0.5f}, {0, 0.42f, -0.9f});
  expect_near(blow.right, {-0.0511f, -0.2298f, -0.4256f}, 1e-4f, "blow right");
  expect_near(blow.direction, {0, 0.4229f, -0.9062f}, 1e-4f, "blow direction");
  expect_near(blow.left, {0.2897f, -0.3814f, -0.1017f}, 1e-4f, "blow left");
  // A zero pole direction counts as length 1: the left grip point is R + (0.4, 0, 0), shortened like any target.
  const Vec3 r{-0.14f, -0.36f, -0.34f};
  const fight_clips::PolearmGrip none = fight_clips::polearm_grip(r, {0, 0, 0});
  // Exact equality holds because zero divided by a length of 1 stays zero; dividing by the true
  // length would give NaN, which compares unequal to everything.
  EXPECT_EQ(none.direction, (Vec3{0, 0, 0}));
  // With no direction the 0.42 m step back vanishes and only the shoulder shift is left: (0.26,
  // -0.36, -0.34), 0.559 m long, shortened to about (0.220, -0.305, -0.288).
  const Vec3 l = r + Vec3{0.4f, 0, 0};
  expect_near(none.left, l - l * (0.085f / length(l)), 1e-6f, "zero direction");
}

TEST(PolearmGrip, AnglesAreBroughtWithinHalfATurnOfTheBase) {
  // 3.5 lies 6.2 rad above -2.7, more than half a turn, so one turn comes off: 3.5 - 6.2832 =
  // -2.7832, now only 0.083 rad from the base.
  EXPECT_NEAR(fight_clips::near_angle(3.5f, -2.7f), -2.7832f, 1e-4f);
  // An angle already within half a turn must come back bit for bit, hence the exact comparison;
  // adding and taking away a turn could change its last digits.
  EXPECT_EQ(fight_clips::near_angle(0.3f, 0.2f), 0.3f);
  // The other direction: -3 lies 6 rad below 3, so a turn is added and the result is 3.2832. It
  // may pass pi, since the rule is nearness to the base and not a fixed range.
  EXPECT_NEAR(fight_clips::near_angle(-3.0f, 3.0f), -3.0f + 6.2831855f, 1e-6f);
}

// The full key table of "pikeThrust": base, 0.0 s, 0.1 s and 0.24 s.
// clang-format off
const std::vector<Expect> kThrustBase = {
    RO("hips", {-0.07, 0.231, 0}, {0, -0.08f, 0.03f}), R("spine", -0.08, 0.105, 0), R("chest", -0.05, 0.084, 0),
    R("neck", 0.05, -0.189, 0), R("head", 0.06, -0.189, 0), R("shoulderR", 0.0289, 1.0057, 0.5027), P("elbowR", 1.3042),
    R("shoulderL", -0.0846, -1.1819, 0.1179), P("elbowL", 0.7338), R("handR", -1.3633, -1.1821, -0.3149)};
// The start of the thrust, with the hips turned 0.36 rad and set 0.12 m back. By the next key they
// stand 0.13 m forward (z is negative ahead), so the body travels 0.25 m in the first 0.1 s.
const std::vector<Expect> kThrust0 = {
    RO("hips", {0, 0.36, 0}, {0, -0.1f, 0.12f}), R("spine", 0, 0.14, 0), R("chest", 0.02, 0.12, 0),
    R("neck", 0.05, -0.279, 0), R("head", 0.06, -0.279, 0), R("shoulderR", -0.9408, 0.5499, 1.0658), P("elbowR", 2.1163),
    R("shoulderL", 0.9867, -1.1289, 1.46), P("elbowL", 0.1267), R("handR", -0.7172, -1.3479, 0.4085)};
const std::vector<Expect> kThrust1 = {
    RO("hips", {-0.18, 0.1, 0}, {0, -0.13f, -0.13f}), R("spine", -0.18, 0.06, 0), R("chest", -0.1, 0.04, 0),
    R("neck", 0.05, -0.09, 0), R("head", 0.1, -0.1, 0), R("shoulderR", 0.4611, 0.9701, 0.4709), P("elbowR", 0.9001),
    R("shoulderL", 0.4972, -1.0061, 0.546), P("elbowL", 0.872), R("handR", -1.5114, -0.8093, -0.7525)};
// Trunk turns that are not overridden scale together with the twist. Against the base the chest
// goes from 0.084 to 0.048 and the neck from -0.189 to -0.108, both by 4/7, so a changed twist
// moves several numbers of a row at once.
const std::vector<Expect> kThrust24 = {
    RO("hips", {-0.15, 0.12, 0}, {0, -0.12f, -0.11f}), R("spine", -0.16, 0.06, 0), R("chest", -0.05, 0.048, 0),
    R("neck", 0.05, -0.108, 0), R("head", 0.06, -0.108, 0), R("shoulderR", 0.2603, 0.9211, 0.5898), P("elbowR", 1.1266),
    R("shoulderL", 0.3849, -1.0694, 0.492), P("elbowL", 0.9274), R("handR", -1.6104, -0.8694, -0.7322)};
// clang-format on

TEST(PolearmClips, ThePikeThrustKeyTable) {
  const auto base = fight_clips::polearm_base_pose();
  const clip::ClipDef thrust = fight_clips::pike_thrust_clip(base);
  expect_keys(thrust.base, kThrustBase, "base");
  // `expect_keys` is also used in this file with lists that name only some of a pose's bones, so
  // the size is compared separately to catch a bone the table does not list.
  EXPECT_EQ(thrust.base.size(), kThrustBase.size());
  const std::pair<float, const std::vector<Expect>*> keys[] = {{0.0f, &kThrust0}, {0.1f, &kThrust1}, {0.24f, &kThrust24}};
  for (const auto& [time, want] : keys) {
    // Keys are looked up by time rather than by position, so the time here has to be the same
    // float the clip was built with.
    const clip::ClipKey* k = key_at(thrust, time);
    // Stops the test before the pointer is used; a moved key time then reports the missing time
    // instead of crashing.
    ASSERT_NE(k, nullptr) << time;
    expect_keys(k->bones, *want, "pikeThrust at " + std::to_string(time));
    EXPECT_EQ(k->bones.size(), want->size()) << time;
  }
  // The last key names no bones, so the thrust ends on the clip's base, the held guard, and the
  // guard can follow without a change of pose.
  EXPECT_TRUE(key_at(thrust, 0.7f)->bones.empty());
  EXPECT_EQ(key_at(thrust, 0.0f)->ease, static_cast<std::uint8_t>(clip::Ease::Spline));
  EXPECT_EQ(key_at(thrust, 0.1f)->ease, static_cast<std::uint8_t>(clip::Ease::In));
  EXPECT_EQ(key_at(thrust, 0.24f)->ease, static_cast<std::uint8_t>(clip::Ease::Out));

  // Baked at 60 frames a second, the frame-aligned keys sample as the table says.
  PeopleSet people = people_set_start();
  // The returned index is kept for the frame count below, while the sample rows find the clip by
  // its name.
  const std::uint16_t at = people.set.add_clip(people.rig.bones, thrust);
  // Only keys that fall on a frame can be compared with the table: at 60 frames a second 0.1 s is
  // frame 6, but 0.24 s would be frame 14.4, between two baked frames, so it is left out.
  const std::vector<SampleRow> rows = {{"pikeThrust", 0.0f, kThrust0}, {"pikeThrust", 0.1f, kThrust1}};
  expect_samples(people.set, people.rig, rows);
  // Both ends are baked: 0.7 s at 60 frames a second is 42 steps and therefore 43 frames.
  EXPECT_EQ(people.set.activity_set.clips[at].frames, 43u);
}

TEST(PolearmClips, SharedFieldsRatesAndTheGuardsExtraHips) {
  const auto base = fight_clips::polearm_base_pose();
  // What is expected of one polearm clip. The order of the rows matters further down, where a
  // strike is found as the row right after its windup.
  struct Row {
    clip::ClipDef def;
    float length;
    bool looping;
    float rate;
  };
  const Row rows[] = {
      {fight_clips::pike_guard_clip(base), 2.2f, true, 30},
      {fight_clips::pike_windup_clip(base), 0.5f, false, 30},
      {fight_clips::pike_thrust_clip(base), 0.7f, false, 60},
      {fight_clips::halberd_windup_clip(base), 0.62f, false, 30},
      {fight_clips::halberd_chop_clip(base, "halberdChop", 0.0f), 0.85f, false, 60},
      {fight_clips::halberd_chop_clip(base, "halberdChopMounted", 0.55f), 0.85f, false, 60},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.def.duration, r.length) << r.def.name;
    EXPECT_EQ(r.def.looping, r.looping ? 1 : 0) << r.def.name;
    EXPECT_EQ(r.def.rate, r.rate) << r.def.name;
    EXPECT_EQ(r.def.prop, std::optional<std::string_view>("propR")) << r.def.name;
    // The second hand's target uses the same 0.42 m that `polearm_grip` puts between the hands, so
    // the pull at play time and the baked arm keys agree. Change one and the other has to follow.
    EXPECT_EQ(r.def.vector, (std::optional<Vec3>(Vec3{0, 0, 0.42f}))) << r.def.name;
    EXPECT_EQ(r.def.window_off, 0) << r.def.name;
    EXPECT_EQ(r.def.reach_time, -1.0f) << r.def.name;
    EXPECT_TRUE(r.def.events.empty() && !r.def.mask) << r.def.name;
    // Building a clip must not alter the base it was given: all six share one pose, which is what
    // lets guard, windup and strike meet on the same stance.
    EXPECT_EQ(r.def.base, base) << r.def.name;
  }
  // The guard's 0.7 s key takes the hips of its extra keys, not the twist's (−0.07, 0.2475, 0).
  expect_keys(key_at(rows[0].def, 0.7f)->bones, std::vector<Expect>{RO("hips", {-0.07, 0.26, 0}, {0, -0.09f, 0.03f})},
              "guard 0.7");
  // The windups hold their peak on a step key at their length; the strikes start from it.
  for (const std::size_t windup : {1u, 3u}) {
    const clip::ClipDef& def = rows[windup].def;
    const clip::ClipKey& last = def.keys.back();
    // The peak is reached one key earlier and repeated at the end, so a fighter who waits before
    // striking stands still in the drawn pose.
    EXPECT_EQ(last.ease, static_cast<std::uint8_t>(clip::Ease::Step)) << def.name;
    EXPECT_EQ(last.time, def.duration) << def.name;
    EXPECT_EQ(last.bones, def.keys[def.keys.size() - 2].bones) << def.name;
    // Rows 1 and 3 are windups, rows 2 and 4 their strikes. Equal bones at the join mean the
    // strike begins where the windup stopped, so the two have to be edited together.
    EXPECT_EQ(rows[windup + 1].def.keys.front().bones, last.bones) << def.name;
  }
}

TEST(PolearmClips, TheMountedChopDiffersOnlyInTheLeftArmAndRightHandOfItsBlow) {
  const auto base = fight_clips::polearm_base_pose();
  const clip::ClipDef chop = fight_clips::halberd_chop_clip(base, "halberdChop", 0.0f);
  const clip::ClipDef low = fight_clips::halberd_chop_clip(base, "halberdChopMounted", 0.55f);
  // Both clips are walked by one index below, so the counts must agree before the loop starts.
  ASSERT_EQ(chop.keys.size(), low.keys.size());
  for (std::size_t k = 0; k < chop.keys.size(); ++k) {
    const auto& a = chop.keys[k].bones;
    const auto& b = low.keys[k].bones;
    ASSERT_EQ(a.size(), b.size());
    // The three keys of the blow, matched by exact float time. If a blow key is moved in the clip,
    // it has to move here too, or its differences are reported as errors.
    const bool blow = chop.keys[k].time == 0.13f || chop.keys[k].time == 0.24f || chop.keys[k].time == 0.4f;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Lowering the pole changes only its direction. The right hand's target is given directly,
      // so the right shoulder and elbow stay equal, while the left hand, which is placed along the
      // pole, and the right hand, which is turned along it, must change.
      const bool may_differ = blow && (a[i].bone == "shoulderL" || a[i].bone == "elbowL" || a[i].bone == "handR");
      if (may_differ) {
        // A difference is required here and not merely allowed: if `lowering` were ignored, the
        // mounted chop would equal the one on foot and this would fail.
        EXPECT_NE(a[i], b[i]) << chop.keys[k].time << " " << a[i].bone;
      } else {
        EXPECT_EQ(a[i], b[i]) << chop.keys[k].time << " " << a[i].bone;
      }
    }
  }
}

// The seated rider of "rideWalk": base and all three keys.
// clang-format off
const std::vector<Expect> kRideWalk = {
    RO("hips", {0.008, 0, 0}, {0, 0, 0}), P("spine", -0.08), P("chest", -0.05), P("neck", 0.012), P("head", 0.06),
    R("shoulderL", 0.9368, -1.0623, 0.356), P("elbowL", 0.1267), R("shoulderR", -0.7187, 0.3641, 1.0371),
    P("elbowR", 1.468), R("handR", 1.1338, -0.3894, 1.0675), R("thighL", 1.3, 0, -0.42), P("kneeL", -1.45),
    P("footL", 0.35), R("thighR", 1.3, 0, 0.42), P("kneeR", -1.45), P("footR", 0.35)};
// clang-format on

TEST(RidingClips, TheSeatedRiderAndItsGaits) {
  const clip::ClipDef walk = fight_clips::ride_gait_clip("rideWalk", {0.12f, -0.42f, -0.32f});
  expect_keys(walk.base, kRideWalk, "rideWalk base");
  EXPECT_EQ(walk.base.size(), kRideWalk.size());
  ASSERT_EQ(walk.keys.size(), 3u);
  // With every key equal to the base there is nothing to blend between, so the rider's own clip
  // adds no movement at a gait.
  for (const clip::ClipKey& k : walk.keys) EXPECT_EQ(k.bones, walk.base) << k.time;
  // The faster gaits differ from the walk only in where the rein hand is held, so one shoulder
  // rotation each is enough to tell them apart.
  struct Gait {
    std::string_view name;
    Vec3 rein;
    Expect shoulder;
  };
  const Gait gaits[] = {
      {"rideTrot", {0.12f, -0.46f, -0.36f}, R("shoulderL", 0.9117, -1.0653, 0.3132)},
      {"rideCanter", {0.12f, -0.45f, -0.4f}, R("shoulderL", 0.9568, -1.0554, 0.2958)},
      {"rideGallop", {0.1f, -0.4f, -0.46f}, R("shoulderL", 1.0175, -1.0444, 0.2215)},
  };
  for (const Gait& g : gaits) {
    const clip::ClipDef def = fight_clips::ride_gait_clip(std::string(g.name), g.rein);
    std::vector<Expect> want = kRideWalk;
    // Position 5 of the walk table is the left shoulder and position 6 the left elbow, so
    // reordering that table breaks these two lines. The remaining rows are still checked, which
    // shows that the rein does not move the weapon arm, the trunk or the legs.
    want[5] = g.shoulder;
    want.erase(want.begin() + 6);  // the rein elbow moves with the hand
    expect_keys(def.base, want, g.name);
  }
  const clip::ClipDef sit = fight_clips::ride_sit_clip();
  expect_keys(sit.base, std::vector<Expect>{RO("hips", {0, 0, 0}, {0, 0, 0}), P("spine", -0.06), P("chest", -0.04),
                                            R("shoulderL", 0.4592, -1.0991, -0.0551), P("elbowL", 0.6217),
                                            R("shoulderR", -0.739, 0.3641, 1.0407), P("elbowR", 1.4705),
                                            R("handR", 1.1431, -0.3734, 1.0731), R("thighL", 1.3, 0, -0.42),
                                            R("thighR", 1.3, 0, 0.42)},
              "rideSit base");
  // The standing seat leaves neck and head out of its base, unlike the gaits, although its 0.8 s
  // key does turn the head.
  for (const auto& k : sit.base) EXPECT_TRUE(k.bone != "neck" && k.bone != "head") << k.bone;
  expect_keys(key_at(sit, 0.8f)->bones, std::vector<Expect>{P("spine", -0.1), P("head", 0.05)}, "rideSit 0.8");

  // A gait is a still loop: every sample is the same pose.
  PeopleSet people = people_set_start();
  const std::uint16_t trot = people.set.add_clip(people.rig.bones, fight_clips::ride_gait_clip("rideTrot", gaits[0].rein));
  const clip::Clip& baked = people.set.activity_set.clips[trot];
  // Both poses are given the rig's bone count before sampling; `other` is reused for each time
  // below.
  Pose first = Pose::identity(people.rig.bones.size()), other = first;
  baked.sample(0.0f, first);
  // The times are chosen to hit different cases: 0.13 s lies between frames (3.9 at 30 frames a
  // second), and 2.4 s is past the 1 s length, so the loop has to wrap.
  for (const float t : {0.13f, 0.5f, 0.77f, 2.4f}) {
    baked.sample(t, other);
    for (std::size_t b = 0; b < people.rig.bones.size(); ++b) {
      // A quaternion and its negative are the same rotation, hence the absolute value. The dot
      // product is the cosine of half the angle between the two, so a tolerance of 1e-6 allows
      // about 0.003 rad.
      EXPECT_NEAR(std::fabs(dot(first.rotations[b], other.rotations[b])), 1.0f, 1e-6f) << t << " " << b;
    }
  }
}

TEST(RidingClips, VaultAndMantleFieldsAndFrames) {
  const clip::ClipDef vault = fight_clips::person_vault_clip();
  const clip::ClipDef mantle = fight_clips::person_mantle_clip();
  PeopleSet people = people_set_start();
  for (const clip::ClipDef* def : {&vault, &mantle}) {
    EXPECT_EQ(def->window_off, 1) << def->name;
    EXPECT_EQ(def->looping, 0) << def->name;
    EXPECT_EQ(def->prop, std::optional<std::string_view>("propR")) << def->name;
    EXPECT_TRUE(def->base.empty()) << def->name;
    // Unlike the polearm clips these set no second-hand target, so the left hand is free to follow
    // its own keys.
    EXPECT_FALSE(def->vector) << def->name;
    const std::uint16_t at = people.set.add_clip(people.rig.bones, *def);
    // Different rates, same count: 0.55 s at 60 and 1.1 s at 30 frames a second are both 33 steps,
    // so 34 frames.
    EXPECT_EQ(people.set.activity_set.clips[at].frames, 34u) << def->name;
  }
  EXPECT_EQ(vault.rate, 60.0f);
  EXPECT_EQ(mantle.rate, 30.0f);
  // The vault keys the hips, spine, chest, head, both arms and legs, never the neck or the hands.
  for (const clip::ClipKey& k : vault.keys) {
    for (const auto& b : k.bones) EXPECT_TRUE(b.bone != "neck" && b.bone != "handL" && b.bone != "handR") << b.bone;
  }
  expect_keys(key_at(vault, 0.22f)->bones,
              std::vector<Expect>{RO("hips", {-0.1, 0.75, 0.35}, {0, 0.05f, 0}), R("spine", -0.15, -0.3, 0.15),
                                  R("thighL", 1.45, 0, 0.55), P("kneeR", -1.5)},
              "vault 0.22");
  expect_keys(key_at(mantle, 0.68f)->bones,
              std::vector<Expect>{RO("hips", {-0.3, 0, 0}, {0, -0.08f, -0.05f}), P("spine", -0.45), P("thighR", 1.7),
                                  P("kneeR", -2.1)},
              "mantle 0.68");
  // Both arms of every mantle key come from one mirrored pair.
  for (const clip::ClipKey& k : mantle.keys) {
    int arms = 0;
    // Adds 1 for each bone whose name begins with either word. Two shoulders and two elbows give
    // 4, so a key that left out one side would be noticed.
    for (const auto& b : k.bones) arms += b.bone.starts_with("shoulder") || b.bone.starts_with("elbow");
    EXPECT_EQ(arms, 4) << k.time;
  }
  // The riding legs spread outward on both sides.
  const auto legs = fight_clips::riding_legs_pose();
  ASSERT_EQ(legs.size(), 6u);
  // Legs come left first, three bones a side, so 0 and 3 are the thighs. Opposite signs about z
  // spread them apart; equal signs would swing both legs to the same side of the horse.
  EXPECT_EQ((*legs[0].rotation)[2], -0.42f);
  EXPECT_EQ((*legs[3].rotation)[2], 0.42f);
}

// clang-format off
const std::vector<Expect> kLyingBack = {
    RO("root", {1.5708, 0, 0}, {0, 0.12f, 0.1f}), RO("hips", {0, 0, 0}, {0, 0, 0}), R("spine", -0.04, 0, 0.02),
    P("chest", 0.02), R("neck", 0.1, 0.25, 0), R("head", 0, 0.45, 0.1), R("shoulderR", -2.887, -0.326, 1.1945),
    P("elbowR", 1.247), R("shoulderL", -1.0843, -0.4015, -1.1755), P("elbowL", 0.8068), R("thighL", 0.15, 0, -0.18),
    P("kneeL", -0.35), P("footL", 0.5), R("thighR", 0.35, 0, 0.12), P("kneeR", -0.75), P("footR", 0.45)};
// clang-format on

TEST(FallClips, LyingOutAndTheJoinsOfTheFallsAndTheGettingUp) {
  const clip::ClipDef lie = fight_clips::lie_out_clip();
  // The quarter turn that lays the figure down (1.5708 rad) sits on the root, and the hips stay at
  // zero, so the rest of the pose is written as if the figure were upright.
  expect_keys(lie.base, kLyingBack, "lieOut base");
  EXPECT_EQ(lie.base.size(), kLyingBack.size());
  EXPECT_EQ(lie.window_off, 1);
  EXPECT_EQ(lie.looping, 1);
  ASSERT_EQ(lie.keys.size(), 3u);
  // The loop starts and ends on the plain base pose, so it closes without a jump.
  EXPECT_TRUE(lie.keys[0].bones.empty() && lie.keys[2].bones.empty());
  // Halfway through the 5 s only two bones move, the chest from 0.02 to 0.05 rad and the neck by
  // 0.02 rad on two axes: a slow breath.
  expect_keys(lie.keys[1].bones, std::vector<Expect>{P("chest", 0.05), R("neck", 0.12, 0.27, 0)}, "lieOut 2.5");
  EXPECT_EQ(lie.keys[1].bones.size(), 2u);

  // Each fall ends exactly on the pose its follow-up holds; getting up starts on it.
  EXPECT_EQ(fight_clips::fall_back_clip().keys.back().bones, fight_clips::lying_back_pose());
  EXPECT_EQ(fight_clips::fall_forward_clip().keys.back().bones, fight_clips::lying_face_pose());
  EXPECT_EQ(fight_clips::get_up_back_clip().keys.front().bones, fight_clips::lying_back_pose());

  // The stance windows: the falls report it only at their start, getting up from 1.4 s on.
  struct Window {
    clip::ClipDef def;
    float from, to;
  };
  const Window windows[] = {{fight_clips::fall_back_clip(), 0.0f, 0.3f},
                            {fight_clips::fall_forward_clip(), 0.0f, 0.25f},
                            {fight_clips::get_up_back_clip(), 1.4f, kForever}};
  for (const Window& w : windows) {
    // `window_off` has to be 0 for the window's times to mean anything. A fall has the feet under
    // the body only at its beginning, and getting up only from 1.4 s of its 2.4 s.
    EXPECT_EQ(w.def.window_off, 0) << w.def.name;
    EXPECT_EQ(w.def.window.from, w.from) << w.def.name;
    EXPECT_EQ(w.def.window.to, w.to) << w.def.name;
    EXPECT_TRUE(w.def.base.empty()) << w.def.name;
  }
  // In bed: moved by the root, hands folded.
  expect_keys(fight_clips::lying_abed_pose(),
              std::vector<Expect>{RO("root", {1.5708, 0, 0}, {0.22f, 0.05f, -0.75f}), R("neck", 0.12, 0.1, 0),
                                  P("footR", 0.6), P("kneeL", -0.06)},
              "abed");
  EXPECT_EQ(fight_clips::mourn_clip().window_off, 1);
}

TEST(FallClips, TheFleeLayerWeighsOnlyItsThreeBones) {
  PeopleSet people = people_set_start();
  const std::uint16_t at = people.set.add_clip(people.rig.bones, fight_clips::flee_look_clip());
  const clip::Clip& flee = people.set.activity_set.clips[at];
  for (std::size_t b = 0; b < people.rig.bones.size(); ++b) {
    const std::string_view name = people.rig.bones[b].name;
    // The chest follows at half weight so that the running clip below still shows through, neck
    // and head are taken over entirely, and any other bone must weigh exactly 0 or the layer would
    // disturb the run.
    const float want = name == "chest" ? 0.5f : (name == "neck" || name == "head") ? 1.0f : 0.0f;
    EXPECT_EQ(flee.weights[b], want) << name;
  }
  EXPECT_EQ(flee.looping, 1);
  EXPECT_EQ(flee.window_off, 0);
}

TEST(MountedVariants, TheRiderKeepsTheUpperBodyAndSitsOnTheRidingLegs) {
  const auto base = fight_clips::polearm_base_pose();
  const clip::ClipDef windup = fight_clips::halberd_windup_clip(base);
  // A copy taken before the call, to show that `mounted_variant` works on its own copy and leaves
  // the source's name and base alone.
  const clip::ClipDef before = windup;
  const clip::ClipDef ride = fight_clips::mounted_variant(windup, "ride:halberd:windup");
  EXPECT_EQ(windup.name, before.name);
  EXPECT_EQ(windup.base, before.base);
  EXPECT_EQ(ride.name, "ride:halberd:windup");
  // The base on foot has the hips at (-0.07, 0.231, 0) with an offset of (0, -0.08, 0.03). Only
  // the turn of 0.231 survives; a kept lean or offset would lift the rider off the saddle.
  expect_keys(ride.base, std::vector<Expect>{RO("hips", {0, 0.231, 0}, {0, 0, 0})}, "seated hips");
  // The empty first key carries the six leg keys.
  EXPECT_EQ(ride.keys.front().bones, fight_clips::riding_legs_pose());
  ASSERT_EQ(ride.keys.size(), windup.keys.size());
  for (std::size_t k = 0; k < ride.keys.size(); ++k) {
    // Seating changes poses only, so the mounted blow lands at the same moment as the one on foot.
    EXPECT_EQ(ride.keys[k].time, windup.keys[k].time);
    EXPECT_EQ(ride.keys[k].ease, windup.keys[k].ease);
  }
  EXPECT_EQ(ride.duration, 0.62f);
  // The source reports its stance and the mounted copy must not, since a rider's feet are not on
  // the ground.
  EXPECT_EQ(ride.window_off, 1);
  EXPECT_EQ(ride.prop, windup.prop);
  EXPECT_EQ(ride.vector, windup.vector);
  EXPECT_EQ(fight_clips::mounted_variant(fight_clips::pike_thrust_clip(base), "ride:spear:strike").rate, 60.0f);

  // Hips without a rotation sit unturned; a pose without hips gets none.
  const auto legs = fight_clips::riding_legs_pose();
  // A hips key with an offset but no rotation: the missing turn counts as 0 and the offset is
  // dropped, so a zero rotation and a zero offset are expected.
  const fight_clips::Keys offset_only = {{"hips", std::nullopt, Vec3{0, -0.3f, 0}, std::nullopt}};
  expect_keys(fight_clips::seat_pose(legs, offset_only), std::vector<Expect>{RO("hips", {0, 0, 0}, {0, 0, 0})}, "no turn");
  const fight_clips::Keys no_hips = {{"spine", std::array<float, 3>{0.1f, 0, 0}, std::nullopt, std::nullopt}};
  const auto seated = fight_clips::seat_pose(legs, no_hips);
  // One spine key plus six leg keys.
  EXPECT_EQ(seated.size(), 7u);
  for (const auto& k : seated) EXPECT_NE(k.bone, "hips");
}

TEST(FightClips, EveryDefinitionBakesOnTheHumanoidRig) {
  const auto base = fight_clips::polearm_base_pose();
  const clip::ClipDef defs[] = {
      fight_clips::person_vault_clip(), fight_clips::person_mantle_clip(), fight_clips::ride_sit_clip(),
      fight_clips::ride_gait_clip("rideWalk", {0.12f, -0.42f, -0.32f}), fight_clips::pike_guard_clip(base),
      fight_clips::pike_windup_clip(base), fight_clips::pike_thrust_clip(base), fight_clips::halberd_windup_clip(base),
      fight_clips::halberd_chop_clip(base, "halberdChop", 0.0f), fight_clips::fall_back_clip(),
      fight_clips::fall_forward_clip(), fight_clips::lie_out_clip(), fight_clips::get_up_back_clip(),
      fight_clips::flee_look_clip(), fight_clips::mourn_clip(),
      fight_clips::mounted_variant(fight_clips::halberd_chop_clip(base, "halberdChopMounted", 0.55f),
                                   "ride:halberd:strike")};
  PeopleSet people = people_set_start();
  const std::size_t first = people.set.activity_set.clips.size();
  // Baking is the check itself: a definition the rig cannot take has to show up here. The names
  // must differ within the set, which is why the lowered chop comes in under its mounted name.
  for (const clip::ClipDef& def : defs) people.set.add_clip(people.rig.bones, def);
  EXPECT_EQ(people.set.activity_set.clips.size(), first + std::size(defs));
}

// clang-format off
const std::vector<Expect> kCutBase = {
    RO("hips", {-0.06, 0.18, 0}, {0, -0.07f, 0.03f}), R("spine", -0.08, -0.08, 0), R("chest", -0.05, -0.08, 0),
    R("neck", 0.05, 0.08, 0), R("head", 0.06, 0.08, 0), R("shoulderR", -0.4576, -0.0595, 1.0449), P("elbowR", 1.9914),
    R("shoulderL", -0.0608, -0.4592, -0.9328), P("elbowL", 1.758), R("handR", -1.2588, -0.9533, -0.7714)};
// The shield arm holds the same angles as the base in all three keys, so the cut is made by the
// trunk and the sword arm alone. The hips go from 0.32 rad at the start to -0.18 at 0.12 s, half a
// radian of swing.
const std::vector<Expect> kCut0 = {
    RO("hips", {0.02, 0.32, 0}, {0, -0.06f, 0.06f}), R("spine", 0.06, -0.22, 0), R("chest", 0.04, -0.18, 0),
    R("neck", 0.05, 0.08, 0), R("head", 0, 0.24, 0), R("shoulderR", 1.179, -0.0471, 2.1332), P("elbowR", 1.6303),
    R("shoulderL", -0.0608, -0.4592, -0.9328), P("elbowL", 1.758), R("handR", -2.5911, -0.5941, -2.8717)};
const std::vector<Expect> kCut12 = {
    RO("hips", {-0.12, -0.18, 0}, {0, -0.1f, -0.06f}), R("spine", -0.2, 0.18, 0), R("chest", -0.1, 0.14, 0),
    R("neck", 0.05, 0.08, 0), R("head", 0.12, -0.1, 0), R("shoulderR", 0.4172, 1.0657, 0.2333), P("elbowR", 0.9966),
    R("shoulderL", -0.0608, -0.4592, -0.9328), P("elbowL", 1.758), R("handR", -1.7185, -0.0603, -1.2762)};
// Chest, neck and head are already back at the stance values here, while the hips, spine and sword
// arm are still on their way. The empty last key finishes the return.
const std::vector<Expect> kCut22 = {
    RO("hips", {-0.1, -0.12, 0}, {0, -0.09f, -0.04f}), R("spine", -0.16, 0.12, 0), R("chest", -0.05, -0.08, 0),
    R("neck", 0.05, 0.08, 0), R("head", 0.06, 0.08, 0), R("shoulderR", 0.2809, 1.1201, 0.2134), P("elbowR", 1.0418),
    R("shoulderL", -0.0608, -0.4592, -0.9328), P("elbowL", 1.758), R("handR", -1.7429, -0.0624, -1.1776)};
// clang-format on

TEST(WeaponClips, TheSwordCutKeyTable) {
  const clip::ClipDef cut = fight_clips::sword_cut_clip();
  expect_keys(cut.base, kCutBase, "swordCut base");
  const std::pair<float, const std::vector<Expect>*> keys[] = {{0.0f, &kCut0}, {0.12f, &kCut12}, {0.22f, &kCut22}};
  for (const auto& [time, want] : keys) {
    const clip::ClipKey* k = key_at(cut, time);
    ASSERT_NE(k, nullptr) << time;
    expect_keys(k->bones, *want, "swordCut at " + std::to_string(time));
    // Each key carries all ten bones of the stance, those it does not change included, so a
    // missing bone shows up as a wrong count.
    EXPECT_EQ(k->bones.size(), 10u) << time;
  }
  EXPECT_TRUE(key_at(cut, 0.65f)->bones.empty());
  EXPECT_EQ(cut.rate, 60.0f);
}

TEST(WeaponClips, PatternsLengthsPropsAndTheStagger) {
  // The rows run parallel to `names` below, and later checks address them by number, with each
  // strike directly after its windup. A row inserted in the middle shifts all of those numbers.
  struct Row {
    clip::ClipDef def;
    float length;
    bool looping;
    float rate;
    bool prop;
  };
  auto [hammer_windup, hammer_strike] = fight_clips::tool_fight_clips(fight_clips::kToolSwings[0]);
  auto [scythe_windup, scythe_strike] = fight_clips::tool_fight_clips(fight_clips::kToolSwings[1]);
  auto [broom_windup, broom_strike] = fight_clips::tool_fight_clips(fight_clips::kToolSwings[2]);
  const Row rows[] = {
      {fight_clips::sword_guard_clip(), 2.4f, true, 30, true},   {fight_clips::sword_windup_clip(), 0.45f, false, 30, true},
      {fight_clips::sword_cut_clip(), 0.65f, false, 60, true},   {fight_clips::shield_block_clip(), 0.9f, true, 30, true},
      {fight_clips::shield_bar_clip(), 4.0f, true, 30, true},    {fight_clips::tool_guard_clip(), 2.0f, true, 30, true},
      {hammer_windup, 0.6f, false, 30, true},                    {hammer_strike, 0.8f, false, 60, true},
      {scythe_windup, 0.75f, false, 30, true},                   {scythe_strike, 0.9f, false, 60, true},
      {broom_windup, 0.5f, false, 30, true},                     {broom_strike, 0.6f, false, 60, true},
      {fight_clips::fist_guard_clip(), 1.6f, true, 30, false},   {fight_clips::punch_windup_clip(), 0.4f, false, 30, false},
      {fight_clips::punch_clip(), 0.55f, false, 60, false},      {fight_clips::stagger_clip(), 0.55f, false, 60, true},
  };
  const std::string_view names[] = {"swordGuard", "swordWindup", "swordCut", "shieldBlock", "shieldBar", "toolGuard",
                                    "hammerWindup", "hammerStrike", "scytheWindup", "scytheStrike", "broomWindup",
                                    "broomStrike", "fistGuard", "punchWindup", "punch", "stagger"};
  PeopleSet people = people_set_start();
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const clip::ClipDef& def = rows[i].def;
    EXPECT_EQ(def.name, names[i]);
    EXPECT_EQ(def.duration, rows[i].length) << def.name;
    EXPECT_EQ(def.looping, rows[i].looping ? 1 : 0) << def.name;
    EXPECT_EQ(def.rate, rows[i].rate) << def.name;
    EXPECT_EQ(def.prop.has_value(), rows[i].prop) << def.name;
    EXPECT_EQ(def.window_off, 0) << def.name;
    EXPECT_FALSE(def.vector) << def.name;
    // Looping guards start and end empty.
    if (rows[i].looping) {
      // An empty key stands for the base pose, so the guard begins and ends on its stance and
      // loops without a seam.
      EXPECT_TRUE(def.keys.front().bones.empty() && def.keys.back().bones.empty()) << def.name;
    }
    // Each clip is baked into the one set; the stagger is looked up there by name at the end of
    // the test.
    people.set.add_clip(people.rig.bones, def);
  }
  // Windups peak at 0.8 of their length and hold it on a step key; the strike starts from that peak.
  for (const std::size_t w : {1u, 6u, 8u, 10u, 13u}) {
    const clip::ClipDef& def = rows[w].def;
    // Three keys exactly: start, peak and hold. The count is asserted first because the keys are
    // indexed below.
    ASSERT_EQ(def.keys.size(), 3u) << def.name;
    // 0.8 of the hammer's 0.6 s is 0.48 s, and of the broom's 0.5 s it is 0.4 s. The product is
    // rounded in floats, hence a tolerance here and none for the end time.
    EXPECT_NEAR(def.keys[1].time, 0.8f * def.duration, 1e-6f) << def.name;
    EXPECT_EQ(def.keys[2].time, def.duration) << def.name;
    EXPECT_EQ(def.keys[2].ease, static_cast<std::uint8_t>(clip::Ease::Step)) << def.name;
    EXPECT_EQ(rows[w + 1].def.keys.front().bones, def.keys[2].bones) << def.name;
  }
  // The tool strikes keep their blow at 0.12 s and 0.27 s; only the return moves.
  for (const std::size_t s : {7u, 9u, 11u}) {
    const clip::ClipDef& def = rows[s].def;
    EXPECT_EQ(def.keys[1].time, 0.12f);
    EXPECT_EQ(def.keys[2].time, 0.27f);
    EXPECT_EQ(def.keys[3].time, def.duration);
    // Row 7 is the hammer's strike. Scythe and broom must have the same bones at the blow, because
    // the tools differ in timing and not in pose.
    EXPECT_EQ(def.keys[1].bones, rows[7].def.keys[1].bones);
  }
  // The shield bar stands on the fight stance, not the sword stance.
  expect_keys(rows[4].def.base, std::vector<Expect>{RO("hips", {-0.08, 0.05, 0}, {0, -0.11f, 0.05f})}, "shieldBar");
  // Returns a copy of the bone's key, or an empty key when the pose lacks the bone. Two poses that
  // both lack it would compare equal and fail the checks below.
  const auto bone_of = [](const fight_clips::Keys& pose, std::string_view bone) {
    for (const auto& k : pose) {
      if (k.bone == bone) return k;
    }
    return clip::BoneKey{};
  };
  const auto sword = fight_clips::sword_stance_pose();
  EXPECT_NE(bone_of(rows[4].def.base, "shoulderL"), bone_of(sword, "shoulderL"));
  EXPECT_NE(bone_of(rows[4].def.base, "handR"), bone_of(sword, "handR"));
  // The stagger weighs exactly nine bones.
  const clip::Clip& stagger = people.set.activity_set.clips[people.set.clip_named("stagger")];
  // Counts the bones of full weight; the loop after it rules out anything between 0 and 1, so the
  // recoil either owns a bone or leaves it to the clip underneath.
  int weighted = 0;
  for (const float w : stagger.weights) weighted += w == 1.0f;
  EXPECT_EQ(weighted, 9);
  for (const float w : stagger.weights) EXPECT_TRUE(w == 0.0f || w == 1.0f);
}

TEST(FistPoses, BothFistsUpAndTheRightDrawnBack) {
  const auto guard = fight_clips::fist_guard_pose();
  expect_keys(guard, std::vector<Expect>{R("handR", -0.3, 0, 0.2), R("handL", -0.3, 0, -0.2),
                                         RO("hips", {-0.06, 0.18, 0}, {0, -0.07f, 0.03f})},
              "fist guard");
  const auto drawn = fight_clips::punch_drawn_pose();
  // Drawing back turns the hips from the guard's 0.18 rad to 0.28 and moves them from 0.03 to 0.06
  // m behind, while the right wrist keeps the guard's angles.
  expect_keys(drawn, std::vector<Expect>{RO("hips", {0, 0.28, 0}, {0, -0.07f, 0.06f}), R("spine", 0, -0.18, 0),
                                         R("chest", 0, -0.14, 0), R("handR", -0.3, 0, 0.2)},
              "punch drawn");
  // The drawn pose replaces values of the guard and adds no bones, so the punch keys the same
  // joints from start to end.
  EXPECT_EQ(guard.size(), drawn.size());
}

// ---- The catalogue ----

// The clip table: name, length, looping, stance window off.
struct FightRow {
  std::string_view name;
  float length;
  bool looping;
  bool no_stance;
};
// clang-format off
const FightRow kFightClips[] = {
    {"personVault", 0.55f, false, true}, {"personMantle", 1.1f, false, true}, {"rideSit", 1.6f, true, true},
    {"rideWalk", 1.0f, true, true}, {"rideTrot", 1.0f, true, true}, {"rideCanter", 1.0f, true, true},
    {"rideGallop", 1.0f, true, true}, {"pikeGuard", 2.2f, true, false}, {"pikeWindup", 0.5f, false, false},
    {"pikeThrust", 0.7f, false, false}, {"halberdWindup", 0.62f, false, false}, {"halberdChop", 0.85f, false, false},
    {"swordGuard", 2.4f, true, false}, {"swordWindup", 0.45f, false, false}, {"swordCut", 0.65f, false, false},
    {"shieldBlock", 0.9f, true, false}, {"shieldBar", 4.0f, true, false}, {"toolGuard", 2.0f, true, false},
    {"hammerWindup", 0.6f, false, false}, {"hammerStrike", 0.8f, false, false}, {"scytheWindup", 0.75f, false, false},
    {"scytheStrike", 0.9f, false, false}, {"broomWindup", 0.5f, false, false}, {"broomStrike", 0.6f, false, false},
    {"fistGuard", 1.6f, true, false}, {"punchWindup", 0.4f, false, false}, {"punch", 0.55f, false, false},
    {"stagger", 0.55f, false, false}, {"fallBack", 1.1f, false, false}, {"fallForward", 1.0f, false, false},
    {"lieOut", 5.0f, true, true}, {"lieDead", 4.0f, true, true}, {"lieDeadAbed", 4.0f, true, true},
    {"lieDeadFace", 4.0f, true, true}, {"getUpBack", 2.4f, false, false}, {"fleeLook", 2.2f, true, false},
    {"mourn", 6.0f, true, true},
    {"ride:halberd:windup", 0.62f, false, true}, {"ride:halberd:strike", 0.85f, false, true},
    {"ride:halberdThrust:windup", 0.5f, false, true}, {"ride:halberdThrust:strike", 0.7f, false, true},
    {"ride:spear:windup", 0.5f, false, true}, {"ride:spear:strike", 0.7f, false, true},
    {"ride:sword:windup", 0.45f, false, true}, {"ride:sword:strike", 0.65f, false, true},
    {"ride:hammer:windup", 0.6f, false, true}, {"ride:hammer:strike", 0.8f, false, true},
    {"ride:scythe:windup", 0.75f, false, true}, {"ride:scythe:strike", 0.9f, false, true},
    {"ride:broom:windup", 0.5f, false, true}, {"ride:broom:strike", 0.6f, false, true},
    {"ride:fists:windup", 0.4f, false, true}, {"ride:fists:strike", 0.55f, false, true},
};
// The weapon table as the acts name it: weapon, guard, windup, strike.
const std::array<std::string_view, 4> kWeapons[] = {
    {"halberd", "pikeGuard", "halberdWindup", "halberdChop"}, {"halberdThrust", "pikeGuard", "pikeWindup", "pikeThrust"},
    {"spear", "pikeGuard", "pikeWindup", "pikeThrust"},       {"sword", "swordGuard", "swordWindup", "swordCut"},
    {"hammer", "toolGuard", "hammerWindup", "hammerStrike"},  {"scythe", "toolGuard", "scytheWindup", "scytheStrike"},
    {"broom", "toolGuard", "broomWindup", "broomStrike"},     {"fists", "fistGuard", "punchWindup", "punch"},
};
// clang-format on

TEST(FightCatalogue, TheClipTableInOrder) {
  const std::vector<clip::ClipDef> defs = fight_clips::clip_defs();
  // Asserted because the loop indexes both lists by one counter. The table holds 37 clips played
  // on foot, in the saddle or lying, and 16 mounted ones, 53 in all.
  ASSERT_EQ(defs.size(), std::size(kFightClips));
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const FightRow& row = kFightClips[i];
    EXPECT_EQ(defs[i].name, row.name) << i;
    EXPECT_EQ(defs[i].duration, row.length) << row.name;
    EXPECT_EQ(defs[i].looping, row.looping ? 1 : 0) << row.name;
    // The table's last column is the inverse of the stance report: true for clips during which the
    // feet are not to be treated as standing.
    EXPECT_EQ(defs[i].window_off, row.no_stance ? 1 : 0) << row.name;
  }
  // The weapon table is the acts' table.
  ASSERT_EQ(std::size(fight_clips::kWeaponSets), std::size(kWeapons));
  for (std::size_t i = 0; i < std::size(kWeapons); ++i) {
    const fight_clips::WeaponSet& w = fight_clips::kWeaponSets[i];
    // Compares the four names of a row as one array. The typed table is a second copy on purpose,
    // so a slip in the program's table is not repeated in the expectation.
    EXPECT_EQ((std::array<std::string_view, 4>{w.weapon, w.guard, w.windup, w.strike}), kWeapons[i]) << i;
  }
}

TEST(FightCatalogue, LyingDeadClipsHoldTheLyingPosesStill) {
  const std::vector<clip::ClipDef> defs = fight_clips::clip_defs();
  // The written return type makes this hand out a reference into `defs` instead of a copy; it
  // stays valid because `defs` is constant for the whole test.
  const auto def_named = [&](std::string_view name) -> const clip::ClipDef& {
    return *std::find_if(defs.begin(), defs.end(), [&](const clip::ClipDef& d) { return d.name == name; });
  };
  const std::pair<std::string_view, fight_clips::Keys> dead[] = {{"lieDead", fight_clips::lying_back_pose()},
                                                                 {"lieDeadAbed", fight_clips::lying_abed_pose()},
                                                                 {"lieDeadFace", fight_clips::lying_face_pose()}};
  PeopleSet people = people_set_start();
  const std::size_t n = people.rig.bones.size();
  for (const auto& [name, pose] : dead) {
    const clip::ClipDef& def = def_named(name);
    EXPECT_EQ(def.base, pose) << name;
    ASSERT_EQ(def.keys.size(), 2u) << name;
    for (const clip::ClipKey& k : def.keys) {
      EXPECT_TRUE(k.bones.empty()) << name;
      EXPECT_EQ(k.ease, static_cast<std::uint8_t>(clip::Ease::Spline)) << name;
    }
    EXPECT_EQ(def.keys[0].time, 0.0f);
    EXPECT_EQ(def.keys[1].time, 4.0f);
    EXPECT_FALSE(def.prop) << name;
    EXPECT_FALSE(def.mask) << name;
    EXPECT_EQ(def.rate, 30.0f) << name;
    // The reference lives for one round of the loop only, because the next `add_clip` may grow the
    // storage it points into.
    const clip::Clip& c = people.set.activity_set.clips[people.set.add_clip(people.rig.bones, def)];
    Pose first = Pose::identity(n), other = first;
    c.sample(0.0f, first);
    // 3.99 s lies just before the loop's seam and 9.1 s wraps twice around the 4 s length to 1.1
    // s; both would show a corpse that twitches.
    for (const float t : {0.7f, 2.0f, 3.99f, 9.1f}) {
      c.sample(t, other);
      for (std::size_t b = 0; b < n; ++b) {
        EXPECT_NEAR(std::fabs(dot(first.rotations[b], other.rotations[b])), 1.0f, 1e-6f) << name << " " << t << " " << b;
        EXPECT_NEAR(length(first.offsets[b] - other.offsets[b]), 0.0f, 1e-6f) << name << " " << t << " " << b;
      }
    }
  }
  // The dead lie as the falls leave them: "lieDead" where "fallBack" ends, "lieDeadFace" where "fallForward" does.
  const std::pair<std::string_view, std::string_view> ends[] = {{"lieDead", "fallBack"}, {"lieDeadFace", "fallForward"}};
  for (const auto& [lying, fall] : ends) {
    // The fall is added before either reference below is taken, since adding can move the stored
    // clips. The lying clips are already in the set from the loop above.
    const std::uint16_t at = people.set.add_clip(people.rig.bones, def_named(fall));
    const clip::Clip& still = people.set.activity_set.clips[people.set.clip_named(lying)];
    const clip::Clip& falling = people.set.activity_set.clips[at];
    Pose a = Pose::identity(n), b = a;
    still.sample(0.0f, a);
    // Samples the fall at its very end. It does not loop, so this gives its last pose and not its
    // first.
    falling.sample(falling.duration, b);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(std::fabs(dot(a.rotations[i], b.rotations[i])), 1.0f, 1e-5f) << lying << " " << i;
      EXPECT_NEAR(length(a.offsets[i] - b.offsets[i]), 0.0f, 1e-5f) << lying << " " << i;
    }
  }
}

// True when two baked clips hold the same frames and fields, whatever their names.
bool same_but_name(const clip::Clip& a, const clip::Clip& b) {
  // Baked tracks and fields are compared exactly, which works for clips built by the same steps
  // from the same numbers. Of the events only the number is compared.
  return a.rotations == b.rotations && a.offsets == b.offsets && a.scales == b.scales && a.weights == b.weights &&
         a.prop == b.prop && a.vector == b.vector && a.frames == b.frames && a.duration == b.duration &&
         a.rate == b.rate && a.looping == b.looping && a.window_off == b.window_off && a.events.size() == b.events.size();
}

TEST(FightCatalogue, OnAnEmptySetClipsActivitiesAndTheFleeLayer) {
  const Rig rig = people_set_start().rig;
  clip::ClipSet set;
  // Starting from an empty set makes the indices below absolute: clip 0 is the first definition
  // and activity 0 the first act.
  fight_clips::catalogue(set, rig.bones, rig);
  const auto& clips = set.activity_set.clips;
  // The 53 definitions and the one twin made while the acts are registered.
  ASSERT_EQ(clips.size(), 54u);
  for (std::size_t i = 0; i < std::size(kFightClips); ++i) EXPECT_EQ(clips[i].name, kFightClips[i].name) << i;
  // The twin comes last because all definitions are baked before the first act is made.
  EXPECT_EQ(clips[53].name, "stagger~");
  EXPECT_EQ(set.clip_named("pikeGuard"), 7);
  EXPECT_EQ(set.clip_named("toolGuard"), 17);

  // The activity table, typed from its rows.
  const auto one = [](std::string_view clip, float slow, float fast, std::string_view twin = "") {
    return std::vector<ChoiceWant>{{clip, 1.0f, 1, 1, slow, fast, false, twin}};
  };
  std::vector<std::string> names;  // keeps the formatted names alive for the rows
  // The rows keep views of these strings. Growing the vector would move them and leave the views
  // of short names dangling, so room is made first: 8 weapons use 3 + 2 names each, 40 in all,
  // under the 64 reserved.
  names.reserve(64);
  std::vector<ActivityWant> want;
  for (const auto& w : kWeapons) {
    names.push_back("fight:" + std::string(w[0]) + ":guard");
    // Guards are held and varied a little in speed; windups and strikes run once at speed 1. The
    // blends shorten with urgency: 0.35 s into a guard, 0.16 s into a windup and 0.04 s into a
    // strike, which already starts from the windup's peak.
    want.push_back({names.back(), one(w[1], 0.9f, 1.1f), "", "", 0.35f, false});
    names.push_back("fight:" + std::string(w[0]) + ":windup");
    want.push_back({names.back(), one(w[2], 1.0f, 1.0f), "", "", 0.16f, true});
    names.push_back("fight:" + std::string(w[0]) + ":strike");
    want.push_back({names.back(), one(w[3], 1.0f, 1.0f), "", "", 0.04f, true});
  }
  // "dead" and "lyingDead" rest on the same clip, but only the first begins with a fall, so the
  // second suits a body that is already on the ground. "deadFace" pairs its own fall with its own
  // lying clip in the same way.
  const std::vector<ActivityWant> middle = {
      {"block", one("shieldBlock", 0.9f, 1.1f), "", "", 0.18f, false},
      {"bar", one("shieldBar", 0.9f, 1.1f), "", "", 0.4f, false},
      {"stagger", one("stagger", 0.95f, 1.1f, "stagger~"), "", "", 0.14f, true},
      {"down", one("lieOut", 0.9f, 1.1f), "fallBack", "", 0.2f, false},
      {"dead", one("lieDead", 0.92f, 1.08f), "fallBack", "", 0.2f, false},
      {"deadFace", one("lieDeadFace", 0.92f, 1.08f), "fallForward", "", 0.2f, false},
      {"lyingDead", one("lieDead", 0.92f, 1.08f), "", "", 0.2f, false},
      {"deadAbed", one("lieDeadAbed", 0.92f, 1.08f), "", "", 0.2f, false},
      {"getUp", one("getUpBack", 1.0f, 1.0f), "", "", 0.3f, true},
      {"mourn", one("mourn", 0.85f, 1.1f), "", "", 0.6f, false},
      {"personVault", one("personVault", 1.0f, 1.0f), "", "", 0.12f, true},
      {"personMantle", one("personMantle", 1.0f, 1.0f), "", "", 0.2f, true},
      {"ride", one("rideSit", 0.9f, 1.1f), "", "", 0.3f, false},
      {"ride:walk", one("rideWalk", 1.0f, 1.0f), "", "", 0.35f, false},
      {"ride:trot", one("rideTrot", 1.0f, 1.0f), "", "", 0.35f, false},
      {"ride:canter", one("rideCanter", 1.0f, 1.0f), "", "", 0.35f, false},
      {"ride:gallop", one("rideGallop", 1.0f, 1.0f), "", "", 0.35f, false},
  };
  want.insert(want.end(), middle.begin(), middle.end());
  for (const auto& w : kWeapons) {
    names.push_back("ride:" + std::string(w[0]) + ":windup");
    // A mounted act has the same name as the clip it plays, so one string serves as both the act
    // and the clip here.
    want.push_back({names.back(), one(names.back(), 1.0f, 1.0f), "", "", 0.16f, true});
    names.push_back("ride:" + std::string(w[0]) + ":strike");
    want.push_back({names.back(), one(names.back(), 1.0f, 1.0f), "", "", 0.04f, true});
  }
  want.push_back({"flee", one("fleeLook", 0.9f, 1.1f), "", "", 0.3f, false});
  // Checks the expectation itself: 8 x 3 acts on foot, 17 in the middle, 8 x 2 mounted and the
  // flee act make 58.
  ASSERT_EQ(want.size(), 58u);
  ASSERT_EQ(set.activity_set.activities.size(), 58u);
  expect_activities(set, 0, want);
  // The three polearm guards and the three tool guards each share one clip.
  for (const std::uint16_t a : {0, 3, 6}) EXPECT_EQ(set.activity_set.activities[a].variants[0].clip, 7);
  // Each weapon takes three acts, guard first, so weapon n has its guard at 3n: hammer, scythe and
  // broom are weapons 4, 5 and 6.
  for (const std::uint16_t a : {12, 15, 18}) EXPECT_EQ(set.activity_set.activities[a].variants[0].clip, 17);

  EXPECT_EQ(set.group_names, std::vector<std::string>{"flee"});
  // The layer points at the name slot 0, the only name in this set, and at activity 57, the last
  // one registered.
  const LayerWant flee[] = {{"flee", 0, 0.3f, 0.5f, 57}};
  ASSERT_EQ(set.layer_requests.size(), 1u);
  expect_layers(set, 0, flee);

  // Two weapon rows give one mounted clip under two names; the mounted halberd chop is made from the lowered
  // chop, not from "halberdChop".
  EXPECT_TRUE(same_but_name(clips[set.clip_named("ride:halberdThrust:strike")], clips[set.clip_named("ride:spear:strike")]));
  EXPECT_TRUE(same_but_name(clips[set.clip_named("ride:halberdThrust:windup")], clips[set.clip_named("ride:spear:windup")]));
  const auto base = fight_clips::polearm_base_pose();
  // Both comparison clips are named "x", which does no harm because they are built directly and
  // never enter the set.
  const clip::Clip seated_chop =
      clip::build_clip(rig.bones, fight_clips::mounted_variant(fight_clips::halberd_chop_clip(base, "halberdChop", 0.0f), "x"));
  const clip::Clip seated_low = clip::build_clip(
      rig.bones, fight_clips::mounted_variant(fight_clips::halberd_chop_clip(base, "halberdChopMounted", 0.55f), "x"));
  const clip::Clip& ride_chop = clips[set.clip_named("ride:halberd:strike")];
  EXPECT_FALSE(same_but_name(ride_chop, seated_chop));
  EXPECT_TRUE(same_but_name(ride_chop, seated_low));
  // The lowered chop serves only as a source for the mounted strike; under its own name it must
  // not become a clip of the set.
  EXPECT_EQ(std::count_if(clips.begin(), clips.end(), [](const clip::Clip& c) { return c.name == "halberdChopMounted"; }), 0);
}

TEST(FightCatalogue, AnExistingFleeNameIsReusedAndOtherCataloguesComeFirst) {
  PeopleSet people = people_set_start();
  clip::ClipSet& set = people.set;
  // Registering the name beforehand shows that the catalogue finds it again: the list of names
  // must not get a second "flee", and the layer must point at slot 4.
  set.name_index("flee");  // slot 4, after the builder's four
  const std::size_t clips_before = set.activity_set.clips.size();
  const std::size_t acts_before = set.activity_set.activities.size();
  const std::size_t layers_before = set.layer_requests.size();
  fight_clips::catalogue(set, people.rig.bones, people.rig);
  EXPECT_EQ(set.group_names, (std::vector<std::string>{"gesture", "react", "carry", "talk", "flee"}));
  // Counts are taken relative to what the set held before, so this test does not depend on what
  // the builder puts in.
  EXPECT_EQ(set.activity_set.clips.size(), clips_before + 54);
  EXPECT_EQ(set.activity_set.activities.size(), acts_before + 58);
  ASSERT_EQ(set.layer_requests.size(), layers_before + 1);
  const LayerWant flee[] = {{"flee", 4, 0.3f, 0.5f, acts_before + 57}};
  expect_layers(set, layers_before, flee);
  EXPECT_EQ(set.activity_set.activities[acts_before].variants[0].clip, clips_before + 7);
  // Act 26 is the stagger, after 24 weapon acts, "block" and "bar". Its twin is the last clip
  // added, 53 places after the first one.
  EXPECT_EQ(set.activity_set.activities[acts_before + 26].variants[0].alternative, clips_before + 53);
}

// The suite name ends in DeathTest, which makes GoogleTest run it before the other suites.
TEST(FightCatalogueDeathTest, FaultsOfTheBuiltInData) {
  const Rig rig = people_set_start().rig;
  // The second run stops at its very first definition, whose name the set already holds. A doubled
  // catalogue therefore cannot quietly leave two clips under one name.
  EXPECT_DEATH(
      {
        clip::ClipSet set;
        fight_clips::catalogue(set, rig.bones, rig);
        fight_clips::catalogue(set, rig.bones, rig);
      },
      "two clips named personVault");
  // The guard named here is not among the definitions in any of the three rows. The last row
  // succeeds all the same, because only windup and strike are looked up.
  const fight_clips::WeaponSet no_windup[] = {{"club", "toolGuard", "clubWindup", "hammerStrike"}};
  const fight_clips::WeaponSet no_strike[] = {{"club", "toolGuard", "hammerWindup", "clubStrike"}};
  const fight_clips::WeaponSet both_known[] = {{"club", "toolGuard", "hammerWindup", "hammerStrike"}};
  const fight_clips::ToolSwing hammer = fight_clips::kToolSwings[0];
  std::vector<clip::ClipDef> defs;
  auto [windup, strike] = fight_clips::tool_fight_clips(hammer);
  defs.push_back(windup);
  defs.push_back(strike);
  const clip::ClipDef chop = fight_clips::halberd_chop_clip(fight_clips::polearm_base_pose(), "halberdChopMounted", 0.55f);
  // The statement runs in a child process, so whatever it appended before stopping is not seen
  // here and `defs` still holds two definitions for the call that succeeds.
  EXPECT_DEATH(fight_clips::append_mounted(defs, no_windup, chop), "fight clip");
  EXPECT_DEATH(fight_clips::append_mounted(defs, no_strike, chop), "fight clip");
  fight_clips::append_mounted(defs, both_known, chop);
  // Two sources and two mounted copies: the copies are appended behind the originals, which stay
  // in place.
  ASSERT_EQ(defs.size(), 4u);
  EXPECT_EQ(defs[2].name, "ride:club:windup");
  EXPECT_EQ(defs[3].name, "ride:club:strike");
  // The weapon is not the halberd, so its strike is copied from the named clip and the chop passed
  // in goes unused. Seating adds bones to keys but never adds or removes a key.
  EXPECT_EQ(defs[3].keys.size(), strike.keys.size());
}

}  // namespace
}  // namespace ov_anim
