// This file defines what the ground mesh job's passes share about the chunk grid: the 65 × 65 vertex
// indexing, rounding and smoothstep as the passes use them, the value noise N(u, v, seed) of the ground
// paint and colour, the ripple b, the sRGB transfer functions, the weighted trail share of a vertex and the
// falls test that decides whether a chunk's vertices look at the waterfalls at all.
//
// Vertex k = 65 r + c (row r along z, column c along x) lies at world (64 i + c, 64 j + r).
#pragma once

#include "ov_base/numeric.hpp"
#include "ov_world/falls.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace ov_world::ground {

inline constexpr std::size_t kSide = 65;
inline constexpr std::size_t kVertices = kSide * kSide;  // 4225

// R(v): the nearest whole number, halves away from zero.
inline double round_away(double v) { return ov_base::round_half_away(v); }
// S(t): smoothstep of t clamped to [0, 1]; NaN gives 0.
double smooth(double t);
// a + (b − a) t.
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }

// N(u, v, seed): the value noise of the ground passes, in [0, 1). Lattice coordinates are the floors taken
// as 64-bit integers (NaN 0, saturating) cut to their low 32 bits.
double ground_noise(double u, double v, std::uint32_t seed);

// The ripple b at world (x, z): 0.82 + 0.18 sin(2 sin(0.13 z) + 0.21 x) cos(0.17 z − 0.05 x), with the
// deterministic sine and cosine.
double ripple(double x, double z);

// The sRGB encoding of a linear value and the decoding of a byte's value (v in [0, 1]); both clamp to [0, 1].
double srgb_encode(double linear);
double srgb_decode(double encoded);
// R(255 × clamp(v, 0, 1)) as a byte.
std::uint8_t unit_byte(double v);

// The weighted share of trail (kind 7) vertices in the 5 × 5 neighbourhood of (r, c) inside the grid,
// weights (0.14, 0.61, 1, 0.61, 0.14) along each axis; `kinds` past its end reads kind 0.
double trail_share(std::span<const std::uint8_t> kinds, std::size_t r, std::size_t c);

// True when a fall's lip lies strictly inside the chunk at corner (x0, z0) widened by 90 m on every side.
bool falls_near(std::span<const Fall> falls, double x0, double z0);

}  // namespace ov_world::ground
