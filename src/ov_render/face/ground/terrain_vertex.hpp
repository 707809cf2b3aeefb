// This file defines the terrain's vertex as the ground mesh job packs it and the chunk grid's shared
// triangle list, apart from the pass (`terrain.hpp`) so that the job needs none of the GPU side. Both are
// pure and safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ov_render::terrain {

// The float attributes of one ground vertex, in the order the packer reads them:
//   0–3 floor (moss, shrub, heath, floor mode)   4–7 cobble (x, y, z, w)   8–11 the four low materials
//   12–13 leaf and needle litter   14–16 tint r, g, b (0 to 8)   17 sown   18 bare   19 trail   20 canopy
using VertexAttributes = std::array<float, 21>;

// One packed ground vertex.
using PackedVertex = std::array<std::uint8_t, 40>;

// Writes byte 7 (snorm8 canopy) and bytes 12–35 of `vertex` from `attributes`: unorm16 tint ÷ 8 and sown,
// unorm8 bare, trail, litters, floor (mode halved), cobble ((x + 2) ÷ 4, (y + 1) ÷ 2, (z + 1) ÷ 2, w ÷ 5) and
// the materials. Unorm values below 0 (or NaN) give 0, above 1 the largest code; halves round away from 0.
void pack_vertex(const VertexAttributes& attributes, PackedVertex& vertex);

// Quads of the chunk grid: 64 × 64, six indices each.
inline constexpr std::size_t kGridIndexCount = 64 * 64 * 6;  // 24,576

// The full triangle list of the 65 × 65 grid: quads row by row, each with corner v = 65 row + column giving
// v, v + 65, v + 1, v + 1, v + 65, v + 66. Built once per process.
std::span<const std::uint16_t, kGridIndexCount> grid_indices();

// Vertices a chunk side and in a chunk; the byte stride of a vertex.
inline constexpr std::uint32_t kGrid = 65;
inline constexpr std::uint32_t kVertexBytes = 40;
inline constexpr std::uint64_t kChunkVertexBytes = std::uint64_t{kGrid} * kGrid * kVertexBytes;  // 169,000

}  // namespace ov_render::terrain
