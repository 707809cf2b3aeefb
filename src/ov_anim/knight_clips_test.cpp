/*
 * Tests the knight clips at two stages: the definitions, whose keys are compared with the written
 * numbers, and the baked clips, which are sampled and compared within a tolerance. The sampling
 * tests read the one shared set and write only to poses of their own, so the order of the tests
 * does not matter.
 */
#include "ov_anim/knight_clips.hpp"

#include "ov_anim/player.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace ov_anim::player {
namespace {

// Samples into a fresh identity pose with one slot for each of the twelve bones, then turns the
// bone's rotation back into x, y, z angles to compare with the keys.
std::array<float, 3> angles_at(const clip::Clip& c, float t, std::size_t bone) {
  Pose p = Pose::identity(12);
  c.sample(t, p);
  return euler_xyz(p.rotations[bone]);
}

TEST(KnightClips, TheSetHoldsTheRigAndFourClipsInOrder) {
  const KnightClips& set = knight_clips();
  ASSERT_EQ(set.rig.bones.size(), 12u);
  const char* names[] = {"knightVault", "knightMantle", "knightLadder", "knightFace"};
  const std::uint8_t looping[] = {0, 0, 1, 1};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(set.clips[i].name, names[i]);
    EXPECT_EQ(set.clips[i].looping, looping[i]);
    EXPECT_FLOAT_EQ(set.clips[i].duration, 1.0f);
  }
  EXPECT_EQ(&knight_clips(), &set);
  // Bone 11 is `kneeR`: hips at 0.97, thigh level with them, knee 0.46 lower, so 0.51 above the
  // body.
  EXPECT_EQ(set.rig.rest[11].y, 0.97f - 0.46f);
}

TEST(KnightClips, LadderPosesMirrorAtZeroAndHalfAndLevelBetween) {
  const clip::Clip& ladder = knight_clips().clips[2];
  // Bones: shoulderL 4, shoulderR 6, elbowL 5, elbowR 7, thighL 8, thighR 10, kneeL 9, kneeR 11.
  const std::pair<std::size_t, std::size_t> pairs[] = {{4, 6}, {5, 7}, {8, 10}, {9, 11}};
  for (const auto& [l, r] : pairs) {
    const auto l0 = angles_at(ladder, 0.0f, l);
    const auto r0 = angles_at(ladder, 0.0f, r);
    const auto l5 = angles_at(ladder, 0.5f, l);
    const auto r5 = angles_at(ladder, 0.5f, r);
    // Half a cycle swaps the sides: `shoulderL` is 2.6 at 0 and 1.8 at 0.5, `shoulderR` the
    // reverse.
    EXPECT_NEAR(l0[0], r5[0], 1e-4f) << l;
    EXPECT_NEAR(r0[0], l5[0], 1e-4f) << l;
    // Without this, a clip that never moved would pass the mirror checks.
    EXPECT_NE(l0[0], r0[0]);
    for (const float t : {0.25f, 0.75f}) {
      EXPECT_NEAR(angles_at(ladder, t, l)[0], angles_at(ladder, t, r)[0], 1e-4f) << l << " at " << t;
    }
  }
  // The first pose reaches up with the left arm (d + 0.4) and steps up with the right leg.
  EXPECT_NEAR(angles_at(ladder, 0.0f, 4)[0], 2.6f, 1e-4f);
  EXPECT_NEAR(angles_at(ladder, 0.0f, 10)[0], 1.25f, 1e-4f);
  Pose p = Pose::identity(12);
  ladder.sample(0.25f, p);
  EXPECT_NEAR(p.offsets[0].y, -0.05f, 1e-3f);  // baked frames lie either side of 0.25 s
}

TEST(KnightClips, VaultAndMantleCarryTheirKeys) {
  const std::vector<clip::ClipDef> defs = knight_clip_defs();
  ASSERT_EQ(defs.size(), 4u);
  struct Case {
    std::size_t clip;
    std::size_t key;
    float time;
    std::uint8_t ease;
    std::string_view bone;
    std::array<float, 3> rotation;
  };
  const Case cases[] = {
      {0, 0, 0.0f, 0, "spine", {0.25f, 0, 0}},        {0, 1, 0.24f, 3, "shoulderR", {0.9f, -0.2f, 0.45f}},
      {0, 2, 0.42f, 1, "body", {0.15f, -0.55f, 0.35f}}, {0, 2, 0.42f, 1, "hips", {0, -0.35f, 0}},
      {0, 5, 1.0f, 3, "kneeR", {-0.35f, 0, 0}},       {0, 5, 1.0f, 3, "elbowL", {0.5f, 0, 0}},  // the neutral pose
      {1, 1, 0.22f, 3, "shoulderL", {2.95f, 0, -0.12f}}, {1, 3, 0.74f, 1, "body", {0.2f, 0, 0}},
      {1, 5, 1.0f, 3, "thighL", {0.2f, 0, 0}},        {1, 0, 0.0f, 0, "body", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // `at` throws on a missing key, which fails the test instead of reading past the end.
    const clip::ClipKey& k = defs[c.clip].keys.at(c.key);
    EXPECT_FLOAT_EQ(k.time, c.time);
    EXPECT_EQ(k.ease, c.ease);
    const auto bone = std::find_if(k.bones.begin(), k.bones.end(), [&](const BoneKey& b) { return b.bone == c.bone; });
    ASSERT_NE(bone, k.bones.end()) << c.bone;
    ASSERT_TRUE(bone->rotation.has_value());
    // Exact equality works because these keys are not baked and still hold the literals.
    EXPECT_EQ(*bone->rotation, c.rotation) << defs[c.clip].name << " " << c.bone;
    // Vault and mantle turn the body without moving it; only the climbing cycles pass a body
    // offset.
    EXPECT_FALSE(bone->offset.has_value());
  }
  EXPECT_EQ(defs[0].keys.size(), 6u);
  EXPECT_EQ(defs[1].keys.size(), 6u);
  EXPECT_EQ(defs[2].keys.size(), 4u);
}

}  // namespace
}  // namespace ov_anim::player
