/*
 * Drives the far scenery steps with made-up meshes, chunks and plans, and checks what arrives on
 * the GPU or in the model record. The `SyncFar` fixture runs `sync_far` and then `prepare_far` on
 * one kept record, so each test edits the world, steps, and reads back mask texels, mask places,
 * tile records, the change counter or the number of queue writes. Those tests build on earlier
 * steps: a second step without an edit is how they show that nothing is written twice. The block
 * and window tests call their functions directly, and the tree test applies the handed edits to a
 * model state of its own.
 */
#include "ov_app/present/far/sync_far.hpp"

#include "ov_app/present/far/far.hpp"
#include "ov_app/present/far/trees.hpp"
#include "ov_app/present/ground/terrain.hpp"
#include "ov_app/testing/sync_suite.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/passes/ground/far.hpp"
#include "ov_render/testing/model_fixture.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace ov_app::far {
namespace {

using far::FarKey;
using far::FarLevel;
using far::FarMesh;
using far::KeyClass;

// A plain grid mesh of a level, its height rising with the column; or a beyond-style grid of c × r with its
// 2c + 2r edge vertices and an index list.
FarMesh plain_mesh(FarLevel level, float size) {
  // The height is column + row, so the least height of a block is that of its corner nearest
  // vertex 0, and can be worked out by hand. The ten vertices after the n × n grid stand for extra
  // ones that are no part of it: code that counted them as samples would fail the 129 × 129 check
  // further down.
  const std::uint32_t n = far::level_shape(level).samples;
  FarMesh m;
  m.vertices.resize(std::size_t{n} * n + 10);
  for (std::uint32_t r = 0; r < n; ++r) {
    for (std::uint32_t c = 0; c < n; ++c) m.vertices[r * n + c].position[1] = static_cast<float>(c + r);
  }
  m.size_x = m.size_z = size;
  m.min_height = 0;
  m.max_height = static_cast<float>(2 * n);
  return m;
}

// Each height is the vertex's own index, so a block's minimum names the vertex it came from. The
// index list is one token triangle: it only has to be non-empty, which marks the mesh as one whose
// grid must be found from its vertex count and sizes. Spacing times cells gives the sizes, so c
// and r must be at least 2 for a size above zero.
FarMesh own_grid_mesh(std::uint32_t c, std::uint32_t r, float spacing) {
  FarMesh m;
  m.vertices.resize(std::size_t{c} * r + 2 * c + 2 * r);
  for (std::size_t k = 0; k < m.vertices.size(); ++k) m.vertices[k].position[1] = static_cast<float>(k);
  m.indices = {0, 1, 2};
  m.size_x = spacing * static_cast<float>(c - 1);
  m.size_z = spacing * static_cast<float>(r - 1);
  return m;
}

TEST(FarBlockMinima, BlocksOfAbout32Metres) {
  // 129 samples a side over 1024 m lie 8 m apart, so a 32 m block is 4 cells wide and 32 blocks
  // fit across.
  const BlockMinima fine = block_minima(plain_mesh(FarLevel::Fine, 1024), FarLevel::Fine);
  EXPECT_EQ(fine.columns, 32u);
  EXPECT_EQ(fine.rows, 32u);
  EXPECT_EQ(fine.size, 32.0f);
  // Block (1, 2) spans columns 4 … 8 and rows 8 … 12: its least is column 4 + row 8.
  EXPECT_EQ(fine.heights[2 * 32 + 1], 12.0f);
  // The same 129 samples over 4096 m lie 32 m apart: one cell is one block, 128 fit across, and
  // the last starts at column 127 and row 127, hence 254.
  const BlockMinima coarse = block_minima(plain_mesh(FarLevel::Coarse, 4096), FarLevel::Coarse);
  EXPECT_EQ(coarse.columns, 128u);
  EXPECT_EQ(coarse.rows, 128u);
  EXPECT_EQ(coarse.heights[127 * 128 + 127], 254.0f);

  // 21 vertices with an index list: a 3 × 3 grid and its 12 edge vertices.
  const std::optional<FarGridShape> shape = grid_shape(own_grid_mesh(3, 3, 100), FarLevel::Beyond);
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(shape->columns, 3u);
  EXPECT_EQ(shape->rows, 3u);
  EXPECT_EQ(shape->spacing, 100.0f);
  const BlockMinima beyond = block_minima(own_grid_mesh(4, 3, 16), FarLevel::Beyond);
  // 16 m spacing: blocks of 2 cells, 2 across and 1 down; block (1, 0) spans columns 2 … 3 and rows 0 … 2.
  EXPECT_EQ(beyond.columns, 2u);
  EXPECT_EQ(beyond.rows, 1u);
  EXPECT_EQ(beyond.size, 32.0f);
  // Row 0, column 2 is vertex 2, the lowest index in the block. The last block across is only one
  // cell wide, as 4 columns make 3 cells.
  EXPECT_EQ(beyond.heights[1], 2.0f);

  // The count c·r + 2c + 2r equals (c + 2)(r + 2) − 4. For 21 vertices the product is 25, so 3 × 3
  // is the only grid, and it would need 100 m steps along x but 250 m along z.
  FarMesh odd = own_grid_mesh(3, 3, 100);
  odd.size_z = 500;  // no c fits the sizes
  EXPECT_TRUE(block_minima(odd, FarLevel::Beyond).heights.empty());
  // Even a 1 × 1 grid takes 1 + 4 = 5 vertices, so two vertices can't be a grid whatever the sizes
  // are.
  FarMesh two;
  two.vertices.resize(2);
  two.indices = {0, 1, 0};
  EXPECT_FALSE(grid_shape(two, FarLevel::Beyond).has_value());
}

// −1 / 64 floors to −1, giving −17, where truncation would give −16; z = 64 is the first metre of
// chunk 1, giving −15. With z = −1e30 the chunk is already at the lowest integer, and taking 16
// away must stay there and not wrap round to a large positive value.
TEST(FarNearWindow, FloorsTheFocusChunk) {
  EXPECT_EQ(near_window(std::nullopt).ci, -16);
  EXPECT_EQ(near_window(ov_world::WorldPos{.x = -1, .z = 64}).ci, -17);
  EXPECT_EQ(near_window(ov_world::WorldPos{.x = -1, .z = 64}).cj, -15);
  EXPECT_EQ(near_window(ov_world::WorldPos{.x = std::nan(""), .z = -1e30}).ci, -16);
  EXPECT_EQ(near_window(ov_world::WorldPos{.x = 0, .z = -1e30}).cj, std::numeric_limits<std::int32_t>::min());
}

// A play world with far meshes over an offscreen renderer with its world passes installed.
class SyncFar : public testing::SyncSuite {
 protected:
  // The tests compare the tile count and the change counter with absolute numbers, so both start
  // from nothing here.
  void SetUp() override {
    SyncSuite::SetUp();
    pass().tiles.clear();
    pass().version = 0;
    world_.insert_resource(far::FarMeshes{});
  }
  ov_render::far::FarPass& pass() { return renderer_->world.passes().far; }
  far::FarMeshes& meshes() { return world_.resource_mut<far::FarMeshes>(); }
  // The chunk carries an empty terrain mesh: having the component is enough to be marked, whatever
  // it holds. The entity is returned so that a test can despawn it.
  ov_ecs::Entity near_chunk(std::int32_t i, std::int32_t j) {
    ov_world::streaming::Chunk c;
    c.coord = {i, j};
    return world_.spawn(std::move(c), terrain::TerrainMesh{});
  }
  // Keeps the rule that a drawn key has its mesh in `built`; a key in `drawn` alone stops the
  // process (see the death test). x and z are the tile's corner in world metres, before the render
  // origin is taken off. With `draw` false the mesh is built but not listed.
  void build(FarKey key, FarMesh mesh, std::int32_t x, std::int32_t z, bool draw = true) {
    meshes().built.insert_or_assign(key, far::BuiltMesh{std::make_shared<const FarMesh>(std::move(mesh)), x, z});
    if (draw) meshes().drawn.push_back(key);
  }
  // Both halves run inside the count, in this order, because the record borrows the meshes until
  // the pass has prepared it. The returned writes are therefore those of one whole frame.
  ov_render::timing::FrameCounts step() {
    return counted([&] {
      sync_far(world_, record_);
      ov_render::prepare_far(*renderer_, record_);
    });
  }
  // Eight floats, four for each mask: the corner's x and z relative to the render origin, a
  // texel's edge in metres, and the texels per side. The near mask comes first (64 m, 32), then
  // the tile mask (1024 m, 64).
  std::array<float, 8> mask_place() {
    const std::vector<std::byte> bytes = ov_render::testing::read_buffer(*renderer_, pass().mask_place, 32);
    std::array<float, 8> out{};
    std::memcpy(out.data(), bytes.data(), 32);
    return out;
  }
  ov_render::far::HandOver record_;  // the presenter's, kept between frames as the frame sync keeps it
};

TEST_F(SyncFar, WritesTheMasksOfNearChunksAndDrawnTiles) {
  world_.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{.x = -1, .z = 100});
  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {128, 0, -64};
  // The window runs from chunk (−17, −15): (−17, −15) is its first texel, (14, 16) its last, (15, 0) outside.
  near_chunk(-17, -15);
  near_chunk(14, 16);
  near_chunk(15, 0);
  near_chunk(-18, 0);
  // The margin of 1 shifts every tile by one texel, so tile (−1, 5) lands on column 0, row 6. It
  // also moves the mask's corner one tile back from the grid's: (1024, 2048) becomes (0, 1024).
  meshes().grid = ov_world::far::FarGrid{1024, 2048, 6, 6, 1};
  meshes().drawn_tiles = {{0, 0}, {-1, 5}, {62, 0}, {63, 0}, {-2, 0}};
  step();
  const std::vector<std::byte> near = ov_render::testing::read_level(*renderer_, pass().near_chunks);
  ASSERT_EQ(near.size(), 1024u);
  std::size_t marked = 0;
  for (const std::byte b : near) marked += b == std::byte{255} ? 1 : 0;
  EXPECT_EQ(marked, 2u);
  EXPECT_EQ(near[0], std::byte{255});
  EXPECT_EQ(near[31 * 32 + 31], std::byte{255});
  const std::vector<std::byte> tiles = ov_render::testing::read_level(*renderer_, pass().fine_tiles);
  ASSERT_EQ(tiles.size(), 4096u);
  marked = 0;
  for (const std::byte b : tiles) marked += b == std::byte{255} ? 1 : 0;
  EXPECT_EQ(marked, 3u);  // (0, 0), (−1, 5) and (62, 0); 63 + 1 and −2 + 1 fall outside
  EXPECT_EQ(tiles[1 * 64 + 1], std::byte{255});
  EXPECT_EQ(tiles[6 * 64 + 0], std::byte{255});
  EXPECT_EQ(tiles[1 * 64 + 63], std::byte{255});
  // The places are world corners less the origin (128, 0, −64): the near corner is −1088 − 128 =
  // −1216 and −960 + 64 = −896, the tile corner −128 and 1088.
  EXPECT_EQ(mask_place(), (std::array<float, 8>{-17 * 64 - 128.0f, -15 * 64 + 64.0f, 64, 32,
                                                 0 - 128.0f, 1024 + 64.0f, 1024, 64}));

