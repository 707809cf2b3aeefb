// This file defines the far tiles' grids as plain data, apart from the pass (`far.hpp`) so that the far
// presenters that build tile vertices need none of the GPU side:
//
//   a vertex       `kVertexBytes` and the snow line's `kNoSnowFrom`
//   a level        `level_grid` (quads a side, skirt spacing), `skirt_lines` and `grid_indices`, the shared
//                  lists (the presenters build tile vertices in the order of `skirt_lines`, so the shared
//                  lists fit every tile of a level)
//   the masks      `MaskPlace`, the two mask squares' places, and `masked`, which reads a mask's texels
//
// All are pure and safe from any thread.
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ov_render::far {

// The far vertex: position (f32 × 3), normal (snorm8 × 4), sRGB colour with a water share (unorm8 × 4) and the
// snow line (f32; 60000 or more: no snow work).
inline constexpr std::uint64_t kVertexBytes = 24;
inline constexpr float kNoSnowFrom = 60000.0f;
inline constexpr std::uint32_t kLevels = 3;

// A level's grid: quads a side and the spacing of its skirt lines, in cells.
struct LevelGrid {
  std::uint32_t quads = 0;
  std::uint32_t skirt_every = 0;
};
LevelGrid level_grid(std::uint32_t level);

// One skirt line: along which axis it lies (0: a line of constant x position, 1: of constant z), its grid
// position and which side it faces (+1 or −1).
struct SkirtLine {
  std::uint8_t axis = 0;
  std::uint32_t position = 0;
  std::int8_t facing = 1;
  friend bool operator==(const SkirtLine&, const SkirtLine&) = default;
};

// The level's skirt lines in the order the tile vertices hold them: per axis (0, +), (s, −), (s, +), (2s, −),
// … (n, −).
std::vector<SkirtLine> skirt_lines(std::uint32_t level);

// The level's shared triangle list: the grid's quads row by row, then each skirt line's n quads.
std::vector<std::uint32_t> grid_indices(std::uint32_t level);

// The mask squares: (corner x, corner z, cell size, cells a side) in render space.
struct MaskPlace {
  Vec4 place{0.0f, 0.0f, 64.0f, 0.0f};     // `near_chunks`: a texel per 64 m chunk
  Vec4 tiles{0.0f, 0.0f, 1024.0f, 0.0f};   // `fine_tiles`: a texel per 1024 m fine tile
};

// True when `xz` falls on a set texel of a mask square (`t` as `MaskPlace`'s; outside the square never).
bool masked(std::span<const std::uint8_t> texels, const Vec4& t, float x, float z);

}  // namespace ov_render::far
