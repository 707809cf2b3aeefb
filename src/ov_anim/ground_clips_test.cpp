/*
 * Checks the ground clips in three stages: the solver against worked numbers and at its limits,
 * the clip definitions key by key, and the baked result in a people set. The solver tests call the
 * pose functions directly, while the clip tests build the definitions afresh and find keys by clip
 * name and time. The catalogue tests run the whole step on a set that may hold other clips, so
 * they count from where it stood before.
 */
#include "ov_anim/ground_clips.hpp"

#include "ov_anim/poses.hpp"
#include "ov_anim/testing/activity_rows.hpp"
#include "ov_anim/testing/clip_rows.hpp"
#include "ov_anim/testing/people_set.hpp"
#include "ov_anim/testing/pose_check.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ov_anim {
namespace {

using namespace ov_anim::testing;
using ground_clips::GroundBody;
using ground_clips::GroundPose;

// The default lengths of GroundBody written out again; the expected angles below hold for these
// lengths only.
constexpr float kThigh = 0.4403f, kShin = 0.4097f;

// Both helpers read the optional without a check, so they are meant for keys that carry a
// rotation, as the three leg keys do.
float rotation_x(const clip::BoneKey& key) { return (*key.rotation)[0]; }
float rotation_z(const clip::BoneKey& key) { return (*key.rotation)[2]; }

TEST(GroundSolver, TheCrouchLegOfTheWorkedExample) {
  const auto keys = ground_clips::leg_pose(kThigh, kShin, ground_clips::kLeftLeg, {0.42f, 0.08f}, {0.08f, 0.02f},
                                           -0.45f, 0.0f);
  // Together with the hips' pitch the three angles give the flat foot asked for: −0.45 + 1.69753 −
  // 2.30798 + 1.06045 = 0.
  const std::vector<Expect> want = {R("thighL", 1.69753, 0, 0.05396), P("kneeL", -2.30798), P("footL", 1.06045)};
  expect_keys(keys, want, "crouch leg");
  // Lists given to expect_keys need not name every key, as the sun test shows, so the count is
  // checked on its own.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].bone, "thighL");
  EXPECT_EQ(keys[2].bone, "footL");
  // The right leg mirrors the splay only.
  const auto right = ground_clips::leg_pose(kThigh, kShin, ground_clips::kRightLeg, {0.42f, 0.08f}, {0.08f, 0.02f},
                                            -0.45f, 0.0f);
  expect_keys(right, std::vector<Expect>{R("thighR", 1.69753, 0, -0.05396), P("kneeR", -2.30798), P("footR", 1.06045)},
              "right leg");
}

TEST(GroundSolver, AnklesOutOfReachAndTooNearAreHeldAtTheLimits) {
  // Out of reach, straight below and in front: the leg points almost straight at the ankle.
  const float hip_y = 1.0f, hip_z = 0.0f;
  // The ankle is 1.044 away and the leg is held at 0.8499. The triangle is then almost flat, which
  // leaves the knee a bend of about 0.031 and the thigh less than 0.015 off the line to the ankle.
  const auto far = ground_clips::leg_pose(kThigh, kShin, ground_clips::kLeftLeg, {hip_y, hip_z}, {0.0f, -0.3f}, 0, 0);
  const float phi = std::atan2(0.3f, 1.0f);
  EXPECT_NEAR(rotation_x(far[0]), phi, 0.015f);
  // Knee keys are negative when bent, so the sign is turned to compare the bend itself.
  EXPECT_NEAR(-rotation_x(far[1]), 0.031f, 1e-3f);
  // Every distance past reach gives the same pose.
  const auto farther = ground_clips::leg_pose(kThigh, kShin, ground_clips::kLeftLeg, {5.0f, 0.0f}, {0.0f, -1.5f}, 0, 0);
  // This ankle is 5.2 away in the same direction, 1.5 to 5 as 0.3 to 1. The knee's angle depends
  // on the held distance alone, which makes it the value to compare.
  EXPECT_NEAR(rotation_x(farther[1]), rotation_x(far[1]), 1e-5f);
  // Nearer than |thigh − shin| + 0.02 = 0.0506, and at the same point: as at 0.0506 straight below.
  const auto at_limit =
      ground_clips::leg_pose(kThigh, kShin, ground_clips::kLeftLeg, {0.5f, 0.0f}, {0.5f - 0.0506f, 0.0f}, 0, 0);
  // The limit is 0.4403 − 0.4097 + 0.02 = 0.0506, so 0.01 and 0 are both raised to it and the knee
  // folds no further.
  for (const float below : {0.01f, 0.0f}) {
    const auto near = ground_clips::leg_pose(kThigh, kShin, ground_clips::kLeftLeg, {0.5f, 0.0f}, {0.5f - below, 0.0f}, 0, 0);
    EXPECT_NEAR(rotation_x(near[1]), rotation_x(at_limit[1]), 1e-4f) << below;
  }
  // An ankle that is not a number is held at the lower bound too; the pose stays finite.
  const auto nan = ground_clips::leg_pose(kThigh, kShin, ground_clips::kLeftLeg, {0.5f, 0.0f}, {NAN, 0.0f}, 0, 0);
  EXPECT_NEAR(rotation_x(nan[1]), rotation_x(at_limit[1]), 1e-4f);
}

TEST(GroundSolver, KneesSplayFromFiveToFifteenHundredths) {
  // θ is the thigh's angle from hanging; the hips unpitched, the thigh key's x is θ.
  struct Case {
    float ankle_y, ankle_z, splay;
  };
  // Ankle straight below at 0.7 m: θ small. Ankle level and far in front: θ = π/2 + A ≈ 1.6 → between.
  // Ankle above the hip and in front: θ past 2.4.
  const float hip_y = 1.0f;
  // theta is about 0.58 here, so the splay's ramp is held at 0.
  const auto low = ground_clips::leg_pose(kThigh, kShin, ground_clips::kLeftLeg, {hip_y, 0}, {hip_y - 0.7f, 0}, 0, 0);
  EXPECT_LE(rotation_x(low[0]), 1.2f);
  EXPECT_EQ(rotation_z(low[0]), 0.05f);
  // With the ankle above the hip the line alone leans 2.55 and the corner adds 1.06. That theta of
  // about 3.61 is well past 2.4, so the ramp is held at 1.
  const auto high = ground_clips::leg_pose(kThigh, kShin, ground_clips::kLeftLeg, {hip_y, 0}, {hip_y + 0.3f, -0.2f}, 0, 0);
  EXPECT_GE(rotation_x(high[0]), 2.4f);
  EXPECT_EQ(rotation_z(high[0]), 0.15f);
  // The line lies level at pi / 2 and the corner adds 0.58, so theta is about 2.15 and the splay
  // about 0.129, clear of both ends of the ramp.
  const auto mid = ground_clips::leg_pose(kThigh, kShin, ground_clips::kLeftLeg, {hip_y, 0}, {hip_y, -0.7f}, 0, 0);
  const float theta = rotation_x(mid[0]);
  EXPECT_NEAR(rotation_z(mid[0]), 0.05f + 0.1f * (theta - 1.2f) / 1.2f, 1e-6f);
}

TEST(GroundSolver, KneeRestingHandPoints) {
  struct Case {
    Vec3 got, want;
  };
  // The offsets are part of the expected points. In the first row the knee itself lies at about y
  // 0.479, z −0.005, and (−0.05, −0.17) moves the hand from there.
  const Case cases[] = {
      {ground_clips::knee_hand(0.13f, 0.35f, {-0.05f, -0.17f}), {0.13f, 0.42864f, -0.17543f}},
      {ground_clips::knee_hand(-0.09f, 0.39f, {-0.04f, -0.13f}), {-0.09f, 0.43060f, -0.14636f}},
      {ground_clips::knee_hand(0.09f, 0.37f, {-0.04f, -0.13f}), {0.09f, 0.43484f, -0.14067f}},
  };
  for (const Case& c : cases) {
    // x is passed through untouched and must match exactly; y and z come out of the arc functions
    // and get a tolerance.
    EXPECT_EQ(c.got.x, c.want.x);
    EXPECT_NEAR(c.got.y, c.want.y, 1e-5f);
    EXPECT_NEAR(c.got.z, c.want.z, 1e-5f);
  }
  // The records make their hands with the same calls, so the points are equal bit for bit, and a
  // changed argument in a record shows up here.
  EXPECT_EQ(ground_clips::knee_record().right_hand, cases[0].got);
  EXPECT_EQ(ground_clips::up_record().left_hand, cases[1].got);
  EXPECT_EQ(ground_clips::up_record().right_hand, cases[2].got);
}

TEST(GroundSolver, TheSolvedBaseOfTheLegsOutPosition) {
  const auto keys = ground_clips::ground_pose(GroundBody{}, ground_clips::out_record());
  // The hips' offset is 0.12 − 0.93 = −0.81. The left leg keeps its foot angle through the sum
  // 0.62 + 1.3097 − 0.8679 + 0.1882 = 1.25. The arms mirror each other because their hands and
  // poles do, while the legs differ because the right ankle is 0.02 nearer.
  const std::vector<Expect> want = {
      RO("hips", {0.62, 0, 0}, {0, -0.81f, 0.25f}), P("spine", -0.12), P("chest", -0.08), P("neck", -0.22),
      P("head", -0.14), R("thighL", 1.3097, 0, 0.1108), P("kneeL", -0.8679), P("footL", 0.1882),
      R("thighR", 1.3587, 0, -0.1149), P("kneeR", -0.9738), P("footR", 0.1451),
      R("shoulderL", -1.1761, -0.201, -0.2311), P("elbowL", 0.8954), R("shoulderR", -1.1761, 0.201, 0.2311),
      P("elbowR", 0.8954)};
  expect_keys(keys, want, "groundOut base");
  // The order is part of the check, so keys laid in another order fail even with the right angles.
  const std::vector<std::string_view> order = {"hips",  "spine",  "chest",  "neck",      "head",
                                               "thighL", "kneeL", "footL",  "thighR",    "kneeR",
                                               "footR", "shoulderL", "elbowL", "shoulderR", "elbowR"};
  ASSERT_EQ(keys.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(keys[i].bone, order[i]) << i;
}

TEST(GroundSolver, RecordsWithoutHandsKeyNoArmsAndTheTwistLeavesTheArmTargets) {
  GroundPose p = ground_clips::out_record();
  p.left_hand.reset();
  p.right_hand.reset();
  const auto bare = ground_clips::ground_pose(GroundBody{}, p);
  for (const auto& key : bare) EXPECT_EQ(key.bone.find("shoulder"), std::string_view::npos) << key.bone;
  // Five keys for trunk, neck and head and three for each leg make 11; the arms would add four.
  EXPECT_EQ(bare.size(), 11u);

  // Twist and lean enter only the spine and chest keys. The shoulder point is worked out from the
  // pitches alone, so the arm keys have to stay equal too.
  GroundPose twisted = ground_clips::out_record();
  twisted.twist = 0.5f;
  twisted.lean = 0.2f;
  const auto plain = ground_clips::ground_pose(GroundBody{}, ground_clips::out_record());
  const auto turned = ground_clips::ground_pose(GroundBody{}, twisted);
  ASSERT_EQ(plain.size(), turned.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i].bone == "spine" || plain[i].bone == "chest") continue;
    EXPECT_EQ(plain[i], turned[i]) << plain[i].bone;
  }
  // Of the twist 0.5 the spine takes 0.4 parts and the chest 0.6, giving 0.2 and 0.3; the lean 0.2
  // is halved to 0.1 each.
  expect_keys(turned, std::vector<Expect>{R("spine", -0.12, 0.2, 0.1), R("chest", -0.08, 0.3, 0.1)}, "twisted");
}

