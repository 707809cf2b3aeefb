/*
 * Checks the palette functions against closed-form values, against `bone_matrix` and against their
 * own stop messages. Most tests build a rig from `reference_body`, either solve a pose on it or
 * fit it to another rig, and then push chosen points through the resulting matrices. The bit test
 * skips rigs and feeds `matrices` raw rotations, scales and positions, so that odd inputs such as
 * signed zeros reach it unchanged. Expected numbers are worked out by hand, so a changed constant
 * in the palette code shows up here as a changed literal.
 */
#include "ov_anim/palette.hpp"

#include "ov_anim/humanoid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <vector>

namespace ov_anim::palette {
namespace {

void expect_matrix_near(const Mat4& got, const Mat4& want, float tolerance = 1e-5f) {
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

void expect_point_near(Vec3 got, Vec3 want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

std::vector<std::uint16_t> all_bones(std::size_t n) {
  std::vector<std::uint16_t> bones(n);
  std::iota(bones.begin(), bones.end(), std::uint16_t{0});
  return bones;
}

// The humanoid rig of kind 0 has 23 bones, indices 0 to 22; the tests below pick bones by those
// fixed indices.
Rig adult() { return Rig(humanoid_rig(reference_body(0))); }

ModelPose solved(const Rig& rig, const Pose& local) {
  ModelPose model = ModelPose::with_bones(rig.bones.size());
  Rig::solve(model, rig.bones, local, 0);
  return model;
}

// With identity locals each bone stays at its rest position with R = 1 and s = 1, so p + R·s·(v −
// rest) comes back to v.
TEST(Matrices, TheRestPoseGivesIdentities) {
  const Rig rig = adult();
  const ModelPose model = solved(rig, Pose::identity(rig.bones.size()));
  std::vector<Mat4> out(rig.bones.size());
  matrices(rig.rest, model, std::nullopt, all_bones(rig.bones.size()), out);
  for (const Mat4& m : out) expect_matrix_near(m, kIdentityMatrix);
}

TEST(Matrices, CarryRestPointsWithTheirBonesAndApplyExtraFirst) {
  const Rig rig = adult();
  Pose local = Pose::identity(rig.bones.size());
  local.rotations[10] = quat_from_euler_xyz(1.0f, 0.2f, 0.0f);  // the left elbow bends
  local.scales[10] = 1.5f;
  const ModelPose model = solved(rig, local);
  // The list is neither sorted nor complete, so `plain[0]` belongs to bone 11 and `plain[1]` to
  // bone 3: output follows the place in the list, while `rest`, the pose and `extra` are read by
  // bone index.
  const std::vector<std::uint16_t> bones = {11, 3};
  std::vector<Mat4> extra(rig.bones.size(), kIdentityMatrix);
  extra[11] = translation({0.0f, -0.1f, 0.0f});
  std::vector<Mat4> plain(2), with_extra(2);
  matrices(rig.rest, model, std::nullopt, bones, plain);
  matrices(rig.rest, model, std::span<const Mat4>(extra), bones, with_extra);
  // The hand's rest joint lands on its solved joint.
  expect_point_near(transform_point(plain[0], rig.rest[11]), model.positions[11]);
  // With extra, the vertex is moved by extra first: skin × extra, not extra × skin.
  const Vec3 v{-0.2f, 0.9f, 0.05f};
  expect_point_near(transform_point(with_extra[0], v), transform_point(plain[0], transform_point(extra[11], v)));
  // Bone 3 has an identity extra, so giving the extra list must leave its matrix as it was.
  expect_matrix_near(with_extra[1], plain[1]);
}

// One bone's inputs, as a pose and rest list of one entry hold them.
struct BoneCase {
  const char* name;
  Quat rotation;
  float scale;
  Vec3 position;
  Vec3 rest;
};

// Compares bit patterns, because float equality would accept −0 for +0 and would reject a NaN
// against the same NaN.
void expect_same_bits(const Mat4& got, const Mat4& want, const char* name) {
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i]))
        << name << ", element " << i << ": " << got[i] << " against " << want[i];
  }
}

