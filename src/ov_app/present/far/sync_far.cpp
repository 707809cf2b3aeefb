/*
 * Copies the far terrain's state from the play world into the record the renderer is handed, and
 * turns pending far tree groups into model edits. `sync_far` rebuilds its lists on each call: near
 * chunks and far tiles become cell numbers in square grids, and drawn meshes become entries placed
 * relative to the render origin. `sync_far_trees` instead works by difference, against the group
 * keys it kept from the last list. `grid_shape` and `block_minima` are helpers that read the
 * layout and low points of one built mesh.
 */
#include "ov_app/present/far/sync_far.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/far/far.hpp"
#include "ov_app/present/far/trees.hpp"
#include "ov_app/present/ground/terrain.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace ov_app::far {
namespace {

using far::FarLevel;
using far::FarMesh;

// Both grids are numbered row by row in 16 bits. The largest numbers are 32 × 32 − 1 = 1,023 and
// 64 × 64 − 1 = 4,095, so the casts below lose nothing.
constexpr std::uint32_t kNearSide = 32;
constexpr std::uint32_t kTileSide = 64;

// Subtracts in 64 bits and stores as f32: world metres to render space.
float relative(double world, double origin) { return static_cast<float>(world - origin); }

}  // namespace

// The renderer works out the grid from the vertex count, the size and whether the mesh has its own
// triangles, so its idea of the layout and this one cannot drift apart.
std::optional<FarGridShape> grid_shape(const FarMesh& mesh, FarLevel level) {
  return ov_render::far::tile_grid(mesh.vertices.size(), !mesh.indices.empty(), static_cast<std::uint32_t>(level),
                                   mesh.size_x, mesh.size_z);
}

BlockMinima block_minima(const FarMesh& mesh, FarLevel level) {
  const std::optional<FarGridShape> shape = grid_shape(mesh, level);
  BlockMinima out;
  if (!shape) return out;
  // A block is the fewest whole cells that span at least 32 m. Spacing 8 gives 4 cells, spacing 3
  // gives 11 cells or 33 m, and spacing 100 gives a single cell.
  const std::uint64_t b = std::max<std::uint64_t>(1, ov_base::saturating_cast<std::uint64_t>(std::ceil(32.0f / shape->spacing)));
  // Rounds up over cells, one fewer than the samples: 129 samples in blocks of 4 cells make 32
  // blocks, and in blocks of 11 cells 12, the last one partial.
  out.columns = (shape->columns - 1 + b - 1) / b;
  out.rows = (shape->rows - 1 + b - 1) / b;
  out.size = shape->spacing * static_cast<float>(b);
  out.heights.assign(out.columns * out.rows, std::numeric_limits<float>::infinity());
  for (std::uint64_t bz = 0; bz < out.rows; ++bz) {
    for (std::uint64_t bx = 0; bx < out.columns; ++bx) {
      float& low = out.heights[bz * out.columns + bx];
      // The far edge is included, so neighbouring blocks share their border samples: with 4 cells,
      // block 0 reads rows 0 to 4 and block 1 rows 4 to 8. Without it, a low point on a border
      // would be missing from one of the blocks it bounds.
      for (std::uint64_t r = bz * b; r <= std::min((bz + 1) * b, shape->rows - 1); ++r) {
        for (std::uint64_t c = bx * b; c <= std::min((bx + 1) * b, shape->columns - 1); ++c) {
          const float y = mesh.vertices[r * shape->columns + c].position[1];
          // A block with nothing but NaN heights keeps positive infinity. Skirt vertices come
          // after the grid and are not read.
          if (!std::isnan(y)) low = std::min(low, y);
        }
      }
    }
  }
  return out;
}

NearWindow near_window(const std::optional<ov_world::WorldPos>& focus) {
  if (!focus) return {};
  const ov_world::ChunkCoord c = ov_world::ChunkCoord::containing(focus->x, focus->z);
  // The floors saturate at the i32 limits; the window's corner then saturates too.
  const auto shift = [](std::int32_t v) {
    // The window starts 16 chunks before the focus, so chunk 5 gives −11 and the window covers −11
    // to 20. Subtracting in 64 bits avoids overflow near the lower limit.
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{v} - 16, std::numeric_limits<std::int32_t>::min()));
  };
  return {shift(c.i), shift(c.j)};
}