// The result refers into defs, so the caller must keep the vector alive. A name that is not found
// fails the test and still returns the first definition, which needs defs not to be empty.
const clip::ClipDef& def_named(const std::vector<clip::ClipDef>& defs, std::string_view name) {
  for (const clip::ClipDef& def : defs) {
    if (def.name == name) return def;
  }
  ADD_FAILURE() << "no definition " << name;
  return defs.front();
}

TEST(GroundClips, TheBiteKeysPutTheHandAtThePrintedPoints) {
  const std::vector<clip::ClipDef> defs = ground_clips::clip_defs();
  // The whole key at 1.6 s of the legs-out bite.
  const clip::ClipKey* mouth = key_at(def_named(defs, "groundOutBite"), 1.6f);
  ASSERT_NE(mouth, nullptr);
  // The leant values trace back to the upright record: spine −0.1 − 0.08 = −0.18, neck −0.22 +
  // 0.06 = −0.16, head −0.14 + 0.1 = −0.04. The thighs are 0.17 above those of the legs-out base
  // because the hips pitch 0.17 less.
  const std::vector<Expect> want = {
      RO("hips", {0.45, 0, 0}, {0, -0.81f, 0.25f}), P("spine", -0.18), P("chest", -0.06), P("neck", -0.16),
      P("head", -0.04), R("thighL", 1.4797, 0, 0.1108), P("kneeL", -0.8679), P("footL", 0.1882),
      R("thighR", 1.5287, 0, -0.1149), P("kneeR", -0.9738), P("footR", 0.1451),
      R("shoulderL", 0.5306, -0.2667, 0.1221), P("elbowL", 0.2648), R("shoulderR", 0.8565, 0.8235, 0.5665),
      P("elbowR", 2.2504), R("handR", 0.1, -0.4, 0.6)};
  expect_keys(mouth->bones, want, "groundOutBite at 1.6 s");
  // Catches a key too many, which a comparison by listed bones could let through.
  EXPECT_EQ(mouth->bones.size(), want.size());

  // Each bite's mouth, chew and lap keys: the record leant forward, solved with the printed hand point.
  struct Case {
    std::string_view clip;
    GroundPose record;
    float forward;
    std::optional<Vec3> left;
    Vec3 mouth, chew, lap;
  };
  // The knee bite shows where the points come from: its hand rests at y 0.42864, z −0.17543, so
  // the lap is 0.5 · 0.42864 + 0.2 = 0.41432 and −0.27543. The chew point is the mouth moved by
  // 0.01 in x and −0.02 in y and z.
  const Case cases[] = {
      {"groundOutBite", ground_clips::out_bite_record(), 0.08f, Vec3{-0.12f, 0.2f, -0.02f},
       {0.1f, 0.66730f, 0.18960f}, {0.11f, 0.64730f, 0.16960f}, {0.06f, 0.23f, 0.5f}},
      {"groundKneeBite", ground_clips::knee_record(), 0.06f, std::nullopt, {0.1f, 0.63495f, 0.06084f},
       {0.11f, 0.61495f, 0.04084f}, {0.06f, 0.41432f, -0.27543f}},
      {"groundUpBite", ground_clips::up_record(), 0.1f, std::nullopt, {0.1f, 0.59081f, -0.00027f},
       {0.11f, 0.57081f, -0.02027f}, {0.06f, 0.41742f, -0.24067f}},
  };
  for (const Case& c : cases) {
    const clip::ClipDef& def = def_named(defs, c.clip);
    const float hx = c.record.head_rotation[0];
    // Rebuilds a bite key the way the builder does, but with the hand point written out. That way
    // the mouth point, whose function is private to the clip code, is tested through its result.
    const auto expected = [&](float time, Vec3 hand, std::array<float, 3> head, bool turned) {
      GroundPose p = c.record;
      p.spine_pitch -= c.forward;
      if (c.left) p.left_hand = c.left;
      p.right_pole = Vec3{1, -0.7f, 0.2f};
      p.neck_rotation = {c.record.neck_rotation[0] + 0.06f, 0, 0};
      p.right_hand = hand;
      p.head_rotation = head;
      auto keys = ground_clips::ground_pose(GroundBody{}, p);
      std::vector<Expect> out;
      // The solved keys become the expected list. Each of them carries a rotation, so it can be
      // read without a check, while the offset is passed on as it is.
      for (const auto& k : keys) {
        const auto& r = *k.rotation;
        out.push_back({k.bone, std::array<double, 3>{r[0], r[1], r[2]}, k.offset, {}});
      }
      // The hand key is no part of the solved pose, so it is added only for the mouth and chew
      // keys.
      if (turned) out.push_back(R("handR", 0.1, -0.4, 0.6));
      const clip::ClipKey* key = key_at(def, time);
      // A failure here leaves only the lambda, so the checks for the other times still run.
      ASSERT_NE(key, nullptr) << c.clip << " " << time;
      expect_keys(key->bones, out, std::string(c.clip) + " at " + std::to_string(time));
      EXPECT_EQ(key->bones.size(), out.size());
    };
    expected(0.9f, c.lap, {hx + 0.1f, 0, 0}, false);
    expected(1.6f, c.mouth, {hx + 0.1f, 0, 0}, true);
    expected(2.0f, c.chew, {hx + 0.06f, 0, 0}, true);
    expected(2.8f, c.lap, {hx + 0.04f, 0.1f, 0}, false);
    // The second chew keeps the head where the second mouth key had it.
    expected(4.0f, c.chew, {hx + 0.1f, 0, 0}, true);
    expected(4.9f, c.lap, {hx + 0.02f, -0.15f, 0}, false);
    // Empty keys at both ends mean the clip starts and finishes on its base, whatever the steps
    // between do.
    EXPECT_TRUE(key_at(def, 0.0f)->bones.empty());
    EXPECT_TRUE(key_at(def, 6.4f)->bones.empty());
  }
}

