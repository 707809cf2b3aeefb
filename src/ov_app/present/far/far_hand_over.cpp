/*
 * Hands the far scenery made on the world's side over to the renderer's GPU state. sync_far first
 * writes two masks, the chunks loaded near the focus and the fine tiles drawn, then matches the
 * pass's tile records against the built meshes: new ones are uploaded, moved ones get a new place,
 * and those no longer built are erased. The pass keeps what was last written, so a frame without
 * changes uploads little and leaves its version alone. grid_shape recovers a mesh's grid from its
 * vertex list, for the height samples stored with a tile and for block_minima. sync_far_trees
 * swaps the far tree instance groups whenever a new plan is pending.
 */
#include "ov_app/present/far/far_hand_over.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/far/far.hpp"
#include "ov_app/present/far/trees.hpp"
#include "ov_app/present/ground/terrain.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/passes/ground/far.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <array>
#include <bit>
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

// In chunks of 64 m. near_window puts its corner 16 chunks before the focus, half of this, so the
// two numbers must change together.
constexpr std::uint32_t kNearSide = 32;
constexpr std::uint32_t kTileSide = 64;

// Cells a side of a mesh that comes without an index list: one less than the samples a side in
// level_shape, so 129 samples give 128. Beyond has no fixed size and yields 0, which grid_shape
// then turns down as a grid of one column.
std::uint64_t plain_cells(FarLevel level) {
  switch (level) {
    case FarLevel::Fine: return 128;
    case FarLevel::FineFar: return 64;
    case FarLevel::Coarse: return 128;
    case FarLevel::Beyond: return 0;
  }
  return 0;
}

// Subtracts in 64 bits and stores as f32: world metres to render space.
float relative(double world, double origin) { return static_cast<float>(world - origin); }

// Both sides are already rounded to f32, so a shift of the origin too small to change the rounded
// place costs no write.
bool same_place(const ov_render::far::FarTile& tile, const std::array<float, 3>& place) {
  // Exact comparison; a NaN differs from everything, so it is written again.
  return tile.origin_x == place[0] && tile.base_y == place[1] && tile.origin_z == place[2];
}

// Replaces the whole 16-byte uniform, so the coarse flag has to be passed again on a mere move,
// with the value the tile was made with.
void write_place(const ov_render::far::HandOver& hand, const ov_render::far::FarTile& tile, float coarse) {
  const std::array<float, 4> bytes{tile.origin_x, tile.base_y, tile.origin_z, coarse};
  ov_render::timing::write_buffer(hand.queue, tile.place, 0, std::as_bytes(std::span(bytes)));
}

// The most marks that are sorted as they come; more go through a bit a texel.
constexpr std::size_t kSortedMarks = 32;

// A mask of `Side` × `Side` texels, 255 at `marks` (row-major indices below Side², in any order, repeats
// allowed) and 0 elsewhere, written only when its marks differ from those last written into it (`written`,
// ascending). `marks` is left ascending without repeats; the mask itself is made only for a write.
template <std::uint32_t Side>
void write_mask(const ov_gpu::Queue& queue, const ov_gpu::Texture& texture,
                std::optional<std::vector<std::uint16_t>>& written, std::vector<std::uint16_t>& marks) {
  // The first condition keeps the largest index, Side² − 1, within 16 bits; the second makes the
  // bits below fill whole 64-bit words.
  static_assert(Side * Side <= 65536 && Side * Side % 64 == 0);
  if (marks.size() <= kSortedMarks) {
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  } else {
    // Every frame of play marks each loaded chunk: set as bits and read back in order, they come out ascending
    // in one pass over the words, where sorting some hundreds of them cost a few microseconds a frame.
    std::array<std::uint64_t, Side * Side / 64> bits{};
    // Mark 70 sets bit 6 of word 1 and is read back as 1 × 64 + 6. A repeated mark sets the same
    // bit again and so vanishes.
    for (const std::uint16_t k : marks) bits[k / 64] |= std::uint64_t{1} << (k % 64);
    marks.clear();
    for (std::size_t w = 0; w < bits.size(); ++w) {
      // word & (word − 1) clears the lowest set bit, so the loop runs once a mark and not once a
      // texel.
      for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
        marks.push_back(static_cast<std::uint16_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(word))));
      }
    }
  }
  // Comparing the lists works because both are ascending without repeats. With nothing written yet
  // the test fails even for an empty list, so the texture gets its zeros once.
  if (written && *written == marks) return;
  std::array<std::uint8_t, Side * Side> mask{};
  for (const std::uint16_t k : marks) mask[k] = 255;
  ov_render::timing::write_texture(queue, {texture}, std::as_bytes(std::span(mask)), {0, Side, Side}, {Side, Side, 1});
  if (!written) written.emplace();
  written->assign(marks.begin(), marks.end());
}

