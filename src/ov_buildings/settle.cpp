#include "ov_buildings/settle.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_buildings/internal/ridge_frame.hpp"
#include "ov_buildings/internal/vec3.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace ov_buildings::settle {
namespace {

using draws::KitDraw;
using draws::KitDraws;
using internal::Affine;
using internal::checked_at;
using internal::Vec3;
using ov_base::max_num;
using ov_base::min_num;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Surface codes whose area counts as wall, as stiff wall, and that make roofs.
bool is_wall(std::uint8_t code) {
  switch (code) {
    case 0:
    case 2:
    case 3:
    case 12:
    case 13:
    case 14:
    case 15:
    case 19:
      return true;
    default:
      return false;
  }
}
bool is_stiff(std::uint8_t code) { return code == 2 || code == 3 || code == 19; }
bool is_roof(std::uint8_t code) { return code == 4 || code == 5 || code == 16 || code == 17 || code == 18; }

struct RoofPlane {
  std::vector<Vec3> points;
  double area = 0;
};

// What the draws of one frame contribute, gathered before the frame is analysed.
struct Gathering {
  std::vector<Vec3> points;
  std::vector<RoofPlane> roof_planes;
  double wall_area = 0;
  double stiff_area = 0;
  bool mesh_roof = false;

  void add_wall(std::uint8_t code, double area) {
    if (!is_wall(code)) return;
    wall_area += area;
    if (is_stiff(code)) stiff_area += area;
  }
};

// Half the length of the summed fan cross products from the first point.
double polygon_area(std::span<const Vec3> p) {
  Vec3 sum;
  for (std::size_t k = 1; k + 1 < p.size(); ++k) sum = sum + internal::cross(p[k] - p[0], p[k + 1] - p[0]);
  return internal::length(sum) / 2.0;
}

// Newell's method over `size` points, `at(i)` giving the i-th: `newell_normal` for any list of points.
template <class At>
std::pair<std::array<double, 3>, double> newell(std::size_t size, At at) {
  double nx = 0, ny = 0, nz = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const Vec3 p = at(i);
    const Vec3 q = at((i + 1) % size);
    nx += (p.y - q.y) * (p.z + q.z);
    ny += (p.z - q.z) * (p.x + q.x);
    nz += (p.x - q.x) * (p.y + q.y);
  }
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(len > 0)) return {{nx, ny, nz}, 0.0};
  return {{nx / len, ny / len, nz / len}, len};
}

std::array<double, 3> normal_of(std::span<const Vec3> points) {
  return newell(points.size(), [&](std::size_t i) { return points[i]; }).first;
}

// `min_num` and `max_num` for a running bound that is never NaN (it starts at an infinity and takes only
// numbers): a NaN value loses the comparison and leaves the bound, so the one comparison gives the same bits,
// and the compiler makes it a single min or max instruction where `min_num`'s NaN tests are branches.
double running_min(double bound, double v) { return v < bound ? v : bound; }
double running_max(double bound, double v) { return bound < v ? v : bound; }