TEST(GroundClipsDeathTest, ABiteNeedsARightHand) {
  GroundPose p = ground_clips::out_record();
  p.right_hand.reset();
  // The builder checks the hand before it does anything else, and the record is otherwise
  // complete, so the message can only come from that check.
  EXPECT_DEATH(ground_clips::ground_bite_clip("b", p, 0.1f, std::nullopt), "a right hand to bite from");
}

TEST(GroundClips, TheSunClipShutsTheEyesBetweenItsEnds) {
  const std::vector<clip::ClipDef> defs = ground_clips::clip_defs();
  const clip::ClipDef& sun = def_named(defs, "groundOutSun");
  for (const float t : {1.8f, 6.5f}) {
    const clip::ClipKey* k = key_at(sun, t);
    ASSERT_NE(k, nullptr);
    // The hips show the added pitch, 0.62 + 0.12 = 0.74, on an unchanged offset. The neck's −0.35
    // is set outright, and only the head differs between the two keys, which is why it is checked
    // apart.
    expect_keys(k->bones, std::vector<Expect>{S("eyeL", 0.05f), S("eyeR", 0.05f), P("neck", -0.35),
                                              RO("hips", {0.74, 0, 0}, {0, -0.81f, 0.25f})},
                "sun");
  }
  expect_keys(key_at(sun, 1.8f)->bones, std::vector<Expect>{P("head", -0.3)}, "sun 1.8");
  expect_keys(key_at(sun, 6.5f)->bones, std::vector<Expect>{R("head", -0.26, 0.08, 0)}, "sun 6.5");
  // The base has no eye keys, so both ends show the eyes at scale 1.
  for (const auto& k : sun.base) EXPECT_EQ(k.bone.find("eye"), std::string_view::npos);

  // The idle, look and sit-down keys of the legs-out position, as the builders give them.
  const clip::ClipDef& idle = def_named(defs, "groundOut");
  expect_keys(key_at(idle, 2.2f)->bones, std::vector<Expect>{R("neck", -0.2, 0.25, 0), R("head", -0.18, 0.35, 0.04)},
              "idle 2.2");
  // The breath adds 0.03 to the hips' pitch and 0.02 to the spine's: 0.62 becomes 0.65 and −0.12
  // becomes −0.1.
  expect_keys(key_at(idle, 4.4f)->bones, std::vector<Expect>{RO("hips", {0.65, 0, 0}, {0, -0.81f, 0.25f}),
                                                             P("spine", -0.1)},
              "idle 4.4");
  expect_keys(key_at(idle, 6.6f)->bones, std::vector<Expect>{R("neck", -0.22, -0.2, 0), R("head", -0.1, -0.3, -0.03)},
              "idle 6.6");
  // The look is built with side −1, so its twist is −0.35, of which the spine takes −0.14 and the
  // chest −0.21.
  const clip::ClipDef& look = def_named(defs, "groundOutLook");
  expect_keys(key_at(look, 1.6f)->bones, std::vector<Expect>{R("spine", -0.12, -0.14, 0), R("chest", -0.08, -0.21, 0),
                                                             R("neck", -0.26, -0.45, 0), R("head", -0.16, -0.5, -0.04)},
              "look 1.6");
  // The later key only raises the head's pitch to −0.14 + 0.05 = −0.09 and eases its turn from
  // −0.5 to −0.42.
  expect_keys(key_at(look, 4.6f)->bones, std::vector<Expect>{R("head", -0.09, -0.42, 0)}, "look 4.6");
}

