/*
 * Computes the small numeric building blocks of the ground passes, as free functions that keep no
 * state. The noise hashes the four lattice corners of its cell and blends them with smoothstep,
 * the trail share is a weighted average over a vertex's neighbourhood, and the byte conversion
 * clamps before it rounds. A NaN fails the `> 0.0` test in the clamps here and so counts as 0.
 */
#include "ov_world/ground_grid.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"

#include <array>
#include <cmath>

namespace ov_world::ground {
namespace {

constexpr std::uint32_t kStepU = 668265261u;
constexpr std::uint32_t kStepV = 374761393u;

// H(w): MurmurHash3's finaliser over 2^32.
double hash_unit(std::uint32_t w) { return ov_base::fmix32_unit(w); }

// Negative floors wrap: −2 becomes 0xFFFFFFFE, so the 32-bit hash arithmetic stays defined on both
// sides of the origin.
std::uint32_t lattice(double floored) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ov_base::saturating_cast<std::int64_t>(floored)));
}

constexpr std::array<double, 5> kTrailWeights{0.14, 0.61, 1.0, 0.61, 0.14};

}  // namespace

double smooth(double t) {
  const double u = t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0;
  return u * u * (3.0 - 2.0 * u);
}

double ground_noise(double u, double v, std::uint32_t seed) {
  const double fu = std::floor(u);
  const double fv = std::floor(v);
  // Unsigned products wrap modulo 2^32, so adding one step to `a` or `b` gives the product of the
  // next lattice line, and neighbouring cells hash their shared corners alike.
  const std::uint32_t a = lattice(fu) * kStepU;
  const std::uint32_t b = lattice(fv) * kStepV;
  const double h00 = hash_unit(a ^ b ^ seed);
  const double h10 = hash_unit((a + kStepU) ^ b ^ seed);
  const double h01 = hash_unit(a ^ (b + kStepV) ^ seed);
  const double h11 = hash_unit((a + kStepU) ^ (b + kStepV) ^ seed);
  const double su = smooth(u - fu);
  const double sv = smooth(v - fv);
  return lerp(lerp(h00, h10, su), lerp(h01, h11, su), sv);
}

double ripple(double x, double z) {
  return 0.82 + 0.18 * ov_base::sin(2.0 * ov_base::sin(0.13 * z) + 0.21 * x) * ov_base::cos(0.17 * z - 0.05 * x);
}

double srgb_encode(double linear) {
  const double v = linear > 0.0 ? (linear < 1.0 ? linear : 1.0) : 0.0;
  if (v < 0.0031308) return 12.92 * v;
  return 1.055 * ov_base::pow(v, 1.0 / 2.4) - 0.055;
}

double srgb_decode(double encoded) {
  const double v = encoded > 0.0 ? (encoded < 1.0 ? encoded : 1.0) : 0.0;
  if (v <= 0.04045) return v / 12.92;
  return ov_base::pow((v + 0.055) / 1.055, 2.4);
}

std::uint8_t unit_byte(double v) {
  const double c = v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
  return static_cast<std::uint8_t>(round_away(255.0 * c));
}

double trail_share(std::span<const std::uint8_t> kinds, std::size_t r, std::size_t c) {
  double trail = 0.0;
  double total = 0.0;
  for (std::size_t i = 0; i < 5; ++i) {
    // Tested before 2 is subtracted, since the indices are unsigned and r + i − 2 would wrap below
    // zero.
    if (r + i < 2 || r + i - 2 >= kSide) continue;
    for (std::size_t j = 0; j < 5; ++j) {
      if (c + j < 2 || c + j - 2 >= kSide) continue;
      const double w = kTrailWeights[i] * kTrailWeights[j];
      const std::size_t k = (r + i - 2) * kSide + (c + j - 2);
      total += w;
      if (k < kinds.size() && kinds[k] == 7) trail += w;
    }
  }
  return total > 0.0 ? trail / total : 0.0;
}

bool falls_near(std::span<const Fall> falls, double x0, double z0) {
  for (const Fall& f : falls) {
    // 154 is the chunk's 64 m plus the 90 m margin.
    if (x0 - 90.0 < f.x && f.x < x0 + 154.0 && z0 - 90.0 < f.z && f.z < z0 + 154.0) return true;
  }
  return false;
}

}  // namespace ov_world::ground