void gather_template(const KitDraws& list, const KitDraw& draw, const draws::Template& shape, Gathering& g) {
  Vec3 lo{-0.5, -0.5, -0.5};
  Vec3 hi{0.5, 0.5, 0.5};
  if (shape.template_index) {
    const auto& points = checked_at(list.templates, *shape.template_index);
    if (points.empty()) return;
    lo = {kInf, kInf, kInf};
    hi = {-kInf, -kInf, -kInf};
    for (const draws::Point& point : points) {
      const Vec3 p = internal::to_vec3(point);
      lo = {running_min(lo.x, p.x), running_min(lo.y, p.y), running_min(lo.z, p.z)};
      hi = {running_max(hi.x, p.x), running_max(hi.y, p.y), running_max(hi.z, p.z)};
    }
  } else if (shape.box) {
    const draws::Box& b = *shape.box;
    double l[3], h[3];
    for (int i = 0; i < 3; ++i) {
      const double size = std::fabs(static_cast<double>(b[i]));
      const double centre = static_cast<double>(b[3 + i]);
      l[i] = centre - 0.5 * size;
      h[i] = centre + 0.5 * size;
    }
    lo = {l[0], l[1], l[2]};
    hi = {h[0], h[1], h[2]};
  }
  const Affine transform = Affine::from_f32(checked_at(list.transforms, shape.transform));
  Vec3 corners[8];
  for (int i = 0; i < 8; ++i) {
    corners[i] = transform.apply({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    g.points.push_back(corners[i]);
  }
  if (is_wall(draw.surface)) {
    const Vec3 e1 = corners[1] - corners[0];
    const Vec3 e2 = corners[2] - corners[0];
    const Vec3 e3 = corners[4] - corners[0];
    const double area = 2.0 * (internal::length(internal::cross(e1, e2)) + internal::length(internal::cross(e2, e3)) +
                               internal::length(internal::cross(e1, e3)));
    g.add_wall(draw.surface, area);
  }
}

// Appends the points through the draw's transform to `out` and gives the appended run.
template <class PointList>
std::span<const Vec3> append_transformed(const KitDraws& list, std::uint32_t transform, const PointList& points,
                                         std::vector<Vec3>& out) {
  const Affine m = Affine::from_f32(checked_at(list.transforms, transform));
  const std::size_t first = out.size();
  for (const auto& p : points) out.push_back(m.apply(internal::to_vec3(p)));
  return std::span<const Vec3>(out).subspan(first);
}

// How many points a draw adds to its frame's gathering, so that each gathering's list is made once.
std::size_t gathered_points(const KitDraw& draw) {
  return std::visit(
      [](const auto& shape) -> std::size_t {
        using S = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<S, draws::Template>) {
          return 8;
        } else if constexpr (std::is_same_v<S, draws::Strip> || std::is_same_v<S, draws::Path>) {
          return shape.points.size();
        } else if constexpr (std::is_same_v<S, draws::Quad> || std::is_same_v<S, draws::Slab>) {
          return 4;
        } else {
          return shape.vertices.size() / 3 * 3;
        }
      },
      draw.shape);
}

void gather_draw(const KitDraws& list, const KitDraw& draw, Gathering& g) {
  std::visit(
      [&](const auto& shape) {
        using S = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<S, draws::Template>) {
          gather_template(list, draw, shape, g);
        } else if constexpr (std::is_same_v<S, draws::Strip>) {
          // Gathered in place; only a roof plane keeps a list of its own.
          const std::span<const Vec3> points = append_transformed(list, shape.transform, shape.points, g.points);
          if (is_wall(draw.surface)) {
            g.add_wall(draw.surface, polygon_area(points));
          } else if (is_roof(draw.surface)) {
            const double ny = std::fabs(normal_of(points)[1]);
            if (0.15 < ny && ny < 0.985) {
              const double area = polygon_area(points);
              g.roof_planes.push_back({std::vector<Vec3>(points.begin(), points.end()), area});
            }
          }
        } else if constexpr (std::is_same_v<S, draws::Quad> || std::is_same_v<S, draws::Slab>) {
          // Four corners, kept only for this step: on the stack rather than in a list of their own.
          const Affine m = Affine::from_f32(checked_at(list.transforms, shape.transform));
          std::array<Vec3, 4> points;
          for (std::size_t k = 0; k < points.size(); ++k) points[k] = m.apply(internal::to_vec3(shape.corners[k]));
          g.points.insert(g.points.end(), points.begin(), points.end());
          g.add_wall(draw.surface, polygon_area(points));
        } else if constexpr (std::is_same_v<S, draws::Path>) {
          const std::span<const Vec3> points = append_transformed(list, shape.transform, shape.points, g.points);
          const double area = polygon_area(points);
          g.roof_planes.push_back({std::vector<Vec3>(points.begin(), points.end()), area});
        } else {
          const std::size_t triangles = shape.vertices.size() / 3;
          for (std::size_t t = 0; t < triangles; ++t) {
            const Vec3 p[3] = {internal::to_vec3(shape.vertices[3 * t].position),
                               internal::to_vec3(shape.vertices[3 * t + 1].position),
                               internal::to_vec3(shape.vertices[3 * t + 2].position)};
            g.points.insert(g.points.end(), p, p + 3);
            const std::uint8_t code = t < shape.triangle_codes.size() ? shape.triangle_codes[t] : 0;
            if (is_wall(code)) {
              g.add_wall(code, polygon_area(p));
            } else if (is_roof(code)) {
              g.mesh_roof = true;
            }
          }
        }
      },
      draw.shape);
}

