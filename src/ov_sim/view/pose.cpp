#include "ov_sim/view/pose.hpp"

#include "ov_base/math.hpp"

#include <numbers>

namespace ov_sim::view {

namespace {

// A rotation as a unit quaternion: vector part (x, y, z), scalar part w.
struct Quat {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 1.0;
};

// The Hamilton product p q: the rotation q first, then p.
Quat hamilton(const Quat& p, const Quat& q) {
  return {
      p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
      p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
      p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
      p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z,
  };
}

// `v` turned by the unit quaternion `q`, in the expanded form v (w² - |u|²) + 2 u (u · v) + 2 w (u × v),
// which needs no conjugate product.
Point3 rotate(const Quat& q, const Point3& v) {
  const double scale = q.w * q.w - (q.x * q.x + q.y * q.y + q.z * q.z);
  const double dot2 = 2.0 * (q.x * v.x + q.y * v.y + q.z * v.z);
  const double w2 = 2.0 * q.w;
  return {
      v.x * scale + q.x * dot2 + w2 * (q.y * v.z - q.z * v.y),
      v.y * scale + q.y * dot2 + w2 * (q.z * v.x - q.x * v.z),
      v.z * scale + q.z * dot2 + w2 * (q.x * v.y - q.y * v.x),
  };
}

}  // namespace

Point3 posed_point(const Pose& pose, const Point3& offset) {
  // Half angles: a quaternion turns by twice its angle. The half turn added to the heading brings the
  // body's +z, its bow, onto the facing direction (-sin h, -cos h).
  const double a = (pose.heading + std::numbers::pi) / 2.0;
  const double b = -pose.pitch / 2.0;
  const double r = pose.roll / 2.0;
  const Quat about_y{0.0, ov_base::sin(a), 0.0, ov_base::cos(a)};
  const Quat about_x{ov_base::sin(b), 0.0, 0.0, ov_base::cos(b)};
  const Quat about_z{0.0, 0.0, ov_base::sin(r), ov_base::cos(r)};
  const Quat q = hamilton(hamilton(about_y, about_x), about_z);
  const Point3 turned = rotate(q, offset);
  return {pose.pos.x + turned.x, pose.pos.y + turned.y, pose.pos.z + turned.z};
}

}  // namespace ov_sim::view
