// This file defines what the ground's presenters hand the renderer and are handed of it, one small record
// per pass group they feed, so that none of them sees the rest of the renderer:
//
//   terrain::HandOver         the terrain step's record: the chunks' places, meshes and the keys alive
//   terrain::PicturesHandOver the ground pictures and the paving's seeds
//   cliffs::HandOver          the cliff faces, the cliff paint and the stone maps
//   cover::HandOver           what the cover step reads of the cover pass (the treaders), beside its record
//                             `cover::CoverRecord` (wind, kinds, chunks)
//   walls::KitHandOver        the building kit, as plain data the renderer's kit prepares itself, on every frame
//   walls::HandOver           the walls' near chunks and far shells, as plain data the walls prepare themselves
//   far::HandOver             the far tiles' masks and tiles, as plain data the far pass prepares itself
//
// Each is plain data: the presenter fills records (chunk meshes as bytes, places, pictures as their
// levels' bytes with their size, the far tiles' masks and the walls' chunks and shells) and the pass
// group makes its buffers and groups and updates its own state in its prepare step
// (`face/ground.hpp`), which the frame sync runs right after the presenter, before any pass of the
// frame reads them. Every record is the presenters' own: the terrain's, the cliffs' and the cover's kept in the
// play world between frames for their storage, the walls' and the far tiles' by the frame sync for theirs, the
// ground pictures' and the kit's made anew each frame; what a presenter must know at once comes back into its
// record the same step: the terrain's table answers the places first, and the presenter's second part reads
// each chunk's outcome before it hands the meshes wanted. The world passes must be installed for all but the
// kit's: the kit is the renderer's from its construction, and goes over before the world passes too. The
// records are made of the areas' plain data (`cover_data.hpp`, `far_grid.hpp`, `kit_surfaces.hpp`,
// `walls_mesh.hpp`), so this header brings in none of the GPU side.
#pragma once

#include "ov_render/face/ground/cover_data.hpp"
#include "ov_render/face/ground/far_grid.hpp"
#include "ov_render/face/ground/kit_surfaces.hpp"
#include "ov_render/face/ground/walls_mesh.hpp"
#include "ov_render/face/renderer/picture_levels.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_render::terrain {

// The terrain's chunk table as a step left it: which table (its making's number, a small handle that no other
// making of the table in the process shares, so another one after the world passes were made again; 0 none), its
// version (raised on every change, by whoever made it) and how many chunks it holds.
struct ChunkTable {
  std::uint64_t table = 0;
  std::uint64_t version = 0;
  std::size_t chunks = 0;
};

// What became of a chunk whose place the terrain step handed (`HandOver::places`).
enum class ChunkHeld : std::uint8_t {
  Kept,     // the table holds the chunk's mesh of this version, now at its place
  Wanted,   // a record of this version is to be made: hand the mesh in (`HandOver::uploads`)
  Dropped,  // a mesh the table cannot draw: its record, if any, is gone
};

// A chunk of this frame whose record may have changed: its key, mesh version and place (relative to the
// render origin), and whether its mesh is one a record takes (65 × 65 vertices). `held` is the table's answer.
struct ChunkPlace {
  std::uint64_t key = 0;
  std::uint32_t mesh_version = 0;
  Vec3 place{};
  bool drawable = false;
  ChunkHeld held = ChunkHeld::Kept;
};

// A chunk's whole mesh, borrowed until the prepare step: 169,000 vertex bytes, an optional own index list
// (empty: the shared one), its heights (`TerrainChunk`), and the solids' 24-byte vertices (empty: none).
struct ChunkUpload {
  std::uint64_t key = 0;
  std::uint32_t mesh_version = 0;
  Vec3 place{};
  std::span<const std::uint8_t> vertices{};
  std::span<const std::uint16_t> indices{};
  float height_min = 0.0f, height_max = 0.0f;
  std::array<float, 64> block_heights{};
  std::span<const std::uint8_t> solids{};
  std::uint32_t solids_count = 0;
};

// The terrain step's record, the presenter's own, in the order the table takes it (`face/ground.hpp`):
//
//   places   the table's answer (`place_chunks`): each listed chunk whose record has its mesh version is moved
//            to its place (one 16-byte write when it moved) and `Kept`; else the table's revisions are raised
//            and it is `Dropped` when not drawable, else `Wanted`. The presenter reads the answers, then
//            empties the list.
//   uploads  made in the prepare step (`prepare_terrain`), each in place of an older record, then emptied
//   keep     then, when set, every record whose key `alive` lacks goes (the revisions raised once when any
//            went); `alive` emptied and `keep` cleared
//
// After each of the two, `table` is the table as it left it.
struct HandOver {
  ChunkTable table;
  std::vector<ChunkPlace> places;
  std::vector<ChunkUpload> uploads;
  bool keep = false;
  std::vector<std::uint64_t> alive;  // ascending, each key once
};

// The ground pictures handed in at once, each as its levels' bytes with its size; an absent one keeps what
// the pass holds. The cobble's colour and relief go together.
struct GroundPictureSet {
  std::optional<PictureLevels> cobble_colour{}, cobble_relief{};
  std::optional<PictureLevels> snow{};
  std::optional<std::array<PictureLevels, 14>> layers{};
};

