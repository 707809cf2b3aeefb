// This file defines the world's first lattice hash and the value noise built on it, shared by the layers
// that wander over the world with a seed (wind drift, region tint patches): the hash of an integer lattice
// point (i, j) with a salt, its value in [0, 1), and the smoothstep blend of the four values around a point.
// The ground layers' and snow line's second hash (other multipliers, one mix step fewer) is not this one.
#pragma once

#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"

#include <cmath>
#include <cstdint>

namespace ov_world::internal {

// The seed word of a feature: (world seed xor the feature's constant) times the golden-ratio word.
constexpr std::uint32_t feature_salt(std::uint32_t seed, std::uint32_t feature) {
  return (seed ^ feature) * 0x9E3779B1u;
}

// The first hash's mix, all in wrap-around u32 arithmetic: MurmurHash3's finaliser (its first shift is 15).
constexpr std::uint32_t mix_first(std::uint32_t h) { return ov_base::fmix32(h); }

// The lattice value of (i, j) with a salt, in [0, 1).
constexpr double first_lattice(std::uint32_t i, std::uint32_t j, std::uint32_t salt) {
  return static_cast<double>(mix_first((i * 0x27D4EB2Du) ^ (j * 0x165667B1u) ^ salt)) / 4294967296.0;
}

// t² (3 − 2t), the blend weight of a fraction in [0, 1].
constexpr double smoothstep(double t) { return t * t * (3.0 - 2.0 * t); }

// A floored lattice coordinate as the hash takes it: an i32 with saturation (NaN gives 0), then its bits.
inline std::uint32_t lattice_i32(double floored) {
  return static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(floored));
}

// The value noise of the first hash at (u, v): the four lattice values around the point blended with
// smoothstep weights of the fractions, along u first, then along v.
inline double first_value_noise(double u, double v, std::uint32_t salt) {
  const double fu = std::floor(u);
  const double fv = std::floor(v);
  const std::uint32_t i = lattice_i32(fu);
  const std::uint32_t j = lattice_i32(fv);
  const double su = smoothstep(u - fu);
  const double sv = smoothstep(v - fv);
  const double v00 = first_lattice(i, j, salt);
  const double v10 = first_lattice(i + 1, j, salt);
  const double v01 = first_lattice(i, j + 1, salt);
  const double v11 = first_lattice(i + 1, j + 1, salt);
  const double a = v00 + (v10 - v00) * su;
  const double b = v01 + (v11 - v01) * su;
  return a + (b - a) * sv;
}

}  // namespace ov_world::internal