// `matrices` writes every figure's rows each frame by its own route; each matrix must keep the bits of
// `bone_matrix` (times the extra matrix by `multiply`), signed zeros included.
TEST(Matrices, EveryMatrixHasTheBitsOfBoneMatrix) {
  std::vector<BoneCase> cases = {
      {"identity", {0, 0, 0, 1}, 1.0f, {0.1f, 1.2f, -0.3f}, {0.1f, 1.0f, -0.3f}},
      // −0 everywhere: the translation's + 0 turns −0 − (−0) into −0 − (+0), which stays −0.
      {"negative zeros", {-0.0f, -0.0f, -0.0f, 1}, 1.0f, {-0.0f, -0.0f, -0.0f}, {-0.0f, -0.0f, -0.0f}},
      {"zero scale", {0.3f, -0.5f, 0.1f, 0.8f}, 0.0f, {2, 3, 4}, {-1, 0.5f, 0.25f}},
      {"negative scale", {0.3f, -0.5f, 0.1f, 0.8f}, -1.25f, {2, 3, 4}, {-1, 0.5f, 0.25f}},
      {"not unit", {1.5f, -2.0f, 0.75f, 3.0f}, 0.9f, {-40, 7, 1e-3f}, {0.5f, -0.25f, 2}},
      {"tiny", {1e-20f, -3e-21f, 2e-19f, 1}, 1e-30f, {1e-38f, -1e-39f, 0}, {1e-39f, 1e-38f, -2e-38f}},
      {"far", {0.5f, 0.5f, -0.5f, 0.5f}, 1.0f, {12000.5f, -3.25f, 8191.75f}, {0.031f, 1.62f, -0.09f}},
  };
  // A fixed seed makes the sweep the same on every run. `state >> 8` leaves 24 bits, which a float
  // holds exactly; divided by 2^23 and less 1 they span [−1, 1), for example 0 gives −1 and
  // 8388608 gives 0.
  std::uint32_t state = 0x2545F491u;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;  // in [−1, 1)
  };
  // Scales fall in [0, 2). Braced lists evaluate left to right, so the order of the `next()`
  // calls, and with it each case, is fixed.
  for (int k = 0; k < 500; ++k) {
    cases.push_back({"sweep", {next(), next(), next(), next()}, 1.0f + next(), {8 * next(), 8 * next(), 8 * next()},
                     {next(), 2 * next(), next()}});
  }
  ModelPose model;
  std::vector<Vec3> rest;
  for (const BoneCase& c : cases) {
    model.rotations.push_back(c.rotation);
    model.scales.push_back(c.scale);
    model.positions.push_back(c.position);
    rest.push_back(c.rest);
  }
  // All sixteen elements are random, so the last row is not that of an affine matrix and a product
  // that took it for granted would differ from `multiply`.
  std::vector<Mat4> extra(cases.size());
  for (Mat4& m : extra) {
    for (float& v : m) v = next();
  }
  // Backwards, so the list is read through its indices, the named cases first; the whole list and its first
  // one to seven entries from each of four starts, so that each case is made at every place of a group of four
  // bones and among the few left after the groups.
  std::vector<std::uint16_t> all(cases.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint16_t>(all.size() - 1 - i);
  // With 7 named and 500 swept cases the list runs 506 down to 0; the rotation moves the last
  // seven entries to the front, giving 6, 5, …, 0, 506, …, 7.
  std::rotate(all.begin(), all.end() - 7, all.end());
  std::vector<std::span<const std::uint16_t>> lists;
  // Four starts with eight lists each make 32 lists. Moving the start by one moves every case to
  // the next place within its group of four.
  for (std::size_t start = 0; start < 4; ++start) {
    lists.push_back(std::span(all).subspan(start));
    for (std::size_t n = 1; n <= 7; ++n) lists.push_back(std::span(all).subspan(start, n));
  }
  for (const std::span<const std::uint16_t> list : lists) {
    SCOPED_TRACE(::testing::Message() << "list from " << list.data() - all.data() << " of " << list.size());
    std::vector<Mat4> plain(list.size()), with_extra(list.size());
    matrices(rest, model, std::nullopt, list, plain);
    matrices(rest, model, std::span<const Mat4>(extra), list, with_extra);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const BoneCase& c = cases[list[i]];
      // The expected matrix is found through `list[i]`, so a result written to the wrong place
      // fails as well as a wrong value.
      const Mat4 want = bone_matrix(c.rotation, c.scale, c.position, c.rest);
      expect_same_bits(plain[i], want, c.name);
      expect_same_bits(with_extra[i], multiply(want, extra[list[i]]), c.name);
    }
  }
}

