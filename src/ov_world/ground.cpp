#include "ov_world/ground.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>
#include <cstdint>

namespace ov_world::ground {
namespace {

double smoothstep(double t) { return t * t * (3.0 - 2.0 * t); }

// MurmurHash3's 32-bit finaliser.
std::uint32_t fmix(std::uint32_t h) {
  h ^= h >> 15;
  h *= 2246822507u;
  h ^= h >> 13;
  h *= 3266489909u;
  h ^= h >> 16;
  return h;
}

// The corner value of the noise lattice from the two corner terms, in [0, 1).
double corner(std::uint32_t i_term, std::uint32_t k_term) {
  return static_cast<double>(fmix(i_term ^ 1530669837u ^ k_term)) / 4294967296.0;
}

// floor(v) as a 32-bit lattice index: saturated to 64 bits (NaN gives 0) and cut to the low 32 bits, so a
// value past the 64-bit range gives -1 and one below it 0.
std::uint32_t lattice_index(double v) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ov_base::saturating_cast<std::int64_t>(std::floor(v))));
}

// The value noise on a 900 m lattice, in [0, 1).
double noise(double x, double z) {
  const double p = x / 900.0;
  const double q = z / 900.0;
  const std::uint32_t ip = lattice_index(p);
  const std::uint32_t iq = lattice_index(q);
  // The index values go back to floats for the fractions through their signed 32-bit reading.
  const double sp = smoothstep(p - static_cast<double>(static_cast<std::int32_t>(ip)));
  const double sq = smoothstep(q - static_cast<double>(static_cast<std::int32_t>(iq)));
  const std::uint32_t i0 = ip * 668265261u;
  const std::uint32_t i1 = i0 + 668265261u;
  const std::uint32_t k0 = iq * 374761393u;
  const std::uint32_t k1 = k0 + 374761393u;
  const double h00 = corner(i0, k0);
  const double h10 = corner(i1, k0);
  const double h01 = corner(i0, k1);
  const double h11 = corner(i1, k1);
  const double lower = h00 + (h10 - h00) * sp;
  const double upper = h01 + (h11 - h01) * sp;
  return lower + (upper - lower) * sq;
}

// A side weight: clamped to [0, 1], then smoothed. NaN stays NaN.
double side_weight(double v) { return smoothstep(ov_base::clamp(v, 0.0, 1.0)); }

}  // namespace

Tint compass_tint(double s, double x, double z) {
  if (!(s >= 4000.0)) return {1.0, 1.0, 1.0};
  const double u = x / s;
  const double v = z / s;
  const double m = ov_base::max_num(std::fabs(u), std::fabs(v));
  const double n = noise(x, z);
  const double w = side_weight(((n - 0.5) * 0.25 + m - 0.4) / 0.35);
  if (!(w > 0.0)) return {1.0, 1.0, 1.0};

  const double east = side_weight((u - std::fabs(v)) / 0.3);
  const double south = side_weight((v - std::fabs(u)) / 0.3);
  const double west = side_weight((-u - std::fabs(v)) / 0.3);
  const double north = side_weight((-v - std::fabs(u)) / 0.3);

  Tint c = {1.0, 1.0, 1.0};
  auto blend = [&c](const Tint& side, double weight) {
    for (int k = 0; k < 3; ++k) c[k] = c[k] + (side[k] - c[k]) * weight;
  };
  blend({1.12, 1.07, 0.96}, east);
  blend({1.08, 0.9, 0.78}, south);
  blend({0.9, 0.96, 0.88}, west);
  blend({0.58, 0.6, 0.66}, north);
  return {1.0 + w * (c[0] - 1.0), 1.0 + w * (c[1] - 1.0), 1.0 + w * (c[2] - 1.0)};
}

}  // namespace ov_world::ground
