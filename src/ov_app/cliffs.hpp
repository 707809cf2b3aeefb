// This file defines the cliffs presenters' shared vertex work: `CliffVertex`, the cliff pass's 20-byte vertex,
// `CliffMesh`, the list both the near and the middle-distance cliff builders append to, `shade_cliff_vertices`,
// which turns the world layer's cliff pieces into those vertices (rock colour from position, ground and
// waterfalls; the look code; the packed normal; the height above the ground), and `value_noise`, the lattice
// noise the colour fields and the ledge bushes read.
//
// Everything here is a pure function of its inputs and runs on any thread: the builders call it on the job
// pool. The mesh origin changes nothing but the stored positions, so a vertex shaded for two meshes gets the
// same bytes in both.
#pragma once

#include "ov_world/cliffs.hpp"
#include "ov_world/falls.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace ov_app::cliffs {

// Look codes of a cliff triangle, read by the cliff pass from the normal's fourth byte.
inline constexpr std::uint8_t kPlainRock = 1;
inline constexpr std::uint8_t kRedRock = 2;
inline constexpr std::uint8_t kSnowCrag = 5;

// The cliff pass's vertex.
struct CliffVertex {
  float pos[3];              // x − origin x, y (absolute height), z − origin z, metres
  std::int8_t normal[3];     // clamp(n, −1, 1) × 127, rounded half away from zero
  std::uint8_t look;         // `kPlainRock`, `kRedRock` or `kSnowCrag`
  std::uint8_t colour[3];    // sRGB
  std::uint8_t off;          // metres above the ground × 255 / 8
};
static_assert(sizeof(CliffVertex) == 20, "the cliff pass reads 20-byte vertices");

// The vertices of a mesh, three a triangle, with their bounds (in the same frame as `pos`) and the two flag
// bytes the renderer reads: shadow casting and the depth-writing pass.
struct CliffMesh {
  std::vector<CliffVertex> vertices;
  std::array<float, 3> min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity()};
  std::array<float, 3> max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
  std::uint8_t shadow = 0;
  std::uint8_t pass = 0;
};

// Smooth lattice noise in [0, 1): corner hashes of the cells of (floor px, floor pz), each taken modulo 2^32
// (NaN as 0, saturating beyond 64 bits), blended with a smoothstep in both directions.
double value_noise(double px, double pz, std::uint32_t seed);

// The linear rock colour of a vertex at (x, y, z) before the ground relief: ground kind `kind` of its triangle
// (9 red ground, else rock), recess 0 … 1, world half-extent `half_world` (the edge tint needs 4000 m or
// more) and waterfall wetness `wetness` (≥ 1 darkens to (0.42, 0.47, 0.46) of the colour).
std::array<float, 3> rock_colour(double x, double y, double z, std::uint8_t kind, float recess, double half_world,
                                 double wetness);

// Appends one vertex per position of `pieces` to `mesh`: the triangle's look from the kind at its centroid
// (red only when the four points 12 m around it are red too), the colour, the ground relief (ten height
// queries), the normal of `normals` and the height above the ground's tangent plane. Positions are stored
// from (origin x, 0, origin z). The positions are whole triangles and `normals` and the shades are as long.
void shade_cliff_vertices(const ov_world::cliffs::CliffField& ground, double origin_x, double origin_z,
                          const ov_world::cliffs::CliffPieces& pieces, std::span<const std::array<float, 3>> normals,
                          double half_world, std::span<const ov_world::Fall> falls, CliffMesh& mesh);

}  // namespace ov_app::cliffs
