/*
 * Compares built poses with fixed angle tables, to within 0.0001 radian. Most keys go through
 * `expect_key`, which reduces the built angles with `principal` first, because an elbow may come
 * out a whole turn away from the expected value. Mirroring is compared exactly, and degenerate
 * targets are checked for finite angles alone.
 */
#include "ov_anim/poses.hpp"

#include "ov_base/math.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace ov_anim {
namespace {

using clip::BoneKey;

// An angle brought into (−π, π], so that keys one turn apart compare equal.
float principal(float a) {
  const double turn = ov_base::kTwoPi;
  double r = std::fmod(static_cast<double>(a), turn);
  if (r > ov_base::kPi) r -= turn;
  if (r <= -ov_base::kPi) r += turn;
  return static_cast<float>(r);
}

// Expected angles must already lie in (−π, π], since the built ones alone are reduced. The key
// must carry a rotation and neither offset nor scale; a missing rotation ends this helper before
// the dereference below, but the calling test runs on.
void expect_key(const BoneKey& key, std::string_view bone, std::array<float, 3> want) {
  EXPECT_EQ(key.bone, bone);
  ASSERT_TRUE(key.rotation.has_value()) << bone;
  EXPECT_FALSE(key.offset.has_value()) << bone;
  EXPECT_FALSE(key.scale.has_value()) << bone;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(principal((*key.rotation)[i]), want[i], 1e-4f) << bone << " angle " << i;
  }
}

TEST(ArmPose, ReachesTheTargetWithTheElbowTowardThePole) {
  const std::vector<BoneKey> pose = arm_pose(kRightArm, {0.24f, -0.2f, -0.3f}, Vec3{1, -0.4f, 0.3f});
  ASSERT_EQ(pose.size(), 2u);
  expect_key(pose[0], "shoulderR", {-0.1366f, 0.2832f, 1.1153f});
  // The elbow turns by π less the triangle's inner angle: the target is 0.4331 away, so the inner
  // cosine is (0.285² + 0.255² − 0.1876) / (2 · 0.285 · 0.255) = −0.2845, and π − 1.8593 = 1.2823.
  expect_key(pose[1], "elbowR", {1.2823f, 0, 0});
}

TEST(ArmPose, AnAimedHandGetsAThirdKey) {
  const std::vector<BoneKey> pose = arm_pose(kRightArm, {0.03f, 0.26f, -0.2f}, Vec3{1, -0.3f, -0.2f},
                                             HandAim{{0, 0.92f, 0.38f}, {-1, 0, 0}});
  ASSERT_EQ(pose.size(), 3u);
  expect_key(pose[0], "shoulderR", {1.1752f, 0.5923f, 1.1749f});
  expect_key(pose[1], "elbowR", {1.8335f, 0, 0});
  expect_key(pose[2], "handR", {-1.9866f, -0.9367f, -1.0004f});
}

TEST(ArmPose, ATargetOutOfReachIsMetAtFullStretch) {
  const std::vector<BoneKey> pose = arm_pose(kRightArm, {0, -1, 0});
  expect_key(pose[0], "shoulderR", {-0.0625f, 0.2909f, 0.0179f});
  // The reach stops at 0.998 · 0.54 = 0.5389, not at the full 0.54, so the elbow keeps a bend of
  // 0.1267 even at full stretch.
  expect_key(pose[1], "elbowR", {0.1267f, 0, 0});
}

TEST(ArmPose, ATargetAtTheShoulderAndAPoleAlongTheArmStillGiveFiniteKeys) {
  // The first target has no direction at all; the other two have a pole parallel to the target,
  // which alone defines no bend plane.
  for (const auto& pose : {arm_pose(kLeftArm, {0, 0, 0}), arm_pose(kRightArm, {0, -0.3f, 0}, Vec3{0, -1, 0}),
                           arm_pose(kRightArm, {0.4f, 0, 0}, Vec3{1, 0, 0})}) {
    for (const BoneKey& key : pose) {
      for (const float a : *key.rotation) EXPECT_TRUE(std::isfinite(a)) << key.bone;
    }
  }
}