// Makes the GPU record of a mesh: the vertices, a 16-byte place uniform with its bind group, and
// an index buffer if the mesh brings indices. Vertex positions are relative to the tile's corner,
// so a later move needs a new place but no new vertices.
ov_render::far::FarTile make_tile(const ov_render::far::HandOver& hand, const ov_render::far::FarPass& pass,
                                  const FarMesh& mesh, FarLevel level, const std::array<float, 3>& place) {
  const float coarse = level == FarLevel::Coarse ? 1.0f : 0.0f;
  ov_render::far::FarTile t;
  t.level = static_cast<std::uint32_t>(level);
  t.origin_x = place[0];
  t.base_y = place[1];
  t.origin_z = place[2];
  t.size_x = mesh.size_x;
  t.size_z = mesh.size_z;
  t.lowest = mesh.min_height;
  t.highest = mesh.max_height;
  const std::span<const std::byte> vertices = std::as_bytes(std::span(mesh.vertices));
  t.vertices = hand.device.create_buffer(
      {"far tile", vertices.size(), ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst, false});
  ov_render::timing::write_buffer(hand.queue, t.vertices, 0, vertices);
  t.place = hand.device.create_buffer(
      {"far tile place", 16, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst, false});
  write_place(hand, t, coarse);
  t.group = hand.device.create_bind_group({"far tile", pass.tile_layout, {{.binding = 0, .buffer = t.place}}});
  if (!mesh.indices.empty()) {
    const std::span<const std::byte> indices = std::as_bytes(std::span(mesh.indices));
    t.indices = hand.device.create_buffer(
        {"far grid indices", indices.size(), ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst, false});
    ov_render::timing::write_buffer(hand.queue, t.indices, 0, indices);
    t.index_count = static_cast<std::uint32_t>(mesh.indices.size());
  }
  // The horizon reads the grid's heights.
  if (const std::optional<FarGridShape> shape = grid_shape(mesh, level)) {
    t.heights.count_x = static_cast<std::uint32_t>(shape->columns);
    t.heights.count_z = static_cast<std::uint32_t>(shape->rows);
    t.heights.spacing = shape->spacing;
    t.heights.origin_x = place[0];
    t.heights.origin_z = place[2];
    t.heights.base_y = place[1];
    // The grid's vertices come first in the mesh, row by row, with the skirts after them; the
    // first columns × rows heights are therefore the bare grid.
    t.heights.samples.reserve(shape->columns * shape->rows);
    for (std::uint64_t k = 0; k < shape->columns * shape->rows; ++k) t.heights.samples.push_back(mesh.vertices[k].position[1]);
  }
  return t;
}

}  // namespace

// Finds columns, rows and spacing of the grid at the head of a mesh. Without indices they follow
// from the level: a Fine tile 1024 m wide has 129 columns 8 m apart. With indices the vertex count
// is v = c·r + 2(c + r), grid plus four skirts, so r = (v − 2c) / (c + 2) is tried for rising c: v
// = 45 gives c = 5, r = 35 / 7 = 5. Returns nothing where no shape fits.
std::optional<FarGridShape> grid_shape(const FarMesh& mesh, FarLevel level) {
  const std::uint64_t v = mesh.vertices.size();
  FarGridShape shape;
  if (mesh.indices.empty()) {
    const std::uint64_t cells = plain_cells(level);
    shape.columns = shape.rows = cells + 1;
    shape.spacing = mesh.size_x / static_cast<float>(cells == 0 ? 1 : cells);
  } else {
    if (v < 3) return std::nullopt;
    bool found = false;
    // The bound 2c ≤ v keeps the unsigned v − 2c below from wrapping.
    for (std::uint64_t c = 2; c < v && 2 * c <= v; ++c) {
      if ((v - 2 * c) % (c + 2) != 0) continue;
      const std::uint64_t r = (v - 2 * c) / (c + 2);
      if (r <= 1) continue;
      // Several shapes can share a vertex count, so the spacing must also agree along both axes,
      // compared as cross products. A 4 × 4 map 10 m apart has 32 vertices, which 2 × 7 fits too;
      // that gives |30 × 1 − 6 × 30| = 150 and is passed over.
      if (std::abs(mesh.size_z * static_cast<float>(c - 1) - static_cast<float>(r - 1) * mesh.size_x) >= 1.0f) continue;
      shape.columns = c;
      shape.rows = r;
      shape.spacing = mesh.size_x / static_cast<float>(c - 1);
      found = true;
      break;
    }
    if (!found) return std::nullopt;
  }
  // Callers index the vertices by columns × rows without another check, so the product must not
  // exceed the count. The negated comparison turns down a NaN spacing as well as zero.
  if (shape.columns * shape.rows > v || !(shape.spacing > 0) || shape.columns <= 1 || shape.rows <= 1) return std::nullopt;
  return shape;
}

