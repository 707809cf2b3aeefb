// This file defines the walls' plain records, the bytes the walls shader reads, apart from the pass
// (`walls.hpp`) so that the presenters that build them need none of the GPU side: the 36-byte `WallsVertex`,
// the helpers that build such vertices (`vertices_from` from the walls presenter's `SourceVertex`,
// `face_normals` for flat-shaded triangles), a chunk's mesh (`WallsMesh`, with its tagged `Piece`s), the
// vertex `Range`s a chunk draws, and the 32 bytes of a chunk's place uniform (`place_bytes`). All are pure
// and safe from any thread; `walls_packing.hpp` packs one vertex for packers that walk records of their own.
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_render::walls {

// The walls shader's vertex (locations 0 `pos`, 1 `normal`, 2 `uv`, 3 `color`, 4 `layer`).
struct WallsVertex {
  Vec3 position{};                     // chunk-local
  std::array<std::int8_t, 4> normal{};  // snorm8: x, y, z, 0
  std::array<float, 2> uv{};
  std::array<std::uint16_t, 4> color{};  // unorm16: r / 4, g / 4, b / 4, (glow + 2) / 4
  // Kit surface layer (255 plain), then the lit-window hours: waking, bedtime and gloom codes (255 none).
  std::array<std::uint8_t, 4> layer{};
};
static_assert(sizeof(WallsVertex) == 36);

// The walls presenter's vertex (56 bytes).
struct SourceVertex {
  std::array<float, 2> uv{};
  Vec3 position{};
  Vec3 normal{};
  std::array<float, 4> color{};  // r, g, b, glow
  std::uint32_t building = 0;
  std::uint8_t layer = 0;
};
static_assert(sizeof(SourceVertex) == 56);

// Appends walls vertices converted from the first `count` source vertices; `hours` holds three codes per
// building, `hours_count` buildings (a building at or past it gets 255, 255, 255).
void vertices_from(std::span<const SourceVertex> source, std::size_t count, std::span<const std::uint8_t> hours,
                   std::size_t hours_count, std::vector<WallsVertex>& target);

// Appends flat-shaded vertices for the triangle list of the first `count` positions: the face normal
// ((0, 1, 0) when degenerate), colour / 4 from `colours` (three per vertex, `colour_count` floats; 0.15 grey
// when too short), no glow, layer bytes (255, 0, 0, 0).
void face_normals(std::span<const Vec3> positions, std::size_t count, std::span<const float> colours,
                  std::size_t colour_count, std::vector<WallsVertex>& target);

// A piece of a building (a door, a shutter): a tag and its vertex range.
struct Piece {
  std::uint32_t tag = 0;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Piece&, const Piece&) = default;
};

// A chunk's mesh as the walls presenter builds it.
struct WallsMesh {
  std::vector<WallsVertex> walls;
  std::vector<WallsVertex> flat;  // made by `face_normals`
  std::vector<WallsVertex> glass;
  std::vector<WallsVertex> pieces;
  std::vector<Piece> piece_ranges;  // counted within `pieces`
  std::uint8_t flag = 0;
};

// A vertex range of the main buffer.
struct Range {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

// The 32 bytes of "walls chunk place": offset (x, y, z, 0) and world corner (x, 0, z, 0).
std::array<std::byte, 32> place_bytes(Vec3 offset, std::array<float, 2> corner);

}  // namespace ov_render::walls
