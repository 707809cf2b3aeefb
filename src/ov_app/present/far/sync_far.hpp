// This file defines the frame sync's "sync far" step: the far terrain of `ov_app::far::FarMeshes` into the
// far pass's record (`ov_render::far::HandOver`), which the pass prepares itself. Every frame it marks the
// texels of the two masks that keep the far ground from drawing under nearer ground (the near chunks around
// the focus, and under the coarse blocks the tiles drawn at the tile levels), lists the tiles drawn with
// their places and meshes, and the keys of the meshes still built; the pass makes one far tile record the
// first time a built mesh is drawn, re-places records when the render origin moves, drops the records whose
// mesh is gone, and marks which records are this frame's.
//
// `grid_shape` and `block_minima` are the lowest heights per block of about 32 m that the horizon reads of
// each record. Main thread only.
#pragma once

#include "ov_app/present/far/mesh.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/face/models.hpp"
#include "ov_world/play_state.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app::far {

// The grid of a far mesh's vertices (`ov_render::far::tile_grid` of its count, indices, level and sizes):
// columns × rows, the spacing in metres.
using FarGridShape = ov_render::far::TileGrid;
std::optional<FarGridShape> grid_shape(const FarMesh& mesh, FarLevel level);

// The lowest grid height in each block of about 32 m (rows of blocks along z, +inf where a block has no
// height), with the blocks across and down and their edge in metres; empty when the shape is not found.
struct BlockMinima {
  std::vector<float> heights;
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
  float size = 0;
};
BlockMinima block_minima(const FarMesh& mesh, FarLevel level);

// Bytes of the near-chunk mask (32 × 32 chunks from (ci, cj)) for the chunks given.
struct NearWindow {
  std::int32_t ci = -16;
  std::int32_t cj = -16;
};
// The window of the chunks around the focus: floor(x / 64) − 16, saturating, NaN as 0; (−16, −16) without.
NearWindow near_window(const std::optional<ov_world::WorldPos>& focus);

// The step's work on a frame whose world passes are ready (its hand-over exists only then): fills `far_record`
// whole. Needs the play world's render origin; a world without `FarMeshes` (one that backs no far scenery)
// gets the near mask alone. The record borrows the meshes until the pass has prepared it, this frame.
void sync_far(ov_ecs::World& play_world, ov_render::far::HandOver& far_record);

}  // namespace ov_app::far

namespace ov_app::far_trees {

// The far trees' half of the step: the newest plan's groups of `ov_app::far_trees::FarTrees` handed as edits of
// the model record's groups, far groups (`far_tree_group_key`, the tile's corner as the offset), the groups of tiles no
// longer planned removed. Without the record (none is made yet) or without a new plan nothing changes.
void sync_far_trees(ov_ecs::World& play_world, ov_render::models::GroupEdits* groups);

}  // namespace ov_app::far_trees