// Bone 23 is the first index past the rig's 23 bones. The second call uses valid bones but asks
// for two matrices in a buffer of one, so it reaches the check on `out`. The pose needs no
// solving, since both calls must stop on the ranges.
TEST(MatricesDeathTest, ABoneOutsideTheListsStops) {
  const Rig rig = adult();
  const ModelPose model = ModelPose::with_bones(rig.bones.size());
  std::vector<Mat4> out(1);
  const std::vector<std::uint16_t> past = {23};
  EXPECT_DEATH(matrices(rig.rest, model, std::nullopt, past, out), "palette: bone 23");
  const std::vector<std::uint16_t> two = {1, 2};
  EXPECT_DEATH(matrices(rig.rest, model, std::nullopt, two, out), "into 1 matrices");
}

// A fit sends the source joint to the target joint and scales the offset around it. Bone 3 belongs
// to the trunk, so scale 2 with torso 1 doubles all axes: (0.1, 0.05, −0.02) becomes (0.2, 0.1,
// −0.04).
TEST(Fit, ARigWithItselfIsIdentityAndAScaleGrowsAboutEachJoint) {
  const Rig rig = adult();
  for (const Mat4& m : fit(rig, rig, {})) expect_matrix_near(m, kIdentityMatrix);
  const Rig big = Rig(humanoid_rig(reference_body(2)));  // a child's rig as the source
  const std::vector<Mat4> grown = fit(rig, big, {2.0f, 1.0f, 1.0f, 1.0f});
  expect_point_near(transform_point(grown[3], big.rest[3]), rig.rest[3]);
  const Vec3 near_chest = big.rest[3] + Vec3{0.1f, 0.05f, -0.02f};
  expect_point_near(transform_point(grown[3], near_chest), rig.rest[3] + Vec3{0.2f, 0.1f, -0.04f});
}

