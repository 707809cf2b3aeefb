#include "ov_anim/beast_fit.hpp"

#include "ov_anim/quadruped_math.hpp"
#include "ov_base/testing/digest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ov_anim::beast {
namespace beast_fit_tests {

void expect_matrix(const Mat4& a, const Mat4& b, float tolerance) {
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << i;
}

TEST(BeastFit, JointNamesBecomeBindingsAndAnUnknownNameIsRefused) {
  const std::vector<std::string_view> names = {"trunk", "neckBase", "neck", "headBase", "head", "lowerHR"};
  const auto fit = fit_for(0, names);
  ASSERT_TRUE(fit.has_value()) << fit.error();
  ASSERT_EQ(fit->bindings.size(), 6u);
  EXPECT_EQ(std::get<Rigid>(fit->bindings[0]).bone, 0);
  EXPECT_EQ(std::get<Rigid>(fit->bindings[5]).bone, 13);
  const Between neck_base = std::get<Between>(fit->bindings[1]);
  EXPECT_EQ(neck_base.from, 0);
  EXPECT_EQ(neck_base.to, 1);
  const BeastBones rest = Beast::rest_pose(0);
  EXPECT_EQ(neck_base.pivot, (Vec3{rest[1][12], rest[1][13], rest[1][14]}));
  EXPECT_EQ(std::get<Between>(fit->bindings[3]).to, 2);
  const std::vector<std::string> bad = {"trunk", "wing"};
  const auto refused = fit_for(0, bad);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "beast model: no bone for joint wing");
}

TEST(BeastFit, TheRestPoseSkinsToTheIdentityAndAnOriginShiftsIt) {
  const std::vector<std::string_view> names = {"trunk", "upperFL", "neckBase", "tail"};
  const BeastFit fit = *fit_for(2, names);
  const BeastBones rest = Beast::rest_pose(2);
  std::vector<Mat4> out(4);
  pose(fit, rest, {}, out, 4);
  for (const Mat4& m : out) expect_matrix(m, kIdentityMatrix, 1e-5f);
  pose(fit, rest, {1.0f, 2.0f, 3.0f}, out, 4);
  for (const Mat4& m : out) expect_matrix(m, translation({-1.0f, -2.0f, -3.0f}), 1e-5f);
  // Only the first min(count, bindings, out) joints are written.
  std::vector<Mat4> two(2, Mat4{});
  pose(fit, rest, {}, two, 9);
  expect_matrix(two[1], kIdentityMatrix, 1e-5f);
  std::vector<Mat4> none(3, Mat4{});
  pose(fit, rest, {}, none, 1);
  EXPECT_EQ(none[1], Mat4{});
}

TEST(BeastFit, BetweenJointsTurnHalfWayAboutTheirPivot) {
  const std::vector<std::string_view> names = {"neckBase"};
  BeastFit fit = *fit_for(0, names);
  // Make the fit the identity, so the world matrices are the bones themselves.
  fit.fit.fill(kIdentityMatrix);
  const Vec3 pivot{0.0f, 1.0f, -0.5f};
  std::get<Between>(fit.bindings[0]).pivot = pivot;
  BeastBones bones;
  bones.fill(kIdentityMatrix);
  std::vector<Mat4> out(1);
  // Turns on both sides of 120°, where the trace of the turn changes sign and the half turn is found another
  // way, about plain and slanted axes, for bones at scale 1 and scaled as a beast's are.
  struct Case {
    Vec3 axis;
    float turn;
    float scale;
  };
  const Vec3 slant = normalize_or_zero(Vec3{0.3f, -0.8f, 0.5f});
  for (const Case c : {Case{{1, 0, 0}, 0.0f, 1.0f}, Case{{1, 0, 0}, ov_base::kPi / 2.0, 1.0f},
                       Case{{1, 0, 0}, 1.0f, 1.0f}, Case{slant, 2.0f, 1.0f}, Case{slant, 2.05f, 0.6f},
                       Case{slant, 2.15f, 0.6f}, Case{{0, 0, 1}, 2.2f, 1.0f}, Case{slant, 3.0f, 1.3f},
                       Case{slant, -1.2f, 1.3f}}) {
    const Mat4 a = rotation_scale_translation(quat_from_axis_angle({0, 1, 0}, 0.3f), c.scale, {2, 0, 1});
    bones[0] = a;
    bones[1] = multiply(a, rotation_scale_translation(quat_from_axis_angle(c.axis, c.turn), 1.0f, {}));
    pose(fit, bones, {}, out, 1);
    const Mat4 expected = multiply(
        a, multiply(multiply(translation(pivot),
                             rotation_scale_translation(quat_from_axis_angle(c.axis, c.turn / 2.0f), 1.0f, {})),
                    translation(-pivot)));
    expect_matrix(out[0], expected, 2e-5f * c.scale * 4.0f);
    if (c.turn == 0.0f) {
      expect_matrix(out[0], a, 1e-6f);
    }
  }
}

