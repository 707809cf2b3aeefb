// This file defines the camera constants that DLSS and the renderer's frame generation hand to Streamline
// (`sl_constants`), built from the clip-from-world matrix of the current and of the previous frame, and
// the matrix inverse they use (`invert`, Gauss-Jordan in double precision). Matrices are sixteen floats in
// column-vector convention stored column by column; Streamline stores four rows of four, so each of its rows
// holds one of our columns.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace ov_vendor::camera {

using Mat4 = std::array<float, 16>;  // m[c * 4 + r]: column c, row r

// `sl::Constants` (version 2), the fields in the SDK's order. Its header is the SDK's.
struct SlConstants {
  std::array<float, 16> camera_view_to_clip{};
  std::array<float, 16> clip_to_camera_view{};
  std::array<float, 16> clip_to_lens_clip{};
  std::array<float, 16> clip_to_prev_clip{};
  std::array<float, 16> prev_clip_to_clip{};
  std::array<float, 2> jitter_offset{};
  std::array<float, 2> mvec_scale{};
  std::array<float, 2> camera_pinhole_offset{};
  std::array<float, 3> camera_pos{};
  std::array<float, 3> camera_up{};
  std::array<float, 3> camera_right{};
  std::array<float, 3> camera_fwd{};
  float camera_near = 0.0f;
  float camera_far = 0.0f;
  float camera_fov = 0.0f;
  float camera_aspect_ratio = 0.0f;
  float motion_vectors_invalid_value = 0.0f;
  bool depth_inverted = false;
  bool camera_motion_included = false;
  bool motion_vectors_3d = false;
  bool reset = false;
  bool orthographic_projection = false;
  bool motion_vectors_dilated = false;
  bool motion_vectors_jittered = false;
  float min_relative_linear_depth_object_separation = 0.0f;
};

// The inverse; none when a pivot's magnitude is below 1e-30. Among equal pivots the lower row wins.
std::optional<Mat4> invert(const Mat4& m);

// Column-vector product a · b.
Mat4 multiply(const Mat4& a, const Mat4& b);

// Fills every field from the current matrix, the previous one (the current at a first evaluation), the
// camera position, the jitter and the reset flag.
void sl_constants(SlConstants& out, const Mat4& clip_from_world, const Mat4& previous,
                  const std::array<float, 3>& camera_position, const std::array<float, 2>& jitter, bool reset);

}  // namespace ov_vendor::camera
