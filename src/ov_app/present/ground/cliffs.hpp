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
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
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

// A bush on a cliff ledge: its foot in world metres, its yaw (radians, not reduced), its uniform scale and the
// value in [0, 1) its model variant is picked from.
struct LedgeBush {
  double x = 0;
  double y = 0;
  double z = 0;
  double yaw = 0;
  double scale = 0;
  double pick = 0;
  friend bool operator==(const LedgeBush&, const LedgeBush&) = default;
};

// What a "cliffs" job gives back for one chunk: nothing, or its mesh and its ledge bushes.
struct NearCliffs {
  CliffMesh mesh;
  std::vector<LedgeBush> ledges;
};
using NearCliffResult = std::optional<NearCliffs>;

// The cliff lanes' result messages, little-endian; a decoder fails on bytes cut short (the reader's "{} bytes
// past the end at {}") and on bytes after the last field ("{} bytes left over"). A flag byte reads as 1 when
// it is not 0.
//   "cliffs"          u8 0 (no mesh: the message ends) or not 0; u64 n and n 20-byte vertices; min and max
//                     (3 f32 each); the two flag bytes; u64 m and m ledge bushes of six f64
//   "middle-cliffs"   u64 n and n 20-byte vertices; min and max; the two flag bytes
std::vector<std::uint8_t> encode_cliff_result(const NearCliffResult& result);
std::expected<NearCliffResult, std::string> decode_cliff_result(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_middle_cliff_mesh(const CliffMesh& mesh);
std::expected<CliffMesh, std::string> decode_middle_cliff_mesh(std::span<const std::uint8_t> bytes);

}  // namespace ov_app::cliffs