// Half-way joints are worked out in batches after the rigid joints' products; a model with more of them than
// a batch holds, among rigid joints and in any order, gives every joint what a model of that joint alone gives.
TEST(BeastFit, ManyHalfWayJointsAmongRigidOnesEachGetTheirOwnMatrix) {
  const std::vector<std::string_view> names = {"headBase", "trunk",    "neckBase", "neckBase", "head",
                                               "headBase", "neckBase", "neck",     "headBase", "tail",
                                               "neckBase", "trunk"};
  const BeastFit fit = *fit_for(1, names);
  BeastBones bones = Beast::rest_pose(1);
  bones[0] = multiply(rotation_scale_translation(quat_from_axis_angle({0, 1, 0}, 0.4f), 1.0f, {1, 0, -2}), bones[0]);
  bones[1] = multiply(rotation_scale_translation(quat_from_axis_angle({1, 0, 0}, -0.7f), 1.0f, {1, 0.2f, -2}), bones[1]);
  bones[2] = multiply(rotation_scale_translation(quat_from_axis_angle({0, 0, 1}, 0.5f), 1.0f, {0.5f, 0, -1}), bones[2]);
  const Vec3 origin{0.25f, 0.0f, -0.5f};
  std::vector<Mat4> all(names.size());
  pose(fit, bones, origin, all, all.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::vector<std::string_view> one = {names[k]};
    std::vector<Mat4> alone(1);
    pose(*fit_for(1, one), bones, origin, alone, 1);
    EXPECT_EQ(all[k], alone[0]) << k << " " << names[k];
  }
}

// Every kind walked, trotted and turned, skinned each frame against a moving origin through a model of the
// whole skeleton and one of many half-way joints: the matrices' bits are pinned, so a faster way of making
// them must give the same numbers (one ulp anywhere changes the digest).
TEST(BeastFit, WalkingBeastsOfEveryKindSkinToThePinnedBits) {
  const std::vector<std::string_view> whole = {"trunk",   "neckBase", "neck",    "headBase", "head",    "earL",
                                               "earR",    "tail",     "upperFL", "upperFR",  "upperHL", "upperHR",
                                               "lowerFL", "lowerFR",  "lowerHL", "lowerHR"};
  const std::vector<std::string_view> halves = {"headBase", "neckBase", "trunk",    "headBase", "neckBase",
                                                "neck",     "headBase", "neckBase", "head"};
  ov_base::testing::Digest digest;
  std::vector<Mat4> out(whole.size());
  for (std::uint8_t kind = 0; kind <= 16; ++kind) {
    const BeastFit fit_whole = *fit_for(kind, whole);
    const BeastFit fit_halves = *fit_for(kind, halves);
    Beast b(kind, 1.0f, 0.37f);
    BeastInput in;
    in.walk_speed = 0.85f;
    in.trot_speed = 2.0f;
    in.look_valid = 1;
    in.look_x = 2.0f;
    for (int i = 0; i < 40; ++i) {
      in.speed = i < 20 ? 1.0f : 2.4f;
      in.heading += 0.04f;
      in.x -= sin_f32(in.heading) * in.speed / 30.0f;
      in.z -= cos_f32(in.heading) * in.speed / 30.0f;
      Beast::solve(b, 1.0f / 30.0f, in);
      const Vec3 origin{in.x - 0.5f * static_cast<float>(i), 0.25f, in.z + 100.0f};
      pose(fit_whole, b.bones, origin, out, out.size());
      for (const Mat4& m : out) {
        for (const float v : m) digest.number(v);
      }
      pose(fit_halves, b.bones, origin, out, halves.size());
      for (std::size_t k = 0; k < halves.size(); ++k) {
        for (const float v : out[k]) digest.number(v);
      }
    }
  }
  EXPECT_EQ(digest.value(), 9872269666251148980u);
}

TEST(BeastFit, FoesTakeTheirVariantSizeAndVariationFromTheirId) {
  FoeBeast w0;
  FoeBeast w4;
  foe_beast_pose(w0, 0, 0, foe_phase(0));
  foe_beast_pose(w4, 0, 4, foe_phase(4));
  const float size4 = w4.tints[0];  // variant 0 is all ones: the tint is the size
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(w0.tints[i], 0.94f);
    EXPECT_FLOAT_EQ(w4.tints[i], size4);
  }
  EXPECT_EQ(w0.beast.variation, 0.0f);
  EXPECT_EQ(w0.beast.kind, 15);
  EXPECT_EQ(w0.timer, 0.0f);
  FoeBeast b0;
  FoeBeast b3;
  FoeBeast b1;
  foe_beast_pose(b0, 1, 0, 0.5f);
  foe_beast_pose(b3, 1, 3, 0.5f);
  foe_beast_pose(b1, 1, 1, 0.5f);
  EXPECT_EQ(b0.beast.kind, 16);
  EXPECT_FLOAT_EQ(b0.timer2, 5.0f);
  // Bear variant 0 is all ones; id 3 is variant 0 too, id 1 is variant 1.
  EXPECT_FLOAT_EQ(b3.tints[0] / b3.tints[3], 1.0f);
  EXPECT_FLOAT_EQ(b1.tints[0] / b1.tints[3], 0.62f / 0.85f);
  // The size runs from 0.94 to 1.06 in steps of 0.02; a golden fraction of 0.91667 or more gives 1.06.
  for (std::uint32_t id = 0; id < 200; ++id) {
    FoeBeast f;
    foe_beast_pose(f, 0, id, foe_phase(id));
    const double g = static_cast<double>(id) * 0.618034;
    const double u = g - std::floor(g);
    const float size = f.tints[0] / FOE_VARIANTS[id % 4][0];
    EXPECT_GE(size, 0.94f - 1e-6f);
    EXPECT_LE(size, 1.06f + 1e-6f);
    EXPECT_NEAR(std::round(size * 50.0f), size * 50.0f, 1e-3f);
    if (u >= 0.91667) {
      EXPECT_NEAR(size, 1.06f, 1e-6f) << id;
    }
    EXPECT_GE(foe_phase(id), 0.0f);
    EXPECT_LT(foe_phase(id), 1.0f);
  }
}

}  // namespace beast_fit_tests
}  // namespace ov_anim::beast