  // Without a grid only the near half is written.
  meshes().grid.reset();
  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {0, 0, 0};
  step();
  // The near corner follows the new origin, while the tile half still holds the values of the step
  // before, worked out with the old origin.
  EXPECT_EQ(mask_place(), (std::array<float, 8>{-17 * 64, -15 * 64, 64, 32, 0 - 128.0f, 1024 + 64.0f, 1024, 64}));
}

// The masks and their places stay on the GPU between frames: a frame that changes none of them writes
// nothing, and a changed one writes only what changed.
TEST_F(SyncFar, AFrameWritesOnlyTheMasksAndPlacesThatChanged) {
  world_.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{.x = 10, .z = 10});
  meshes().grid = ov_world::far::FarGrid{0, 0, 6, 6, 1};
  meshes().drawn_tiles = {{0, 0}};
  const ov_ecs::Entity first = near_chunk(0, 0);
  step();
  EXPECT_EQ(step().queue_writes, 0u);
  struct Case {
    const char* change;
    std::function<void()> make;
    std::uint32_t writes;
  };
  // The cases run in order on one world and each starts from what the last one left, so they can't
  // be reordered or run alone. The focus stays put, so the window does too and only the named
  // change can cause a write. Moving the grid's corner leaves the texels alone, as they are
  // counted in tiles from that corner.
  for (const Case& c : {Case{"a near chunk", [&] { near_chunk(1, 0); }, 1},
                        Case{"a drawn tile", [&] { meshes().drawn_tiles.push_back({1, 1}); }, 1},
                        Case{"the origin: both places", [&] {
                               world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {64, 0, 0};
                             }, 2},
                        Case{"the grid's corner: its place", [&] { meshes().grid->origin_x = 1024; }, 1},
                        Case{"the same tiles listed in another order, one twice: nothing",
                             [&] { meshes().drawn_tiles = {{1, 1}, {0, 0}, {1, 1}}; }, 0},
                        Case{"a tile no longer drawn", [&] { meshes().drawn_tiles = {{1, 1}}; }, 1},
                        Case{"a near chunk gone", [&] { static_cast<void>(world_.despawn(first)); }, 1},
                        Case{"chunk (0, 0) back as a new entity", [&] { near_chunk(0, 0); }, 1}}) {
    SCOPED_TRACE(c.change);
    c.make();
    EXPECT_EQ(step().queue_writes, c.writes);
    // The repeat shows that the change was remembered as well as written; otherwise it would go
    // out again every frame.
    EXPECT_EQ(step().queue_writes, 0u);
  }
  const std::vector<std::byte> near = ov_render::testing::read_level(*renderer_, pass().near_chunks);
  ASSERT_EQ(near.size(), 1024u);
  EXPECT_EQ(near[16 * 32 + 16], std::byte{255});  // chunk (0, 0) in the window from (−16, −16)
  EXPECT_EQ(near[16 * 32 + 17], std::byte{255});
  EXPECT_EQ(std::count(near.begin(), near.end(), std::byte{255}), 2);
  const std::vector<std::byte> tiles = ov_render::testing::read_level(*renderer_, pass().fine_tiles);
  ASSERT_EQ(tiles.size(), 4096u);
  EXPECT_EQ(tiles[2 * 64 + 2], std::byte{255}) << "tile (1, 1) past the margin of 1";
  EXPECT_EQ(tiles[1 * 64 + 1], std::byte{0}) << "tile (0, 0) is no longer drawn";
  EXPECT_EQ(std::count(tiles.begin(), tiles.end(), std::byte{255}), 1);
}

