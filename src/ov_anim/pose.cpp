/*
 * Sizes the per-bone lists, moves one pose toward another in place, and interpolates single
 * rotations on the sphere. `blend` stays in f32 and goes bone by bone, while `slerp_rotation`
 * widens its inputs to `Quat64`, does its arithmetic there and narrows only the result. The two
 * share no state.
 */
#include "ov_anim/pose.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"

#include <cmath>
#include <limits>

namespace ov_anim {

Pose Pose::identity(std::size_t n) {
  return {std::vector<Quat>(n), std::vector<Vec3>(n), std::vector<float>(n, 1.0f)};
}

void Pose::blend(const Pose& other, float t) {
  // Written as a negated test so that a NaN t also leaves the pose as it is.
  if (!(t > 0.0f)) return;
  const std::size_t n = rotations.size();
  if (offsets.size() != n || scales.size() != n || other.rotations.size() != n || other.offsets.size() != n ||
      other.scales.size() != n) {
    // The message counts rotations only, so two equal numbers in it mean that an offsets or scales
    // list differs in length.
    ov_base::fatal("pose blend between poses of {} and {} bones", n, other.rotations.size());
  }
  if (t >= 1.0f) {
    // Element-wise copies: the lists keep their storage.
    for (std::size_t i = 0; i < n; ++i) {
      rotations[i] = other.rotations[i];
      offsets[i] = other.offsets[i];
      scales[i] = other.scales[i];
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    rotations[i] = nlerp_shortest(rotations[i], other.rotations[i], t);
    offsets[i] = lerp(offsets[i], other.offsets[i], t);
    scales[i] = scales[i] + (other.scales[i] - scales[i]) * t;
  }
}

ModelPose ModelPose::with_bones(std::size_t n) {
  return {std::vector<Vec3>(n), std::vector<Quat>(n), std::vector<float>(n, 1.0f)};
}

namespace {

struct Quat64 {
  double x, y, z, w;
};

Quat64 normalized64(Quat q) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  const double l = std::sqrt(x * x + y * y + z * z + w * w);
  // A zero or NaN length cannot be divided by, so the input passes through as it is.
  if (!(l > 0.0)) return {x, y, z, w};
  return {x / l, y / l, z / l, w / l};
}

Quat to_f32(double x, double y, double z, double w) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}

}  // namespace

Quat slerp_rotation(Quat a, Quat b, float t) {
  if (t == 0.0f) return a;
  if (t == 1.0f) return b;
  const Quat64 p = normalized64(a);
  Quat64 q = normalized64(b);
  double d = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
  if (d < 0.0) {
    q = {-q.x, -q.y, -q.z, -q.w};
    d = -d;
  }
  // Rounding can lift the dot product of two unit quaternions past 1, which would make `rest`
  // negative and its root NaN.
  if (d >= 1.0) return to_f32(p.x, p.y, p.z, p.w);
  const double u = static_cast<double>(t);
  const double rest = 1.0 - d * d;
  if (rest <= std::numeric_limits<double>::epsilon()) {
    Quat64 r{p.x * (1.0 - u) + q.x * u, p.y * (1.0 - u) + q.y * u, p.z * (1.0 - u) + q.z * u,
             p.w * (1.0 - u) + q.w * u};
    const double l = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    if (l > 0.0) r = {r.x / l, r.y / l, r.z / l, r.w / l};
    return to_f32(r.x, r.y, r.z, r.w);
  }
  const double s = std::sqrt(rest);
  // Halfway at d = 0.5, s is 0.866 and theta 60°, so both weights are sin 30° / 0.866 = 0.577.
  const double theta = ov_base::atan2(s, d);
  const double ka = ov_base::sin((1.0 - u) * theta) / s;
  const double kb = ov_base::sin(u * theta) / s;
  return to_f32(p.x * ka + q.x * kb, p.y * ka + q.y * kb, p.z * ka + q.z * kb, p.w * ka + q.w * kb);
}

}  // namespace ov_anim