TEST(ArmPairPose, TheLeftArmMirrorsTheRight) {
  const std::vector<BoneKey> pair = arm_pair_pose({-0.07f, -0.4f, -0.25f}, Vec3{1, 0, 0.5f});
  ASSERT_EQ(pair.size(), 4u);
  expect_key(pair[0], "shoulderR", {-0.1589f, 1.0648f, 0.5889f});
  expect_key(pair[1], "elbowR", {0.9785f, 0, 0});
  // A reflection in x keeps the turn about x and negates those about y and z.
  expect_key(pair[2], "shoulderL", {-0.1589f, -1.0648f, -0.5889f});
  expect_key(pair[3], "elbowL", {0.9785f, 0, 0});
}

TEST(BodyPoses, SeatedAndStandingPosesHoldTheirTables) {
  const std::vector<BoneKey> seated = seated_pose();
  const std::vector<std::string_view> seated_order = {"hips",      "spine",  "chest",     "neck",   "head",
                                                      "shoulderR", "elbowR", "shoulderL", "elbowL", "handL",
                                                      "handR"};
  ASSERT_EQ(seated.size(), seated_order.size());
  // Order matters here, since the checks below pick keys by index; note that `handL` comes before
  // `handR`.
  for (std::size_t i = 0; i < seated.size(); ++i) EXPECT_EQ(seated[i].bone, seated_order[i]);
  EXPECT_EQ(seated[0].offset, (Vec3{0, -0.43f, 0.3f}));
  // The same angles as the right shoulder in the arm pair test.
  expect_key(seated[5], "shoulderR", {-0.1589f, 1.0648f, 0.5889f});

  const std::vector<BoneKey> stand = stand_pose();
  ASSERT_EQ(stand.size(), 11u);
  // The first key moves without turning, so `expect_key` would reject it.
  EXPECT_FALSE(stand[0].rotation.has_value());
  EXPECT_EQ(stand[0].offset, (Vec3{0, -0.006f, 0}));
  expect_key(stand[5], "shoulderR", {-0.1295f, 0.2659f, 0.1406f});
  expect_key(stand[6], "elbowR", {0.3893f, 0, 0});
  expect_key(stand[7], "shoulderL", {-0.1295f, -0.2659f, -0.1406f});
  expect_key(stand[10], "handR", {0, 0, 0.05f});
}

TEST(MirrorPose, SwapsSidesAndTwiceGivesThePoseBack) {
  const std::vector<BoneKey> pose = {
      {"handL", std::array<float, 3>{0.1f, 0.2f, 0.3f}, Vec3{0.01f, 0.02f, 0.03f}, 0.5f},
      {"handR", std::array<float, 3>{0.4f, 0.5f, 0.6f}, {}, {}},
      {"propR", {}, Vec3{1, 0, 0}, {}},
  };
  const std::vector<BoneKey> mirrored = mirror_pose(pose);
  ASSERT_EQ(mirrored.size(), 3u);
  EXPECT_EQ(mirrored[0].bone, "handR");
  // Exact equality holds because mirroring changes signs without rounding, which is also why
  // mirroring twice restores the pose exactly.
  EXPECT_EQ(mirrored[0].rotation, (std::array<float, 3>{0.1f, -0.2f, -0.3f}));
  EXPECT_EQ(mirrored[0].offset, (Vec3{-0.01f, 0.02f, 0.03f}));
  EXPECT_EQ(mirrored[0].scale, 0.5f);
  EXPECT_EQ(mirrored[1].bone, "handL");
  // A name ending in `R` is not enough to be swapped: `propR` keeps its name.
  EXPECT_EQ(mirrored[2].bone, "propR");
  EXPECT_EQ(mirror_pose(mirrored), pose);
}

TEST(OneKeyPoses, CarryBothParts) {
  const std::vector<BoneKey> hips = hips_key({0.1f, 0, 0}, {0, -0.2f, 0});
  ASSERT_EQ(hips.size(), 1u);
  EXPECT_EQ(hips[0].bone, "hips");
  EXPECT_TRUE(hips[0].rotation && hips[0].offset && !hips[0].scale);
  EXPECT_EQ(root_key({0, 0, 1}, {0, 0, 0})[0].bone, "root");
}

}  // namespace
}  // namespace ov_anim
