// This file defines what the ground's presenters are handed of the renderer, one small record per pass group
// they feed, so that none of them sees the rest of the renderer:
//
//   terrain::HandOver  the terrain pass (its chunk table and the ground pictures)
//   cliffs::HandOver   the cliff faces, the cliff paint and the stone maps
//   cover::HandOver    the cover pass (wind, kinds, chunks)
//   walls::HandOver    the walls' kit, near chunks and far shells, as plain data the walls prepare themselves
//   far::HandOver      the far tiles' masks and tiles, as plain data the far pass prepares itself
//
// The others hold the device and queue their uploads go through, by reference: such a hand-over lives for
// the one step it is made for, and the renderer outlives it. The renderer hands them out
// (`frame/ground_hand_over.hpp`) only once the world passes are installed.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/passes/ground/cliffs.hpp"
#include "ov_render/passes/ground/cover.hpp"
#include "ov_render/passes/ground/far.hpp"
#include "ov_render/passes/ground/terrain.hpp"
#include "ov_render/passes/ground/walls.hpp"
#include "ov_render/passes/ground/walls_draw.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_render::terrain {

// The terrain step's and the ground pictures' share: chunks go in by `upload_chunk`, the pictures by
// `paving::set_cobble`, `set_snow` and `set_layers`.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  TerrainPass& pass;
};

}  // namespace ov_render::terrain

namespace ov_render::cliffs {

// The cliffs step's share: the faces by `set_chunk` and `move_chunk`, and the two pictures the faces read.
// The paint and the stone maps are also read by passes outside this group (the terrain, the far tiles, the
// cave solids), so they go in through the renderer's own calls, held here.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  CliffsPass& faces;
  // Replaces the "cliff paint" group with one of the picture (all its levels), wherever it is read.
  std::function<void(const PictureLevels& paint)> set_paint;
  // Makes the "stone maps" group of the picture and hands it to every pass that samples the stone maps.
  std::function<void(const PictureLevels& stones)> set_stone_maps;
};

}  // namespace ov_render::cliffs

namespace ov_render::cover {

// The cover step's share: the wind by `write_wind`, the kinds by `make_kind`, the chunks by `make_chunk`,
// `set_chunk` and `remove_chunk`.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  CoverPass& pass;
};

}  // namespace ov_render::cover

namespace ov_render::walls {

// A chunk's meshes as the presenter holds them, borrowed for the step: copied into a `WallsMesh` only when
// the chunk is made or replaced.
struct MeshView {
  std::span<const WallsVertex> walls;
  std::span<const WallsVertex> flat;
  std::span<const WallsVertex> glass;
  std::span<const WallsVertex> pieces;
  std::span<const std::array<std::uint32_t, 3>> piece_ranges;  // part id, first vertex, one past the last
  std::uint8_t flag = 0;
};

// One streamed chunk with walls this frame: its key, its walls' version, its place (render-space offset and
// world corner) and its meshes (none: its walls were built empty, and a record of it is dropped).
struct ChunkSource {
  std::uint64_t key = 0;
  std::int32_t version = 0;
  Vec3 offset{};
  std::array<float, 2> corner{};
  std::optional<MeshView> meshes;
};

// A far tile's shell made this frame (its vertices as the mesh's walls, so that draw ranges apply), the
// draw ranges of a refreshed one, and the place of a shown one.
struct ShellSource {
  std::uint64_t key = 0;
  std::int32_t version = 0;
  WallsMesh mesh;
  Vec3 offset{};
  std::array<float, 2> corner{};
};
struct ShellRanges {
  std::uint64_t key = 0;
  std::vector<Range> drawn;
};
struct ShellPlace {
  std::uint64_t key = 0;
  Vec3 offset{};
  std::array<float, 2> corner{};
};

// What the walls presenters hand the walls each frame, in plain data: a new kit, the near chunks, and the
// far tiles' shells in the same chunk map (their keys one run, `shell_keys`). The record is the renderer's
// and lives on between frames for its storage; the walls presenter fills the kit and chunks whole every
// frame, the far buildings presenter the shells, and the walls take it in their prepare step
// (`frame/ground_hand_over.hpp`, `prepare_walls`), with the interiors shown this frame.
struct HandOver {
  std::optional<KitSurfaces> kit;  // set when the kit's stage rose; none: the kit stays
  // Every streamed chunk with walls, in the walk's order: a record at the same version is re-placed, any
  // other made (or replaced, or dropped without meshes); a near chunk's record not handed goes.
  std::vector<ChunkSource> chunks;
  std::pair<std::uint64_t, std::uint64_t> shell_keys{};  // the shells' keys: first and past the last
  // The shells, in this order: those no longer wanted dropped, the new ones made, ranges set, all placed.
  std::vector<std::uint64_t> shells_dropped;
  std::vector<ShellSource> shells_made;
  std::vector<ShellRanges> shells_ranged;
  std::vector<ShellPlace> shells_placed;
  std::vector<std::uint64_t> alive;  // the prepare step's scratch: this frame's chunk keys, sorted
};

}  // namespace ov_render::walls

namespace ov_render::far {

// The grid of a far tile's vertices: columns × rows, the spacing in metres. Plain grids (no own indices) by
// their level (128 cells a side for fine and coarse tiles, 64 for fine far ones); a mesh with its own indices
// holds a grid of c × r vertices followed by 2c + 2r edge vertices, found from the count and the sizes. None
// when no such grid fits. The pass gives the horizon a tile's grid heights; the presenter reads its blocks.
struct TileGrid {
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
  float spacing = 0;
};
std::optional<TileGrid> tile_grid(std::uint64_t vertex_count, bool own_indices, std::uint32_t level, float size_x,
                                  float size_z);

// One tile the far presenter draws this frame. The mesh is borrowed for the step and read only the first
// time its key is drawn (or after its record was dropped); later frames only re-place the record.
struct TileSource {
  std::uint64_t key = 0;
  std::uint32_t level = 0;            // 0 fine, 1 fine far, 2 coarse, 3 beyond
  std::array<float, 3> place{};       // render space: corner x, base y, corner z
  std::span<const std::byte> vertices;     // `kVertexBytes` a vertex
  std::span<const std::uint32_t> indices;  // the tile's own list; empty: its level's shared one
  float size_x = 0.0f, size_z = 0.0f;      // metres
  float lowest = 0.0f, highest = 0.0f;     // vertex heights relative to the base
};

// What the far presenter hands the far pass each frame, in plain data: the marks of the two masks and their
// places, the tiles drawn and the keys of every mesh still built. The record is the renderer's and lives on
// between frames for its storage; the presenter fills it whole every frame and the pass takes it in its
// prepare step (`frame/ground_hand_over.hpp`, `prepare_far`) before anything draws.
struct HandOver {
  // The near-chunk mask's marked texels (row-major below 32 × 32, any order, repeats allowed) and its place
  // (corner x, corner z, 64, 32).
  std::vector<std::uint16_t> near_marks;
  std::array<float, 4> near_place{};
  // False: the world backs no far scenery this frame, and only the near mask is written.
  bool meshes = false;
  // With a grid of fine tiles: the tile mask's marked texels (below 64 × 64) and its place.
  bool tile_grid = false;
  std::vector<std::uint16_t> tile_marks;
  std::array<float, 4> tiles_place{};
  // The tiles drawn, in the presenter's order; records of built meshes not drawn are kept, hidden.
  std::vector<TileSource> drawn;
  // Every mesh built (ascending keys): a record of any other key is dropped.
  std::vector<std::uint64_t> built;
};

}  // namespace ov_render::far
