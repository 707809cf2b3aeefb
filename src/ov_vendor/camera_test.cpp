/*
 * Checks the matrix inverse and the Streamline constants against values worked out from one known
 * camera, then against degenerate matrices. `projection` builds that camera with the `multiply`
 * under test, so an error there would show up in several tests at once.
 */
#include "ov_vendor/camera.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace ov_vendor::camera {
namespace {

Mat4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// A reversed-depth infinite perspective (x scale 1.5, y scale 2, near 0.1) after a view moved by (1, 2, 3).
Mat4 projection(float near = 0.1f) {
  // Written column by column: the -1 in the third column makes clip w equal to -z, and `near` in
  // the fourth makes clip z constant.
  const Mat4 p = {1.5f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, 0, -1.0f, 0, 0, near, 0};
  // A camera at (1, 2, 3) shifts the world by the opposite amount.
  const Mat4 view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
  return multiply(p, view);
}

void expect_near(const std::array<float, 16>& a, const Mat4& b, float tolerance = 1e-5f) {
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "entry " << i;
}

TEST(InvertTest, InvertsAndRefusesSingularMatrices) {
  const Mat4 m = projection();
  const auto inverse = invert(m);
  ASSERT_TRUE(inverse.has_value());
  expect_near(multiply(m, *inverse), identity());
  // The pivot candidates of the first column are all 0, below the 1e-30 limit, so the elimination
  // stops there.
  EXPECT_EQ(invert(Mat4{}), std::nullopt);
  // Two equal largest pivots in a column (rows 0 and 1 of column 0): the row further down is taken, and the
  // inverse is right either way.
  const Mat4 tie = {2, 2, 0, 0, 1, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const auto tied = invert(tie);
  ASSERT_TRUE(tied.has_value());
  expect_near(multiply(tie, *tied), identity());
}

TEST(SlConstantsTest, TheFirstEvaluationHasNoMotion) {
  const Mat4 m = projection();
  SlConstants c;
  // With the previous matrix equal to the current one, the motion is a matrix times its own
  // inverse: the identity up to rounding.
  sl_constants(c, m, m, {1, 2, 3}, {0.25f, -0.5f}, true);
  expect_near(c.clip_to_prev_clip, identity());
  expect_near(c.prev_clip_to_clip, identity());
  expect_near(c.clip_to_lens_clip, identity());
  expect_near(c.camera_view_to_clip, {1.5f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, 0, -1, 0, 0, 0.1f, 0});
  expect_near(c.clip_to_camera_view, {1 / 1.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 10.0f, 0, 0, -1, 0}, 1e-4f);
  EXPECT_FLOAT_EQ(c.camera_near, 0.1f);
  EXPECT_FLOAT_EQ(c.camera_far, 100000.0f);
  EXPECT_FLOAT_EQ(c.camera_fov, static_cast<float>(2.0 * std::atan(0.5)));
  EXPECT_FLOAT_EQ(c.camera_aspect_ratio, 2.0f / 1.5f);
  EXPECT_THAT(c.camera_up, ::testing::ElementsAre(0, 1, 0));
  EXPECT_THAT(c.camera_right, ::testing::ElementsAre(1, 0, 0));
  // Without rotation, row 3 of the matrix is (0, 0, -1) and already has length 1.
  EXPECT_THAT(c.camera_fwd, ::testing::ElementsAre(0, 0, -1));
  EXPECT_THAT(c.jitter_offset, ::testing::ElementsAre(0.25f, -0.5f));
  EXPECT_TRUE(c.reset && c.depth_inverted && c.camera_motion_included);
  EXPECT_FALSE(c.motion_vectors_3d || c.orthographic_projection || c.motion_vectors_dilated || c.motion_vectors_jittered);
  EXPECT_FLOAT_EQ(c.motion_vectors_invalid_value, 3.4028235e38f);
  EXPECT_FLOAT_EQ(c.min_relative_linear_depth_object_separation, 40.0f);
}

TEST(SlConstantsTest, ANearPlaneOfZeroIsFlooredInTheInverse) {
  SlConstants c;
  sl_constants(c, projection(0.0f), projection(0.0f), {}, {}, false);
  // Entry 11 is the 1 / near term: a near of 0 is raised to 1e-20 for the division, while
  // `camera_near` keeps the 0.
  EXPECT_FLOAT_EQ(c.clip_to_camera_view[11], 1e20f);
  EXPECT_FLOAT_EQ(c.camera_near, 0.0f);
}

TEST(SlConstantsTest, AnAllZeroMatrixFallsBackToTheIdentity) {
  SlConstants c;
  sl_constants(c, Mat4{}, Mat4{}, {}, {}, false);
  expect_near(c.clip_to_prev_clip, Mat4{});  // P · I with P zero
  // The motion is all zero and has no inverse either, so a second fallback gives the identity.
  expect_near(c.prev_clip_to_clip, identity());
  EXPECT_TRUE(std::isinf(c.clip_to_camera_view[0]));
  EXPECT_TRUE(std::isinf(c.clip_to_camera_view[5]));
  // `sy` is 0 and gets floored to 1e-20, so the angle comes out close to pi; the aspect ratio is 0
  // / 1e-20, which is 0.
  EXPECT_FLOAT_EQ(c.camera_fov, static_cast<float>(2.0 * std::atan(1e20)));
  EXPECT_FLOAT_EQ(c.camera_aspect_ratio, 0.0f);
}

}  // namespace
}  // namespace ov_vendor::camera
