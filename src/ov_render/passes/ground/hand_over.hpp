// This file defines what the ground's presenters hand the renderer and are handed of it, one small record
// per pass group they feed, so that none of them sees the rest of the renderer:
//
//   terrain::HandOver  the terrain pass (its chunk table and the ground pictures)
//   cliffs::HandOver   the cliff faces, the cliff paint and the stone maps
//   cover::HandOver    the cover pass (wind, kinds, chunks)
//   walls::HandOver    the walls' chunk map, their draw lists and kit, and the interiors shown this frame
//   far::HandOver      the far tiles' pass (masks, tiles)
//
// The terrain's, the cliffs' and the cover's are data: the presenter fills plain records (chunk meshes as
// bytes, places, pictures as their levels' bytes with their size) and hands them in through the record's
// calls, which the renderer made; the pass group makes its buffers and groups and updates its own state in
// the call, before any pass of the frame reads it, and what the presenter must know at once comes back the
// same call (a chunk table's stamp, each chunk's outcome). The walls' and the far tiles' still hold the
// device and queue their uploads go through, by reference. A hand-over lives for the one step it is made
// for, and the renderer outlives it. The renderer makes them (`frame/ground_hand_over.hpp`) only once the
// world passes are installed.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/frame_input.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/passes/ground/cover_data.hpp"
#include "ov_render/passes/ground/far.hpp"
#include "ov_render/passes/ground/walls.hpp"
#include "ov_render/passes/ground/walls_draw.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::terrain {

// The terrain's chunk table as a call left it: which table (another one after the world passes were made
// again), its version (raised on every change, by whoever made it) and how many chunks it holds.
struct ChunkTable {
  const void* table = nullptr;
  std::uint64_t version = 0;
  std::size_t chunks = 0;
};

// What became of a chunk handed to `place_chunks`.
enum class ChunkHeld : std::uint8_t {
  Kept,     // the table holds the chunk's mesh of this version, now at its place
  Wanted,   // a record of this version is to be made: hand the mesh in by `upload_chunks`
  Dropped,  // a mesh the table cannot draw: its record, if any, is gone
};

// A chunk of this frame whose record may have changed: its key, mesh version and place (relative to the
// render origin), and whether its mesh is one a record takes (65 × 65 vertices). `held` is the call's answer.
struct ChunkPlace {
  std::uint64_t key = 0;
  std::uint32_t mesh_version = 0;
  Vec3 place{};
  bool drawable = false;
  ChunkHeld held = ChunkHeld::Kept;
};

// A chunk's whole mesh, borrowed for the call: 169,000 vertex bytes, an optional own index list (empty: the
// shared one), its heights (`TerrainChunk`), and the solids' 24-byte vertices (empty: none).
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

// The ground pictures handed in at once, each as its levels' bytes with its size; an absent one keeps what
// the pass holds. The cobble's colour and relief go together.
struct GroundPictureSet {
  std::optional<PictureLevels> cobble_colour{}, cobble_relief{};
  std::optional<PictureLevels> snow{};
  std::optional<std::array<PictureLevels, 14>> layers{};
};

// The terrain step's and the ground pictures' share. Every chunk call answers with the table as it left it.
struct HandOver {
  ChunkTable table;  // as the hand-over was made
  // Each listed chunk whose record has its mesh version is moved to its place (one 16-byte write when it
  // moved) and `Kept`; else the table's revisions are raised and it is `Dropped` when not drawable, else
  // `Wanted`.
  std::function<ChunkTable(std::span<ChunkPlace> chunks)> place_chunks{};
  // Makes each chunk's record (buffers, group, solids) in place of an older one.
  std::function<ChunkTable(std::span<const ChunkUpload> chunks)> upload_chunks{};
  // Drops every record whose key `alive` refuses (the revisions raised once when any went).
  std::function<ChunkTable(const std::function<bool(std::uint64_t key)>& alive)> keep_chunks{};
  // Writes the ground buffer's 16 bytes (the paving's seeds).
  std::function<void(const std::array<std::uint32_t, 4>& seeds)> write_seeds{};
  // Puts the given pictures in place of the stand-ins, in the order cobble, snow, layers.
  std::function<void(const GroundPictureSet& pictures)> set_pictures{};
};

}  // namespace ov_render::terrain

namespace ov_render::cliffs {

// One cliff mesh of this frame, borrowed for the call: its key, the presenter's mesh version, its place
// (relative to the render origin), its 20-byte vertices and box (relative to the place), whether it casts sun
// shadows and its pass (0 on equal depth after the prepass, 1 with depth writes).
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

// The cliffs step's share: the faces of the frame by `set_faces`, and the two pictures the faces read.
// The paint and the stone maps are also read by passes outside this group (the terrain, the far tiles, the
// cave solids), so they go in through the renderer's own calls, held here.
struct HandOver {
  // Every face the frame has, each key once: a held mesh of the same version is only moved (its place written
  // when it changed), any other made anew (an empty one holds no record); every held face not listed goes.
  std::function<void(std::span<const FaceRecord> faces)> set_faces{};
  // Replaces the "cliff paint" group with one of the picture (all its levels), wherever it is read.
  std::function<void(const PictureLevels& paint)> set_paint{};
  // Makes the "stone maps" group of the picture and hands it to every pass that samples the stone maps.
  std::function<void(const PictureLevels& stones)> set_stone_maps{};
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

// The cover step's share: the treaders as the renderer's last frame left them (which the wind blocks carry),
// and the call that writes the wind, loads the kinds and updates the chunks, in that order.
struct HandOver {
  std::array<Vec4, 8> treaders{}, treaders_before{};
  std::function<void(const CoverRecord& record)> hand_in{};
};

}  // namespace ov_render::cover

namespace ov_render::walls {

// The walls steps' share: the chunk map by `set_chunk` and `place_chunk` (the near chunks' walls and the far
// tiles' shells), the kit by `set_kit`, and the shown part ids by `set_shown` from the interiors the
// interiors presenter left in the world record this frame (ascending ids).
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  WallsState& chunks;
  WallsPass& draws;
  const std::vector<std::uint32_t>& interiors;
};

}  // namespace ov_render::walls

namespace ov_render::far {

// The far step's share: the masks and tiles of the far pass, written through the queue.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  FarPass& pass;
};

}  // namespace ov_render::far
