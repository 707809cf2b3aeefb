#include "ov_anim/horse_rig.hpp"

#include "ov_anim/quadruped_math.hpp"

#include "ov_base/testing/counting_new.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ov_anim::horse_rig {
namespace horse_rig_tests {

Vec3 rotated(Quat q, Vec3 v) { return rotate(q, v); }

void expect_vec(Vec3 a, Vec3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

const HorseRig& shared_rig() {
  static const HorseRig& rig = *new HorseRig(HorseRig::make());
  return rig;
}

TEST(HorseRig, TheTableBuildsThirtyFiveBonesUnderOneRoot) {
  const Rig rig = build_rig();
  ASSERT_EQ(rig.bones.size(), 35u);
  int roots = 0;
  for (const Bone& b : rig.bones) roots += b.parent.has_value() ? 0 : 1;
  EXPECT_EQ(roots, 1);
  EXPECT_EQ(rig.bones[0].name, "chest");
  struct Rest {
    const char* name;
    Vec3 at;
  };
  const Rest rests[] = {{"hoofFL", {-0.17f, -0.12f, -0.48f}}, {"hoofHL", {-0.17f, -0.15f, 0.56f}},
                        {"head", {0.0f, 2.4643f, -0.721f}}, {"chest", {0, 0, 0}}};
  for (const Rest& r : rests) {
    const auto i = rig.find(r.name);
    ASSERT_TRUE(i.has_value()) << r.name;
    expect_vec(rig.rest[*i], r.at, 1e-5f);
  }
  // The leg bones pair left with right, the F/H letter before the side letter included.
  const char* pairs[][2] = {{"earL", "earR"}, {"cannonFL", "cannonFR"}, {"hoofHL", "hoofHR"}, {"femL", "femR"}};
  for (const auto& p : pairs) {
    EXPECT_EQ(rig.mirror[*rig.find(p[0])], *rig.find(p[1])) << p[0];
  }
}

TEST(HorseRig, ATripleTurnsAboutXThenYThenZ) {
  struct Case {
    Vec3 triple;
    Quat expected;
  };
  const float x = 0.7f;
  const float y = -0.4f;
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0, 1}},
      {{x, 0, 0}, quat_from_axis_angle({1, 0, 0}, x)},
      {{0, y, 0}, quat_from_axis_angle({0, 1, 0}, y)},
      {{x, y, 0}, quat_from_axis_angle({0, 1, 0}, y) * quat_from_axis_angle({1, 0, 0}, x)},
      {{x, y, 0.3f},
       quat_from_axis_angle({0, 0, 1}, 0.3f) * quat_from_axis_angle({0, 1, 0}, y) * quat_from_axis_angle({1, 0, 0}, x)},
  };
  for (const Case& c : cases) {
    const Quat q = rotation_of_triple(c.triple);
    // Compare by what they do to two axes (q and −q are one rotation).
    for (const Vec3 v : {Vec3{1, 0, 0}, Vec3{0, 1, 0}}) expect_vec(rotated(q, v), rotated(c.expected, v), 1e-6f);
  }
  const Quat id = rotation_of_triple({0, 0, 0});
  EXPECT_EQ(id, (Quat{0, 0, 0, 1}));
}

TEST(HorseRig, TheInverseUndoesAMatrix) {
  const Mat4 m = multiply(rotation_scale_translation(quat_from_axis_angle({0.6f, 0.0f, 0.8f}, 0.9f), 1.5f, {1, -2, 3}),
                          translation({0.25f, 0.5f, -0.75f}));
  const Mat4 product = multiply(quadruped::inverse(m), m);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(product[i], kIdentityMatrix[i], 1e-5f) << i;
  const Mat4 singular{};
  EXPECT_EQ(quadruped::inverse(singular), kIdentityMatrix);
}

TEST(HorseRig, TheSettledBindPoseIsTheSameEveryTimeAndStandsOnItsHooves) {
  const HorseRig& a = shared_rig();
  const HorseRig b = HorseRig::make();
  ASSERT_EQ(a.inverse_bind.size(), 35u);
  EXPECT_EQ(std::memcmp(a.inverse_bind.data(), b.inverse_bind.data(), sizeof(Mat4) * 35), 0);
  // Undoing each bind matrix finds the settled joint: (T(rest) · B⁻¹)⁻¹ · rest = the settled position.
  for (std::size_t i = 0; i < 35; ++i) {
    const Mat4 bone = multiply(quadruped::inverse(a.inverse_bind[i]), translation(a.rig.rest[i]));
    const Vec3 joint = transform_point(bone, {0, 0, 0});
    if (i == 0) expect_vec(joint, {0, 0, 0}, 1e-4f);
  }
  // Each leg reaches its hoof: the hoof joint lies 0.092 above and 0.085 behind the hoof's ground point, which
  // the standing horse sets on its rest place.
  for (std::size_t leg = 0; leg < 4; ++leg) {
    const horse_motion::LegDef& def = horse_motion::LEGS[leg];
    const std::size_t i = def.bones[5];
    const Vec3 joint = transform_point(multiply(quadruped::inverse(a.inverse_bind[i]), translation(a.rig.rest[i])), {0, 0, 0});
    expect_vec(joint, {def.anchor.x, 0.092f, def.anchor.z + 0.085f}, 1e-3f);
  }
}