// SplitMix64: the per-building generator of settling.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  // A uniform draw in [0, 1).
  double next() {
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z = z ^ (z >> 31);
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }

 private:
  std::uint64_t state_;
};

// FNV-1a over the frame's twelve entries rounded to centimetres.
std::uint64_t frame_seed(const draws::Matrix& frame) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (float entry : frame) {
    const auto word =
        ov_base::saturating_cast<std::int64_t>(ov_base::round_half_away(static_cast<double>(entry) * 100.0));
    h = (h ^ static_cast<std::uint64_t>(word)) * 0x100000001b3ULL;
  }
  return h;
}

// A lean component: the magnitude capped at `cap` (uncapped when the cap is NaN), negative when the sign
// draw is below 0.5.
double lean_component(double sign_draw, double magnitude, double cap) {
  const double sign = sign_draw < 0.5 ? -1.0 : 1.0;
  return sign * min_num(magnitude, cap);
}

void choose_parameters(BuildingSettle& r) {
  SplitMix64 random(frame_seed(r.frame));
  const double cap = 0.35 / max_num(r.ridge, 1.0);
  switch (r.style) {
    case SettleStyle::Roofed: {
      const double u1 = random.next();
      const double age = 0.45 + 0.75 * ov_base::pow(u1, 0.7);
      const double u2 = random.next();
      const double u3 = random.next();
      const double along = lean_component(u2, 0.02 + (0.04 - 0.02) * u3, cap);
      const double u4 = random.next();
      const double u5 = random.next();
      const double lateral = lean_component(u4, 0.01 + (0.025 - 0.01) * u5, cap);
      r.lean = {along * age, lateral * age};
      const double u6 = random.next();
      r.sag = min_num(min_num(1.25, max_num(0.6, r.half_length / 5.0)) * (0.45 + 0.2 * u6) * age, 0.75);
      r.taper = 0.05 * age;
      r.eaves_amp = 0.45 * age;
      r.body_amp = 0.1 * age;
      break;
    }
    case SettleStyle::RoofedStiff: {
      const double u1 = random.next();
      const double u2 = random.next();
      const double along = lean_component(u1, 0.004 + 0.004 * u2, cap);
      const double u3 = random.next();
      const double u4 = random.next();
      const double lateral = lean_component(u3, 0.002 + 0.004 * u4, cap);
      r.lean = {along, lateral};
      const double u5 = random.next();
      r.sag = min_num(1.15, max_num(0.5, 0.25 * r.half_length)) * (0.1 + (0.18 - 0.1) * u5);
      r.taper = 0.02;
      r.eaves_amp = 0.06;
      r.body_amp = 0.035;
      break;
    }
    case SettleStyle::Bare:
      r.taper = 0.015;
      r.body_amp = 0.03;
      break;
    case SettleStyle::BareLong:
      r.taper = 0.008;
      r.body_amp = 0.012;
      break;
    case SettleStyle::MeshRoofed:
      r.taper = 0.025;
      r.body_amp = 0.06;
      break;
  }
  for (auto& offset : r.noise_offsets) {
    for (double& c : offset) c = random.next() * 90.0;
  }
}

