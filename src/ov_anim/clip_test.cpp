#include "ov_anim/clip.hpp"

#include "ov_anim/humanoid.hpp"
#include "ov_anim/palette.hpp"
#include "ov_anim/rig.hpp"
#include "ov_base/testing/counting_new.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace ov_anim::clip {
namespace {

// A two-bone rig: `arm` and the attachment bones `propR` and `cup` hanging from it.
const std::vector<BoneDef> kDefs = {
    {"arm", std::nullopt, {0, 1, 0}, 0},
    {"propR", "arm", {0, -0.5f, 0}, 1},
    {"cup", "arm", {0, -0.5f, 0}, 1},
};

const Rig& small_rig() {
  static const Rig rig(kDefs);
  return rig;
}

BoneKey turn(std::string_view bone, float x) { return {bone, std::array<float, 3>{x, 0, 0}, {}, {}}; }

ClipDef def_of(float duration, std::uint8_t looping, std::vector<ClipKey> keys) {
  ClipDef def;
  def.name = "test";
  def.duration = duration;
  def.looping = looping;
  def.keys = std::move(keys);
  return def;
}

// The x angle of `arm` in a sampled pose (the rotation is about X alone).
float arm_angle(const Clip& clip, float t) {
  Pose pose = Pose::identity(clip.bones);
  clip.sample(t, pose);
  return 2.0f * std::atan2(pose.rotations[0].x, pose.rotations[0].w);
}

TEST(BuildClip, FrameCountsFollowDurationRateAndLooping) {
  struct Case {
    const char* name;
    float duration;
    std::uint8_t looping;
    std::size_t frames;
  };
  const Case cases[] = {
      {"one second once", 1.0f, 0, 31}, {"one second looping", 1.0f, 1, 30}, {"2.4 s looping", 2.4f, 1, 72},
      {"2.4 s once", 2.4f, 0, 73},       {"no time once", 0.0f, 0, 2},        {"no time looping", 0.0f, 1, 1},
  };
  for (const Case& c : cases) {
    const std::vector<ClipKey> keys = {{{turn("arm", 0)}, 0.0f, 4}, {{turn("arm", 1)}, c.duration, 4}};
    EXPECT_EQ(build_clip(small_rig().bones, def_of(c.duration, c.looping, keys)).frames, c.frames) << c.name;
  }
}

TEST(BuildClip, ALoopingClipBlendsItsLastFrameIntoTheFirst) {
  const std::vector<ClipKey> keys = {{{turn("arm", 0)}, 0.0f, 4}, {{turn("arm", 1)}, 0.5f, 4}};
  const Clip clip = build_clip(small_rig().bones, def_of(1.0f, 1, keys));
  // Frame 29 stands for 29/30 s, 1/15 of the way back from 1 to 0; halfway to frame 0 the angle halves again.
  EXPECT_NEAR(arm_angle(clip, 29.0f / 30.0f), 2.0f / 30.0f, 1e-4f);
  EXPECT_NEAR(arm_angle(clip, 29.5f / 30.0f), 1.0f / 30.0f, 1e-4f);
  EXPECT_NEAR(arm_angle(clip, 1.0f), 0.0f, 1e-5f);
}

TEST(BuildClip, OneKeyHoldsAtEveryTimeAndOneShotsClampTheirEnds) {
  const Clip held = build_clip(small_rig().bones, def_of(1.0f, 0, {{{turn("arm", 0.7f)}, 0.4f, 0}}));
  for (const float t : {-1.0f, 0.0f, 0.4f, 0.9f, 5.0f}) EXPECT_NEAR(arm_angle(held, t), 0.7f, 1e-5f) << t;

  const std::vector<ClipKey> keys = {{{turn("arm", 0.2f)}, 0.0f, 4}, {{turn("arm", 1.0f)}, 1.0f, 4}};
  const Clip once = build_clip(small_rig().bones, def_of(1.0f, 0, keys));
  EXPECT_NEAR(arm_angle(once, -3.0f), 0.2f, 1e-5f);
  EXPECT_NEAR(arm_angle(once, 9.0f), 1.0f, 1e-5f);
  // A time that is not a number reads frame 0.
  EXPECT_NEAR(arm_angle(once, std::numeric_limits<float>::quiet_NaN()), 0.2f, 1e-5f);
}

TEST(BuildClip, AnglesTurnTheShortWayBetweenKeys) {
  const std::vector<ClipKey> keys = {{{turn("arm", 3.0f)}, 0.0f, 4}, {{turn("arm", -3.0f)}, 1.0f, 4}};
  const Clip clip = build_clip(small_rig().bones, def_of(1.0f, 0, keys));
  // −3 became 3.2832 (−3 + 2π): halfway the arm points at π, not at 0.
  const float mid = arm_angle(clip, 0.5f);
  EXPECT_NEAR(std::fabs(mid), 3.1416f, 1e-3f);
  Pose pose = Pose::identity(clip.bones);
  clip.sample(1.0f, pose);
  const Quat want = quat_from_euler_xyz(3.2832f, 0, 0);
  EXPECT_NEAR(pose.rotations[0].x, want.x, 1e-4f);
  EXPECT_NEAR(pose.rotations[0].w, want.w, 1e-4f);
}

TEST(BuildClip, EasesShapeTheSegmentThatEndsAtTheirKey) {
  struct Case {
    std::uint8_t ease;
    float at_quarter;  // the arm angle a quarter of the way from 0 to 1
  };
  const Case cases[] = {
      {1, 0.15625f},  // smoothstep
      {2, 0.0625f},   // in
      {3, 0.4375f},   // out
      {4, 0.25f},     // linear
      {5, 0.0f},      // step: the previous key's value until the key
      {0, 0.15625f},  // a two-key one-shot spline has zero tangents: the smoothstep shape
  };
  for (const Case& c : cases) {
    const std::vector<ClipKey> keys = {{{turn("arm", 0)}, 0.0f, 4}, {{turn("arm", 1)}, 1.0f, c.ease}};
    ClipDef def = def_of(1.0f, 0, keys);
    def.rate = 4.0f;  // frames at 0, 0.25, 0.5, 0.75, 1
    const Clip clip = build_clip(small_rig().bones, def);
    EXPECT_NEAR(arm_angle(clip, 0.25f), c.at_quarter, 1e-5f) << int{c.ease};
    EXPECT_NEAR(arm_angle(clip, 1.0f), 1.0f, 1e-5f) << int{c.ease};
  }
}

TEST(BuildClip, SplineTangentsFollowTheNeighboursAndVanishInAPingPongLoop) {
  // Three keys in a row on a line: the middle tangent is the line's slope, so the curve stays on it.
  const std::vector<ClipKey> line = {
      {{turn("arm", 0)}, 0.0f, 0}, {{turn("arm", 0.5f)}, 0.5f, 0}, {{turn("arm", 1)}, 1.0f, 0}};
  ClipDef def = def_of(1.0f, 0, line);
  def.rate = 8.0f;
  const Clip clip = build_clip(small_rig().bones, def);
  EXPECT_NEAR(arm_angle(clip, 0.625f), 0.6484375f, 1e-5f);  // m0 = 1 at the middle, m1 = 0 at the end
  // A loop of keys at 0 and 0.5: each key's neighbours on both sides are the same key, so both tangents are 0
  // and the motion is the smoothstep shape both ways.
  const std::vector<ClipKey> pong = {{{turn("arm", 0)}, 0.0f, 0}, {{turn("arm", 1)}, 0.5f, 0}};
  ClipDef loop = def_of(1.0f, 1, pong);
  loop.rate = 8.0f;
  const Clip looped = build_clip(small_rig().bones, loop);
  EXPECT_NEAR(arm_angle(looped, 0.125f), 0.15625f, 1e-5f);
  EXPECT_NEAR(arm_angle(looped, 0.625f), 0.84375f, 1e-5f);
}

TEST(BuildClip, UnsortedKeysBakeTheSameClipAsSortedOnes) {
  const std::vector<ClipKey> sorted = {
      {{turn("arm", 0)}, 0.0f, 0}, {{turn("arm", 0.4f)}, 0.3f, 1}, {{turn("arm", 1)}, 0.8f, 0}};
  const std::vector<ClipKey> shuffled = {sorted[2], sorted[0], sorted[1]};
  const Clip a = build_clip(small_rig().bones, def_of(1.0f, 1, sorted));
  const Clip b = build_clip(small_rig().bones, def_of(1.0f, 1, shuffled));
  EXPECT_EQ(a.rotations, b.rotations);
  EXPECT_EQ(a.offsets, b.offsets);
  EXPECT_EQ(a.scales, b.scales);
}

TEST(BuildClip, AttachmentBonesShowOnlyAsTheClipsProp) {
  const std::vector<ClipKey> keys = {{{turn("arm", 0)}, 0.0f, 0}};
  const Clip hidden = build_clip(small_rig().bones, def_of(1.0f, 0, keys));
  ClipDef shown_def = def_of(1.0f, 0, keys);
  shown_def.prop = "propR";
  const Clip shown = build_clip(small_rig().bones, shown_def);
  for (std::size_t f = 0; f < hidden.frames; ++f) {
    EXPECT_EQ(hidden.scales[f * 3 + 0], 1.0f);
    EXPECT_EQ(hidden.scales[f * 3 + 1], 0.0f);
    EXPECT_EQ(hidden.scales[f * 3 + 2], 0.0f);
    EXPECT_EQ(shown.scales[f * 3 + 1], 1.0f);
    EXPECT_EQ(shown.scales[f * 3 + 2], 0.0f);
  }
}

TEST(BuildClip, WeightsComeFromTheNamedBonesOrTheMask) {
  ClipDef def = def_of(1.0f, 0, {{{turn("arm", 0)}, 0.0f, 0}});
  def.base = {{"cup", {}, {}, 1.0f}};
  EXPECT_EQ(build_clip(small_rig().bones, def).weights, (std::vector<float>{1, 0, 1}));
  def.mask = std::vector<MaskEntry>{{"propR", 0.25f}};
  EXPECT_EQ(build_clip(small_rig().bones, def).weights, (std::vector<float>{0, 0.25f, 0}));
}

TEST(BuildClip, AKeyWithAnEmptyPoseReturnsToTheBase) {
  ClipDef def = def_of(1.0f, 0, {{{turn("arm", 1)}, 0.0f, 4}, {{}, 1.0f, 4}});
  def.base = {turn("arm", 0.25f), {"cup", {}, Vec3{0, 0.5f, 0}, 1.0f}};
  const Clip clip = build_clip(small_rig().bones, def);
  EXPECT_NEAR(arm_angle(clip, 1.0f), 0.25f, 1e-5f);
  // A bone keyed only in the base stays put for the whole clip.
  for (std::size_t f = 0; f < clip.frames; ++f) EXPECT_EQ(clip.offsets[f * 3 + 2], (Vec3{0, 0.5f, 0}));
}

TEST(BuildClipDeathTest, FaultsOfTheDataStopWithTheirMessages) {
  const std::vector<Bone>& bones = small_rig().bones;
  EXPECT_DEATH(build_clip(bones, def_of(1.0f, 0, {})), "clip test: no keys");
  EXPECT_DEATH(build_clip(bones, def_of(1.0f, 0, {{{}, -0.01f, 0}})), "clip test: key at -0.01s is outside 0…1s");
  EXPECT_DEATH(build_clip(bones, def_of(1.0f, 0, {{{}, 1.01f, 0}})), "clip test: key at 1.01s is outside 0…1s");
  EXPECT_DEATH(build_clip(bones, def_of(1.0f, 0, {{{}, std::numeric_limits<float>::quiet_NaN(), 0}})),
               "clip test: key at NaN");
  EXPECT_DEATH(build_clip(bones, def_of(1.0f, 0, {{{turn("leg", 0)}, 0.5f, 0}})), "clip test: no bone named leg");
  ClipDef masked = def_of(1.0f, 0, {{{}, 0.0f, 0}});
  masked.mask = std::vector<MaskEntry>{{"tail", 1.0f}};
  EXPECT_DEATH(build_clip(bones, masked), "clip test: no bone named tail \\(mask\\)");
  // On the humanoid rig a knight clip stops at its base pose's `body` key.
  const Rig humanoid(humanoid_rig(palette::reference_body(0)));
  EXPECT_DEATH(build_clip(humanoid.bones, ClipDef::make("climb", 1, {{{}, 0.0f, 0}})),
               "clip climb: no bone named body");
}

TEST(BuildClip, AKeyExactlyAtTheEndIsAccepted) {
  EXPECT_EQ(build_clip(small_rig().bones, def_of(1.0f, 0, {{{}, 1.0f, 0}})).frames, 31u);
}

TEST(ClipDeathTest, SamplingIntoAShortPoseStops) {
  const Clip clip = build_clip(small_rig().bones, def_of(1.0f, 0, {{{}, 0.0f, 0}}));
  Pose pose = Pose::identity(2);
  EXPECT_DEATH(clip.sample(0.0f, pose), "clip test: sampled into a pose of 2 bones, 3 needed");
}

TEST(Clip, ALoopingClipOfNoTimeReadsFrameZero) {
  const Clip clip = build_clip(small_rig().bones, def_of(0.0f, 1, {{{turn("arm", 0.6f)}, 0.0f, 0}}));
  EXPECT_NEAR(arm_angle(clip, 0.3f), 0.6f, 1e-5f);
}

TEST(Clip, SamplingAllocatesNothing) {
  const Clip clip = build_clip(small_rig().bones, def_of(1.0f, 1, {{{turn("arm", 1)}, 0.5f, 0}}));
  Pose pose = Pose::identity(3);
  const std::size_t before = ov_base::testing::allocations();
  for (float t = -1.0f; t < 3.0f; t += 0.1f) clip.sample(t, pose);
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
}

TEST(MergePose, ReplacesWholeKeysAndAppendsNewBones) {
  const std::vector<BoneKey> base = {{"hips", std::array<float, 3>{0, 0, 0}, {}, {}}, turn("spine", 0.1f)};
  const std::vector<BoneKey> over = {{"hips", {}, Vec3{0, 0.1f, 0}, {}}, turn("head", 0.2f)};
  const std::vector<BoneKey> merged = merge_pose(base, over);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0], over[0]);  // no rotation left: a replacement, not a merge of channels
  EXPECT_EQ(merged[1], base[1]);
  EXPECT_EQ(merged[2], over[1]);
}

TEST(PoseFromAngles, StartsFromTheKnightBasePose) {
  const std::vector<BoneAngles> entries = {{"spine", {0.3f, 0, 0}}, {"tail", {1, 2, 3}}};
  const std::vector<BoneKey> pose = pose_from_angles(entries);
  ASSERT_EQ(pose.size(), 13u);
  EXPECT_EQ(pose[0].bone, "body");
  EXPECT_EQ(pose[2], turn("spine", 0.3f));
  EXPECT_EQ(pose[12].bone, "tail");
  EXPECT_EQ(ClipDef::make("x", 1, {}).window_off, 1);
}

}  // namespace
}  // namespace ov_anim::clip