// The clip table, from the first ground clip.
// clang-format off
const std::vector<ClipRow> kGroundRows = {
    {0, "groundDownOut", 2.1f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 64},
    {1, "groundUpOut", 2.2f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 67},
    {2, "groundOut", 9.0f, true, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 270},
    {3, "groundOutLook", 7.0f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 211},
    {4, "groundOutBite", 6.4f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 193},
    {5, "groundOutSun", 8.2f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 247},
    {6, "groundDownKnee", 2.1f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 64},
    {7, "groundUpKnee", 2.2f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 67},
    {8, "groundKnee", 9.0f, true, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 270},
    {9, "groundKneeLook", 7.0f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 211},
    {10, "groundKneeBite", 6.4f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 193},
    {11, "groundDownUp", 2.1f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 64},
    {12, "groundUpUp", 2.2f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 67},
    {13, "groundUp", 9.0f, true, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 270},
    {14, "groundUpLook", 7.0f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 211},
    {15, "groundUpBite", 6.4f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 193},
};
// clang-format on

TEST(GroundCatalogue, SixteenClipsAndThreeActivitiesAfterWhatIsThere) {
  PeopleSet people = people_set_start();
  // The sizes before the run are where the new clips and activities begin, so every index below is
  // counted from them.
  const std::size_t clips = people.set.activity_set.clips.size();
  const std::size_t activities = people.set.activity_set.activities.size();
  const std::size_t layers = people.set.layer_requests.size(), names = people.set.group_names.size();
  ground_clips::catalogue(people.set, people.rig.bones);
  const std::vector<clip::ClipDef> defs = ground_clips::clip_defs();
  ASSERT_EQ(defs.size(), 16u);
  ASSERT_EQ(people.set.activity_set.clips.size(), clips + 16);
  // A row's index is its place in the definitions and also its distance from the first new clip.
  // The last number follows from the length at 30 a second, with one more for clips that do not
  // loop: 2.1 s gives 64, while the looping 9 s give 270.
  for (const ClipRow& row : kGroundRows) expect_row(row, defs[row.index], people.set.activity_set.clips[clips + row.index]);

  // The upper speed is 1.1 for every choice; only the lower one differs, 0.9 for the bites and
  // 0.85 for the rest.
  const auto choice = [](std::string_view clip, float weight, float slow) {
    return ChoiceWant{clip, weight, 1, 1, slow, 1.1f, false, ""};
  };
  const std::vector<ActivityWant> want = {
      {"groundOut",
       {choice("groundOut", 3.0f, 0.85f), choice("groundOutLook", 1.2f, 0.85f), choice("groundOutBite", 2.0f, 0.9f),
        choice("groundOutSun", 1.0f, 0.85f)},
       "groundDownOut", "groundUpOut", 0.7f, false},
      {"groundKnee",
       {choice("groundKnee", 3.0f, 0.85f), choice("groundKneeLook", 1.5f, 0.85f), choice("groundKneeBite", 2.0f, 0.9f)},
       "groundDownKnee", "groundUpKnee", 0.7f, false},
      {"groundUp",
       {choice("groundUp", 3.0f, 0.85f), choice("groundUpLook", 1.5f, 0.85f), choice("groundUpBite", 2.0f, 0.9f)},
       "groundDownUp", "groundUpUp", 0.7f, false},
  };
  ASSERT_EQ(people.set.activity_set.activities.size(), activities + 3);
  expect_activities(people.set, activities, want);
  // The idle's 3 and the bite's 2 are common to all. Legs out adds 1.2 for the look and 1 for the
  // sun, 7.2 in all; the others add 1.5, which makes 6.5.
  const float sums[] = {7.2f, 6.5f, 6.5f};
  for (std::size_t i = 0; i < 3; ++i) {
    float sum = 0;
    for (const auto& v : people.set.activity_set.activities[activities + i].variants) sum += v.weight;
    EXPECT_NEAR(sum, sums[i], 1e-5f);
  }
  // The ground step adds neither layers nor groups, so both counts must be what they were.
  EXPECT_EQ(people.set.layer_requests.size(), layers);
  EXPECT_EQ(people.set.group_names.size(), names);

  // The position's pose ends the sit-down clip and starts the get-up clip, and the look, bite and sun clips
  // end on their own base, so the picks chain without a jump.
  const auto& baked = people.set.activity_set.clips;
  // All three poses need one entry for each bone of the rig before sampling. The clips taken are
  // the first three in catalogue order: sit-down, get-up and idle of the legs-out position.
  Pose end = Pose::identity(people.rig.bones.size()), start = end, idle = end;
  baked[clips + 0].sample(2.1f, end);
  baked[clips + 1].sample(0.0f, start);
  baked[clips + 2].sample(0.0f, idle);
  for (std::size_t b = 0; b < people.rig.bones.size(); ++b) {
    // A quaternion and its negative are the same rotation, so the size of the dot product is
    // compared with 1, not its sign.
    EXPECT_NEAR(std::fabs(dot(end.rotations[b], idle.rotations[b])), 1.0f, 1e-5f) << b;
    EXPECT_NEAR(std::fabs(dot(start.rotations[b], idle.rotations[b])), 1.0f, 1e-5f) << b;
  }
}

TEST(GroundCatalogueDeathTest, ASecondRunStopsAtTheFirstClip) {
  PeopleSet people = people_set_start();
  ground_clips::catalogue(people.set, people.rig.bones);
  // Clips are added before activities, so the repeated run stops at the first definition's name,
  // which the first run has already taken.
  EXPECT_DEATH(ground_clips::catalogue(people.set, people.rig.bones), "two clips named groundDownOut");
}

}  // namespace
}  // namespace ov_anim