// The roof-plane part of the analysis: ridge, axis, eave and the ridge line's extent.
void analyse_roof(const std::vector<RoofPlane>& planes, const RoofPlane& main, std::array<double, 2> default_axis,
                  BuildingSettle& r) {
  double ridge = -kInf;
  for (const Vec3& p : main.points) ridge = running_max(ridge, p.y);
  r.ridge = ridge;

  std::array<double, 2> axis = default_axis;
  if (main.points.size() >= 2) {
    const double dx = main.points[1].x - main.points[0].x;
    const double dz = main.points[1].z - main.points[0].z;
    const double len = std::sqrt(dx * dx + dz * dz);
    if (len > 0.2) axis = {dx / len, dz / len};
  }
  r.axis = axis;
  const double cos = axis[0];
  const double sin = axis[1];
  auto lateral_of = [&](const Vec3& p) { return p.z * cos - p.x * sin; };

  double offset = 0;
  for (const Vec3& p : main.points) {
    if (p.y >= ridge - 1e-6) {
      offset = lateral_of(p);
      break;
    }
  }

  double a_min = kInf, a_max = -kInf, half_width = -kInf, eave = kInf;
  auto cover = [&](const RoofPlane& plane) {
    for (const Vec3& p : plane.points) {
      const double a = p.x * cos + p.z * sin;
      a_min = running_min(a_min, a);
      a_max = running_max(a_max, a);
      half_width = running_max(half_width, std::fabs(lateral_of(p) - offset));
      eave = running_min(eave, p.y);
    }
  };
  for (const RoofPlane& plane : planes) {
    const bool touches = &plane == &main || std::any_of(plane.points.begin(), plane.points.end(), [&](const Vec3& p) {
      return p.y > ridge - 0.3 && std::fabs(lateral_of(p) - offset) < 0.6;
    });
    if (touches) cover(plane);
  }
  r.eave = eave;
  r.half_width = half_width;
  r.half_length = max_num((a_max - a_min) / 2.0, 0.5);
  r.wall_line = max_num(0.6 * half_width, half_width - 0.4);
  const double m = (a_min + a_max) / 2.0;
  r.centre = {cos * m - sin * offset, sin * m + cos * offset};
}

