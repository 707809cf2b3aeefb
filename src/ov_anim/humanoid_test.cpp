/*
 * Checks the rigs built from reference bodies: which slots the gear bones take, where they sit on
 * their parents, and which bones carry the attach mark. Each test builds its own rig, so the tests
 * share no state and can run in any order.
 */
#include "ov_anim/humanoid.hpp"

#include "ov_anim/palette.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace ov_anim {
namespace {

TEST(GearStowRig, AppendsSixAttachedGearBones) {
  for (const std::uint8_t kind : {0, 2, 3, 6}) {
    const Rig rig = gear_stow_rig(palette::reference_body(kind));
    // Ends the test on a wrong count, because the loop below indexes up to 23 + 5 = 28.
    ASSERT_EQ(rig.bones.size(), 29u);
    const std::string_view names[] = {"shieldL", "plume", "stowSword", "stowShield", "stowBow", "stowStaff"};
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(rig.bones[23 + i].name, names[i]);
      EXPECT_EQ(rig.bones[23 + i].attach, 1);
    }
    // The shield has no twin: `shieldL` looks for `shieldR` and mirrors to itself.
    EXPECT_EQ(rig.mirror[23], 23);
  }
}

TEST(GearStowRig, AtTheReferenceHeightTheOffsetsAreTheTablesCoefficients) {
  const BodyProportions p = palette::reference_body(3);
  const Rig rig = gear_stow_rig(p);
  const auto expect_offset = [&](std::size_t bone, Vec3 want) {
    EXPECT_NEAR(rig.bones[bone].offset.x, want.x, 1e-6f) << rig.bones[bone].name;
    EXPECT_NEAR(rig.bones[bone].offset.y, want.y, 1e-6f) << rig.bones[bone].name;
    EXPECT_NEAR(rig.bones[bone].offset.z, want.z, 1e-6f) << rig.bones[bone].name;
  };
  // The wanted y is a product, -0.57 × 0.255 = -0.14535, and the plume's is 1.72 - 1.49 + 0.06 =
  // 0.29, so the comparison allows for rounding.
  expect_offset(23, {-0.07f, -0.57f * 0.255f, 0});
  expect_offset(24, {0, 1.72f - 1.49f + 0.06f, 0.02f});  // on top of the head
  expect_offset(25, {-0.22f, 0.02f, -0.03f});
  expect_offset(26, {0, 0.01f, 0.17f});
  expect_offset(27, {0, 0.01f, 0.16f});
  expect_offset(28, {0.05f, 0.05f, 0.2f});
  EXPECT_EQ(rig.bones[23].parent, rig.find("elbowL"));
  EXPECT_EQ(rig.bones[24].parent, rig.find("head"));
  EXPECT_EQ(rig.bones[25].parent, rig.find("hips"));
  EXPECT_EQ(rig.bones[28].parent, rig.find("chest"));
}

TEST(HumanoidRig, AttachmentBonesAreMouthAndTheTwoProps) {
  const std::vector<BoneDef> defs = humanoid_rig(palette::reference_body(0));
  for (const BoneDef& def : defs) {
    // Bones outside this list must hold attach 0, so a newly attached bone has to be named here
    // too.
    const bool attached = def.name == "mouth" || def.name == "propR" || def.name == "propLoad";
    EXPECT_EQ(def.attach, attached ? 1 : 0) << def.name;
  }
}

}  // namespace
}  // namespace ov_anim
