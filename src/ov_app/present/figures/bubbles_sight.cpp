/*
 * Places world points on the screen and measures how much of a camera-to-head line is clear.
 * Projection has two steps, normalised coordinates first and pixels second, so a point off the
 * screen is dropped before any pixel is computed. The sight line takes the nearest entry among the
 * solids around it, then samples the ground only short of that entry, so each stage can shorten
 * the fraction but never lengthen it.
 */
#include "ov_app/present/figures/bubbles_sight.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/records/collision.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ov_app::bubbles {
namespace {

bool finite3(const std::array<double, 3>& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

}  // namespace

double distance_between(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

std::optional<Projected> project_anchor(const ViewFrame& frame, const std::array<double, 3>& world) {
  if (!finite3(world)) return std::nullopt;
  // The origin comes off in doubles before narrowing: 100 km out, a float moves in steps of about
  // 8 mm.
  const float x = static_cast<float>(world[0] - frame.origin[0]);
  const float y = static_cast<float>(world[1] - frame.origin[1]);
  const float z = static_cast<float>(world[2] - frame.origin[2]);
  const auto& m = frame.view_proj;
  const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
  const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
  const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
  // A NaN w fails this test as well.
  if (!(cw > 0.01f)) return std::nullopt;
  const float nx = cx / cw;
  const float ny = cy / cw;
  if (!(std::fabs(nx) <= 1.1f) || !(std::fabs(ny) <= 1.1f)) return std::nullopt;
  return Projected{nx, ny};
}

std::array<float, 2> to_screen(const ViewFrame& frame, Projected p) {
  // On a 1000 by 800 surface, (0.5, 0.5) gives pixel (750, 200): y is flipped because pixels count
  // downwards.
  return {(p.x + 1.0f) / 2.0f * frame.surface[0], (1.0f - p.y) / 2.0f * frame.surface[1]};
}

double segment_cylinder_entry(const std::array<double, 3>& o, const std::array<double, 3>& d, double cx, double cz,
                              double r, double bottom, double top) {
  // A cylinder whose top is below its bottom (or not a number) holds no height and hides nothing; without
  // this the slab test below would take the span from top to bottom.
  if (!(bottom <= top)) return 1.0;
  const double ox = o[0] - cx;
  const double oz = o[2] - cz;
  const double m = ox * ox + oz * oz;
  double r2 = r * r;
  // For a start 1 m from the axis of a 2 m cylinder, r2 becomes 0.98, which puts the start just
  // outside. Looking outward then finds both roots negative and gives 1.
  if (m <= r2 && bottom <= o[1] && o[1] <= top) {
    r2 = 0.98 * m;
    if (r2 < 1e-6) return 1.0;
  }
  const double a = d[0] * d[0] + d[2] * d[2];
  // `a` is the divisor of both roots, so a segment with almost no horizontal run has to leave
  // here.
  if (a < 1e-12) return 1.0;
  const double b = 2.0 * (ox * d[0] + oz * d[2]);
  const double c = m - r2;
  const double disc = b * b - 4.0 * a * c;
  if (!(disc >= 0.0)) return 1.0;
  const double root = std::sqrt(disc);
  double entry = (-b - root) / (2.0 * a);
  double exit = (-b + root) / (2.0 * a);
  if (exit < 0.0 || entry > 1.0) return 1.0;
  entry = std::max(entry, 0.0);
  exit = std::min(exit, 1.0);
  if (std::fabs(d[1]) < 1e-9) {
    return entry <= exit && bottom <= o[1] && o[1] <= top ? entry : 1.0;
  }
  // The heights give a second span to overlap with the first. From y 5 with d[1] -10, bottom 0 and
  // top 3 give 0.5 and 0.2, swapped to 0.2..0.5; a side span of 0.1..0.3 then yields 0.2, an entry
  // through the top.
  double s0 = (bottom - o[1]) / d[1];
  double s1 = (top - o[1]) / d[1];
  if (s0 > s1) std::swap(s0, s1);
  const double in = std::max(entry, s0);
  const double out = std::min(exit, s1);
  return in <= out ? in : 1.0;
}

double sight_fraction(const ov_sim::ground::WorldAccess& world, const ov_sim::ground::OpenDoors& open_doors,
                      const std::array<double, 3>& camera, const std::array<double, 3>& head,
                      SightScratch& scratch) {
  const double d = distance_between(camera, head);
  if (d < 1e-6) return 1.0;
  const std::array<double, 3> v = {head[0] - camera[0], head[1] - camera[1], head[2] - camera[2]};
  const double mid_x = (camera[0] + head[0]) / 2.0;
  const double mid_z = (camera[2] + head[2]) / 2.0;
  world.solids_near(mid_x, mid_z, d / 2.0 + 1.5, scratch.solids);
  double s = 1.0;
  for (const ov_sim::ground::Solid& solid : scratch.solids) {
    if (ov_sim::systems::collision::is_open_door(solid, open_doors)) continue;
    // The world's solids carry flat tops; an unbounded one (no finite top) does not hide a head.
    if (!std::isfinite(solid.top)) continue;
    s = std::min(s, segment_cylinder_entry(camera, v, solid.x, solid.z, solid.radius, solid.base, solid.top));
  }
  if (world.in_ground(camera[0], camera[1], camera[2])) return s;
  const int n = std::max(static_cast<int>(std::ceil(2.0 * d)), 2);
  const auto at = [&](double t) {
    return world.in_ground(camera[0] + t * v[0], camera[1] + t * v[1], camera[2] + t * v[2]);
  };
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    if (t >= s) break;
    if (!at(t)) continue;
    // The previous sample was clear and this one is in the ground, so eight halvings narrow a step
    // of at most 0.5 m to about 2 mm.
    double lo = static_cast<double>(i - 1) / n;
    double hi = t;
    for (int k = 0; k < 8; ++k) {
      const double mid = (lo + hi) / 2.0;
      (at(mid) ? hi : lo) = mid;
    }
    s = std::min(s, hi);
    break;
  }
  return s;
}

}  // namespace ov_app::bubbles
