/*
 * Turns two clip-from-world matrices into the camera record that Streamline takes. `sl_constants`
 * reads the projection's scales, the near distance and the camera axes back out of the rows of the
 * current matrix, and gets the motion between frames by multiplying the previous matrix with the
 * current one's inverse. This relies on a reversed-depth projection with an infinite far plane
 * after a view that only rotates and moves. The functions share no state.
 */
#include "ov_vendor/camera.hpp"


#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ov_vendor::camera {
namespace {

// The least divisor for values that may be zero, so that the quotient stays finite: 1 / 1e-20 is
// 1e20, well within a float's range.
constexpr float kFloor = 1e-20f;

Mat4 identity() {
  Mat4 m{};
  // Steps of 5 hit the diagonal: entries 0, 5, 10 and 15.
  for (int i = 0; i < 4; ++i) m[static_cast<std::size_t>(i * 5)] = 1.0f;
  return m;
}

float at(const Mat4& m, int column, int row) { return m[static_cast<std::size_t>(column * 4 + row)]; }

// The first three entries of row r.
std::array<float, 3> row3(const Mat4& m, int r) { return {at(m, 0, r), at(m, 1, r), at(m, 2, r)}; }

float length(const std::array<float, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Callers floor `by` first, so a zero vector stays zero instead of turning into NaN.
std::array<float, 3> scaled(const std::array<float, 3>& v, float by) { return {v[0] / by, v[1] / by, v[2] / by}; }

// Streamline's four rows of four from our column-major matrix: each of its rows is one of our columns,
// which is the same sixteen floats in the same order.
std::array<float, 16> rows_of(const Mat4& m) { return m; }

std::array<float, 16> from_rows(std::array<std::array<float, 4>, 4> rows) {
  std::array<float, 16> out{};
  for (std::size_t r = 0; r < 4; ++r) {
    for (std::size_t c = 0; c < 4; ++c) out[r * 4 + c] = rows[r][c];
  }
  return out;
}

}  // namespace

std::optional<Mat4> invert(const Mat4& m) {
  // Rows of [m | I] in double precision; a[r][c] is row r, column c.
  std::array<std::array<double, 8>, 4> a{};
  // Storage is by column, hence the swapped indices of `at`. The right half starts as the identity
  // and ends as the inverse.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) a[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = at(m, c, r);
    a[static_cast<std::size_t>(r)][static_cast<std::size_t>(4 + r)] = 1.0;
  }
  for (std::size_t col = 0; col < 4; ++col) {
    std::size_t pivot = col;
    // Rows above `col` already hold earlier pivots, so the search starts at `col`.
    for (std::size_t r = col; r < 4; ++r) {
      if (std::fabs(a[r][col]) >= std::fabs(a[pivot][col])) pivot = r;  // the row further down wins ties
    }
    if (std::fabs(a[pivot][col]) < 1e-30) return std::nullopt;
    std::swap(a[pivot], a[col]);
    // Copied, because the next loop overwrites `a[col][col]` while it is still dividing by it; `f`
    // below is copied for the same reason.
    const double p = a[col][col];
    for (double& v : a[col]) v /= p;
    for (std::size_t r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = a[r][col];
      for (std::size_t c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  Mat4 out{};
  for (std::size_t r = 0; r < 4; ++r) {
    for (std::size_t c = 0; c < 4; ++c) out[c * 4 + r] = static_cast<float>(a[r][4 + c]);
  }
  return out;
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += at(a, k, r) * at(b, c, k);
      out[static_cast<std::size_t>(c * 4 + r)] = sum;
    }
  }
  return out;
}

void sl_constants(SlConstants& out, const Mat4& m, const Mat4& previous, const std::array<float, 3>& camera_position,
                  const std::array<float, 2>& jitter, bool reset) {
  const std::array<float, 3> r0 = row3(m, 0);
  const std::array<float, 3> r1 = row3(m, 1);
  const std::array<float, 3> r3 = row3(m, 3);
  // Rotation keeps a row's length, so what is left is the projection's scale: a row (0, 2, 0)
  // gives 2. The translation sits in column 3, which `row3` leaves out.
  const float sy = length(r1);
  const float sx = length(r0);
  const float sf = length(r3);
  // Clip z is constant in this projection, so row 2 holds the near distance in column 3 and the
  // view doesn't change it.
  const float n = at(m, 3, 2);
  // Goes from current clip to world, then to previous clip. A singular current matrix counts as
  // the identity, which leaves `previous` itself.
  const Mat4 motion = multiply(previous, invert(m).value_or(identity()));
  out = SlConstants{};
  // Each inner list is one of our columns. Clip z is `n` and clip w is -z, so depth is 1 at the
  // near plane and falls towards 0 with distance.
  out.camera_view_to_clip = from_rows({{{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, 0, -1}, {0, 0, n, 0}}});
  out.clip_to_camera_view =
      from_rows({{{1.0f / sx, 0, 0, 0}, {0, 1.0f / sy, 0, 0}, {0, 0, 0, 1.0f / std::max(n, kFloor)}, {0, 0, -1, 0}}});
  out.clip_to_lens_clip = rows_of(identity());
  out.clip_to_prev_clip = rows_of(motion);
  out.prev_clip_to_clip = rows_of(invert(motion).value_or(identity()));
  out.jitter_offset = jitter;
  out.mvec_scale = {1.0f, 1.0f};
  out.camera_pinhole_offset = {0.0f, 0.0f};
  out.camera_pos = camera_position;
  out.camera_up = scaled(r1, std::max(sy, kFloor));
  out.camera_right = scaled(r0, std::max(sx, kFloor));
  out.camera_fwd = scaled(r3, std::max(sf, kFloor));
  out.camera_near = n;
  out.camera_far = 100000.0f;
  // The vertical angle in radians: `sy` 2 gives 2 · atan(0.5), about 0.927.
  out.camera_fov = static_cast<float>(2.0 * std::atan(1.0 / static_cast<double>(std::max(sy, kFloor))));
  out.camera_aspect_ratio = sy / std::max(sx, kFloor);
  out.motion_vectors_invalid_value = std::numeric_limits<float>::max();
  out.depth_inverted = true;
  out.camera_motion_included = true;
  out.motion_vectors_3d = false;
  out.reset = reset;
  out.orthographic_projection = false;
  out.motion_vectors_dilated = false;
  out.motion_vectors_jittered = false;
  out.min_relative_linear_depth_object_separation = 40.0f;
}

}  // namespace ov_vendor::camera