// The four factors differ, so each diagonal entry tells which group a bone fell into. Elements 0
// and 10 are the across axes and 5 is the one along: bone 10, a limb, gives 7, 1, 7, while bone 5,
// in the head group, gives 3 on all three. Bone 15 lies between the two limb ranges and bone 25
// past the plume, so both take the torso factor.
TEST(Fit, GroupsScaleTheHeadLimbsAndTorso) {
  const Rig gear = gear_stow_rig(reference_body(3));
  const std::vector<Mat4> m = fit(gear, gear, {1.0f, 3.0f, 7.0f, 5.0f});
  struct Case {
    std::size_t bone;
    float across, along;
  };
  const Case cases[] = {{3, 5, 1}, {5, 3, 3}, {8, 3, 3}, {10, 7, 1}, {15, 5, 1}, {19, 7, 1}, {24, 3, 3}, {25, 5, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(m[c.bone][0], c.across) << c.bone;
    EXPECT_EQ(m[c.bone][10], c.across) << c.bone;
    EXPECT_EQ(m[c.bone][5], c.along) << c.bone;
  }
}

TEST(FitDeathTest, RigsOfOtherKindsStop) {
  EXPECT_DEATH(fit(adult(), gear_stow_rig(reference_body(3)), {}), "a fit is between rigs of one kind");
}

// Target and reference are the same rig, and the width 1.147 cancels the divisor used for
// children, so the head matrix must be the identity.
TEST(FitBody, AChildsHeadIsTakenAgainstItsLargeHead) {
  const Rig child = Rig(humanoid_rig(reference_body(2)));
  const std::vector<Mat4> m = fit_body(child, 1.2f, 2, {1.0f, 1.0f, 1.147f});
  EXPECT_NEAR(m[5][0], 1.0f, 1e-6f);
  expect_matrix_near(m[5], kIdentityMatrix, 1e-5f);
}

TEST(FitBody, KnightsFitOnTheGearRigAndUnknownKindsReadAsAdults) {
  const Rig knight = gear_stow_rig(reference_body(3));
  for (const Mat4& m : fit_body(knight, 1.72f, 3, {})) expect_matrix_near(m, kIdentityMatrix);
  const Rig person = adult();
  // Kind 9 is past the last known kind. The height and widths differ from the reference, so the
  // two equal palettes are not merely identities.
  EXPECT_EQ(fit_body(person, 1.8f, 9, {1.1f, 0.9f, 1.0f}), fit_body(person, 1.8f, 0, {1.1f, 0.9f, 1.0f}));
}

// Kind 3 holds its measures as constants, hence the tolerance of 1e-4 against kind 0; the hip
// height of kind 5 is compared exactly.
TEST(ReferenceBody, TheKnightsFixedBodyIsWhatTheAdultComputes) {
  const BodyProportions adult_body = reference_body(0);
  const BodyProportions knight = reference_body(3);
  const float* a = &adult_body.height;
  const float* k = &knight.height;
  for (std::size_t i = 0; i < 20; ++i) EXPECT_NEAR(a[i], k[i], 1e-4f) << "measure " << i;
  EXPECT_EQ(reference_body(5).hip_height, 0.9675999f);
}

// Fitting a rig to itself gives identities, so the diagonals read here are the girth scales alone.
// Bone 3 must stay untouched.
TEST(FitPose, GirthWidensBellyAndHipsAboutAPivotInFront) {
  const Rig rig = adult();
  const std::vector<Mat4> start = fit(rig, rig, {});
  EXPECT_EQ(fit_pose(start, rig.rest, 1.72f, 0.0f), start);
  const std::vector<Mat4> wide = fit_pose(start, rig.rest, 1.72f, 1.0f);
  EXPECT_NEAR(wide[2][0], 1.1f, 1e-6f);
  EXPECT_NEAR(wide[2][10], 1.45f, 1e-6f);
  EXPECT_NEAR(wide[1][0], 1.05f, 1e-6f);
  // The pivot stays put.
  const Vec3 pivot = rig.rest[2] - Vec3{0, 0, 0.11f * 0.45f};
  expect_point_near(transform_point(wide[2], pivot), pivot);
  EXPECT_EQ(wide[3], start[3]);
}

TEST(SideFrames, FourPointsGiveTwoUnitDirectionsAndASurfacePoint) {
  SideFrames frames;
  // State 0 means present but not yet computed, so this side is filled; the absent side must keep
  // its state.
  frames.sides[0].state = 0;
  frames.sides[0].set_bones(0, 1, 2, 3);
  frames.sides[1].state = kSideAbsent;
  const std::vector<Vec3> positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 1}};
  side_frames(frames, positions);
  const SideFrame& left = frames.sides[0];
  EXPECT_EQ(left.state, kSideComputed);
  // u = +Y, n = +X, b = u × n = −Z; the directions u × b = −X and v × b = (+Z) × (−Z) = 0.
  expect_point_near(left.directions[0], {-1, 0, 0});
  expect_point_near(left.directions[1], {0, 0, 0});
  expect_point_near(left.surface, {0, 0, -0.022f});
  EXPECT_EQ(left.presence, 1u);
  EXPECT_EQ(frames.sides[1].state, kSideAbsent);
}

// One bone in all four places makes every difference zero. The zero units carry through to b, so
// no division by a zero length may leak a NaN, and the surface point falls back to P0.
TEST(SideFrames, CoincidentPointsGiveZeroDirectionsAndTheSurfaceAtP0) {
  SideFrames frames;
  frames.sides[1].state = 0;
  frames.sides[1].set_bones(0, 0, 0, 0);
  const std::vector<Vec3> positions = {{0.5f, 1, 2}};
  side_frames(frames, positions);
  EXPECT_EQ(frames.sides[1].directions[0], (Vec3{}));
  EXPECT_EQ(frames.sides[1].directions[1], (Vec3{}));
  EXPECT_EQ(frames.sides[1].surface, (Vec3{0.5f, 1, 2}));
}

}  // namespace
}  // namespace ov_anim::palette
