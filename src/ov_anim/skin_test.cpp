#include "ov_anim/skin.hpp"

#include "ov_anim/humanoid.hpp"
#include "ov_anim/testing/skin_fixture.hpp"
#include "ov_base/testing/counting_new.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_anim::palette {
namespace {

// An adult humanoid, a pose with the arms and chest turned, and a model of one joint per bone whose hands curl
// about the hand, elbow, chest and neck joints.
struct Figure {
  Rig rig{humanoid_rig(reference_body(0))};
  ModelPose model = ModelPose::with_bones(23);
  SkinModel skin;
  std::vector<Mat4> fit_list;

  explicit Figure(bool posed = true) {
    Pose local = Pose::identity(23);
    if (posed) {
      local.rotations[3] = quat_from_euler_xyz(0.1f, 0.3f, 0.0f);
      local.rotations[10] = quat_from_euler_xyz(0.8f, 0.0f, 0.2f);
      local.rotations[13] = quat_from_euler_xyz(1.1f, 0.1f, 0.0f);
    }
    Rig::solve(model, rig.bones, local, 0);
    skin = testing::humanoid_skin_model(rig);
    fit_list = fit(rig, rig, {1.1f, 1.0f, 0.9f, 1.2f});
  }

  std::vector<Mat4> plain() const {
    std::vector<Mat4> out(skin.joints.size());
    matrices(rig.rest, model, std::span<const Mat4>(fit_list), skin.joints, out);
    return out;
  }
  std::vector<Mat4> skinned(float pitch, float roll, std::array<float, 2> grips) const {
    std::vector<Mat4> out(skin.joints.size());
    palette::skin(rig.rest, model, std::span<const Mat4>(fit_list), skin, pitch, roll, grips, out);
    return out;
  }
};

// The turn angle of a matrix's rotation part (scale 1), from its trace.
float turn_angle(const Mat4& m) { return std::acos((m[0] + m[5] + m[10] - 1.0f) / 2.0f); }

TEST(Skin, WithoutGripOrLeanItIsThePlainPalette) {
  Figure figure;
  figure.skin.leans = {{2, 1}, {3, 2}};
  EXPECT_EQ(figure.skinned(0, 0, {0, 0}), figure.plain());
}

TEST(Skin, HandsThatAreNotComputedOrAbsentNeverCurl) {
  Figure figure;
  figure.skin.hands.sides[0].state = 0;
  figure.skin.hands.sides[1].state = kSideAbsent;
  EXPECT_EQ(figure.skinned(0, 0, {1, 1}), figure.plain());
}

TEST(Skin, AFullGripTurnsEachChainByItsAngles) {
  Figure figure(false);
  figure.fit_list.assign(23, kIdentityMatrix);
  const std::vector<Mat4> out = figure.skinned(0, 0, {1, 0.5f});
  // At rest the plain palette is the identity, so each curl joint shows its own turn.
  EXPECT_NEAR(turn_angle(out[11]), 1.3f, 1e-3f);
  EXPECT_NEAR(turn_angle(out[10]), 1.3f + 1.55f, 1e-3f);
  EXPECT_NEAR(turn_angle(out[14]), 0.65f, 1e-3f);
  EXPECT_NEAR(turn_angle(out[13]), 0.65f + 0.775f, 1e-3f);
  // The b chains of both hands run through joints 3 and 4 about one axis (the mirrored frames agree on it),
  // so the two curls add up there.
  EXPECT_NEAR(turn_angle(out[3]), 0.52f + 0.26f, 1e-3f);
  EXPECT_NEAR(turn_angle(out[4]), 0.52f + 0.7f + 0.26f + 0.35f, 1e-3f);
  // A curl turns about its pivot: the left hand's pivot stays put.
  const Vec3 pivot = figure.skin.hands.sides[0].points[0];
  const Vec3 moved = transform_point(out[11], pivot);
  EXPECT_NEAR(moved.x, pivot.x, 1e-5f);
  EXPECT_NEAR(moved.y, pivot.y, 1e-5f);
}

TEST(Skin, LeanKindsReadZeroAsOneAndAboveThreeAsThree) {
  const auto with_kind = [](std::uint8_t kind) {
    Figure figure;
    figure.skin.leans = {{2, kind}};
    return figure.skinned(0.3f, -0.2f, {0, 0})[2];
  };
  EXPECT_EQ(with_kind(0), with_kind(1));
  EXPECT_EQ(with_kind(7), with_kind(3));
  EXPECT_NE(with_kind(1), with_kind(3));
}

TEST(Skin, ALeanJointIsRebuiltFromThePoseAndDropsItsCurl) {
  Figure figure;
  figure.skin.leans = {{11, 3}};
  const std::vector<Mat4> leaned = figure.skinned(0, 0, {1, 1});
  // With no pitch and roll the lean is the identity turn: the joint is its plain matrix again, uncurled.
  EXPECT_EQ(leaned[11], figure.plain()[11]);
  EXPECT_NE(leaned[10], figure.plain()[10]);
}

TEST(Skin, SkinningAllocatesNothing) {
  Figure figure;
  figure.skin.hands.sides[0].state = kSideComputed;
  figure.skin.leans = {{2, 1}, {3, 2}, {4, 3}};
  std::vector<Mat4> out(figure.skin.joints.size());
  const std::size_t before = ov_base::testing::allocations();
  skin(figure.rig.rest, figure.model, std::span<const Mat4>(figure.fit_list), figure.skin, 0.2f, 0.1f, {0.5f, 1},
       out);
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
}

// A held item of three joints: the prop bone's, the right hand's and the root's.
SkinModel held_item() {
  SkinModel item;
  item.joints = {15, 14, 0};
  return item;
}

std::vector<Mat4> clip_on(const Figure& figure, const SkinModel& item, float grip, bool body_fit) {
  std::vector<Mat4> out(item.joints.size());
  std::optional<std::span<const Mat4>> fit;
  if (body_fit) fit = std::span<const Mat4>(figure.fit_list);
  clip_on_palette(figure.rig.rest, figure.model, fit, figure.skin, std::nullopt, item, grip, out);
  return out;
}

std::vector<Mat4> plain_item(const Figure& figure, const SkinModel& item) {
  std::vector<Mat4> out(item.joints.size());
  matrices(figure.rig.rest, figure.model, std::nullopt, item.joints, out);
  return out;
}

void expect_near(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(ClipOnPalette, AClosedRightHandBringsTheItemsGripIntoThePalm) {
  const SkinModel item = held_item();
  const Vec3 grip_point = Figure().skin.hands.sides[1].surface;
  {
    // At rest the prop bone's rest point, where the item's grip sits, lands on the hand's grip point.
    const Figure figure(false);
    const std::vector<Mat4> out = clip_on(figure, item, 1.0f, false);
    expect_near(transform_point(out[0], figure.rig.rest[15]), grip_point);
    // Half closed, half way there.
    const std::vector<Mat4> half = clip_on(figure, item, 0.5f, false);
    expect_near(transform_point(half[0], figure.rig.rest[15]), (figure.rig.rest[15] + grip_point) * 0.5f);
  }
  {
    // Posed, the offset turns with the prop bone.
    const Figure figure;
    const std::vector<Mat4> out = clip_on(figure, item, 1.0f, false);
    const Vec3 offset = grip_point - figure.rig.rest[15];
    expect_near(transform_point(out[0], figure.rig.rest[15]),
                figure.model.positions[15] + rotate(figure.model.rotations[15], offset) * figure.model.scales[15]);
    // The body's fit carries the grip point onto this person's hand.
    const std::vector<Mat4> fitted = clip_on(figure, item, 1.0f, true);
    const Vec3 fitted_offset = transform_point(figure.fit_list[14], grip_point) - figure.rig.rest[15];
    expect_near(transform_point(fitted[0], figure.rig.rest[15]),
                figure.model.positions[15] + rotate(figure.model.rotations[15], fitted_offset));
    // Joints of other bones are the plain palette, never curled by the grip.
    const std::vector<Mat4> plain = plain_item(figure, item);
    EXPECT_EQ(out[1], plain[1]);
    EXPECT_EQ(out[2], plain[2]);
  }
}

TEST(ClipOnPalette, WithoutTheBodysGripPointOrAGripTheItemStaysOnTheProp) {
  const SkinModel item = held_item();
  Figure open;
  EXPECT_EQ(clip_on(open, item, 0.0f, false), plain_item(open, item));
  Figure handless;
  handless.skin.hands.sides[1].state = kSideAbsent;
  EXPECT_EQ(clip_on(handless, item, 1.0f, false), plain_item(handless, item));
  Figure pointless;
  pointless.skin.hands.sides[1].presence = 0;
  EXPECT_EQ(clip_on(pointless, item, 1.0f, false), plain_item(pointless, item));
}

TEST(CheckSkinModel, RefusesIndicesPastTheRigOrThePalette) {
  const Figure figure;
  EXPECT_TRUE(check_skin_model(figure.skin, 23).has_value());
  struct Case {
    const char* name;
    void (*spoil)(SkinModel&);
    const char* error;
  };
  const Case cases[] = {
      {"joint past the rig", [](SkinModel& s) { s.joints[4] = 40; }, "joint 4 is driven by bone 40 of a rig of 23"},
      {"lean past the joints", [](SkinModel& s) { s.leans = {{1, 1}, {23, 1}}; }, "lean 1 names joint 23 of 23"},
      {"curl joint past the palette", [](SkinModel& s) { s.joints.resize(12); },
       "the right hand's curl joint 0 is 14, past 12 joints or 23 bones"},
      {"left curl joint", [](SkinModel& s) { s.hands.sides[0].set_bones(11, 10, 30, 4); },
       "the left hand's curl joint 2 is 30, past 23 joints or 23 bones"},
  };
  for (const Case& c : cases) {
    SkinModel skin = figure.skin;
    c.spoil(skin);
    const std::expected<void, std::string> checked = check_skin_model(skin, 23);
    ASSERT_FALSE(checked.has_value()) << c.name;
    EXPECT_EQ(checked.error(), c.error) << c.name;
  }
  // A hand that does not curl is not checked.
  SkinModel still = figure.skin;
  still.hands.sides[0].state = kSideAbsent;
  still.hands.sides[0].set_bones(99, 99, 99, 99);
  EXPECT_TRUE(check_skin_model(still, 23).has_value());
}

TEST(SkinDeathTest, AModelTheCheckRefusesStops) {
  Figure figure;
  figure.skin.leans = {{30, 1}};
  EXPECT_DEATH(figure.skinned(0, 0, {0, 0}), "skin: a lean names joint 30 of 23");
  figure.skin.leans.clear();
  figure.skin.hands.sides[1].set_bones(14, 13, 3, 40);
  EXPECT_DEATH(figure.skinned(0, 0, {0, 0}), "skin: the right hand's curl joint 40 is past 23 joints");
}

}  // namespace
}  // namespace ov_anim::palette