std::optional<BuildingSettle> analyse(const draws::Matrix& frame, const Gathering& g) {
  if (g.points.empty()) return std::nullopt;

  const Affine f = Affine::from_f32(frame);
  const double a = f.m[0], b = f.m[1], c = f.m[2];
  const double d = f.m[4], e = f.m[5], ff = f.m[6];
  const double gg = f.m[8], h = f.m[9], i = f.m[10];
  const double det = a * (e * i - ff * h) - b * (d * i - ff * gg) + c * (d * h - e * gg);
  if (std::fabs(det) < 1e-6) return std::nullopt;

  Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
  for (const Vec3& p : g.points) {
    lo = {running_min(lo.x, p.x), running_min(lo.y, p.y), running_min(lo.z, p.z)};
    hi = {running_max(hi.x, p.x), running_max(hi.y, p.y), running_max(hi.z, p.z)};
  }
  if (hi.y - lo.y < 2.0) return std::nullopt;
  const double ext_x = hi.x - lo.x;
  const double ext_z = hi.z - lo.z;
  if (max_num(ext_x, ext_z) < 3.0) return std::nullopt;

  const bool stiff = g.wall_area > 0 && g.stiff_area / g.wall_area > 0.55;
  const std::array<double, 2> default_axis = ext_x >= ext_z ? std::array<double, 2>{1, 0} : std::array<double, 2>{0, 1};

  BuildingSettle r;
  // The main roof plane is the largest; on equal areas the later one. A main plane without points (an empty
  // `Path`, possible only when every roof plane has zero area) cannot place a ridge: the building is then
  // analysed as one without roof planes.
  const RoofPlane* main = nullptr;
  for (const RoofPlane& plane : g.roof_planes) {
    if (main == nullptr || ov_base::total_cmp(plane.area, main->area) >= 0) main = &plane;
  }
  if (main != nullptr && main->points.empty()) main = nullptr;

  if (main != nullptr) {
    r.style = stiff ? SettleStyle::RoofedStiff : SettleStyle::Roofed;
    analyse_roof(g.roof_planes, *main, default_axis, r);
  } else {
    r.centre = {(lo.x + hi.x) / 2.0, (lo.z + hi.z) / 2.0};
    r.axis = default_axis;
    r.eave = hi.y;
    r.ridge = hi.y;
    if (g.mesh_roof) {
      r.style = SettleStyle::MeshRoofed;
    } else if (stiff) {
      const double longer = max_num(ext_x, ext_z);
      const double shorter = min_num(ext_x, ext_z);
      r.style = longer > 10.0 && longer > 4.0 * shorter ? SettleStyle::BareLong : SettleStyle::Bare;
    } else {
      return std::nullopt;
    }
  }

  const internal::RidgeFrame ridge_frame{r.centre, r.axis};
  Vec3 low{kInf, kInf, kInf}, high{-kInf, -kInf, -kInf};
  for (const Vec3& p : g.points) {
    const Vec3 q = ridge_frame.to_ridge(p);
    low = {running_min(low.x, q.x), running_min(low.y, q.y), running_min(low.z, q.z)};
    high = {running_max(high.x, q.x), running_max(high.y, q.y), running_max(high.z, q.z)};
  }
  r.min = {low.x, low.y, low.z};
  r.max = {high.x, high.y, high.z};
  r.base = 0;
  if (main == nullptr) {
    r.half_length = max_num((r.max[0] - r.min[0]) / 2.0, 0.5);
    r.half_width = (r.max[1] - r.min[1]) / 2.0;
    r.wall_line = r.half_width;
  }

  r.placement.linear = {a, b, c, d, e, ff, gg, h, i};
  r.placement.translation = {f.m[3], f.m[7], f.m[11]};
  r.inverse = {(e * i - ff * h) / det,  (c * h - b * i) / det,  (b * ff - c * e) / det,
               (ff * gg - d * i) / det, (a * i - c * gg) / det, (c * d - a * ff) / det,
               (d * h - e * gg) / det,  (b * gg - a * h) / det, (a * e - b * d) / det};
  r.frame = frame;

  choose_parameters(r);
  r.attached = {false, false, false, false};
  return r;
}

// The chunk-space x of a building's box middle and the radius of its footprint circle.
struct Footprint {
  double x;
  double radius;
};

Footprint footprint(const BuildingSettle& r) {
  const internal::SettleSpace space(r);
  const Vec3 mid{(r.min[0] + r.max[0]) / 2.0, (r.min[1] + r.max[1]) / 2.0, (r.min[2] + r.max[2]) / 2.0};
  const double x = space.ridge_to_chunk(mid).x;
  const double da = r.max[0] - r.min[0];
  const double dl = r.max[1] - r.min[1];
  return {x, 0.5 * std::sqrt(da * da + dl * dl) + 0.6};
}