// A frame of play marks some hundreds of chunks: many marks, in the order the walk finds them and with
// repeats, make the mask of exactly their texels, and the same marks in another order write nothing.
TEST_F(SyncFar, ManyMarksInAnyOrderMakeTheMaskOfTheirTexels) {
  world_.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{.x = 10, .z = 10});
  meshes().grid = ov_world::far::FarGrid{0, 0, 6, 6, 1};
  // 6 × 8 chunks from (−16, −16), the window's corner, spawned last row first; 45 tiles from the margin's
  // corner, the last first and one listed twice.
  for (std::int32_t j = 5; j >= 0; --j) {
    // The columns come out at texels 0, 3 … 21 and the rows at 0, 5 … 25, which is what the check
    // below tests with remainders.
    for (std::int32_t i = 0; i < 8; ++i) near_chunk(i * 3 - 16, j * 5 - 16);
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> tiles;
  // With the margin of 1 added, the columns are texels 0, 7 … 56 and the rows 0, 13 … 52.
  for (std::int32_t k = 44; k >= 0; --k) tiles.emplace_back(k % 9 * 7 - 1, k / 9 * 13 - 1);
  // Entry 10 is k = 34, tile (48, 38), now listed twice.
  tiles.push_back(tiles[10]);
  meshes().drawn_tiles = tiles;
  step();
  const std::vector<std::byte> near = ov_render::testing::read_level(*renderer_, pass().near_chunks);
  ASSERT_EQ(near.size(), 1024u);
  for (std::size_t t = 0; t < near.size(); ++t) {
    const bool chunk = t % 32 % 3 == 0 && t % 32 < 24 && t / 32 % 5 == 0 && t / 32 < 30;
    EXPECT_EQ(near[t], chunk ? std::byte{255} : std::byte{0}) << "near texel " << t;
  }
  const std::vector<std::byte> drawn = ov_render::testing::read_level(*renderer_, pass().fine_tiles);
  ASSERT_EQ(drawn.size(), 4096u);
  for (std::size_t t = 0; t < drawn.size(); ++t) {
    const bool tile = t % 64 % 7 == 0 && t % 64 < 63 && t / 64 % 13 == 0 && t / 64 < 65;
    EXPECT_EQ(drawn[t], tile ? std::byte{255} : std::byte{0}) << "tile texel " << t;
  }
  std::reverse(tiles.begin(), tiles.end());
  meshes().drawn_tiles = tiles;
  EXPECT_EQ(step().queue_writes, 0u) << "the same tiles in another order";
  // After the reversal the repeated tile is entry 0 and entry i is k = i − 1, so entry 5 is k = 4,
  // tile (27, −1). It is listed once, so its texel really goes dark; removing one of the two
  // copies of (48, 38) would change nothing.
  tiles.erase(tiles.begin() + 5);
  meshes().drawn_tiles = tiles;
  EXPECT_EQ(step().queue_writes, 1u) << "a tile less";
}