// Lowest height in each block of the grid, for blocks at least 32 m wide. A mesh without a
// recognisable grid gives the default result.
BlockMinima block_minima(const FarMesh& mesh, FarLevel level) {
  const std::optional<FarGridShape> shape = grid_shape(mesh, level);
  BlockMinima out;
  if (!shape) return out;
  // Cells a block, rounded up and at least one: 32 / 8 = 4 at 8 m spacing, 1 at 1000 m.
  const std::uint64_t b = std::max<std::uint64_t>(1, ov_base::saturating_cast<std::uint64_t>(std::ceil(32.0f / shape->spacing)));
  // Divides the cells by b rounding up, so a last block may cover fewer cells while `size` still
  // tells the full width.
  out.columns = (shape->columns - 1 + b - 1) / b;
  out.rows = (shape->rows - 1 + b - 1) / b;
  out.size = shape->spacing * static_cast<float>(b);
  // A block whose samples are all NaN stays at infinity.
  out.heights.assign(out.columns * out.rows, std::numeric_limits<float>::infinity());
  for (std::uint64_t bz = 0; bz < out.rows; ++bz) {
    for (std::uint64_t bx = 0; bx < out.columns; ++bx) {
      float& low = out.heights[bz * out.columns + bx];
      // The upper bounds are inclusive: neighbouring blocks share their border samples, so a
      // minimum also covers the surface up to the block's far edge. The last block stops at the
      // grid's last sample.
      for (std::uint64_t r = bz * b; r <= std::min((bz + 1) * b, shape->rows - 1); ++r) {
        for (std::uint64_t c = bx * b; c <= std::min((bx + 1) * b, shape->columns - 1); ++c) {
          const float y = mesh.vertices[r * shape->columns + c].position[1];
          if (!std::isnan(y)) low = std::min(low, y);
        }
      }
    }
  }
  return out;
}

// The corner chunk of the near mask's window: a focus in chunk 20 gives 4, so chunks 4 to 35 are
// covered. No focus gives the default window.
NearWindow near_window(const std::optional<ov_world::WorldPos>& focus) {
  if (!focus) return {};
  const ov_world::ChunkCoord c = ov_world::ChunkCoord::containing(focus->x, focus->z);
  // The floors saturate at the i32 limits; the window's corner then saturates too.
  const auto shift = [](std::int32_t v) {
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{v} - 16, std::numeric_limits<std::int32_t>::min()));
  };
  return {shift(c.i), shift(c.j)};
}

