// This file defines the stateless random and noise primitives of the vegetation: hash mixes, unit values,
// lattice keys and the value noises built on them. Every value of the cover comes from these, hashed from
// positions, kind indices and the chunk's seed, never from a stored random state, so any tile of any
// chunk grows the same on every machine. All hash arithmetic wraps on u32.
//
// Three lattice noises are in use and must not be swapped:
// - `value_noise` (plant weights and calm patches): the first mix, floors taken as i64 and cut to 32 bits;
// - `scatter_noise` (the tile stages): the first mix, floors saturated to i32;
// - `weight_noise` and `layer_noise` (plant weight patches, ground layers, crops): the second mix, with the
//   multipliers swapped and 0x27D4EB2F for the second coordinate, each with its own blend.
#pragma once

#include "ov_base/numeric.hpp"
#include "ov_world/internal/value_noise.hpp"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace ov_world::cover {

inline constexpr std::uint32_t kPhi = 0x9E3779B1u;
inline constexpr std::uint32_t kPsi = 0x9E3779B9u;
inline constexpr std::uint32_t kKappa = 0x85EBCA77u;
inline constexpr std::uint32_t kLatticeA = 0x27D4EB2Du;
inline constexpr std::uint32_t kLatticeB = 0x165667B1u;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kPi = 3.141592653589793;

// t² (3 − 2t), for t already in [0, 1].
constexpr double smooth(double t) { return t * t * (3.0 - 2.0 * t); }
// smooth of t clamped to [0, 1] (NaN gives 0).
inline double smooth_clamped(double t) { return smooth(ov_base::clamp(t != t ? 0.0 : t, 0.0, 1.0)); }
// (v − lo) / (hi − lo) clamped to [0, 1], hi − lo taken in double precision; NaN gives 0.
inline double linstep(double lo, double hi, double v) {
  const double t = (v - lo) / (hi - lo);
  if (t != t) return 0.0;
  return ov_base::clamp(t, 0.0, 1.0);
}
inline double sstep(double lo, double hi, double v) { return smooth(linstep(lo, hi, v)); }

// The first mix and its unit value in [0, 1).
constexpr std::uint32_t mix(std::uint32_t h) { return internal::mix_first(h); }
constexpr double unit(std::uint32_t h) { return static_cast<double>(mix(h)) / 4294967296.0; }

// The lattice key of integer coordinates: i × A ^ j × B.
constexpr std::uint32_t lattice_key(std::uint32_t i, std::uint32_t j) { return (i * kLatticeA) ^ (j * kLatticeB); }
// A whole double as the 32-bit lattice integer of the scatter: saturated to i32 (NaN gives 0).
inline std::uint32_t lattice_i32(double v) { return internal::lattice_i32(v); }
// A key of the form (seed ^ c) × φ.
constexpr std::uint32_t feature_key(std::uint32_t seed, std::uint32_t c) { return (seed ^ c) * kPhi; }
// A key of the additive form seed × φ + c.
constexpr std::uint32_t additive_key(std::uint32_t seed, std::uint32_t c) { return seed * kPhi + c; }

// L(v): floor(v) as an i64 with saturation (NaN gives 0), then its low 32 bits.
inline std::uint32_t weight_lattice(double v) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ov_base::saturating_cast<std::int64_t>(std::floor(v))));
}

// N(K, u, v) of the plant weights and calm patches, in [0, 1).
inline double value_noise(std::uint32_t key, double u, double v) {
  const std::uint32_t i = weight_lattice(u);
  const std::uint32_t j = weight_lattice(v);
  const double fu = smooth(u - std::floor(u));
  const double fv = smooth(v - std::floor(v));
  const auto h = [key](std::uint32_t a, std::uint32_t b) { return unit(key ^ (a * kLatticeA) ^ (b * kLatticeB)); };
  const double h00 = h(i, j), h10 = h(i + 1, j), h01 = h(i, j + 1), h11 = h(i + 1, j + 1);
  const double bottom = h00 + (h10 - h00) * fu;
  const double top = h01 + (h11 - h01) * fu;
  return bottom + (top - bottom) * fv;
}

// The second mix: h ^= h >> 13, × 0x4BF19F61, ^= h >> 16.
constexpr std::uint32_t weight_mix(std::uint32_t h) {
  h ^= h >> 13;
  h *= 0x4BF19F61u;
  h ^= h >> 16;
  return h;
}

