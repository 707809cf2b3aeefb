/*
 * Runs the indexing system in a small world of its own and checks which chunk owns which id after
 * each frame. `IndexWorld` spawns chunks with content, and `frame` runs the schedule once, so
 * changes made between two calls are seen together by the next one. The last test calls
 * `forget_chunk` on a bare state instead.
 */
#include "ov_app/present/interiors/index.hpp"

#include <gtest/gtest.h>

namespace ov_app::interiors {
namespace {

using ov_world::chunk_data::ChunkContent;
using ov_world::chunk_data::ChunkData;

ChunkData with_insides(std::initializer_list<std::uint32_t> keys) {
  ChunkData data;
  for (const std::uint32_t key : keys) data.insides.push_back({.key = key});
  return data;
}

struct IndexWorld {
  IndexWorld() {
    // The system takes `Interiors` as a resource, so it is put in before the schedule is
    // initialised.
    world.insert_resource(Interiors{});
    schedule.add_systems(ov_ecs::system<index_interiors>());
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  ov_ecs::Entity chunk(ov_world::ChunkCoord coord, ChunkData data) {
    ov_world::streaming::Chunk chunk;
    chunk.coord = coord;
    return world.spawn(std::move(chunk), ChunkContent::make(std::move(data)));
  }
  const Interiors& frame() {
    schedule.run(world);
    return world.resource<Interiors>();
  }
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"interiors"};
};

TEST(IndexInteriors, EntersEachInsideUnderItsChunkAndPosition) {
  IndexWorld w;
  const ov_ecs::Entity a = w.chunk({2, -1}, with_insides({7, 9}));
  const ov_ecs::Entity none = w.chunk({3, -1}, ChunkData{});
  const Interiors& s = w.frame();
  ASSERT_TRUE(s.chunks.contains(a));
  EXPECT_FALSE(s.chunks.contains(none));
  EXPECT_EQ(s.chunks.at(a).coord, (ov_world::ChunkCoord{2, -1}));
  EXPECT_EQ(s.chunks.at(a).interior_ids, (std::vector<std::uint32_t>{7, 9}));
  // Id 9 is second in the list, hence position 1.
  EXPECT_EQ(s.by_building.at(9), (std::pair<ov_ecs::Entity, std::uint32_t>{a, 1}));
  EXPECT_EQ(s.by_interior.at(7), a);
  EXPECT_TRUE(s.fresh.contains(a));
  EXPECT_EQ(s.version, 1u);
  EXPECT_EQ(w.frame().version, 1u) << "no change, no new version";
}

TEST(IndexInteriors, ReplacedContentReentersAndContentWithoutInsidesLosesTheEntry) {
  IndexWorld w;
  const ov_ecs::Entity a = w.chunk({0, 0}, with_insides({7}));
  w.frame();
  w.world.resource_mut<Interiors>().fresh.clear();  // taken up by the presenter
  // The list of ids is the same, but inserting the component counts as a change: the chunk is
  // forgotten (version 2) and entered again (version 3).
  w.world.insert(a, ChunkContent::make(with_insides({7})));
  const Interiors& s = w.frame();
  EXPECT_EQ(s.version, 3u) << "forgotten, then entered";
  EXPECT_TRUE(s.fresh.contains(a));
  w.world.insert(a, ChunkContent::make(ChunkData{}));
  const Interiors& t = w.frame();
  EXPECT_TRUE(t.chunks.empty());
  EXPECT_TRUE(t.by_interior.empty());
  EXPECT_FALSE(t.fresh.contains(a));
}

TEST(IndexInteriors, AnIdInTwoChunksBelongsToTheLastIndexedOne) {
  IndexWorld w;
  const ov_ecs::Entity first = w.chunk({0, 0}, with_insides({5}));
  w.frame();
  const ov_ecs::Entity second = w.chunk({1, 0}, with_insides({5}));
  w.frame();
  EXPECT_EQ(w.world.resource<Interiors>().by_interior.at(5), second);
  // `by_interior[5]` already names the second chunk, so the owner check in `forget_chunk` keeps
  // it.
  w.world.despawn(first);
  EXPECT_EQ(w.frame().by_interior.at(5), second) << "forgetting the other leaves it";
  EXPECT_EQ(w.world.resource<Interiors>().by_building.at(5).first, second);
  const ov_ecs::Entity third = w.chunk({2, 0}, with_insides({5}));
  w.frame();
  w.world.despawn(third);
  // The third chunk had taken the id over. The second one's content has not changed, so nothing
  // enters it again.
  EXPECT_FALSE(w.frame().by_interior.contains(5)) << "the owner goes though the second chunk still lists it";
}

TEST(IndexInteriors, ForgettingAChunkNeverIndexedOnlyClearsFresh) {
  Interiors state;
  // No entry in `chunks` stands for this entity, so `forget_chunk` returns before it touches
  // `version`.
  const ov_ecs::Entity e = ov_ecs::Entity::placeholder();
  state.fresh.insert(e);
  forget_chunk(state, e);
  EXPECT_TRUE(state.fresh.empty());
  EXPECT_EQ(state.version, 0u);
}

}  // namespace
}  // namespace ov_app::interiors
