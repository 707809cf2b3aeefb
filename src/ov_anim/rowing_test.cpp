/*
 * Checks the stroke from three sides: the oar angles against the table and a hand-written spline,
 * the seated body against its leg and head rules, and the finished clip by solving the rig and
 * measuring how far the hand is from the oar. The expected grip is worked out here from its own
 * constants, so moving a pivot in the code means changing it here too.
 */
#include "ov_anim/rowing.hpp"

#include "ov_anim/people_clip_set.hpp"
#include "ov_anim/poses.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ov_anim::rowing {
namespace {

const clip::BoneKey& named(const std::vector<clip::BoneKey>& keys, std::string_view bone) {
  const auto it = std::find_if(keys.begin(), keys.end(), [&](const clip::BoneKey& k) { return k.bone == bone; });
  EXPECT_NE(it, keys.end()) << bone;
  return *it;
}

TEST(Rowing, OarAnglesFollowThePhasesAndRepeat) {
  struct Case {
    float t;
    Oars oars;
  };
  // The times fall on phase keys, where the spline must return the row itself, or on whole strokes
  // away from one; the two non-finite times must read as the catch.
  const Case cases[] = {
      {0.0f, {0.78f, 0.36f, 0.0f}},   {0.85f, {-0.5f, 0.37f, 0.0f}}, {2.6f, {0.78f, 0.36f, 0.0f}},
      {-2.6f, {0.78f, 0.36f, 0.0f}},  {5.2f, {0.78f, 0.36f, 0.0f}},  {1.1f, {-0.52f, 0.17f, 1.35f}},
      {2.4f, {0.72f, 0.21f, 0.25f}},  {NAN, {0.78f, 0.36f, 0.0f}},   {INFINITY, {0.78f, 0.36f, 0.0f}},
  };
  for (const Case& c : cases) {
    const Oars o = update(c.t);
    EXPECT_NEAR(o.sweep, c.oars.sweep, 1e-5f) << c.t;
    EXPECT_NEAR(o.dip, c.oars.dip, 1e-5f) << c.t;
    EXPECT_NEAR(o.feather, c.oars.feather, 1e-5f) << c.t;
  }
  // Between "square" and "catch": the spline through 0.72 and 0.78 with the slopes of its neighbours.
  const Oars late = update(2.5f);
  const float u = 0.5f;
  // The later neighbours belong to the next turn, so "catch" counts as 2.6 and "drive" as 0.4 +
  // 2.6 = 3.0. Using their table times would give wrong slopes.
  const float m1 = (0.78f - 0.45f) / (2.6f - 2.05f);
  const float m2 = (0.18f - 0.72f) / (3.0f - 2.4f);
  const float expect = (2 * u * u * u - 3 * u * u + 1) * 0.72f + (u * u * u - 2 * u * u + u) * 0.2f * m1 +
                       (3 * u * u - 2 * u * u * u) * 0.78f + (u * u * u - u * u) * 0.2f * m2;
  EXPECT_NEAR(late.sweep, expect, 1e-5f);
  EXPECT_NEAR(update(-0.1f).sweep, late.sweep, 1e-5f);
}

TEST(Rowing, TheCatchLeansForwardAndKeepsTheHeadLevel) {
  const BodyProportions body = people_measures();
  const std::vector<clip::BoneKey> keys = seat_keys(body, -0.34f, -0.08f, -0.04f);
  EXPECT_EQ(*named(keys, "hips").rotation, (std::array<float, 3>{-0.34f, 0, 0}));
  EXPECT_NEAR((*named(keys, "hips").offset).y, 0.1f - body.hip_height, 1e-6f);
  // The leans add up to -0.46; the neck takes back 0.55 of that (0.253) and the head 0.35 (0.161),
  // leaving the head tilted by only -0.046.
  EXPECT_NEAR((*named(keys, "neck").rotation)[0], 0.253f, 1e-6f);
  EXPECT_NEAR((*named(keys, "head").rotation)[0], 0.161f, 1e-6f);
  EXPECT_EQ(*named(keys, "footR").rotation, (std::array<float, 3>{-0.15f, 0, 0}));
}

// The hip-to-foot distance the seat keys solve for, read back from the knee angle.
float seated_reach(const BodyProportions& body) {
  // The leans can be zero because the knee key does not depend on them. Adding pi turns the key
  // back into the inner knee angle.
  const std::vector<clip::BoneKey> keys = seat_keys(body, 0, 0, 0);
  const float n = (*named(keys, "kneeL").rotation)[0] + static_cast<float>(M_PI);
  return std::sqrt(body.thigh * body.thigh + body.shin * body.shin - 2 * body.thigh * body.shin * std::cos(n));
}

TEST(Rowing, LongLegsAreCappedShortOnesReachMostOfTheirLength) {
  BodyProportions body = people_measures();
  // The cap takes over once 0.995 of the legs' length passes 0.66880536, that is from a length of
  // about 0.6721662. The default body must be at least that long for the next check to test the
  // cap.
  ASSERT_GE(body.thigh + body.shin, 0.6721662f);
  EXPECT_NEAR(seated_reach(body), 0.66880536f, 1e-4f);
  body.thigh = 0.3f;
  body.shin = 0.3f;
  EXPECT_NEAR(seated_reach(body), 0.995f * 0.6f, 1e-4f);
}

TEST(Rowing, TheStrokeClipLoopsWithTwoEventsAndHandsOnTheGrips) {
  const BodyProportions body = people_measures();
  const clip::ClipDef def = stroke_pose(body);
  EXPECT_EQ(def.name, "row");
  ASSERT_EQ(def.keys.size(), 7u);
  ASSERT_EQ(def.events.size(), 2u);
  EXPECT_EQ(def.events[0].name, "catch");
  EXPECT_EQ(def.events[1].name, "finish");
  EXPECT_FLOAT_EQ(def.events[1].time, 0.85f);
  EXPECT_FLOAT_EQ(def.duration, 2.6f);
  EXPECT_EQ(def.looping, 1);
  EXPECT_EQ(def.base, def.keys[0].bones);
  for (const clip::ClipKey& k : def.keys) {
    EXPECT_EQ(k.ease, 0);
    // `named` is called only for its own expectation, which reports an arm or hand bone that a key
    // lacks.
    for (const char* bone : {"shoulderR", "elbowR", "shoulderL", "elbowL", "handL", "handR"}) named(k.bones, bone);
  }
  const Rig rig(humanoid_rig(body));
  const clip::Clip clip = clip::build_clip(rig.bones, def);
  EXPECT_EQ(clip.looping, 1);
  EXPECT_FLOAT_EQ(clip.duration, 2.6f);
  // At the catch the right hand sits near the right oar's grip.
  Pose local = Pose::identity(rig.bones.size());
  ModelPose model = ModelPose::with_bones(rig.bones.size());
  clip.sample(0.0f, local);
  Rig::solve(model, rig.bones, local, 0);
  const Oars o = update(0.0f);
  // The same shaft direction as in `key_pose`, for the right oar only. The hand may miss the grip
  // by up to 3 cm.
  const Vec3 u{std::cos(o.dip) * std::cos(o.sweep), -std::sin(o.dip), std::cos(o.dip) * std::sin(o.sweep)};
  const Vec3 grip = Vec3{0.6472f, 0.4298f, -0.22f} - u * 0.49f + Vec3{0, -0.1718f, -0.035f};
  const Vec3 hand = model.positions[*rig.find("handR")];
  EXPECT_LT(length(hand - grip), 0.03f);
}

TEST(Rowing, AMissingBoneStopsTheBuild) {
  const BodyProportions body = people_measures();
  const Rig rig(humanoid_rig(body));
  std::vector<Bone> no_chest(rig.bones.begin(), rig.bones.begin() + 3);
  // Seat keys are looked up in the order hips, spine, chest, so this message also shows that the
  // first two were found.
  EXPECT_DEATH(key_pose(no_chest, body, 0, 0, 0, 0, 0, 0), "no bone chest");
}

}  // namespace
}  // namespace ov_anim::rowing