// Nw(K, u, v): the second mix over (a × 0x165667B1) ^ (b × 0x27D4EB2F), blended as top fv + bottom (1 − fv).
inline double weight_noise(std::uint32_t key, double u, double v) {
  const std::uint32_t i = weight_lattice(u);
  const std::uint32_t j = weight_lattice(v);
  const double fu = smooth(u - std::floor(u));
  const double fv = smooth(v - std::floor(v));
  const auto g = [key](std::uint32_t a, std::uint32_t b) {
    return static_cast<double>(weight_mix(key ^ (a * 0x165667B1u) ^ (b * 0x27D4EB2Fu))) / 4294967296.0;
  };
  const double bottom = g(i, j) + (g(i + 1, j) - g(i, j)) * fu;
  const double top = g(i, j + 1) + (g(i + 1, j + 1) - g(i, j + 1)) * fu;
  return top * fv + bottom * (1.0 - fv);
}

// H(ix, iz, salt) of the ground layers and crops, in [0, 1).
constexpr double layer_hash(std::uint32_t ix, std::uint32_t iz, std::uint32_t salt) {
  return static_cast<double>(weight_mix((ix * 0x165667B1u) ^ (iz * 0x27D4EB2Fu) ^ salt)) / 4294967296.0;
}

// V(x, z, P, salt) of the ground layers: the layer hash at period P, floors saturated to i32.
inline double layer_noise(double x, double z, double period, std::uint32_t salt) {
  const double fx = x / period;
  const double fz = z / period;
  const std::uint32_t ix = lattice_i32(std::floor(fx));
  const std::uint32_t iz = lattice_i32(std::floor(fz));
  const double tx = smooth_clamped(fx - static_cast<double>(static_cast<std::int32_t>(ix)));
  const double tz = smooth_clamped(fz - static_cast<double>(static_cast<std::int32_t>(iz)));
  const double h00 = layer_hash(ix, iz, salt), h10 = layer_hash(ix + 1, iz, salt);
  const double h01 = layer_hash(ix, iz + 1, salt), h11 = layer_hash(ix + 1, iz + 1, salt);
  const double bottom = h00 + (h10 - h00) * tx;
  const double top = h01 + (h11 - h01) * tx;
  return bottom + (top - bottom) * tz;
}

// N(seed, u, v) of the tile stages, in [0, 1).
inline double scatter_noise(std::uint32_t seed, double u, double v) { return internal::first_value_noise(u, v, seed); }

// R(x): the nearest integer, halves away from zero.
inline double round_away(double x) { return ov_base::round_half_away(x); }

// The kind hash of a plant name with a salt: (first byte × 104729 + length × 7919 + last byte) × φ,
// xored with (seed ^ salt), times φ.
constexpr std::uint32_t kind_hash(std::string_view name, std::uint32_t seed, std::uint32_t salt) {
  const std::uint32_t first = name.empty() ? 0u : static_cast<std::uint8_t>(name.front());
  const std::uint32_t last = name.empty() ? 0u : static_cast<std::uint8_t>(name.back());
  std::uint32_t h = (first * 104729u + static_cast<std::uint32_t>(name.size()) * 7919u + last) * kPhi;
  h ^= seed ^ salt;
  return h * kPhi;
}

// The candidate hash of candidate i of kind K with a salt: ((i × κ) ^ (K × ψ ^ (seed ^ salt))) × φ.
constexpr std::uint32_t candidate_hash(std::uint32_t i, std::uint32_t kind, std::uint32_t seed, std::uint32_t salt) {
  return ((i * kKappa) ^ ((kind * kPsi) ^ (seed ^ salt))) * kPhi;
}

// The offsets k of a candidate's values u(k), one per use; the written negatives wrap on u32.
namespace candidate_offset {
constexpr std::uint32_t wrap(std::int64_t k) { return static_cast<std::uint32_t>(k); }
inline constexpr std::uint32_t kJitterX = 849649211u;
inline constexpr std::uint32_t kJitterZ = 1699298422u;
inline constexpr std::uint32_t kDropQuarter = wrap(-93442482);
inline constexpr std::uint32_t kMeadowInField = wrap(-896370452);
inline constexpr std::uint32_t kSize = wrap(-46721241);
inline constexpr std::uint32_t kHeight = 802927970u;
inline constexpr std::uint32_t kTilt = wrap(-1792740904);
inline constexpr std::uint32_t kShade = 1652577181u;
inline constexpr std::uint32_t kVariant = wrap(-943091693);
inline constexpr std::uint32_t kYaw = wrap(-1746019663);
}  // namespace candidate_offset

// u(k) of a candidate: U((eH + k) ^ cell key).
constexpr double candidate_unit(std::uint32_t candidate, std::uint32_t offset, std::uint32_t cell_key) {
  return unit((candidate + offset) ^ cell_key);
}

}  // namespace ov_world::cover
