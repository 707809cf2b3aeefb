// This file defines the frame sync's first step, "sync terrain": every streamed chunk's ground mesh into the
// renderer's terrain table, one record per chunk entity. A chunk is uploaded when it has no record or its
// mesh version changed, only re-placed (a 16-byte write of its place) when the render origin moved, and its
// record dropped once the chunk is gone, the one pattern of the chunk mirrors, here through the step's record
// (`ov_render::terrain::HandOver`, the presenter's own), which the table's side answers and takes in:
//
//   `sync_terrain` walks the chunks through the held query and lists the places of those the last step's
//   entries do not match; the table answers them (`ov_render::place_chunks`); `sync_terrain_meshes` reads the
//   answers, lists the meshes of those the table wants and, when the table may then hold more records than
//   this frame's chunks, takes `AliveKeys` out, fills the set, lists its keys for the table to keep (each
//   counter raised once for the pass) and puts the set back; the table's prepare (`ov_render::prepare_terrain`)
//   takes the meshes and the keep, and leaves the table in the record for the next step to start from.
//
// `game::sync_terrain_step` (`game/sync_ground.hpp`) runs the four in that order. `block_floor` is the coarse
// floor table the renderer keeps per chunk. Main thread only.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_world/ground_mesh.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ov_app::game {

// Vertices of a chunk mesh the renderer takes; a mesh of another count has no record.
inline constexpr std::size_t kChunkVertices = 65 * 65;

// The floor walk over a chunk's 65 × 65 heights.
struct BlockFloor {
  // 8 × 8 blocks of 8 × 8 cells, rows by block row (z) then column (x): the lowest of the block's 9 × 9
  // heights (its border rows shared with the neighbours, NaN skipped), or −inf when any of its cells is
  // not drawn.
  std::array<float, 64> blocks{};
  float low = 0.0f;   // lowest height of the grid (NaN skipped; +inf when there is none)
  float high = 0.0f;  // highest (−inf when there is none)
};

// Walks `vertices` (exactly `kChunkVertices`; fewer or more is a broken invariant). With `indices`, only the
// cells named by the first index of each whole group of six are drawn; without, every cell is. A cell
// number of 4096 or more stops the program.
BlockFloor block_floor(std::span<const ov_world::ground::GroundVertex> vertices,
                       std::optional<std::span<const std::uint16_t>> indices);

// The step's first part on a frame whose world passes are ready, from the table as it stands
// (`ov_render::terrain_table`): the record, kept in the play world, with the places of this frame's chunks whose
// record may have changed. Needs the play world's render origin.
ov_render::terrain::HandOver& sync_terrain(ov_ecs::World& play_world, const ov_render::terrain::ChunkTable& table);

// The second part, once the table answered the places (`ov_render::place_chunks`): the record its first part
// gave, with the meshes wanted and the keys to keep. Another record, or none made, stops the program.
void sync_terrain_meshes(ov_ecs::World& play_world, ov_render::terrain::HandOver& hand);

}  // namespace ov_app::game
