/*
 * Checks the near counts against a small play world that holds the resources `near_left_with`
 * reads. The chunks are empty and made by hand, so each count can be raised or cleared by changing
 * one component or resource. The texture format is passed in as known, which leaves the renderer
 * out of the tests.
 */
#include "ov_app/present/ground/near.hpp"

#include "ov_app/present/ground/cover_grow.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/textures/loader.hpp"
#include "ov_app/present/walls/building_walls.hpp"
#include "ov_app/present/walls/kit.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/cover/draw_kinds.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

namespace ov_app::near {
namespace {

// Starts with no chunks and with both surfaces settled, so a fresh world reports nothing but
// unknown chunks.
struct NearWorld {
  NearWorld() {
    world.init_resource<ov_world::streaming::ChunkIndex>();
    world.insert_resource(models::new_registry(std::nullopt));
    world.init_resource<cover::CoverState>();
    world.init_resource<textures::TextureSet>();
    walls::WallKit kit;
    kit.stage = 2;  // handed over
    world.insert_resource(std::move(kit));
  }
  // The index entry and the two components are both needed: a chunk lacking either would count as
  // unknown.
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j) {
    const ov_ecs::Entity e = world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = {i, j}},
                                         ov_world::chunk_data::ChunkContent::make({}));
    world.resource_mut<ov_world::streaming::ChunkIndex>().chunks[{i, j}] = e;
    return e;
  }
  ov_ecs::World world;
};

TEST(NearLeft, VisitsTheChunksWithin40Metres) {
  NearWorld w;
  struct Case {
    double x, z;
    std::uint32_t unknown;
  };
  // At (32, 32) the side neighbours are 32 m away and the diagonal ones about 45 m, which leaves
  // 5. At (-0.5, 32) the point lies in chunk -1, so two columns of three chunks are in reach,
  // which makes 6.
  for (const Case c : {Case{32.0, 32.0, 5}, Case{10.0, 10.0, 4}, Case{0.0, 0.0, 4}, Case{-0.5, 32.0, 6}}) {
    EXPECT_EQ(near_left_with(w.world, c.x, c.z, true).unknown, c.unknown) << c.x << " " << c.z;
  }
}

TEST(NearLeft, CountsWhatEachNearChunkStillWaitsFor) {
  NearWorld w;
  const ov_ecs::Entity home = w.chunk(0, 0);
  w.world.insert(home, walls::BuildingWalls{});
  NearLeft got = near_left_with(w.world, 32.0, 32.0, true);
  // The single chunk has no uses record and the cover has no focus, so models and cover each count
  // 1.
  EXPECT_EQ(got, (NearLeft{.unknown = 4, .models = 1, .walls = 1, .cover = 1, .surfaces = 0}));
  EXPECT_EQ(fmt::format("{}", got), "NearLeft { unknown: 4, models: 1, walls: 1, cover: 1, surfaces: 0 }");

  auto& registry = w.world.resource_mut<models::ModelRegistry>();
  // The third path gets no registry entry on purpose, to show that such a path is passed over.
  registry.chunk_uses[home.to_bits()].paths = {"baked/a.glb", "baked/b.glb", "baked/c.glb"};
  registry.entries["baked/a.glb"].load = models::Requested{};
  registry.entries["baked/b.glb"].load = models::Failed{};
  auto& state = w.world.resource_mut<cover::CoverState>();
  state.wanted.assign(ov_world::cover::draw_kinds().size(), 0);
  // The focus is inside the home chunk, so its distance is 0 and the inner-reach branch applies.
  state.focus = ov_world::WorldPos{32.0, 0.0, 32.0};
  state.inner_reach = 60.0;
  state.outer_reach = 128.0;
  state.wanted[5] = 1;
  w.world.insert(home, cover::CoverChunk{nullptr, std::make_shared<const std::vector<std::uint16_t>>(
                                                      std::vector<std::uint16_t>{5, 6, 5}),
                                         1, 1});
  got = near_left_with(w.world, 32.0, 32.0, true);
  EXPECT_EQ(got.models, 1u) << "the failed model and the one without entry hold nothing";
  EXPECT_EQ(got.cover, 2u) << "kind 5 twice, still loading";
  // A failed model will not arrive, so it must stop holding the cover count up.
  state.models[cover::cover_kind_path(5)] = cover::ModelLoad::Failed;
  EXPECT_EQ(near_left_with(w.world, 32.0, 32.0, true).cover, 0u);

  w.world.remove<walls::BuildingWalls>(home);
  w.world.resource_mut<walls::WallKit>().stage = 0;
  got = near_left_with(w.world, 32.0, 32.0, true);
  EXPECT_EQ(got.walls, 0u);
  EXPECT_EQ(got.surfaces, 1u) << "the kit without its atlas";
}

TEST(LoadStages, NamesInOrder) {
  EXPECT_EQ(fmt::format("{}", LoadStage::Join), "Join");
  EXPECT_EQ(fmt::format("{}", LoadStage::Cover), "Cover");
  EXPECT_EQ(fmt::format("{}", LoadStage::Graphics), "Graphics");
}

}  // namespace
}  // namespace ov_app::near