// The chunk-space z range outside which `find_settle` never takes the building (`SettleInterval`), or
// (−∞, ∞) when the record is too large or too skewed for the bound below to be certain.
//
// A point the lookup takes has, as computed, ridge coordinates in the box widened by the lookup's slack.
// Mapped back exactly through the frame, that box covers a z range found at its eight corners. The room
// added covers the gaps between the computed and the exact steps: `inverse` is the frame's inverse only up
// to rounding (measured here as |inverse · linear − I|, which bounds the z error by 2·K·e·Q), and each
// coordinate change rounds by far less than 1e-5 m for coordinates up to `kReachedCoordinate` with matrix
// entries up to 100 and an axis of unit length to 1e-12.
std::pair<double, double> z_reach(const BuildingSettle& r) {
  constexpr std::pair<double, double> kUnbounded = {-kInf, kInf};
  constexpr double kMaxEntry = 100;
  const auto& l = r.placement.linear;
  const auto& n = r.inverse;
  const auto& t = r.placement.translation;
  const auto within = [](double v, double bound) { return std::fabs(v) <= bound; };  // false for NaN
  for (std::size_t k = 0; k < 9; ++k) {
    if (!within(l[k], kMaxEntry) || !within(n[k], kMaxEntry)) return kUnbounded;
  }
  for (std::size_t k = 0; k < 3; ++k) {
    if (!within(t[k], internal::kReachedCoordinate) || !within(r.min[k], internal::kReachedCoordinate) ||
        !within(r.max[k], internal::kReachedCoordinate)) {
      return kUnbounded;
    }
  }
  if (!within(r.centre[0], internal::kReachedCoordinate) || !within(r.centre[1], internal::kReachedCoordinate) ||
      !within(r.axis[0] * r.axis[0] + r.axis[1] * r.axis[1] - 1.0, 1e-12)) {
    return kUnbounded;
  }
  // e: the largest row sum of |inverse · linear − I|, plus what computing it can have rounded away.
  double e = 0;
  double k_norm = 0;  // K: the largest row sum of |linear|
  for (std::size_t i = 0; i < 3; ++i) {
    double row = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      const double product = n[3 * i] * l[j] + n[3 * i + 1] * l[3 + j] + n[3 * i + 2] * l[6 + j];
      row += std::fabs(product - (i == j ? 1.0 : 0.0));
    }
    e = max_num(e, row);
    k_norm = max_num(k_norm, std::fabs(l[3 * i]) + std::fabs(l[3 * i + 1]) + std::fabs(l[3 * i + 2]));
  }
  e += 1e-10;
  if (!(e <= 1e-6)) return kUnbounded;

  const internal::SettleSpace space(r);
  const double along[2] = {r.min[0] - internal::kFindOutside, r.max[0] + internal::kFindOutside};
  const double lateral[2] = {r.min[1] - internal::kFindOutside, r.max[1] + internal::kFindOutside};
  const double height[2] = {r.min[2] - internal::kFindBelow, r.max[2] + internal::kFindAbove};
  double z0 = kInf, z1 = -kInf, q_norm = 0;
  for (int c = 0; c < 8; ++c) {
    const Vec3 q = space.from_ridge({along[c & 1], lateral[(c >> 1) & 1], height[(c >> 2) & 1]});
    q_norm = max_num(max_num(q_norm, std::fabs(q.x)), max_num(std::fabs(q.y), std::fabs(q.z)));
    const double z = space.building_to_chunk(q).z;
    z0 = min_num(z0, z);
    z1 = max_num(z1, z);
  }
  const double room = 0.01 + k_norm * (1e-5 + 2.0 * e * (q_norm + 1.0));
  return {z0 - room, z1 + room};
}

// Probes the four sides of A just outside its box; a probe that lies in B's box makes a contact.
void probe_pair(const BuildingSettle& a, std::size_t a_index, const BuildingSettle& b,
                std::vector<std::pair<std::size_t, Side>>& contacts) {
  const internal::SettleSpace from(a);
  const internal::SettleSpace to(b);
  const double height = (min_num(a.max[2], a.eave) + a.min[2]) / 2.0;
  for (const Side side : {PlusAlong, MinusAlong, PlusLateral, MinusLateral}) {
    for (const double f : {0.2, 0.5, 0.8}) {
      Vec3 probe{0, 0, height};
      switch (side) {
        case PlusAlong:
          probe.x = a.max[0] + 0.5;
          probe.y = a.min[1] + f * (a.max[1] - a.min[1]);
          break;
        case MinusAlong:
          probe.x = a.min[0] - 0.5;
          probe.y = a.min[1] + f * (a.max[1] - a.min[1]);
          break;
        case PlusLateral:
          probe.y = a.max[1] + 0.5;
          probe.x = a.min[0] + f * (a.max[0] - a.min[0]);
          break;
        case MinusLateral:
          probe.y = a.min[1] - 0.5;
          probe.x = a.min[0] + f * (a.max[0] - a.min[0]);
          break;
      }
      const Vec3 q = to.chunk_to_ridge(from.ridge_to_chunk(probe));
      const bool inside =
          b.min[0] - 0.05 < q.x && q.x < b.max[0] + 0.05 && b.min[1] - 0.05 < q.y && q.y < b.max[1] + 0.05;
      if (inside) {
        contacts.emplace_back(a_index, side);
        break;
      }
    }
  }
}

