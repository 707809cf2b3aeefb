/*
 * Drives `sync_walls` over an offscreen renderer and compares what the renderer holds after a
 * frame with the meshes put on chunk entities. The fixture spawns the chunks, `step` runs one sync
 * and hands back that frame's GPU write counts, and the tests read the renderer's chunk table and
 * change counter beside them. Running a further step with nothing altered is how they show that
 * finished work isn't repeated.
 */
#include "ov_app/game/sync_walls.hpp"
#include "ov_app/testing/sync_suite.hpp"

#include "ov_render/terrain_shots.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/timing.hpp"
#include "ov_render/walls_draw.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ov_app::game {
namespace {

using ov_render::walls::WallsVertex;

std::vector<WallsVertex> triangles_at(std::size_t n, float x) {
  WallsVertex v;
  // All corners share one position, so a batch's bounds shrink to the point (x, 2, 1) and can be
  // read off directly.
  v.position = {x, 2.0f, 1.0f};
  return std::vector<WallsVertex>(3 * n, v);
}

// A house: two wall triangles, one of glass, a door of one triangle (part 9), and a flat-shaded one.
std::shared_ptr<const walls::WallMeshes> house(float x = 4.0f) {
  auto out = std::make_shared<walls::WallMeshes>();
  out->walls = triangles_at(2, x);
  out->surface21_walls = triangles_at(1, x + 1.0f);
  out->parts = triangles_at(1, x + 2.0f);
  // This range counts from the start of `parts`; once handed over it reads 9 to 12, behind six
  // wall and three glass vertices.
  out->part_ranges = {{9, 0, 3}};
  out->chunk_walls = triangles_at(1, x + 3.0f);
  return out;
}

// A play world of chunk entities over one offscreen renderer with its world passes installed.
class SyncWalls : public ov_app::testing::SyncSuite {
 protected:
  void SetUp() override {
    // `renderer_` is used before the base set-up, so it must exist by then. Emptying the table and
    // zeroing the counter lets the tests expect absolute values.
    state().chunks.clear();
    state().changes = 0;
    SyncSuite::SetUp();
  }
  void TearDown() override { EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u); }
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j, std::shared_ptr<const walls::WallMeshes> meshes,
                       std::uint32_t version = 1) {
    ov_world::streaming::Chunk c;
    c.coord = {i, j};
    return world_.spawn(std::move(c), walls::Walls{std::move(meshes), version});
  }
  ov_render::walls::WallsState& state() { return renderer_->world.passes().walls; }
  ov_render::timing::FrameCounts step() {
    return counted([&] { sync_walls(world_, *renderer_); });
  }
};

TEST_F(SyncWalls, AChunksWallsGlassPartsAndFlatWallsGoOverOnceAndNothingIsWrittenAfter) {
  const ov_ecs::Entity a = chunk(2, -3, house());
  step();
  ASSERT_EQ(state().chunks.count(a.to_bits()), 1u);
  const ov_render::walls::WallsChunk& c = state().chunks.at(a.to_bits());
  // A chunk is 64 units wide: 2 × 64 = 128 and −3 × 64 = −192.
  EXPECT_EQ(c.offset, (ov_render::Vec3{128.0f, 0.0f, -192.0f}));
  EXPECT_EQ(c.version, 1);
  EXPECT_EQ(c.wall_range, (ov_render::walls::Range{0, 6}));
  EXPECT_EQ(c.glass_range, (ov_render::walls::Range{6, 9}));
  EXPECT_EQ(c.piece_range, (ov_render::walls::Range{9, 12}));
  EXPECT_EQ(c.pieces, (std::vector<ov_render::walls::Piece>{{9, 9, 12}}));
  EXPECT_EQ(c.flat_count, 3u);
  EXPECT_EQ(c.bounds_min, (ov_render::Vec3{4.0f, 2.0f, 1.0f}));
  EXPECT_EQ(c.bounds_max, (ov_render::Vec3{7.0f, 2.0f, 1.0f})) << "over walls, glass and flat walls";
  EXPECT_EQ(state().changes, 1u);
  const ov_render::timing::FrameCounts again = step();
  EXPECT_EQ(again.queue_writes, 0u);
  EXPECT_EQ(state().changes, 1u);
}

TEST_F(SyncWalls, AnOriginMoveRePlacesANewVersionRebuildsAndGoneWallsAreDropped) {
  const ov_ecs::Entity a = chunk(0, 0, house());
  const ov_ecs::Entity b = chunk(1, 0, house());
  const ov_ecs::Entity gone = chunk(2, 0, house());
  step();
  ASSERT_EQ(state().chunks.size(), 3u);
  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {64.0, 0.0, 0.0};
  const ov_render::timing::FrameCounts moved = step();
  EXPECT_EQ(moved.queue_writes, 3u);
  EXPECT_EQ(moved.queue_write_bytes, 3u * 32u);
  // Chunk (1, 0) starts at 64, and the origin has moved to 64, so 64 − 64 leaves 0.
  EXPECT_EQ(state().chunks.at(b.to_bits()).offset, (ov_render::Vec3{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(state().changes, 3u) << "a move changes no mesh";

  world_.insert(a, walls::Walls{house(10.0f), 2});
  // Null meshes under a new version mean the walls were taken off: the entity lives on while its
  // entry goes.
  world_.insert(b, walls::Walls{nullptr, 2});
  world_.despawn(gone);
  step();
  ASSERT_EQ(state().chunks.size(), 1u);
  EXPECT_EQ(state().chunks.at(a.to_bits()).version, 2);
  EXPECT_EQ(state().chunks.at(a.to_bits()).bounds_min[0], 10.0f);
  EXPECT_EQ(state().changes, 6u) << "the rebuild, the walls taken off and the chunk gone";
}

TEST_F(SyncWalls, TheKitGoesOverOnceItsAtlasAndSurfacesAreLoaded) {
  walls::WallKit& kit = world_.init_resource<walls::WallKit>();
  step();
  EXPECT_EQ(kit.stage, 0u) << "nothing loaded yet";
  kit.surfaces = walls::KitSurfaces{{{"stone", 1, 0, 2.0f, 0.01f, {1.0f, 0.9f, 0.8f}, false},
                                     {"glass", 0, 0, 1.0f, 0.0f, {1.0f, 1.0f, 1.0f}, false}},
                                    {"stone"}};
  // The hand-over needs both the surfaces and the atlas, here 8 × 8 pixels of four bytes; the step
  // before had neither.
  kit.atlas = walls::KitAtlas{std::vector<std::uint8_t>(8 * 8 * 4, 200), 8, 8};
  step();
  EXPECT_EQ(kit.stage, 1u);
  EXPECT_EQ(kit.handovers, 1u);
  const ov_render::walls::WallsPass& pass = renderer_->world.passes().wall_draws;
  ASSERT_TRUE(pass.kit_textures.has_value());
  EXPECT_EQ(pass.kit_textures->atlas.size().width, 8u);
  step();
  EXPECT_EQ(kit.handovers, 1u);
  const ov_render::KitSurfaces made = kit_surfaces(*kit.surfaces, *kit.atlas);
  ASSERT_EQ(made.layers.size(), 2u);
  EXPECT_EQ(made.layers[0].name, "stone");
  EXPECT_EQ(made.layers[0].span, 2.0f);
  EXPECT_EQ(made.layers[0].relief_depth, 0.01f);
  EXPECT_FALSE(made.layers[0].paint.has_value()) << "paints come with the layer textures";
}

}  // namespace
}  // namespace ov_app::game