// The ground textures step's record for one frame, which the prepare step (`prepare_ground_pictures`) writes:
// the ground buffer's 16 bytes (the paving's seeds), then the pictures in place of the stand-ins, in the order
// cobble, snow, layers; then it empties the record.
struct PicturesHandOver {
  std::optional<std::array<std::uint32_t, 4>> seeds{};  // none: nothing to write
  std::optional<GroundPictureSet> pictures{};           // none: nothing handed this frame
};

}  // namespace ov_render::terrain

namespace ov_render::cliffs {

// One cliff mesh of this frame, its vertices borrowed until the prepare step: its key, the presenter's mesh
// version, its place (relative to the render origin), its 20-byte vertices and box (relative to the place),
// whether it casts sun shadows and its pass (0 on equal depth after the prepass, 1 with depth writes).
struct FaceRecord {
  std::uint64_t key = 0;
  std::uint32_t version = 0;
  Vec3 place{};
  std::span<const std::byte> vertices{};
  std::uint32_t vertex_count = 0;
  Vec3 box_min{}, box_max{};
  std::uint8_t shadow = 0;
  std::uint8_t pass = 0;
};

// The cliffs step's record, the presenter's own, which the prepare step (`prepare_cliffs`) takes in this order:
//
//   faces       when `faces_handed`, every face the frame has, each key once: a held mesh of the same version
//               is only moved (its place written when it changed), any other made anew (an empty one holds no
//               record); every held face not listed goes. `faces_handed` is then cleared (the list's storage
//               is the presenter's, emptied by it).
//   paint       replaces the "cliff paint" group with one of the picture (all its levels), wherever it is read
//   stone_maps  makes the "stone maps" group of the picture and hands it to every pass that samples the stone
//               maps (the terrain, the far tiles, the cave solids read them too)
//
// The two pictures are emptied once taken.
struct HandOver {
  bool faces_handed = false;
  std::vector<FaceRecord> faces;
  std::optional<PictureLevels> paint{};
  std::optional<PictureLevels> stone_maps{};
};

}  // namespace ov_render::cliffs

namespace ov_render::cover {

// A kind to load: its slot, its block, whether it thins with the wild density, its mesh (the variants'
// 48-byte vertices one after another and optional 32-bit indices into one variant) and its colour picture.
struct KindRecord {
  std::uint16_t kind = 0;
  Kind block{};
  bool wild = false;
  std::vector<Vert> vertices{};
  std::uint32_t vertices_per_variant = 0;
  std::vector<std::uint32_t> indices{};
  PictureLevels picture{};
};

// What a chunk of this frame asks of the cover pass.
enum class ChunkChange : std::uint8_t {
  Place,  // its held record, if any, moves to `place` (written only when it moved)
  Set,    // its record is made from `instances` and `runs` (none of them: removed)
  Hold,   // nothing: it is only alive
};

// One chunk of the frame.
struct ChunkRecord {
  std::uint64_t key = 0;
  ChunkChange change = ChunkChange::Hold;
  Vec3 place{};
  std::vector<Inst> instances{};
  std::vector<Run> runs{};
  float lowest = 0.0f, highest = 0.0f;
};

// The cover step's record of one frame, storage kept between frames by the presenter.
struct CoverRecord {
  Wind now{}, before{};                // the wind blocks, both written
  std::vector<std::uint16_t> released{};  // kinds whose slots are emptied, before the loads
  std::vector<KindRecord> kinds{};        // kinds loaded, in order
  std::vector<ChunkRecord> chunks{};      // every chunk of the frame, in order
  bool whole = false;                   // `chunks` lists every chunk alive: the held ones not listed go
};

// What the cover step reads of the cover pass: the treaders as the renderer's last frame left them (which the
// wind blocks carry). Its record (`CoverRecord`) is its own; the prepare step (`prepare_cover`) writes the
// wind, loads the kinds and updates the chunks, in that order.
struct HandOver {
  std::array<Vec4, 8> treaders{}, treaders_before{};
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

// What the walls presenter hands the renderer's building kit, in plain data: the kit when its stage rose. The
// record is the presenter's, made anew each frame; the kit's prepare step (`face/ground.hpp`,
// `prepare_kit`) makes the kit's objects of it, the same frame.
struct KitHandOver {
  std::optional<KitSurfaces> kit;  // none: the kit stays
};

// What the walls presenters hand the walls each frame, in plain data: the near chunks, and the far tiles'
// shells in the same chunk map (their keys one run, `shell_keys`). The record is the presenters' and lives on
// between frames for its storage (in the frame sync's state); the walls presenter fills the chunks whole every
// frame, the far buildings presenter the shells, and the walls take it in their prepare step
// (`face/ground.hpp`, `prepare_walls`), with the interiors shown this frame.
struct HandOver {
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

  // Whether `key` is a far shell's: in the run `shell_keys`.
  bool is_shell(std::uint64_t key) const { return key >= shell_keys.first && key < shell_keys.second; }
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
// places, the tiles drawn and the keys of every mesh still built. The record is the presenter's and lives on
// between frames for its storage (in the frame sync's state); the presenter fills it whole every frame and the
// pass takes it in its prepare step (`face/ground.hpp`, `prepare_far`) before anything draws.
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