TEST_F(SyncFar, ChangeCounterRisesOnlyOnChanges) {
  const FarKey tile = far::far_key(KeyClass::Fine, 0, 0), block = far::far_key(KeyClass::Coarse, 0, 0);
  const FarKey beyond = far::far_key(KeyClass::Beyond, 0, 0);
  build(tile, plain_mesh(FarLevel::Fine, 1024), 1024, 1024);
  build(block, plain_mesh(FarLevel::Coarse, 4096), 0, 0);
  build(beyond, own_grid_mesh(4, 3, 1000), -3000, -2000);
  step();
  ASSERT_EQ(pass().tiles.size(), 3u);
  // Three records made in one frame raise the counter by one: it counts frames with a change, not
  // records.
  EXPECT_EQ(pass().version, 1u);
  const ov_render::far::FarTile& b = pass().tiles.at(beyond);
  EXPECT_TRUE(b.indices.valid());
  EXPECT_EQ(b.index_count, 3u);
  EXPECT_EQ(b.heights.count_x, 4u);
  EXPECT_FALSE(pass().tiles.at(tile).indices.valid());
  // Only the 129 × 129 grid is kept as heights, without the ten vertices after it.
  EXPECT_EQ(pass().tiles.at(tile).heights.samples.size(), 129u * 129u);
  EXPECT_EQ(pass().tiles.at(block).origin_x, 0.0f);
  // A frame whose tile grid changed: its mask and its place are written again (the near mask and its place
  // are as they were), no counter.
  meshes().grid = ov_world::far::FarGrid{};
  const ov_render::timing::FrameCounts steady = step();
  EXPECT_EQ(pass().version, 1u);
  EXPECT_EQ(steady.queue_writes, 2u);

  // The origin moves: both masks' places and each record re-placed once (the masks' texels are unchanged),
  // the counter raised once.
  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {64, 0, 0};
  const ov_render::timing::FrameCounts moved = step();
  EXPECT_EQ(pass().version, 2u);
  // Two mask places and one place for each of the three records. The tile's corner at 1024 m less
  // the origin's 64 gives the 960 below.
  EXPECT_EQ(moved.queue_writes, 2u + 3u);
  EXPECT_EQ(pass().tiles.at(tile).origin_x, 960.0f);
  step();
  EXPECT_EQ(pass().version, 2u);

  // Built but not drawn: kept and hidden; then gone from built: dropped.
  meshes().drawn = {tile, block};
  step();
  EXPECT_EQ(pass().version, 3u);
  EXPECT_FALSE(pass().tiles.at(beyond).drawn);
  meshes().built.erase(beyond);
  step();
  EXPECT_EQ(pass().version, 4u);
  EXPECT_FALSE(pass().tiles.contains(beyond));
  meshes().built.clear();
  meshes().drawn.clear();
  step();
  EXPECT_TRUE(pass().tiles.empty());
  EXPECT_EQ(pass().version, 5u);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

TEST(SyncFarDeathTest, DrawnKeyWithoutItsMeshStops) {
  // In the threadsafe style the test program is started again for the child, which runs this test
  // afresh up to the statement. The renderer and the world are made inside the statement, so the
  // parent never makes them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto renderer = ov_render::testing::offscreen_renderer(16, 16);
        ov_render::shots::ensure_world(*renderer);
        ov_ecs::World world;
        world.insert_resource(ov_world::origin::RenderOrigin{});
        far::FarMeshes meshes;
        meshes.drawn = {far::far_key(KeyClass::Coarse, 0, 0)};
        world.insert_resource(std::move(meshes));
        ov_render::far::HandOver record;
        sync_far(world, record);
      },
      "no entry found for key");
}

