#include "ov_render/frame/ground_hand_over.hpp"

#include "ov_render/frame/foam_hand_over.hpp"
#include "ov_render/frame/land_hand_over.hpp"
#include "ov_render/frame/renderer.hpp"
#include "ov_render/frame/world/passes.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/terrain.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ov_render {
namespace {

// Every hand-over of a world pass is the renderer's own record: the same device, queue and pass objects the
// frame draws from, not copies.
TEST(GroundHandOver, EachNamesTheRenderersOwnRecords) {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
  shots::ensure_world(*renderer, {.terrain = true, .cliff_faces = true, .walls = true, .far = true, .cover = true});
  world::WorldPasses& passes = renderer->world.passes();

  const terrain::HandOver terrain = terrain_hand_over(*renderer);
  EXPECT_EQ(&terrain.device, &renderer->device);
  EXPECT_EQ(&terrain.queue, &renderer->queue);
  EXPECT_EQ(&terrain.pass, &passes.terrain);

  const cliffs::HandOver cliffs = cliffs_hand_over(*renderer);
  EXPECT_EQ(&cliffs.device, &renderer->device);
  EXPECT_EQ(&cliffs.faces, &passes.cliff_faces);

  const cover::HandOver cover = cover_hand_over(*renderer);
  EXPECT_EQ(&cover.queue, &renderer->queue);
  EXPECT_EQ(&cover.pass, &passes.cover);

  EXPECT_EQ(&walls_hand_over(*renderer), &renderer->world.walls_handed);

  EXPECT_EQ(&far_hand_over(*renderer), &renderer->world.far_handed);

  const falls::FoamHandOver foam = foam_hand_over(*renderer);
  EXPECT_EQ(&foam.falls, &passes.falls);
  EXPECT_EQ(&foam.foam_colour, &passes.water.look.foam);

  const shadow::LandHandOver land = land_hand_over(*renderer);
  EXPECT_EQ(&land.land_heights, &renderer->shadows.land_heights);
}

// The cliffs' pictures reach every pass that reads them: the paint the terrain and the faces bind, the stone
// maps the renderer holds and the terrain and the faces sample.
TEST(GroundHandOver, TheCliffPicturesReachEveryPassThatReadsThem) {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
  shots::ensure_world(*renderer, {.terrain = true, .cliff_faces = true});
  world::WorldPasses& passes = renderer->world.passes();
  const cliffs::HandOver hand = cliffs_hand_over(*renderer);

  const void* placeholder_paint = passes.cliffs.group.impl().get();
  hand.set_paint(one_texel(200, 10, 20, 255, false));
  EXPECT_NE(passes.cliffs.group.impl().get(), placeholder_paint);
  EXPECT_EQ(passes.cliff_faces.paint_group.impl().get(), passes.cliffs.group.impl().get());

  const void* placeholder_stones = renderer->stones.group.impl().get();
  hand.set_stone_maps(one_texel(90, 90, 90, 255, false));
  EXPECT_NE(renderer->stones.group.impl().get(), placeholder_stones);
  EXPECT_EQ(passes.terrain.stone_group.impl().get(), renderer->stones.group.impl().get());
  ASSERT_TRUE(passes.cliff_faces.stone_group.has_value());
  EXPECT_EQ(passes.cliff_faces.stone_group->impl().get(), renderer->stones.group.impl().get());
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

// The far record goes into the renderer's own far pass when prepared: a tile's record is made from the
// vertex bytes handed over, its horizon samples the heights of its grid's vertices in order, and a frame
// that hands the same tile again changes nothing.
TEST(GroundHandOver, APreparedFarRecordMakesTheTileFromItsVertexBytes) {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
  shots::ensure_world(*renderer, {.far = true});
  // A beyond tile with its own indices: a 3 × 2 grid and its 10 edge vertices, every height its index.
  std::vector<float> vertices(16 * far::kVertexBytes / sizeof(float), 0.0f);
  for (std::size_t k = 0; k < 16; ++k) vertices[k * far::kVertexBytes / sizeof(float) + 1] = 0.5f * static_cast<float>(k);
  const std::vector<std::uint32_t> indices{0, 1, 2};
  // One frame: the record filled whole, as the presenter does, then prepared.
  const auto frame = [&] {
    far::HandOver& handed = far_hand_over(*renderer);
    handed.near_marks = {3, 1};
    handed.meshes = true;
    handed.drawn = {{.key = 7,
                     .level = 3,
                     .place = {10.0f, -2.0f, 20.0f},
                     .vertices = std::as_bytes(std::span(vertices)),
                     .indices = indices,
                     .size_x = 200.0f,
                     .size_z = 100.0f,
                     .lowest = 0.0f,
                     .highest = 7.5f}};
    handed.built = {7};
    prepare_far(*renderer);
  };
  frame();
  const far::FarPass& pass = renderer->world.passes().far;
  ASSERT_TRUE(pass.tiles.contains(7));
  const far::FarTile& tile = pass.tiles.at(7);
  EXPECT_EQ(tile.index_count, 3u);
  EXPECT_EQ(tile.heights.count_x, 3u);
  EXPECT_EQ(tile.heights.count_z, 2u);
  EXPECT_EQ(tile.heights.spacing, 100.0f);
  EXPECT_EQ(tile.heights.samples, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f}));
  EXPECT_EQ(tile.heights.base_y, -2.0f);
  EXPECT_EQ(pass.version, 1u);
  ASSERT_TRUE(pass.written.near_chunks.has_value());
  EXPECT_EQ(*pass.written.near_chunks, (std::vector<std::uint16_t>{1, 3}));
  EXPECT_TRUE(far_hand_over(*renderer).drawn.empty()) << "the borrowed tiles are let go once prepared";
  frame();
  EXPECT_EQ(pass.version, 1u);
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

// Before the world passes are installed no hand-over of a world pass exists: asking stops the program with
// the world's message. The land's exists with the renderer.
TEST(GroundHandOverDeathTest, BeforeTheWorldPassesEachStopsWithTheirMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<void(Renderer&)> ask;
  };
  const Case cases[] = {
      {"terrain", [](Renderer& r) { (void)terrain_hand_over(r); }},
      {"cliffs", [](Renderer& r) { (void)cliffs_hand_over(r); }},
      {"cover", [](Renderer& r) { (void)cover_hand_over(r); }},
      {"walls", [](Renderer& r) { (void)walls_hand_over(r); }},
      {"far", [](Renderer& r) { (void)far_hand_over(r); }},
      {"foam", [](Renderer& r) { (void)foam_hand_over(r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
          c.ask(*renderer);
        },
        "a pass of the world's read before it was made \\(Renderer::world_ready\\)");
  }
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
  EXPECT_EQ(&land_hand_over(*renderer).land_heights, &renderer->shadows.land_heights);
}

}  // namespace
}  // namespace ov_render