// Brings the pass up to date with the world for one frame. The near mask comes before the look-up
// of FarMeshes, so it is kept current even in a world without far meshes. `marks` is one list
// shared by both masks and has to be cleared before each use.
void sync_far(ov_ecs::World& play_world, const ov_render::far::HandOver& hand) {
  const std::array<double, 3> origin = game::resource_render_origin(play_world).origin;
  const NearWindow window = near_window(sync_scratch::focus_position(play_world));
  ov_render::far::FarPass& pass = hand.pass;

  ov_render::far::FarPass::MaskWrites& written = pass.written;
  std::vector<std::uint16_t>& marks = written.marks;
  marks.clear();
  // Nothing in the walk reaches the world's resources: the held state is used where it lies.
  sync_scratch::held_state<const ov_world::streaming::Chunk&, const terrain::TerrainMesh&>(play_world)
      .query(play_world)
      .each([&](const ov_world::streaming::Chunk& chunk, const terrain::TerrainMesh&) {
        // Taken in 64 bits, as the difference of two 32-bit coordinates can overflow; chunks
        // outside the window get no mark.
        const std::int64_t di = std::int64_t{chunk.coord.i} - window.ci, dj = std::int64_t{chunk.coord.j} - window.cj;
        if (di >= 0 && di < kNearSide && dj >= 0 && dj < kNearSide) {
          marks.push_back(static_cast<std::uint16_t>(dj * kNearSide + di));
        }
      });
  write_mask<kNearSide>(hand.queue, pass.near_chunks, written.near_chunks, marks);
  const std::array<float, 4> near_place{relative(64.0 * window.ci, origin[0]), relative(64.0 * window.cj, origin[2]),
                                        64.0f, static_cast<float>(kNearSide)};
  // mask_place holds both masks' places: the near one at byte 0, the tiles' at byte 16. Each is
  // the corner in render space, a texel's width in metres and the texels a side.
  ov_render::timing::write_buffer_if_changed(hand.queue, pass.mask_place, 0, written.near_place, near_place);

  const far::FarMeshes* meshes = play_world.get_resource<far::FarMeshes>();
  if (meshes == nullptr) return;
  // Until a grid is known the fine mask and its place stay as last written.
  if (meshes->grid) {
    const ov_world::far::FarGrid& grid = *meshes->grid;
    marks.clear();
    for (const auto& [a, b] : meshes->drawn_tiles) {
      // The margin shifts rim tiles with negative indices into the mask: with a margin of 1, tile
      // (−1, 0) becomes texel (0, 1), index 64.
      const std::int64_t x = std::int64_t{a} + grid.margin, z = std::int64_t{b} + grid.margin;
      if (x >= 0 && x < kTileSide && z >= 0 && z < kTileSide) marks.push_back(static_cast<std::uint16_t>(z * kTileSide + x));
    }
    write_mask<kTileSide>(hand.queue, pass.fine_tiles, written.fine_tiles, marks);
    // The corner in wrapping 32-bit arithmetic, as the tile files place it.
    const auto corner = [&](std::int32_t g) {
      // An origin of 1024 with a margin of 1 gives corner 0, which matches the shift of the marks
      // above.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(g) - 1024u * static_cast<std::uint32_t>(grid.margin));
    };
    const std::array<float, 4> tiles_place{relative(corner(grid.origin_x), origin[0]),
                                           relative(corner(grid.origin_z), origin[2]), 1024.0f,
                                           static_cast<float>(kTileSide)};
    ov_render::timing::write_buffer_if_changed(hand.queue, pass.mask_place, 16, written.tiles_place, tiles_place);
  }

  bool changed = false;
  std::vector<std::uint64_t>& drawn = written.drawn;
  drawn.clear();
  for (const far::FarKey key : meshes->drawn) {
    const auto found = meshes->built.find(key);
    // A drawn key must have a built mesh; a list that breaks this rule stops the program.
    if (found == meshes->built.end()) ov_base::fatal("no entry found for key");
    drawn.push_back(key);
    const far::BuiltMesh& built = found->second;
    const std::array<float, 3> place{relative(built.x, origin[0]), relative(0.0, origin[1]), relative(built.z, origin[2])};
    const FarLevel level = far::key_level(key);
    const auto record = pass.tiles.find(key);
    if (record != pass.tiles.end()) {
      if (same_place(record->second, place)) continue;
      record->second.origin_x = place[0];
      record->second.base_y = place[1];
      record->second.origin_z = place[2];
      // The height samples carry a place of their own, which must move with the tile's or the two
      // would disagree.
      record->second.heights.origin_x = place[0];
      record->second.heights.origin_z = place[2];
      record->second.heights.base_y = place[1];
      write_place(hand, record->second, level == FarLevel::Coarse ? 1.0f : 0.0f);
      changed = true;
      continue;
    }
    pass.tiles.emplace(key, make_tile(hand, pass, *built.mesh, level, place));
    changed = true;
  }
  // Runs after the walk over the drawn keys and tests against the built meshes, so a tile that is
  // merely hidden keeps its buffers and can return without an upload.
  if (std::erase_if(pass.tiles, [&](const auto& e) { return !meshes->built.contains(e.first); }) > 0) changed = true;
  // The drawn set: records of built meshes not drawn this frame are kept, hidden.
  std::sort(drawn.begin(), drawn.end());
  for (auto& [key, tile] : pass.tiles) {
    const bool now = std::binary_search(drawn.begin(), drawn.end(), key);
    if (tile.drawn != now) changed = true;
    tile.drawn = now;
  }
  // One step at most a call, however many tiles changed. Mask writes do not count.
  if (changed) pass.version += 1;
}

}  // namespace ov_app::far

namespace ov_app::far_trees {

// Applies a pending plan of far trees once. Without a model state it returns before touching the
// plan, which then waits for a later call.
void sync_far_trees(ov_ecs::World& play_world, ov_render::models::ModelState* models) {
  auto* trees = play_world.get_resource_mut<far_trees::FarTrees>();
  if (trees == nullptr || models == nullptr || !trees->pending) return;
  std::vector<far_trees::FarTreeGroup> groups = std::move(*trees->pending);
  // Moving the list out leaves the optional holding an empty one. Without the reset the next call
  // would take that for a plan without trees and remove each group held.
  trees->pending.reset();
  ov_render::models::ModelState& state = *models;
  std::set<std::uint64_t> now;
  for (const far_trees::FarTreeGroup& group : groups) {
    const std::uint64_t key = far_trees::far_tree_group_key(group.i, group.j);
    now.insert(key);
    ov_render::models::set_instance_group(state.groups, state.table, key,
                                          {group.corner[0], group.corner[1], group.corner[2]}, group.instances,
                                          ov_render::models::kFarGroup);
  }
  // Groups of the last plan that the new one lacks are removed: held {A, B} and new {B, C} drop A.
  // An empty plan drops them all.
  for (const std::uint64_t key : trees->held) {
    if (!now.contains(key)) ov_render::models::remove_instance_group(state.groups, key);
  }
  trees->held = std::move(now);
}

}  // namespace ov_app::far_trees