TEST(SyncFarTrees, ANewPlanReplacesTheHeldGroupsAsFarGroups) {
  ov_ecs::World world;
  const auto group = [](std::int32_t i, std::int32_t j, std::size_t count) {
    far_trees::FarTreeGroup g{i, j, {1024.0f * static_cast<float>(i), -5.0f, 1024.0f * static_cast<float>(j)}, {}};
    g.instances.resize(count);
    return g;
  };
  far_trees::FarTrees trees;
  trees.pending = std::vector{group(0, 0, 2), group(-1, 2, 1)};
  world.insert_resource(std::move(trees));
  // One reference serves the whole test, so the checks read what the sync left in the world and
  // not a copy.
  const auto& held = world.resource<far_trees::FarTrees>();

  // A null record must leave the plan pending: taking it here would lose the trees until another
  // plan came.
  far_trees::sync_far_trees(world, nullptr);
  EXPECT_TRUE(held.pending.has_value()) << "kept until the model record is made";

  ov_render::testing::HandedGroups handed;
  const ov_render::models::ModelState& state = handed.state;
  // The sync only writes edits; the groups change when they are applied, so the state may be
  // checked only after both.
  const auto sync = [&] {
    far_trees::sync_far_trees(world, handed.handed());
    handed.apply();
  };
  sync();
  EXPECT_FALSE(held.pending.has_value());
  ASSERT_EQ(state.groups.map.size(), 2u);
  const ov_render::models::InstanceGroup& west = state.groups.map.at(far_trees::far_tree_group_key(-1, 2));
  EXPECT_EQ(west.flags, ov_render::models::kFarGroup);
  EXPECT_EQ(west.offset, (ov_render::Vec3{-1024.0f, -5.0f, 2048.0f}));
  EXPECT_EQ(state.groups.map.at(far_trees::far_tree_group_key(0, 0)).instances.size(), 2u);
  EXPECT_EQ(held.held.size(), 2u);

  const std::uint64_t changes = state.groups.changes;
  sync();
  EXPECT_EQ(state.groups.changes, changes) << "no new plan, nothing written";

  // A plan is the whole set, not an addition: (0, 0) is replaced with three instances, and (−1,
  // 2), held from the last plan but absent from this one, is removed.
  world.resource_mut<far_trees::FarTrees>().pending = std::vector{group(0, 0, 3)};
  sync();
  ASSERT_EQ(state.groups.map.size(), 1u) << "the tile no longer planned is removed";
  EXPECT_EQ(state.groups.map.begin()->second.instances.size(), 3u);
  EXPECT_EQ(held.held, (std::set<std::uint64_t>{far_trees::far_tree_group_key(0, 0)}));
}

}  // namespace
}  // namespace ov_app::far