void sync_far(ov_ecs::World& play_world, ov_render::far::HandOver& far_record) {
  const std::array<double, 3> origin = game::resource_render_origin(play_world).origin;
  const NearWindow window = near_window(sync_scratch::focus_position(play_world));

  std::vector<std::uint16_t>& marks = far_record.near_marks;
  marks.clear();
  // Nothing in the walk reaches the world's resources: the held state is used where it lies.
  sync_scratch::held_state<const ov_world::streaming::Chunk&, const terrain::TerrainMesh&>(play_world)
      .query(play_world)
      .each([&](const ov_world::streaming::Chunk& chunk, const terrain::TerrainMesh&) {
        // The differences are taken in 64 bits because a chunk and the window's corner may lie at
        // opposite ends of the 32-bit range.
        const std::int64_t di = std::int64_t{chunk.coord.i} - window.ci, dj = std::int64_t{chunk.coord.j} - window.cj;
        if (di >= 0 && di < kNearSide && dj >= 0 && dj < kNearSide) {
          marks.push_back(static_cast<std::uint16_t>(dj * kNearSide + di));
        }
      });
  far_record.near_place = {relative(64.0 * window.ci, origin[0]), relative(64.0 * window.cj, origin[2]), 64.0f,
                           static_cast<float>(kNearSide)};
  // The tile and mesh lists are emptied before the early return below, so a world without far
  // meshes does not keep the previous call's entries.
  far_record.tile_grid = false;
  far_record.tile_marks.clear();
  far_record.drawn.clear();
  far_record.built.clear();

  const far::FarMeshes* meshes = play_world.get_resource<far::FarMeshes>();
  far_record.meshes = meshes != nullptr;
  if (meshes == nullptr) return;
  if (meshes->grid) {
    const ov_world::far::FarGrid& grid = *meshes->grid;
    far_record.tile_grid = true;
    for (const auto& [a, b] : meshes->drawn_tiles) {
      // The margin moves tile numbers so that tile −margin lands in column 0. Tiles outside the 64
      // × 64 grid get no mark.
      const std::int64_t x = std::int64_t{a} + grid.margin, z = std::int64_t{b} + grid.margin;
      if (x >= 0 && x < kTileSide && z >= 0 && z < kTileSide) {
        far_record.tile_marks.push_back(static_cast<std::uint16_t>(z * kTileSide + x));
      }
    }
    // The corner in wrapping 32-bit arithmetic, as the tile files place it.
    const auto corner = [&](std::int32_t g) {
      // Unsigned arithmetic wraps where signed overflow would be undefined. With origin 0 and a
      // margin of 2, the corner is −2,048 m.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(g) - 1024u * static_cast<std::uint32_t>(grid.margin));
    };
    far_record.tiles_place = {relative(corner(grid.origin_x), origin[0]), relative(corner(grid.origin_z), origin[2]),
                              1024.0f, static_cast<float>(kTileSide)};
  }

  for (const far::FarKey key : meshes->drawn) {
    const auto found = meshes->built.find(key);
    // A drawn key must have a built mesh; a missing one stops the program rather than leaving a
    // hole.
    if (found == meshes->built.end()) ov_base::fatal("no entry found for key");
    const far::BuiltMesh& built = found->second;
    const FarMesh& mesh = *built.mesh;
    // Mesh heights are absolute, so the place's y is just the render origin's height negated. The
    // vertices are passed as a view of the built mesh's own storage, which must stay alive and
    // unchanged while the record is in use.
    far_record.drawn.push_back({.key = key,
                                .level = static_cast<std::uint32_t>(far::key_level(key)),
                                .place = {relative(built.x, origin[0]), relative(0.0, origin[1]),
                                          relative(built.z, origin[2])},
                                .vertices = std::as_bytes(std::span(mesh.vertices)),
                                .indices = mesh.indices,
                                .size_x = mesh.size_x,
                                .size_z = mesh.size_z,
                                .lowest = mesh.min_height,
                                .highest = mesh.max_height});
  }
  for (const auto& entry : meshes->built) far_record.built.push_back(entry.first);
  // Sorting gives the keys an order that does not depend on how the container walks its entries.
  std::sort(far_record.built.begin(), far_record.built.end());
}

}  // namespace ov_app::far

namespace ov_app::far_trees {

void sync_far_trees(ov_ecs::World& play_world, ov_render::models::GroupEdits* edits) {
  auto* trees = play_world.get_resource_mut<far_trees::FarTrees>();
  // Without edits to write to, the pending list is left in place, so a later call can still apply
  // it.
  if (trees == nullptr || edits == nullptr || !trees->pending) return;
  std::vector<far_trees::FarTreeGroup> groups = std::move(*trees->pending);
  // Moving from the optional's value leaves the optional engaged, so it has to be reset or the
  // next call would take an emptied list and remove every group.
  trees->pending.reset();
  std::set<std::uint64_t> now;
  for (far_trees::FarTreeGroup& group : groups) {
    const std::uint64_t key = far_trees::far_tree_group_key(group.i, group.j);
    now.insert(key);
    ov_render::models::queue_set(*edits, key, {group.corner[0], group.corner[1], group.corner[2]},
                                 std::move(group.instances), ov_render::models::kFarGroup);
  }
  // With groups A and B held and a new list of B and C, B and C are set and A is removed. An empty
  // list removes all held groups, while no pending list changes nothing.
  for (const std::uint64_t key : trees->held) {
    if (!now.contains(key)) ov_render::models::queue_remove(*edits, key);
  }
  trees->held = std::move(now);
}

}  // namespace ov_app::far_trees
