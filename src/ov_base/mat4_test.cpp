#include "ov_base/mat4.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_base {
namespace {

// A quarter turn about y, scaled by 2, then moved by (3, -1, 5): column-major, column vectors.
constexpr Mat4 kTurnScaleMove = {0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 3, -1, 5, 1};
constexpr Mat4 kScaleTwo = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
constexpr Mat4 kMoveX = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};

void expect_near(const Mat4& got, const Mat4& want) {
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << "element " << k;
}

TEST(Mat4, MultiplyAppliesTheRightHandMatrixFirst) {
  // Scaled first and then moved, the point 1 on x lands on 3; moved first and then scaled, on 4.
  EXPECT_EQ(mat4_apply(mat4_multiply(kMoveX, kScaleTwo), {1, 0, 0, 1}), (Vec4{3, 0, 0, 1}));
  EXPECT_EQ(mat4_apply(mat4_multiply(kScaleTwo, kMoveX), {1, 0, 0, 1}), (Vec4{4, 0, 0, 1}));
  EXPECT_EQ(mat4_multiply(kIdentity, kTurnScaleMove), kTurnScaleMove);
  EXPECT_EQ(mat4_multiply(kTurnScaleMove, kIdentity), kTurnScaleMove);
}

TEST(Mat4, ApplyTakesTheColumnsAsTheAxesAndTheLastAsTheMove) {
  // The quarter turn takes x to -z and z to x, each scaled by 2, before the move.
  EXPECT_EQ(mat4_apply(kTurnScaleMove, {1, 0, 0, 1}), (Vec4{3, -1, 3, 1}));
  EXPECT_EQ(mat4_apply(kTurnScaleMove, {0, 0, 1, 1}), (Vec4{5, -1, 5, 1}));
  // A direction (w = 0) is not moved.
  EXPECT_EQ(mat4_apply(kTurnScaleMove, {0, 1, 0, 0}), (Vec4{0, 2, 0, 0}));
}

TEST(Mat4, InverseUndoesTheMatrixOnBothSides) {
  const Mat4 perspective = {1.2f, 0, 0, 0, 0, 2.1f, 0, 0, 0.1f, -0.05f, -1.002f, -1, 0, 0, -0.2f, 0};
  for (const Mat4& m : {kTurnScaleMove, kScaleTwo, kMoveX, perspective, mat4_multiply(perspective, kTurnScaleMove)}) {
    const Mat4 inverse = mat4_inverse(m);
    expect_near(mat4_multiply(m, inverse), kIdentity);
    expect_near(mat4_multiply(inverse, m), kIdentity);
  }
}

TEST(Mat4, InverseOfASingularMatrixIsAllZeros) {
  Mat4 flat = kScaleTwo;
  flat[5] = 0.0f;  // y squashed to nothing
  EXPECT_EQ(mat4_inverse(flat), Mat4{});
  EXPECT_EQ(mat4_inverse(Mat4{}), Mat4{});
}

TEST(Mat4, RowIsTheElementOfEachColumn) {
  EXPECT_EQ(mat4_row(kTurnScaleMove, 0), (Vec4{0, 0, 2, 3}));
  EXPECT_EQ(mat4_row(kTurnScaleMove, 2), (Vec4{-2, 0, 0, 5}));
  EXPECT_EQ(mat4_row(kTurnScaleMove, 3), (Vec4{0, 0, 0, 1}));
}

}  // namespace
}  // namespace ov_base
