/*
 * Finds the building whose box lies around a point, and bends points and instance transforms with
 * a building's record. A point warp goes from chunk space into the record's ridge frame, adds the
 * displacement that `settle_offset` works out there, and goes back. Instance transforms are
 * rebuilt from several such point warps, some with noise and some without. `settle_offset` sums
 * lean, taper, body noise, sag and eaves noise, then scales the sum down towards attached sides.
 * No state is kept between calls.
 */
#include "ov_buildings/settle_warp.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_buildings/internal/ridge_frame.hpp"
#include "ov_buildings/internal/vec3.hpp"

#include <cmath>

namespace ov_buildings::settle {
namespace {

using internal::Vec3;
using ov_base::max_num;
using ov_base::min_num;

// Smoothstep of t clamped to [0, 1]; NaN stays NaN.
double smooth(double t) {
  const double c = ov_base::clamp(t, 0.0, 1.0);
  return c * c * (3.0 - 2.0 * c);
}

// The quintic has zero first and second derivatives at 0 and 1, so the noise joins smoothly from
// cell to cell; fade(0.5) is 0.5.
double fade(double t) { return t * t * t * (t * (6.0 * t - 15.0) + 10.0); }

double lerp(double a, double b, double t) { return a + t * (b - a); }

// The contribution of the lattice corner (i, j, k) at the offset (x, y, z) from it. The cell indices are
// the signed lattice coordinates in two's complement, so that the corner past the largest cell wraps
// instead of overflowing.
double corner(std::uint64_t i, std::uint64_t j, std::uint64_t k, double x, double y, double z) {
  std::uint64_t h = (i * 0x9e3779b97f4a7c15ULL) ^ j;
  h = h * 0xbf58476d1ce4e5b9ULL;
  h = (h ^ k) * 0x94d049bb133111ebULL;
  // Folds the high bits into the low ones before the remainder picks a gradient. The tests compare
  // noise values bit for bit, so any change to this hash breaks them.
  h = h ^ (h >> 29);
  static constexpr double kGradients[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
                                               {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
                                               {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};
  const double* g = kGradients[h % 12];
  return g[0] * x + g[1] * y + g[2] * z;
}

// A quaternion (x, y, z, w) in 64 bits.
struct Quat {
  double x, y, z, w;

  // Expands q·v·q* without building a matrix. The length of v is kept only for a unit quaternion;
  // otherwise it is scaled by the squared norm.
  Vec3 rotate(Vec3 v) const {
    const Vec3 b{x, y, z};
    const double b2 = internal::dot(b, b);
    return v * (w * w - b2) + b * (internal::dot(v, b) * 2.0) + internal::cross(b, v) * (w * 2.0);
  }

  // The rotation whose matrix has the orthonormal columns X, Y, Z. Takes the largest of the four
  // components from the diagonal first, so no square root sees a value near zero.
  static Quat from_axes(Vec3 X, Vec3 Y, Vec3 Z) {
    const double m00 = X.x, m01 = X.y, m02 = X.z;
    const double m10 = Y.x, m11 = Y.y, m12 = Y.z;
    const double m20 = Z.x, m21 = Z.y, m22 = Z.z;
    // The signs of the diagonal pick a branch whose radicand is at least 1. A half turn about x
    // has the diagonal (1, -1, -1): four_xsq is 2 + 2 = 4, inv4x is 0.25 and x comes out as 1.
    if (m22 <= 0.0) {
      const double dif10 = m11 - m00;
      const double omm22 = 1.0 - m22;
      if (dif10 <= 0.0) {
        const double four_xsq = omm22 - dif10;
        const double inv4x = 0.5 / std::sqrt(four_xsq);
        return {four_xsq * inv4x, (m01 + m10) * inv4x, (m02 + m20) * inv4x, (m12 - m21) * inv4x};
      }
      const double four_ysq = omm22 + dif10;
      const double inv4y = 0.5 / std::sqrt(four_ysq);
      return {(m01 + m10) * inv4y, four_ysq * inv4y, (m12 + m21) * inv4y, (m20 - m02) * inv4y};
    }
    const double sum10 = m11 + m00;
    const double opm22 = 1.0 + m22;
    if (sum10 <= 0.0) {
      const double four_zsq = opm22 - sum10;
      const double inv4z = 0.5 / std::sqrt(four_zsq);
      return {(m02 + m20) * inv4z, (m12 + m21) * inv4z, four_zsq * inv4z, (m01 - m10) * inv4z};
    }
    const double four_wsq = opm22 + sum10;
    const double inv4w = 0.5 / std::sqrt(four_wsq);
    return {(m12 - m21) * inv4w, (m20 - m02) * inv4w, (m01 - m10) * inv4w, four_wsq * inv4w};
  }
};

// ±1 by the sign bit; NaN stays NaN.
double sign_of(double s) { return std::isnan(s) ? s : std::copysign(1.0, s); }

Vec3 warp(const BuildingSettle& record, Vec3 p, bool noisy) {
  const internal::SettleSpace space(record);
  const Vec3 q = space.chunk_to_ridge(p);
  const SettleOffset o = settle_offset(record, internal::to_array(q), noisy);
  return space.ridge_to_chunk({q.x + o.offset[0], q.y + o.offset[1], q.z + o.offset[2]});
}

}  // namespace

const BuildingSettle* find_settle(const SettleSet& set, const std::array<float, 3>& point) {
  const Vec3 p = internal::to_vec3(point);
  // The intervals' z ranges hold for points of this size (settle.cpp, `z_reach`); others take the full test.
  const bool bounded = std::fabs(p.x) <= internal::kReachedCoordinate &&
                       std::fabs(p.y) <= internal::kReachedCoordinate && std::fabs(p.z) <= internal::kReachedCoordinate;
  const BuildingSettle* best = nullptr;
  double best_inside = 0;
  for (const SettleInterval& interval : set.intervals) {
    // The early exit relies on the intervals being in ascending order of `start`; in any other
    // order, later matches would be lost.
    if (interval.start > p.x) break;
    // The negated comparison also turns away a NaN x.
    if (!(p.x <= interval.end)) continue;
    if (bounded && (p.z < interval.z_start || p.z > interval.z_end)) continue;
    const auto& slot = internal::checked_at(set.records, interval.frame);
    if (!slot) continue;
    const BuildingSettle& r = *slot;
    const internal::SettleSpace space(r);
    const Vec3 q = space.chunk_to_building(p);
    // In the building frame the height is y, while the record's box keeps it at index 2. Height
    // only admits or rejects; it does not count towards the depth below.
    if (r.min[2] - internal::kFindBelow > q.y || q.y > r.max[2] + internal::kFindAbove) continue;
    const Vec3 f = space.to_ridge(q);
    // The distance to the nearest of the four sides, negative outside the footprint.
    const double inside = min_num(min_num(min_num(f.x - r.min[0], r.max[0] - f.x), f.y - r.min[1]), r.max[1] - f.y);
    // The null check lets a first candidate just outside its box through, although its negative
    // depth is below the initial `best_inside`. `>=` gives ties to the later interval.
    if (inside > -internal::kFindOutside && (best == nullptr || inside >= best_inside)) {
      best = &r;
      best_inside = inside;
    }
  }
  return best;
}

double gradient_noise(const std::array<double, 3>& p) {
  std::uint64_t cell[3];
  double frac[3];
  for (int a = 0; a < 3; ++a) {
    const double fl = std::floor(p[a]);
    // A plain cast of a value outside the 64-bit range would be undefined, so it saturates first.
    // Cell -1 becomes the largest unsigned value, and adding 1 for the far corner gives 0 as it
    // should.
    cell[a] = static_cast<std::uint64_t>(ov_base::saturating_cast<std::int64_t>(fl));
    frac[a] = p[a] - fl;
  }
  const auto [i, j, k] = cell;
  const auto [x, y, z] = frac;
  const double n000 = corner(i, j, k, x, y, z);
  const double n100 = corner(i + 1, j, k, x - 1, y, z);
  const double n010 = corner(i, j + 1, k, x, y - 1, z);
  const double n110 = corner(i + 1, j + 1, k, x - 1, y - 1, z);
  const double n001 = corner(i, j, k + 1, x, y, z - 1);
  const double n101 = corner(i + 1, j, k + 1, x - 1, y, z - 1);
  const double n011 = corner(i, j + 1, k + 1, x, y - 1, z - 1);
  const double n111 = corner(i + 1, j + 1, k + 1, x - 1, y - 1, z - 1);
  const double u = fade(x), v = fade(y), w = fade(z);
  // Blends along x, then y, then z; another order would round differently and change the exact
  // bits.
  const double x00 = lerp(n000, n100, u);
  const double x10 = lerp(n010, n110, u);
  const double x01 = lerp(n001, n101, u);
  const double x11 = lerp(n011, n111, u);
  const double y0 = lerp(x00, x10, v);
  const double y1 = lerp(x01, x11, v);
  return lerp(y0, y1, w);
}

SettleOffset settle_offset(const BuildingSettle& r, const std::array<double, 3>& p, bool noisy) {
  const double a = p[0], l = p[1], h = p[2];
  // Clamping the height above the base to 0 switches off lean, taper and body noise at and below
  // it.
  const double g = max_num(h - r.base, 0.0);
  // The fraction of the way from base to ridge, beyond 1 above the ridge. The lower limit of 1
  // keeps a flat building from dividing by zero.
  const double t = g / max_num(r.ridge - r.base, 1.0);

  double da = r.lean[0] * g - r.taper * t * a;
  double dl = r.lean[1] * g - r.taper * t * l;
  double dh = 0;

  if (noisy && r.body_amp > 0) {
    // Body noise fades in over the first unit of height, so that there is no step at the base.
    const double w = min_num(g, 1.0) * r.body_amp;
    double n[3];
    for (int k = 0; k < 3; ++k) {
      const auto& o = r.noise_offsets[k];
      n[k] = gradient_noise({o[0] + 0.15 * a, o[1] + 0.15 * l, o[2] + 0.15 * h});
    }
    da += n[0] * w;
    dl += n[1] * w;
    dh += n[2] * w;
  }

  if (r.sag > 0) {
    // Runs from 0 at the eave to 1 at 0.3 above the ridge: with eave 3 and ridge 6, a height of
    // 4.65 gives 0.5.
    const double u = ov_base::clamp((h - r.eave) / (r.ridge + 0.3 - r.eave), 0.0, 1.0);
    const double c = ov_base::clamp(a / r.half_length, -1.0, 1.0);
    // The sag fades out from the half width to 0.8 beyond it. The divisor need not round to
    // exactly 0.8, so shortening it can change result bits.
    const double e = smooth((std::fabs(l) - r.half_width) / ((r.half_width + 0.8) - r.half_width));
    // Below the eave u is 0, where the power is +0 (also for -0): most points skip the call.
    dh -= r.sag * (1.0 - c * c) * (1.0 - e) * (u == 0.0 ? 0.0 : ov_base::pow(u, 0.7));
  }

  if (noisy && r.eaves_amp > 0) {
    const double e0 = r.wall_line - 0.3;
    const double e1 = r.wall_line + 0.2;
    const double k0 = r.eave - 0.8;
    const double k1 = r.eave - 0.2;
    // Full strength needs both a place outside the wall line and a height near or above the eave.
    // With wall_line 2.6 and eave 3, |l| = 2.55 and h = 2.5 put both ramps at 0.5, so amount is
    // 0.25.
    const double amount = smooth((std::fabs(l) - e0) / (e1 - e0)) * smooth((h - k0) / (k1 - k0));
    if (amount > 0) {
      const auto& o = r.noise_offsets[3];
      // The third noise coordinate ignores h, so the noise itself is the same at all heights.
      dh += amount * r.eaves_amp * gradient_noise({o[0] + 0.35 * a, o[1] + 0.2 * l, o[2] + 0.0});
    }
  }

  double factor = 1.0;
  // Each attached side holds its face still and releases the building over 1.5 units inwards; at
  // 0.75 from the face the factor is 0.5. Two attached sides multiply near their shared corner.
  if (r.attached[PlusAlong]) factor *= smooth((r.max[0] - a) / 1.5);
  if (r.attached[MinusAlong]) factor *= smooth((a - r.min[0]) / 1.5);
  if (r.attached[PlusLateral]) factor *= smooth((r.max[1] - l) / 1.5);
  if (r.attached[MinusLateral]) factor *= smooth((l - r.min[1]) / 1.5);

  return {{da * factor, dl * factor, dh * factor}, factor};
}

std::array<double, 3> warp_point(const BuildingSettle& record, const std::array<double, 3>& p) {
  return internal::to_array(warp(record, internal::to_vec3(p), true));
}

std::array<double, 3> warp_point_smooth(const BuildingSettle& record, const std::array<double, 3>& p) {
  return internal::to_array(warp(record, internal::to_vec3(p), false));
}

InstanceTransform warp_instance(const BuildingSettle& record, const std::array<float, 3>& position,
                                const std::array<float, 4>& rotation, const std::array<float, 3>& scale,
                                WarpMode mode) {
  const Quat q{rotation[0], rotation[1], rotation[2], rotation[3]};
  const Vec3 pos = internal::to_vec3(position);
  const double sx = scale[0], sy = scale[1], sz = scale[2];
  const bool span = mode != WarpMode::Plain;

  const Vec3 vx0 = q.rotate({sx, 0, 0});
  Vec3 axes[3] = {vx0, q.rotate({0, sy, 0}), q.rotate({0, 0, sz})};
  // A spanning piece starts at its position, so its middle lies half its x axis further on.
  const Vec3 centre = span ? pos + 0.5 * vx0 : pos;

  // A spanning piece takes its x axis from the warped ends below, so its smooth x axis is not worked out.
  for (std::size_t a = span ? 1 : 0; a < 3; ++a) {
    Vec3& v = axes[a];
    const double len = internal::length(v);
    // Leaves a zero or NaN axis as it is, since it has no direction to divide out.
    if (!(len >= 1e-9)) continue;
    const Vec3 unit = v / len;
    // A central difference over one unit of length gives the local stretch and tilt, whatever the
    // scale; `len` then restores the size. Noise is left out here.
    v = (warp(record, centre + 0.5 * unit, false) - warp(record, centre - 0.5 * unit, false)) * len;
  }
  const Vec3 moved = warp(record, pos, true);
  // Both ends are warped with noise, so a piece that starts where this one ends still meets it.
  if (span) axes[0] = warp(record, pos + vx0, true) - moved;

  const double lx = internal::length(axes[0]);
  const double ly = internal::length(axes[1]);
  const double lz = internal::length(axes[2]);
  const double out_sx = max_num(lx, 1e-6) * sign_of(sx);
  double out_sy = max_num(ly, 1e-6) * sign_of(sy);
  double out_sz = max_num(lz, 1e-6) * sign_of(sz);

  // Dividing by the signed scale keeps a mirrored axis's flip in the scale and out of the
  // rotation. A vanished axis falls back to the input rotation.
  Vec3 X = lx > 1e-9 ? axes[0] / out_sx : q.rotate({1, 0, 0});
  Vec3 Y = ly > 1e-9 ? axes[1] / out_sy : q.rotate({0, 1, 0});
  X = internal::normalize_or_self(X);
  // X keeps its direction and Y gives up its part along X, because a rotation with a scale cannot
  // hold shear. Z then comes from the cross product, which keeps the axes right-handed; the warped
  // z axis supplies only its length.
  Y = internal::normalize_or_self(Y - X * internal::dot(Y, X));
  const Vec3 Z = internal::cross(X, Y);
  const Quat out = Quat::from_axes(X, Y, Z);

  if (mode == WarpMode::SpanThick && record.style != SettleStyle::Bare && record.style != SettleStyle::BareLong) {
    for (double* s : {&out_sy, &out_sz}) {
      // The growth is 30% until it would exceed 0.05 in t: a scale of 1 has t = 0.16 and becomes
      // 1.3.
      const double t = 0.16 * std::fabs(*s);
      *s = *s * min_num(1.3 * t, t + 0.05) / max_num(t, 1e-6);
    }
  }

  return {{static_cast<float>(out.x), static_cast<float>(out.y), static_cast<float>(out.z), static_cast<float>(out.w)},
          internal::to_f32(moved),
          {static_cast<float>(out_sx), static_cast<float>(out_sy), static_cast<float>(out_sz)}};
}

}  // namespace ov_buildings::settle
