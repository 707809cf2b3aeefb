// This file defines the frame sync's first step, "sync terrain": every streamed chunk's ground mesh into the
// renderer's terrain table, one record per chunk entity. A chunk is uploaded when it has no record or its
// mesh version changed, only re-placed (a 16-byte write of its place) when the render origin moved, and its
// record dropped once the chunk is gone, the one pattern of the chunk mirrors, here through the hand-over's
// calls (the table's own side does the writes):
//
//   walk the chunks through the held query, hand the places of those the last step's entries do not match to
//   `place_chunks`, the meshes of those it wants to `upload_chunks`; when the table then holds more records
//   than this frame's chunks, take `AliveKeys` out, fill the set, `keep_chunks` (each counter raised once for
//   the pass), put the set back.
//
// `block_floor` is the coarse floor table the renderer keeps per chunk. Main thread only.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/passes/ground/hand_over.hpp"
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

// The step's work on a frame whose world passes are ready: its hand-over exists only then (asked for before,
// it stops the program with "a pass of the world's read before it was made (Renderer::world_ready)"). Needs
// the play world's render origin.
void sync_terrain(ov_ecs::World& play_world, const ov_render::terrain::HandOver& terrain_hand);

}  // namespace ov_app::game
