/*
 * Tests rig building, solving, the packed joint table, pose blending, rotation interpolation and
 * the two-bone reach. Small hand-made chains give positions that can be worked out by hand, while
 * the humanoid rig supplies a full-sized skeleton. Tolerances apply where arithmetic rounds; where
 * two paths must agree exactly, the comparison is on bits. Bad tables and mismatched poses are
 * expected to end the process, so those cases are death tests.
 */
#include "ov_anim/rig.hpp"

#include "ov_anim/humanoid.hpp"
#include "ov_anim/palette.hpp"
#include "ov_base/math.hpp"
#include "ov_base/testing/counting_new.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace ov_anim {
namespace {

void expect_near(Vec3 got, Vec3 want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// Float equality would treat −0 and +0 as the same and NaN as different from itself; comparing the
// bit patterns does neither.
bool same_bits(Quat a, Quat b) {
  return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
         std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
         std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z) &&
         std::bit_cast<std::uint32_t>(a.w) == std::bit_cast<std::uint32_t>(b.w);
}

const std::vector<BoneDef> kChain = {
    {"root", std::nullopt, {0, 1, 0}, 0},
    {"child", "root", {0, -0.5f, 0}, 0},
    {"grandchild", "child", {1, 0, 0}, 0},
};

TEST(Rig, RestPositionsSumTheOffsetsDownTheChain) {
  const Rig rig(kChain);
  ASSERT_EQ(rig.rest.size(), 3u);
  expect_near(rig.rest[0], {0, 1, 0});
  expect_near(rig.rest[1], {0, 0.5f, 0});
  expect_near(rig.rest[2], {1, 0.5f, 0});
  EXPECT_EQ(rig.bones[2].parent, std::optional<std::uint16_t>(1));
}

TEST(Rig, MirrorPairsSideSuffixesAndLeavesTheRestAlone) {
  const std::vector<BoneDef> defs = {
      {"root", std::nullopt, {}, 0}, {"armL", "root", {}, 0}, {"armR", "root", {}, 0},
      {"tailL", "root", {}, 0},     {"L", "root", {}, 0},    {"R", "root", {}, 0},
      {"propR", "root", {}, 1},
  };
  const Rig rig(defs);
  // The arms swap 1 and 2, and the bare `L` and `R` swap 4 and 5. `tailL` and `propR` point to
  // themselves because no `tailR` or `propL` exists, not because of any rule about their names.
  EXPECT_EQ(rig.mirror, (std::vector<std::uint16_t>{0, 2, 1, 3, 5, 4, 6}));
  // `L` alone has an empty stem and looks for `R`.
  const std::vector<BoneDef> lone = {{"L", std::nullopt, {}, 0}};
  EXPECT_EQ(Rig(lone).mirror, (std::vector<std::uint16_t>{0}));
}

TEST(Rig, HumanoidMirrorTablePairsTheLimbs) {
  const Rig rig(humanoid_rig(palette::reference_body(0)));
  ASSERT_EQ(rig.bones.size(), 23u);
  // The pairs are 6 with 7, the run 9 to 11 with 12 to 14, and the run 17 to 19 with 20 to 22; the
  // other bones map to themselves.
  const std::vector<std::uint16_t> want = {0,  1,  2,  3,  4,  5,  7,  6,  8,  12, 13, 14,
                                           9,  10, 11, 15, 16, 20, 21, 22, 17, 18, 19};
  EXPECT_EQ(rig.mirror, want);
  // The shoulders of the adult body sit 1.385 m above the root.
  EXPECT_NEAR(rig.rest[9].y, 1.385f, 1e-4f);
}

TEST(RigDeathTest, BadTablesStopWithTheirMessages) {
  const std::vector<BoneDef> late = {{"child", "root", {}, 0}, {"root", std::nullopt, {}, 0}};
  // The parent exists in this table but comes later, which is refused just like an unknown name.
  EXPECT_DEATH(Rig{late}, "rig: child's parent root must come before it");
  const std::vector<BoneDef> twice = {{"root", std::nullopt, {}, 0}, {"root", std::nullopt, {}, 0}};
  EXPECT_DEATH(Rig{twice}, "rig: two bones named root");
}

TEST(Rig, SolveFromALaterBoneLeavesTheEarlierOnesAlone) {
  const std::vector<BoneDef> defs = {{"a", std::nullopt, {0, 1, 0}, 0}, {"b", "a", {0, 1, 0}, 0},
                                     {"c", "b", {0, 1, 0}, 0},          {"d", "c", {0, 1, 0}, 0},
                                     {"e", "d", {0, 1, 0}, 0}};
  const Rig rig(defs);
  ModelPose model = ModelPose::with_bones(5);
  const Vec3 marker{7, 7, 7};
  // The markers are positions a real solve would not give: bone 2 would land at (0, 3, 0).
  for (std::size_t i = 0; i < 3; ++i) model.positions[i] = marker;
  Pose local = Pose::identity(5);
  Rig::solve(model, rig.bones, local, 3);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(model.positions[i], marker);
  // One unit above the marker of bone 2, which shows that the solve continues from the stored
  // parent instead of working it out again.
  expect_near(model.positions[3], {7, 8, 7});
  expect_near(model.positions[4], {7, 9, 7});
}

TEST(Rig, ParentScaleDoublesTheChildOffsetAndMultipliesIntoItsScale) {
  const Rig rig(kChain);
  Pose local = Pose::identity(3);
  local.scales[1] = 2.0f;
  local.scales[2] = 1.5f;
  // A quarter turn about Z on the child: its child's offset (1, 0, 0) turns to (0, 1, 0), then doubles.
  local.rotations[1] = quat_from_axis_angle({0, 0, 1}, static_cast<float>(ov_base::kPi / 2));
  ModelPose model = ModelPose::with_bones(3);
  Rig::solve(model, rig.bones, local, 0);
  // A bone's own scale does not move it, so the child stays at its rest height.
  expect_near(model.positions[1], {0, 0.5f, 0});
  // The child's height 0.5 plus the turned and doubled offset of 2.
  expect_near(model.positions[2], {0, 2.5f, 0});
  // Scales multiply down the chain: 2 · 1.5.
  EXPECT_FLOAT_EQ(model.scales[2], 3.0f);
}

// Every bit of a pose list, -0 apart from +0.
template <typename T>
bool same_list_bits(const std::vector<T>& a, const std::vector<T>& b) {
  // The size test comes first, so the byte comparison never runs past the shorter list.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// A local pose that turns, shifts and scales every bone of `n` (a scale of 0 and one of 2 among them).
Pose busy_pose(std::size_t n) {
  Pose local = Pose::identity(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float k = static_cast<float>(i);
    local.rotations[i] = quat_from_euler_xyz(0.1f * k, -0.07f * k, 0.05f * k);
    // Every third bone gets a z of −0, so a path that lost the sign of a zero could show up in the
    // bit comparison.
    local.offsets[i] = {0.01f * k, -0.02f * k, i % 3 == 0 ? -0.0f : 0.003f * k};
    local.scales[i] = i == 5 ? 0.0f : i == 9 ? 2.0f : 1.0f;
  }
  return local;
}

TEST(Joints, SolvingFromTheJointsGivesTheBitsOfTheBones) {
  const Rig rig(humanoid_rig(palette::reference_body(0)));
  const Joints joints(rig);
  const Pose local = busy_pose(rig.bones.size());
  // 0 solves the whole rig; 9 and 17 are the first bones of the two mirrored three-bone runs.
  for (const std::size_t start : {std::size_t{0}, std::size_t{9}, std::size_t{17}}) {
    // The bones before `start` hold another solve, as a branch re-solved alone finds them.
    ModelPose from_bones = ModelPose::with_bones(rig.bones.size());
    Rig::solve(from_bones, rig.bones, Pose::identity(rig.bones.size()), 0);
    // Copied before the second solve, so that entries below `start` begin identical in both models
    // and any difference comes from the solves.
    ModelPose from_joints = from_bones;
    Rig::solve(from_bones, rig.bones, local, start);
    Rig::solve(from_joints, joints.joints, local, start);
    EXPECT_TRUE(same_list_bits(from_bones.positions, from_joints.positions)) << "from " << start;
    EXPECT_TRUE(same_list_bits(from_bones.rotations, from_joints.rotations)) << "from " << start;
    EXPECT_TRUE(same_list_bits(from_bones.scales, from_joints.scales)) << "from " << start;
  }
  EXPECT_TRUE(same_list_bits(joints.rest, rig.rest));
}

// Each case edits a built rig directly, without rebuilding it, so a changed offset or parent
// leaves the rest positions as they were and is caught by its own comparison.
TEST(Joints, MatchOnlyARigOfTheSameParentsOffsetsAndRestToTheBit) {
  const Rig rig(humanoid_rig(palette::reference_body(0)));
  const Joints joints(rig);
  EXPECT_TRUE(joints.matches(rig));
  EXPECT_TRUE(joints.matches(Rig(humanoid_rig(palette::reference_body(0)))));
  struct Case {
    const char* name;
    void (*change)(Rig&);
  };
  const Case cases[] = {
      {"an offset one step of the float away",
       [](Rig& r) { r.bones[4].offset.y = std::nextafter(r.bones[4].offset.y, 1.0f); }},
      {"a zero offset of the other sign", [](Rig& r) { r.bones[1].offset.x = -0.0f; }},
      {"another parent", [](Rig& r) { r.bones[12].parent = 11; }},
      {"a root", [](Rig& r) { r.bones[3].parent.reset(); }},
      {"another rest position", [](Rig& r) { r.rest[7].z += 0.01f; }},
      {"a bone less",
       [](Rig& r) {
         // Both lists shrink together, as in a consistent smaller rig; the size check must refuse
         // it before any index is read.
         r.bones.pop_back();
         r.rest.pop_back();
       }},
  };
  for (const Case& c : cases) {
    Rig other = rig;
    c.change(other);
    EXPECT_FALSE(joints.matches(other)) << c.name;
    // A table made from the changed rig must accept it, so the refusal above comes from the
    // difference and not from the rig being odd.
    EXPECT_TRUE(Joints(other).matches(other)) << c.name;
  }
}

TEST(Pose, BlendBetweenAQuaternionAndItsNegativeKeepsTheOrientation) {
  Pose a = Pose::identity(1), b = Pose::identity(1);
  const Quat q = quat_from_axis_angle({0, 1, 0}, 0.8f);
  a.rotations[0] = q;
  // q and −q are the same orientation, yet a plain average of the two at one half would be zero.
  b.rotations[0] = {-q.x, -q.y, -q.z, -q.w};
  a.blend(b, 0.5f);
  // The result keeps the sign of the pose being blended into, not just its orientation.
  EXPECT_NEAR(a.rotations[0].y, q.y, 1e-6f);
  EXPECT_NEAR(a.rotations[0].w, q.w, 1e-6f);
  // t <= 0 leaves the pose, t >= 1 copies the other.
  Pose c = Pose::identity(1);
  c.offsets[0] = {1, 2, 3};
  Pose d = Pose::identity(1);
  c.blend(d, 0.0f);
  EXPECT_EQ(c.offsets[0], (Vec3{1, 2, 3}));
  c.blend(d, 1.0f);
  EXPECT_EQ(c, d);
}

TEST(PoseDeathTest, BlendOfPosesOfOtherLengthsStops) {
  Pose a = Pose::identity(2);
  const Pose b = Pose::identity(3);
  // A weight of 1 copies the other pose, and the lengths must still agree.
  EXPECT_DEATH(a.blend(b, 1.0f), "pose blend between poses of 2 and 3 bones");
}

TEST(Slerp, EndsReturnTheInputsBitForBit) {
  // With a length far from 1, any normalising at the ends would change the bits.
  const Quat a{0.3f, 0.1f, 0.2f, 2.0f};  // not normalised
  const Quat b{-0.5f, 0.5f, 0.1f, 0.7f};
  EXPECT_TRUE(same_bits(slerp_rotation(a, b, 0.0f), a));
  EXPECT_TRUE(same_bits(slerp_rotation(a, b, 1.0f), b));
  // Halfway between identity and a half-turn-less-a-bit about Y lies at half the angle.
  const Quat half = slerp_rotation({}, quat_from_axis_angle({0, 1, 0}, 2.0f), 0.5f);
  // Half of 2 radians is a turn of 1 radian, and a quaternion holds half its turn: sin 0.5 and cos
  // 0.5.
  EXPECT_NEAR(half.y, std::sin(0.5), 1e-6);
  EXPECT_NEAR(half.w, std::cos(0.5), 1e-6);
}

TEST(AimAt, AFarTargetStretchesTheLimbAndReportsTheMiss) {
  const rig::Reach r = rig::aim_at({0, 0, 0}, {3, 0, 0}, 1, 1, {0, 1, 0}, false, 1);
  expect_near(r.end, {2, 0, 0});
  expect_near(r.mid, {1, 0, 0});  // c = 1: the mid joint along the direction
  // The target is 3 away and the limb reaches 2.
  EXPECT_NEAR(r.miss, 1.0f, 1e-6f);
}

TEST(AimAt, ATargetAtTheRootFoldsTheLimbDownward) {
  const rig::Reach r = rig::aim_at({0, 0, 0}, {0, 0, 0}, 1, 1, {0, 0, 1}, false, 1);
  // Equal segments fold to 0.0001 at the least, and without a direction the limb points down. The
  // tighter tolerance is needed because the default, 0.00001, is a tenth of the value checked.
  expect_near(r.end, {0, -0.0001f, 0}, 1e-7f);
  EXPECT_NEAR(r.miss, 0.0001f, 1e-7f);
}

TEST(AimAt, APoleAlongTheLimbFallsBackToWorldUpOrZ) {
  // Along X with the pole along X: the bend plane is world up.
  const rig::Reach sideways = rig::aim_at({0, 0, 0}, {1.5f, 0, 0}, 1, 1, {5, 0, 0}, false, 1);
  // At distance 1.5 with unit segments the joint stands sqrt(1 − 0.75²) = 0.661 off the line.
  EXPECT_GT(sideways.mid.y, 0.5f);
  EXPECT_NEAR(sideways.mid.z, 0.0f, 1e-6f);
  // Straight down with the pole straight down: +Z.
  const rig::Reach down = rig::aim_at({0, 0, 0}, {0, -1.5f, 0}, 1, 1, {0, -1, 0}, false, 1);
  EXPECT_GT(down.mid.z, 0.5f);
  // The segments' −Y runs along them.
  expect_near(rotate(down.upper, {0, -1, 0}), down.mid, 1e-5f);
  // The segments have length 1, so the turned unit vector equals the difference between the joints
  // without scaling.
  expect_near(rotate(down.lower, {0, -1, 0}), down.end - down.mid, 1e-5f);
}

TEST(Rig, SolveBlendAndReachAllocateNothing) {
  const Rig rig(humanoid_rig(palette::reference_body(0)));
  Pose local = Pose::identity(rig.bones.size());
  const Pose other = Pose::identity(rig.bones.size());
  ModelPose model = ModelPose::with_bones(rig.bones.size());
  // Read after the rig and poses are built, since their vectors do allocate.
  const std::size_t before = ov_base::testing::allocations();
  Rig::solve(model, rig.bones, local, 0);
  local.blend(other, 0.5f);
  // A weight of 1 takes the copying path, which must reuse the storage the pose already has.
  local.blend(other, 1.0f);
  const rig::Reach r = rig::aim_at({}, {0.2f, -0.3f, 0.1f}, 0.285f, 0.255f, {0, 0, 1}, true, 0.998f);
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
  EXPECT_GE(r.miss, 0.0f);
}

}  // namespace
}  // namespace ov_anim
