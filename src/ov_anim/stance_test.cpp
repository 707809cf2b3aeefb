/*
 * Runs the stance on a humanoid rig with planted feet and checks pelvis height, ankle positions,
 * spring behaviour, the two overloads and the origin shift. The fixture starts each frame from an
 * identity pose but keeps the figure, so what carries over between calls is the springs' state
 * alone. Tests move the feet's ankle points directly to force a drop or an unreachable leg.
 */
#include "ov_anim/stance.hpp"

#include "ov_anim/humanoid.hpp"
#include "ov_anim/testing/people_set.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ov_anim {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Legs {
  Rig rig = Rig(humanoid_rig(testing::default_measures()));
  Figure figure;
  Pose pose = Pose::identity(rig.bones.size());

  Legs() {
    const auto at = [&](const char* name) { return *rig.find(name); };
    figure.left = {at("footL"), at("thighL"), at("kneeL")};
    figure.right = {at("footR"), at("thighR"), at("kneeR")};
    // With one bone in both roles, the pelvis shift lands in the hips' own offset, which the tests
    // read back.
    figure.hips = figure.body = at("hips");
    // Lengths come from the rig's own downward offsets, so the reach solves for the same leg that
    // `Rig::solve` later builds.
    figure.thigh_length = -rig.bones[at("kneeL")].offset.y;
    figure.shin_length = -rig.bones[at("footL")].offset.y;
    figure.feet.leg_length = figure.thigh_length + figure.shin_length;
    figure.feet.ankle_height = 0.1f;
    figure.feet.half_width = std::fabs(rig.bones[at("thighL")].offset.x);
    feet::plant_foot(figure.feet, 0, 0, 0, 0, nullptr);
  }
  float hip_height() const { return rig.bones[figure.hips].offset.y; }
  void apply(float weight, Vec3 at = {0, 0, 0}) {
    // The stance adds its shift to the offset already in the pose, so without this reset the
    // shifts of successive frames would pile up.
    pose = Pose::identity(rig.bones.size());
    stance::apply_stance(figure, rig.bones, pose, at, 0, weight, kDt);
  }
};

TEST(Stance, OnFlatGroundThePelvisKeepsItsHeightAndTheAnklesMeetTheFeet) {
  Legs legs;
  for (int i = 0; i < 30; ++i) legs.apply(1);
  // The smooth minimum sits slightly below the clip's height, hence a tolerance rather than
  // equality.
  EXPECT_NEAR(legs.pose.offsets[legs.figure.hips].y, 0.0f, 2e-3);
  ModelPose model = ModelPose::with_bones(legs.rig.bones.size());
  Rig::solve(model, legs.rig.bones, legs.pose, 0);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::uint16_t foot = *(i == 0 ? legs.figure.left : legs.figure.right).foot;
    const Vec3 want = legs.figure.feet.feet[i].ankle;
    // Body at the origin and heading 0 make model space and the feet's world space the same, so
    // the positions compare directly.
    EXPECT_NEAR(model.positions[foot].x, want.x, 1e-3) << i;
    EXPECT_NEAR(model.positions[foot].y, want.y, 1e-3) << i;
    EXPECT_NEAR(model.positions[foot].z, want.z, 1e-3) << i;
  }
}

TEST(Stance, WeightZeroLeavesThePoseAndForgetsTheSprings) {
  Legs legs;
  legs.apply(1);
  // A sway that is plainly not zero, so that the reset below can be seen.
  legs.figure.sway = {0.02f, 0.1f};
  legs.apply(0);
  EXPECT_EQ(legs.pose, Pose::identity(legs.rig.bones.size()));
  EXPECT_EQ(legs.figure.sway.x, 0.0f);
  EXPECT_EQ(legs.figure.sway.v, 0.0f);
  EXPECT_EQ(legs.figure.height_set, 0);
  // The next weighted update starts the height at its target.
  legs.apply(1);
  EXPECT_EQ(legs.figure.height_set, 1);
  EXPECT_EQ(legs.figure.height.v, 0.0f);
}