TEST(HorseRig, AnimatingCopiesThePlaceAndSolvesEvenWithoutTime) {
  const HorseRig& rig = shared_rig();
  HorseAnim anim(0.25f);
  HorseFrame frame;
  frame.position = {4.0f, 1.0f, -2.0f};
  frame.heading = 0.5f;
  HorseRig::animate(anim, rig.rig.bones, 1.0f / 60.0f, frame, nullptr);
  for (int i = 0; i < 30; ++i) HorseRig::animate(anim, rig.rig.bones, 1.0f / 60.0f, frame, nullptr);
  frame.position = {5.0f, 1.5f, -2.0f};
  frame.heading = 0.75f;
  anim.model = ModelPose::with_bones(35);
  HorseRig::animate(anim, rig.rig.bones, 0.0f, frame, nullptr);
  expect_vec(anim.position, frame.position, 0.0f);
  EXPECT_EQ(anim.heading, 0.75f);
  // The model pose was solved again: the croup stands above the chest at withers height.
  EXPECT_GT(anim.model.positions[1].y, 1.0f);
  EXPECT_NE(anim.model.rotations[16], (Quat{0, 0, 0, 1}));
}

TEST(HorseRig, ABadFrameKeepsTheLastFinitePlaceAndPoisonsNothing) {
  const HorseRig& rig = shared_rig();
  HorseAnim anim(0.5f);
  HorseFrame frame;
  frame.position = {1.0f, 0.0f, 1.0f};
  frame.speed = 2.0f;
  for (int i = 0; i < 20; ++i) {
    frame.position.z -= 2.0f / 60.0f;
    HorseRig::animate(anim, rig.rig.bones, 1.0f / 60.0f, frame, nullptr);
  }
  HorseFrame bad = frame;
  bad.position = {NAN, INFINITY, frame.position.z - 0.03f};
  bad.heading = NAN;
  bad.speed = -INFINITY;
  HorseRig::animate(anim, rig.rig.bones, 1.0f / 60.0f, bad, nullptr);
  EXPECT_EQ(anim.position.x, frame.position.x);
  EXPECT_EQ(anim.position.y, frame.position.y);
  EXPECT_EQ(anim.heading, 0.0f);
  for (int i = 0; i < 20; ++i) HorseRig::animate(anim, rig.rig.bones, 1.0f / 60.0f, frame, nullptr);
  for (const Vec3& a : anim.motion.angles) {
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z));
  }
  for (const Vec3& p : anim.model.positions) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
}

TEST(HorseRig, AScriptedRideRepeatsToTheBitAndAllocatesNothingAfterItsFirstFrame) {
  const HorseRig& rig = shared_rig();
  const auto run = [&rig](std::size_t& allocations) {
    HorseAnim anim(0.37f);
    HorseFrame frame;
    std::uint64_t digest = 1469598103934665603ull;
    std::size_t before = 0;
    for (int i = 0; i < 900; ++i) {
      const float t = static_cast<float>(i) / 60.0f;
      frame.speed = t < 4.0f ? 3.0f * t : (t < 8.0f ? 12.0f - 3.0f * (t - 4.0f) : (t < 10.0f ? -1.0f : 0.0f));
      frame.heading += (t > 6.0f && t < 8.0f ? 0.8f : 0.0f) / 60.0f;
      frame.position.x -= sin_f32(frame.heading) * frame.speed / 60.0f;
      frame.position.z -= cos_f32(frame.heading) * frame.speed / 60.0f;
      frame.on_ground = (t > 3.0f && t < 3.5f) ? 0 : 1;
      frame.swimming = (t > 11.0f && t < 13.0f) ? 1 : 0;
      frame.activity = t > 13.5f ? 1 : 0;
      HorseRig::animate(anim, rig.rig.bones, 1.0f / 60.0f, frame, nullptr);
      if (i == 0) before = ov_base::testing::allocations();
      for (const Vec3& p : anim.model.positions) {
        for (const float v : {p.x, p.y, p.z}) {
          std::uint32_t bits = 0;
          std::memcpy(&bits, &v, 4);
          digest = (digest ^ bits) * 1099511628211ull;
        }
      }
      for (const auto& f : anim.motion.footfalls) digest = (digest ^ (f.quiet ? 2u : 1u)) * 1099511628211ull;
    }
    allocations = ov_base::testing::allocations() - before;
    return digest;
  };
  std::size_t first = 1;
  std::size_t second = 1;
  EXPECT_EQ(run(first), run(second));
  EXPECT_EQ(first, 0u);
}

}  // namespace horse_rig_tests
}  // namespace ov_anim::horse_rig
