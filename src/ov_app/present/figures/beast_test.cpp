/*
 * Checks that skin joint names bind to the right beast parts and that a model bound this way then
 * poses correctly. The tests bind against one shared wolf rest pose. The first two look at the
 * binding itself and at its error text; the third passes it on to `ov_anim::beast::pose` and reads
 * the resulting palette. Matrices are compared within a tolerance, but the part numbers and pivots
 * stored in the binding exactly.
 */
#include "ov_app/present/figures/beast.hpp"

#include "ov_anim/quadruped_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ov_app::figures {
namespace {

// Built on the first call and shared after that, so the tests compare a binding with the very
// matrices it was made from.
const ov_anim::beast::BeastBones& wolf_rest() {
  static const ov_anim::beast::BeastBones rest = ov_anim::beast::Beast::rest_pose(15);
  return rest;
}

void expect_matrix_near(const ov_anim::Mat4& a, const ov_anim::Mat4& b, float tolerance) {
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "entry " << i;
}

TEST(BeastBinding, NamesBindAsPartsOrHalfWayJoints) {
  const std::vector<std::string> names{"trunk", "neckBase", "neck", "headBase", "head", "lowerHR", "trunk"};
  const auto bound = bind_beast_rig(names, wolf_rest());
  ASSERT_TRUE(bound.has_value()) << bound.error();
  ASSERT_EQ(bound->bindings.size(), names.size());
  EXPECT_EQ(std::get<ov_anim::beast::Rigid>(bound->bindings[0]).bone, 0);
  EXPECT_EQ(std::get<ov_anim::beast::Rigid>(bound->bindings[5]).bone, 13);
  EXPECT_EQ(std::get<ov_anim::beast::Rigid>(bound->bindings[6]).bone, 0) << "a part may be named twice";
  const auto& neck = std::get<ov_anim::beast::Between>(bound->bindings[1]);
  EXPECT_EQ(neck.from, 0);
  EXPECT_EQ(neck.to, 1);
  // Entries 12 to 14 of a part's matrix are its translation. The comparison is exact, so the pivot
  // has to be taken over unchanged and not recovered through an inverse.
  EXPECT_EQ(neck.pivot.x, wolf_rest()[1][12]);
  EXPECT_EQ(neck.pivot.y, wolf_rest()[1][13]);
  EXPECT_EQ(neck.pivot.z, wolf_rest()[1][14]);
  const auto& head = std::get<ov_anim::beast::Between>(bound->bindings[3]);
  EXPECT_EQ(head.from, 1);
  EXPECT_EQ(head.to, 2);
  EXPECT_EQ(head.pivot.y, wolf_rest()[2][13]);
  // The names above cover only some of the parts, yet every part must have its inverse; the empty
  // name list below gets them too.
  for (std::size_t k = 0; k < ov_anim::beast::kBeastBones; ++k) {
    expect_matrix_near(ov_anim::multiply(bound->fit[k], wolf_rest()[k]), ov_anim::kIdentityMatrix, 1e-5f);
  }

  const auto empty = bind_beast_rig({}, wolf_rest());
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->bindings.empty());
  expect_matrix_near(ov_anim::multiply(empty->fit[2], wolf_rest()[2]), ov_anim::kIdentityMatrix, 1e-5f);
}

TEST(BeastBinding, TheFirstNameOutsideTheTableIsTheError) {
  // In the last case both "earl" and "Tail" are unknown, and the earlier one is reported. The
  // trailing space of "trunk " stays in the message, hence the two spaces there.
  const struct {
    std::vector<std::string> names;
    const char* error;
  } cases[] = {
      {{"trunk", "NeckBase"}, "joint NeckBase is not a beast part"},
      {{"Trunk"}, "joint Trunk is not a beast part"},
      {{"trunk "}, "joint trunk  is not a beast part"},
      {{"head", "earl", "Tail", "neck"}, "joint earl is not a beast part"},
  };
  for (const auto& c : cases) {
    const auto bound = bind_beast_rig(c.names, wolf_rest());
    ASSERT_FALSE(bound.has_value());
    EXPECT_EQ(bound.error(), c.error);
  }
}

TEST(BeastBinding, PosedAtRestIsIdentityAndAHalfWayJointTakesHalfTheBend) {
  const std::vector<std::string> names{"trunk", "neck", "neckBase"};
  const auto bound = bind_beast_rig(names, wolf_rest());
  ASSERT_TRUE(bound.has_value());
  std::vector<ov_anim::Mat4> palette(3, ov_anim::Mat4{});
  ov_anim::beast::pose(*bound, wolf_rest(), {0.0f, 0.0f, 0.0f}, palette, palette.size());
  for (const ov_anim::Mat4& m : palette) expect_matrix_near(m, ov_anim::kIdentityMatrix, 1e-5f);

  // The neck bent by 90 degrees about x at its own joint: the half-way joint turns by 45 about that point.
  const ov_anim::Vec3 at{wolf_rest()[1][12], wolf_rest()[1][13], wolf_rest()[1][14]};
  const float h = std::sqrt(0.5f);
  const ov_anim::Mat4 bend = ov_anim::multiply(
      ov_anim::multiply(ov_anim::translation(at), ov_anim::rotation_scale_translation({h, 0.0f, 0.0f, h}, 1.0f, {})),
      ov_anim::translation({-at.x, -at.y, -at.z}));
  ov_anim::beast::BeastBones bent = wolf_rest();
  // The bend multiplies from the left, so it acts on the part after its rest transform, in the
  // space where `at` was read.
  bent[1] = ov_anim::multiply(bend, wolf_rest()[1]);
  ov_anim::beast::pose(*bound, bent, {0.0f, 0.0f, 0.0f}, palette, palette.size());
  // `palette[2]` belongs to "neckBase", the third name. The probe lies one unit along z from the
  // joint, so a 45 degree turn leaves y and z offsets of equal size; the direction of the turn is
  // not tested.
  const ov_anim::Vec3 ahead = ov_anim::transform_point(palette[2], {at.x, at.y, at.z + 1.0f});
  const float turned = std::atan2(ahead.y - at.y, ahead.z - at.z);
  EXPECT_NEAR(std::fabs(turned), 0.25f * 3.14159265f, 1e-4f);
  // The length tells a true half turn from an average of the two matrices: averaging the offsets
  // (0, 1) and (±1, 0) also gives 45 degrees, but a length of only 0.71.
  EXPECT_NEAR(std::hypot(ahead.y - at.y, ahead.z - at.z), 1.0f, 1e-4f);
  const ov_anim::Vec3 pivot = ov_anim::transform_point(palette[2], at);
  EXPECT_NEAR(pivot.y, at.y, 1e-4f);
  EXPECT_NEAR(pivot.z, at.z, 1e-4f);
}

}  // namespace
}  // namespace ov_app::figures
