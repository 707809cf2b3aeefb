// Animation gives the same bits with and without glibc's fused multiply-add paths: every sine, cosine and arc
// function on the way from pose builders through baking, sampling, solving, slerp and skinning is ov_base's.
#include "ov_anim/clip.hpp"
#include "ov_anim/clip_set.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_anim/palette.hpp"
#include "ov_anim/poses.hpp"
#include "ov_anim/skin.hpp"
#include "ov_anim/testing/skin_fixture.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_base/testing/without_fma.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>

namespace ov_anim {
namespace {

void add(ov_base::testing::Digest& d, Vec3 v) {
  d.number(v.x);
  d.number(v.y);
  d.number(v.z);
}
void add(ov_base::testing::Digest& d, Quat q) {
  d.number(q.x);
  d.number(q.y);
  d.number(q.z);
  d.number(q.w);
}

// A reaching, turning clip baked from arm targets, sampled over two cycles, solved and skinned.
std::uint64_t animation_digest() {
  const Rig rig(humanoid_rig(palette::reference_body(1)));
  clip::ClipSet set;
  clip::ClipDef def = clip::catalogue_def("reach", 1.6f, 1);
  for (int k = 0; k < 8; ++k) {
    const float a = static_cast<float>(k) * 0.7f;
    std::vector<BoneKey> pose = clip::merge_pose(stand_pose(), arm_pose(kRightArm, {0.1f * a, -0.2f, -0.3f}, {},
                                                                        HandAim{{0, 0.9f, 0.4f}, {-1, 0, 0.1f * a}}));
    pose = clip::merge_pose(pose, mirror_pose(arm_pose(kRightArm, {0.2f, -0.1f * a, -0.2f})));
    def.keys.push_back({pose, 0.2f * static_cast<float>(k), static_cast<std::uint8_t>(k % 6)});
  }
  set.add_clip(rig.bones, def);
  const Clip& twin = set.activity_set.clips[clip::clip_index(rig, set.activity_set.clips, "reach")];

  palette::SkinModel skin = testing::humanoid_skin_model(rig);
  skin.leans = {{2, 1}, {3, 2}, {4, 3}};
  const std::vector<Mat4> fit = palette::fit_body(rig, 1.7f, 5, {1.1f, 0.9f, 1.05f});

  ov_base::testing::Digest digest;
  Pose pose = Pose::identity(rig.bones.size());
  ModelPose model = ModelPose::with_bones(rig.bones.size());
  std::vector<Mat4> out(skin.joints.size());
  for (int step = 0; step < 96; ++step) {
    const float t = static_cast<float>(step) * 0.0333f;
    twin.sample(t, pose);
    Rig::solve(model, rig.bones, pose, 0);
    palette::skin(rig.rest, model, std::span<const Mat4>(fit), skin, 0.1f * t, -0.05f * t, {t / 3.2f, 0.5f}, out);
    for (const Mat4& m : out) {
      for (const float v : m) digest.number(v);
    }
    for (const Vec3& p : model.positions) add(digest, p);
    add(digest, slerp_rotation(model.rotations[10], model.rotations[13], t / 3.2f));
  }
  return digest.value();
}

// Prints the digest for the comparison below; passes by itself.
TEST(EveryCpu, PrintsAnimationDigest) { std::cout << ov_base::testing::digest_line("animation", animation_digest()); }

TEST(EveryCpu, AnimationIsTheSameWithoutFusedMultiplyAdd) {
  const auto ours = ov_base::testing::digest_lines(ov_base::testing::digest_line("animation", animation_digest()));
  const auto other = ov_base::testing::run_test_without_fma("EveryCpu.PrintsAnimationDigest");
  ASSERT_TRUE(other.has_value()) << other.error();
  EXPECT_EQ(ov_base::testing::digest_lines(*other), ours);
}

}  // namespace
}  // namespace ov_anim