void attach_shared_walls(std::vector<std::optional<BuildingSettle>>& records) {
  struct Entry {
    std::size_t index;
    double x;
    double radius;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i]) continue;
    const Footprint fp = footprint(*records[i]);
    entries.push_back({i, fp.x, fp.radius});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& l, const Entry& r) { return ov_base::TotalLess{}(l.x - l.radius, r.x - r.radius); });

  std::vector<std::pair<std::size_t, Side>> contacts;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    for (std::size_t j = k + 1; j < entries.size(); ++j) {
      if (!(entries[j].x - entries[j].radius <= entries[k].x + entries[k].radius)) break;
      const BuildingSettle& a = *records[entries[k].index];
      const BuildingSettle& b = *records[entries[j].index];
      probe_pair(a, entries[k].index, b, contacts);
      probe_pair(b, entries[j].index, a, contacts);
    }
  }
  for (const auto& [index, side] : contacts) {
    BuildingSettle& r = *records[index];
    r.attached[side] = true;
    if (side == PlusAlong || side == MinusAlong) {
      r.lean[0] = 0;
    } else {
      r.lean[1] = 0;
    }
  }
}

}  // namespace

std::pair<std::array<double, 3>, double> newell_normal(std::span<const std::array<double, 3>> points) {
  return newell(points.size(), [&](std::size_t i) { return internal::to_vec3(points[i]); });
}

SettleSet plan_settling(const KitDraws& list) {
  std::vector<Gathering> gatherings(list.frames.size());
  // Each frame's points are counted first and its list made once: grown draw by draw, the lists were most
  // of the allocations of a chunk read.
  std::vector<std::size_t> counts(list.frames.size(), 0);
  for (const KitDraw& draw : list.draws) {
    if (draw.frame >= gatherings.size()) {
      ov_base::fatal("index out of bounds: the len is {} but the index is {}", gatherings.size(), draw.frame);
    }
    counts[draw.frame] += gathered_points(draw);
  }
  for (std::size_t i = 0; i < gatherings.size(); ++i) gatherings[i].points.reserve(counts[i]);
  for (const KitDraw& draw : list.draws) gather_draw(list, draw, gatherings[draw.frame]);

  SettleSet set;
  set.records.reserve(list.frames.size());
  for (std::size_t i = 0; i < list.frames.size(); ++i) set.records.push_back(analyse(list.frames[i], gatherings[i]));
  gatherings.clear();

  attach_shared_walls(set.records);

  for (std::size_t i = 0; i < set.records.size(); ++i) {
    if (!set.records[i]) continue;
    const Footprint fp = footprint(*set.records[i]);
    const auto [z_start, z_end] = z_reach(*set.records[i]);
    set.intervals.push_back({fp.x - fp.radius, fp.x + fp.radius, i, z_start, z_end});
  }
  std::stable_sort(set.intervals.begin(), set.intervals.end(), [](const SettleInterval& l, const SettleInterval& r) {
    return ov_base::TotalLess{}(l.start, r.start);
  });
  return set;
}

}  // namespace ov_buildings::settle