TEST(Stance, AnAnkleOutOfReachAsksThePelvisToSitAboveIt) {
  Legs legs;
  // Three units sideways is beyond any reach of the leg, so the 0.3·L² floor applies: the pelvis
  // is asked to sit √0.3·L above the ankle's 0.1. For L = 0.85 that is about 0.566. One update is
  // enough, as the first one skips the spring.
  legs.figure.feet.feet[0].ankle = {-3.0f, 0.1f, 0};
  legs.apply(1);
  const float L = legs.figure.thigh_length + legs.figure.shin_length;
  const float a = std::sqrt(0.3f) * L + 0.1f;
  // The smooth minimum of the clip height and the reach, the reach far below.
  EXPECT_NEAR(legs.hip_height() + legs.pose.offsets[legs.figure.hips].y, a, 2e-3);
}

TEST(Stance, ThePelvisDropsAtOnceAndRisesOnItsSpring) {
  Legs legs;
  for (int i = 0; i < 10; ++i) legs.apply(1);
  const float settled = legs.figure.height.x;
  // Only the ankle points move. The ground spring reads the feet's positions, so the drop comes
  // from the reach limit alone.
  for (feet::Foot& f : legs.figure.feet.feet) f.ankle.y -= 0.3f;
  legs.apply(1);
  const float down = legs.figure.height.x;
  EXPECT_LT(down, settled - 0.2f);
  EXPECT_FLOAT_EQ(legs.figure.last_height, down);
  for (feet::Foot& f : legs.figure.feet.feet) f.ankle.y += 0.3f;
  // Stepping up, the spring carries on from the drop's speed and only then rises: no jump up.
  legs.apply(1);
  EXPECT_LT(legs.figure.height.x, settled - 0.05f);
  for (int i = 0; i < 60; ++i) legs.apply(1);
  EXPECT_NEAR(legs.figure.height.x, settled, 1e-3);
}

TEST(Stance, TheRigsJointsGiveTheBitsOfItsBones) {
  // The weights cover the early return, the blended rotations and the rotations taken over whole.
  for (const float weight : {0.0f, 0.4f, 1.0f}) {
    Legs bones;
    Legs joints;
    const Joints table(joints.rig);
    for (int i = 0; i < 40; ++i) {
      // Feet that step down and back up, so the springs and the reach all move.
      const float drop = i >= 10 && i < 20 ? 0.25f : 0.0f;
      for (Legs* legs : {&bones, &joints}) {
        for (feet::Foot& f : legs->figure.feet.feet) f.ankle.y = 0.1f - drop;
        legs->pose = Pose::identity(legs->rig.bones.size());
        // Turned hips make the parent-space conversions do real work; with identity hips a slip
        // there would not show.
        legs->pose.rotations[legs->figure.hips] = quat_from_euler_xyz(0.1f, 0.2f, -0.05f);
      }
      stance::apply_stance(bones.figure, bones.rig.bones, bones.pose, {0, 0.02f, 0}, 0.3f, weight, kDt);
      stance::apply_stance(joints.figure, table.joints, joints.pose, {0, 0.02f, 0}, 0.3f, weight, kDt);
      // Comparing bytes is stricter than `==`, which takes 0 and −0 as equal.
      ASSERT_EQ(std::memcmp(bones.pose.rotations.data(), joints.pose.rotations.data(),
                            bones.pose.rotations.size() * sizeof(Quat)),
                0)
          << "weight " << weight << ", frame " << i;
      ASSERT_EQ(
          std::memcmp(bones.pose.offsets.data(), joints.pose.offsets.data(), bones.pose.offsets.size() * sizeof(Vec3)),
          0)
          << "weight " << weight << ", frame " << i;
      ASSERT_EQ(bones.figure.height.x, joints.figure.height.x);
    }
  }
}

TEST(Stance, AShiftOfTheOriginMovesFeetAndHeights) {
  Legs legs;
  legs.apply(1);
  const Figure before = legs.figure;
  // Three different components, so a mixed-up axis shows: heights must move by 2, the foot's z by
  // 3.
  legs.figure.shift_origin({1, 2, 3});
  EXPECT_FLOAT_EQ(legs.figure.ground.x, before.ground.x + 2);
  EXPECT_FLOAT_EQ(legs.figure.height.x, before.height.x + 2);
  EXPECT_FLOAT_EQ(legs.figure.last_height, before.last_height + 2);
  EXPECT_FLOAT_EQ(legs.figure.feet.feet[1].position.z, before.feet.feet[1].position.z + 3);
}

}  // namespace
}  // namespace ov_anim
