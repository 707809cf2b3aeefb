#include "ov_render/face/ground.hpp"

#include "ov_render/face/shadow.hpp"
#include "ov_render/face/water/foam_makers.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/terrain.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ov_render {
namespace {

// The walls' and the far tiles' records are the presenters', kept between frames for their storage: the
// prepare steps let go of the lists that borrowed the presenters' meshes and leave the lists' storage where it
// was, so that a steady frame's record allocates nothing.
TEST(GroundHandOver, TheWallsAndFarStepsEmptyThePresentersRecordsInPlace) {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
  shots::ensure_world(*renderer, {.walls = true, .far = true});
  walls::HandOver walls_record;
  walls_record.chunks.reserve(8);
  walls::ChunkSource built_empty;  // no record of it is made
  built_empty.key = 1;
  built_empty.version = 1;
  walls_record.chunks.push_back(built_empty);
  walls_record.shells_dropped.reserve(8);
  walls_record.shells_dropped.push_back(2);
  const walls::ChunkSource* chunks = walls_record.chunks.data();
  const std::uint64_t* dropped = walls_record.shells_dropped.data();
  prepare_walls(*renderer, walls_record);
  EXPECT_TRUE(walls_record.chunks.empty());
  EXPECT_TRUE(walls_record.shells_dropped.empty());
  EXPECT_EQ(walls_record.chunks.data(), chunks) << "the chunks' storage stays the presenters'";
  EXPECT_EQ(walls_record.shells_dropped.data(), dropped);
  EXPECT_TRUE(renderer->world.passes().walls.chunks.empty());

  // A beyond tile with its own indices: a 3 × 2 grid and its 10 edge vertices.
  const std::vector<std::byte> vertices(16 * far::kVertexBytes);
  const std::vector<std::uint32_t> indices{0, 1, 2};
  far::HandOver far_record;
  far_record.meshes = true;
  far_record.drawn.reserve(8);
  far_record.drawn.push_back(
      {.key = 3, .level = 3, .vertices = vertices, .indices = indices, .size_x = 200.0f, .size_z = 100.0f});
  far_record.built = {3};
  const far::TileSource* tiles = far_record.drawn.data();
  prepare_far(*renderer, far_record);
  EXPECT_TRUE(renderer->world.passes().far.tiles.contains(3));
  EXPECT_TRUE(far_record.drawn.empty());
  EXPECT_EQ(far_record.drawn.data(), tiles) << "the tiles' storage stays the presenter's";
  EXPECT_EQ(far_record.built, (std::vector<std::uint64_t>{3})) << "what the step only reads stays";
  renderer->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

// The building kit is the renderer's from its construction: an empty kit's group at first, and a kit handed
// before any world pass exists becomes its group and its surface list in the kit's prepare step; the walls
// built afterwards draw on its layout.
TEST(GroundHandOver, TheKitIsTheRenderersBeforeTheWorldPassesAndTakesAHandedKit) {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
  ASSERT_FALSE(renderer->world.ready());
  EXPECT_NE(renderer->kit.textures.surfaces.impl(), nullptr);
  EXPECT_TRUE(renderer->kit.layers.empty());
  const ov_gpu::BindGroup empty = renderer->kit.textures.surfaces;
  prepare_kit(*renderer, walls::KitHandOver{});
  EXPECT_EQ(renderer->kit.textures.surfaces.impl(), empty.impl()) << "nothing handed, the kit stays";
  KitSurfaces kit;
  kit.layers.resize(2);
  kit.layers[0].name = "stone";
  kit.layers[0].span = 2.0f;
  kit.layers[1].name = "slate";
  kit.atlas = {4, 4, std::vector<std::uint8_t>(64, 90)};
  prepare_kit(*renderer, walls::KitHandOver{.kit = kit});
  EXPECT_NE(renderer->kit.textures.surfaces.impl(), empty.impl());
  EXPECT_EQ(renderer->kit.textures.atlas.size().width, 4u);
  ASSERT_EQ(renderer->kit.layers.size(), 2u);
  EXPECT_EQ(renderer->kit.layers[0].name, "stone");
  EXPECT_EQ(renderer->kit.layers[0].span, 2.0f);
  shots::ensure_world(*renderer, {.walls = true});
  EXPECT_EQ(renderer->kit.layers.size(), 2u) << "the world passes keep the handed kit";
  renderer->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

// The stones' foam lands in the renderer's own falls pass: the colour every time, the mesh when built.
TEST(GroundHandOver, TheFoamRecordChangesTheRenderersOwnFallsPass) {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
  shots::ensure_world(*renderer, {.terrain = true, .falls = true, .water = true});
  world::WorldPasses& passes = renderer->world.passes();
  passes.water.look.foam = {0.25f, 0.5f, 0.75f};
  falls::FoamHandOver foam = foam_hand_over(*renderer);
  EXPECT_EQ(foam.foam_colour, passes.water.look.foam);
  const Vec4 before = passes.falls.pending.foam;
  prepare_foam(*renderer, foam);
  EXPECT_EQ(passes.falls.pending.foam, before) << "no record, nothing written";
  foam.record = falls::FoamRecord{.colour = {0.25f, 0.5f, 0.75f, 0.0f}};
  EXPECT_EQ(passes.falls.pending.foam, before) << "nothing written before the prepare step";
  prepare_foam(*renderer, foam);
  EXPECT_EQ(passes.falls.pending.foam, (Vec4{0.25f, 0.5f, 0.75f, 0.0f}));
  EXPECT_FALSE(foam.record.has_value());
  foam.record = falls::FoamRecord{.colour = {}, .mesh_built = true, .vertices = std::vector<falls::FallVertex>(4),
                                  .indices = {0, 1, 2, 0, 2, 3}};
  prepare_foam(*renderer, foam);
  EXPECT_EQ(passes.falls.foam.index_count, 6u);
  foam.record = falls::FoamRecord{.colour = {}, .mesh_built = false};
  prepare_foam(*renderer, foam);
  EXPECT_EQ(passes.falls.foam.index_count, 6u) << "no mesh built: the slot keeps its own";
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

// What the terrain's record hands in lands in the renderer's own terrain pass, and each step answers with
// that pass's table as it left it: a chunk not held is wanted, its upload makes the record, the same version
// at another place only moves it, a mesh the pass cannot draw drops it, and a record whose key the keep lacks
// goes.
TEST(GroundHandOver, TheTerrainsRecordsChangeTheRenderersOwnTable) {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
  shots::ensure_world(*renderer, {.terrain = true});
  terrain::TerrainPass& pass = renderer->world.passes().terrain;
  pass.chunks.clear();
  terrain::HandOver hand;
  hand.table = terrain_table(*renderer);
  EXPECT_NE(pass.made, 0u) << "a built pass has a making's number";
  EXPECT_EQ(hand.table.table, pass.made);
  EXPECT_EQ(hand.table.version, pass.version);
  EXPECT_EQ(hand.table.chunks, 0u);

  hand.places = {{.key = 7, .mesh_version = 3, .place = {64.0f, 0.0f, 0.0f}, .drawable = true}};
  const std::uint64_t revision = pass.terrain_revision;
  place_chunks(*renderer, hand);
  ASSERT_EQ(hand.places.size(), 1u) << "the answers stay for the presenter to read";
  EXPECT_EQ(hand.places[0].held, terrain::ChunkHeld::Wanted);
  EXPECT_EQ(pass.terrain_revision, revision + 1);
  const std::vector<std::uint8_t> vertices(terrain::kChunkVertexBytes, 0);
  const terrain::ChunkUpload upload{.key = 7, .mesh_version = 3, .place = {64.0f, 0.0f, 0.0f}, .vertices = vertices};
  hand.uploads = {upload};
  prepare_terrain(*renderer, hand);
  ASSERT_TRUE(pass.chunks.contains(7));
  EXPECT_EQ(pass.chunks.at(7).mesh_version, 3u);
  EXPECT_TRUE(hand.uploads.empty()) << "the borrowed meshes are let go once made";
  EXPECT_EQ(hand.table.chunks, 1u);
  EXPECT_EQ(hand.table.version, pass.version);
  const terrain::ChunkTable made = hand.table;

  hand.places[0].place = {0.0f, 0.0f, 64.0f};
  place_chunks(*renderer, hand);
  EXPECT_EQ(hand.places[0].held, terrain::ChunkHeld::Kept);
  EXPECT_EQ(pass.chunks.at(7).offset, (Vec3{0.0f, 0.0f, 64.0f}));
  EXPECT_EQ(pass.terrain_revision, revision + 1) << "a move rebuilds nothing";
  EXPECT_GT(hand.table.version, made.version);

  hand.places[0] = {.key = 7, .mesh_version = 4, .place = {0.0f, 0.0f, 64.0f}, .drawable = false};
  place_chunks(*renderer, hand);
  EXPECT_EQ(hand.table.chunks, 0u);
  EXPECT_EQ(hand.places[0].held, terrain::ChunkHeld::Dropped);

  hand.places.clear();
  hand.uploads = {upload, {.key = 9, .mesh_version = 1, .vertices = vertices}};
  hand.keep = true;
  hand.alive = {2, 9};
  const std::uint64_t before_keep = pass.terrain_revision;
  prepare_terrain(*renderer, hand);
  EXPECT_EQ(hand.table.chunks, 1u) << "the record of the key not alive went, in the same step as the uploads";
  EXPECT_TRUE(pass.chunks.contains(9));
  EXPECT_EQ(pass.terrain_revision, before_keep + 1);
  EXPECT_FALSE(hand.keep);
  EXPECT_TRUE(hand.alive.empty());
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

// The terrain's keep reads its alive keys as an ascending list: one out of order would drop records of chunks
// still alive, so it stops the program.
TEST(GroundHandOverDeathTest, TerrainKeysToKeepOutOfOrderStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
        shots::ensure_world(*renderer, {.terrain = true});
        terrain::HandOver hand;
        hand.keep = true;
        hand.alive.assign({9, 2});
        prepare_terrain(*renderer, hand);
      },
      "the terrain's 2 alive keys handed out of order");
}

// The cliffs' faces and the cover's chunks land in the renderer's own passes, and a held one the frame no
// longer lists goes; a cliffs record with no faces handed leaves the faces as they are.
TEST(GroundHandOver, TheCliffsAndCoverRecordsChangeTheRenderersOwnPasses) {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
  shots::ensure_world(*renderer, {.terrain = true, .cliff_faces = true, .cover = true});
  world::WorldPasses& passes = renderer->world.passes();

  cliffs::HandOver cliffs;
  const std::vector<std::byte> face(3 * 20, std::byte{0});
  cliffs.faces = {{.key = 9, .version = 2, .vertices = face, .vertex_count = 3, .box_max = {1.0f, 1.0f, 1.0f}}};
  cliffs.faces_handed = true;
  prepare_cliffs(*renderer, cliffs);
  ASSERT_TRUE(passes.cliff_faces.chunks.contains(9));
  EXPECT_EQ(passes.cliff_faces.chunks.at(9).version, 2u);
  EXPECT_FALSE(cliffs.faces_handed) << "taken";
  cliffs.faces.clear();
  prepare_cliffs(*renderer, cliffs);
  EXPECT_TRUE(passes.cliff_faces.chunks.contains(9)) << "no faces handed: the faces stay";
  const std::uint64_t changes = passes.cliff_faces.changes;
  cliffs.faces_handed = true;
  prepare_cliffs(*renderer, cliffs);
  EXPECT_TRUE(passes.cliff_faces.chunks.empty());
  EXPECT_EQ(passes.cliff_faces.changes, changes + 1);

  passes.cover.treaders[0] = {1.0f, 2.0f, 3.0f, 4.0f};
  const cover::HandOver cover = cover_hand_over(*renderer);
  EXPECT_EQ(cover.treaders, passes.cover.treaders);
  EXPECT_EQ(cover.treaders_before, passes.cover.treaders_before);
  cover::CoverRecord record;
  record.now = record.before = cover::start_wind();
  cover::ChunkRecord& chunk = record.chunks.emplace_back();
  chunk.key = 5;
  chunk.change = cover::ChunkChange::Set;
  chunk.instances.resize(1);
  chunk.runs = {{.first = 0, .kind = 0, .end = 1}};
  record.whole = true;
  prepare_cover(*renderer, record);
  EXPECT_TRUE(passes.cover.chunks.contains(5));
  record.chunks.clear();
  prepare_cover(*renderer, record);
  EXPECT_TRUE(passes.cover.chunks.empty()) << "not listed in a whole record";
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

// The land's heights go into the renderer's own texture only in the shape they say they have.
TEST(GroundHandOverDeathTest, LandHeightsOfAnotherCountThanTheirSizeStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using Texel = std::array<float, 2>;
  EXPECT_DEATH(
      {
        std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
        shadow::LandHandOver handed;
        shadow::LandHeights& heights = handed.heights.emplace();
        heights.texels = std::vector<Texel>(5);
        heights.width = heights.height = 2;
        prepare_land(*renderer, handed);
      },
      "land shadow heights of 5 texels as 2 × 2");
}

// The cliffs' pictures reach every pass that reads them: the paint the terrain and the faces bind, the stone
// maps the renderer holds and the terrain and the faces sample.
TEST(GroundHandOver, TheCliffPicturesReachEveryPassThatReadsThem) {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(8, 8);
  shots::ensure_world(*renderer, {.terrain = true, .cliff_faces = true});
  world::WorldPasses& passes = renderer->world.passes();
  cliffs::HandOver hand;

  const void* placeholder_paint = passes.cliffs.group.impl().get();
  hand.paint = one_texel(200, 10, 20, 255, false);
  prepare_cliffs(*renderer, hand);
  EXPECT_FALSE(hand.paint.has_value()) << "taken";
  const void* painted = passes.cliffs.group.impl().get();
  EXPECT_NE(passes.cliffs.group.impl().get(), placeholder_paint);
  EXPECT_EQ(passes.cliff_faces.paint_group.impl().get(), passes.cliffs.group.impl().get());

  const void* placeholder_stones = renderer->stones.group.impl().get();
  hand.stone_maps = one_texel(90, 90, 90, 255, false);
  prepare_cliffs(*renderer, hand);
  EXPECT_EQ(passes.cliffs.group.impl().get(), painted) << "a record without paint keeps the paint";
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
  // One frame: the record (kept between frames, as the presenter's is) filled whole, then prepared.
  far::HandOver handed;
  const auto frame = [&] {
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
    prepare_far(*renderer, handed);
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
  EXPECT_TRUE(handed.drawn.empty()) << "the borrowed tiles are let go once prepared";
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
      {"terrain", [](Renderer& r) { (void)terrain_table(r); }},
      {"terrain places", [](Renderer& r) { terrain::HandOver h; place_chunks(r, h); }},
      {"terrain prepare", [](Renderer& r) { terrain::HandOver h; prepare_terrain(r, h); }},
      {"ground pictures", [](Renderer& r) { terrain::PicturesHandOver h; prepare_ground_pictures(r, h); }},
      {"cliffs", [](Renderer& r) { cliffs::HandOver h; prepare_cliffs(r, h); }},
      {"cover", [](Renderer& r) { (void)cover_hand_over(r); }},
      {"cover prepare", [](Renderer& r) { prepare_cover(r, cover::CoverRecord{}); }},
      {"walls", [](Renderer& r) { walls::HandOver h; prepare_walls(r, h); }},
      {"far", [](Renderer& r) { far::HandOver h; prepare_far(r, h); }},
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
  shadow::LandHandOver handed{
      .heights = shadow::LandHeights{.texels = std::vector<std::array<float, 2>>(4, {1.0f, 2.0f}), .width = 2, .height = 2}};
  prepare_land(*renderer, handed);
  EXPECT_FALSE(handed.heights.has_value()) << "the record emptied once written";
  renderer->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
