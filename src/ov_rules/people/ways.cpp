#include "ov_rules/people/ways.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"

#include <cmath>

namespace ov_rules::people::ways {

PointAlong point_along(std::span<const double> points, std::span<const double> lengths, double d) {
  const std::size_t count = points.size() / 2;
  if (count < 2) {
    PointAlong along;
    if (!points.empty()) along.x = points[0];
    if (points.size() >= 2) along.z = points[1];
    return along;
  }
  if (lengths.size() < count) {
    ov_base::fatal("index out of bounds: the len is {} but the index is {}", lengths.size(), count - 1);
  }
  const double total = lengths[count - 1];
  if (!(total >= 0.0)) ov_base::fatal("point_along: total length {} of a polyline", ov_base::debug_f64(total));
  // NaN passes through both tests and stays NaN.
  if (d < 0.0) d = 0.0;
  if (d > total) d = total;
  std::size_t lo = 0;
  std::size_t hi = count - 1;
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (d >= lengths[mid]) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  double s = lengths[hi] - lengths[lo];
  if (s == 0.0) s = 1.0;
  const double t = (d - lengths[lo]) / s;
  const double vx = points[2 * hi] - points[2 * lo];
  const double vz = points[2 * hi + 1] - points[2 * lo + 1];
  double len = std::sqrt(vx * vx + vz * vz);
  if (len == 0.0) len = 1.0;
  return PointAlong{points[2 * lo] + t * vx, points[2 * lo + 1] + t * vz, vx / len, vz / len, lo};
}

}  // namespace ov_rules::people::ways
