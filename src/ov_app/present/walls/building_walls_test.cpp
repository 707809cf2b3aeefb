/*
 * Drives the two walls systems frame by frame in a small world and checks jobs, components and the
 * settle counter. `WallsWorld` sends jobs to the `held` list instead of the pool, so a job
 * finishes only when a test calls `run_held`, and the next `frame` takes its result. That exposes
 * the states in between: waiting, applied with the removal still queued, and outdated by new
 * content. `frame` returns the holds on loading counted in that run alone.
 */
#include "ov_app/present/walls/building_walls.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_app::walls {
namespace {

using ov_world::chunk_data::ChunkContent;
using ov_world::chunk_data::ChunkData;

// A settlement of `buildings` frames whose first building is `triangles` mesh triangles.
ChunkData settlement(std::size_t buildings, std::size_t triangles) {
  // Only frame 0 gets a draw, so the wall vertex count depends on `triangles` alone: settlement(3,
  // 2) has three frames but gives 2 * 3 = 6 wall vertices. Building b stands at x = 8b.
  auto draws = std::make_shared<ov_buildings::draws::KitDraws>();
  for (std::size_t b = 0; b < buildings; ++b) {
    draws->frames.push_back({1, 0, 0, 8.0f * static_cast<float>(b), 0, 1, 0, 0, 0, 0, 1, 8});
  }
  draws->transforms.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  ov_buildings::draws::Mesh mesh;
  for (std::size_t t = 0; t < triangles; ++t) {
    const float x = static_cast<float>(t);
    mesh.vertices.push_back({{x, 0, 0}, 0, 0, {1, 1, 1}, 0});
    mesh.vertices.push_back({{x + 1, 0, 0}, 0, 0, {1, 1, 1}, 0});
    mesh.vertices.push_back({{x, 1, 0}, 0, 0, {1, 1, 1}, 0});
    mesh.triangle_codes.push_back(0);
  }
  draws->draws.push_back({.frame = 0, .cut_set = 0, .surface = 2, .factors = {1, 1, 1}, .level = 0, .shape = mesh});
  ChunkData data;
  data.kit_draws = draws;
  return data;
}

// A play world with the two walls systems; jobs wait in `held` until the test runs them.
struct WallsWorld {
  WallsWorld() {
    world.init_resource<ov_world::settle::Pending>();
    lights::LightSet set;
    set.loaded = true;
    world.insert_resource(std::move(set));
    WallJobs jobs;
    // The hook captures `this`, so a `WallsWorld` must stay where it was built; in a moved one,
    // jobs would still go to the old `held`.
    jobs.start = [this](std::move_only_function<void()> job) { held.push_back(std::move(job)); };
    world.insert_resource(std::move(jobs));
    schedule.add_systems(ov_ecs::chain(ov_ecs::system<mark_walls>(), ov_ecs::system<build_walls>()));
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  ov_ecs::Entity chunk(ChunkData data) {
    ov_world::streaming::Chunk chunk;
    chunk.coord = {0, 0};
    return world.spawn(std::move(chunk), ChunkContent::make(std::move(data)));
  }
  std::uint32_t frame() {
    world.resource_mut<ov_world::settle::Pending>().reset();
    schedule.run(world);
    return world.resource<ov_world::settle::Pending>().get();
  }
  void run_held() {
    for (auto& job : held) job();
    held.clear();
  }
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"walls"};
  std::vector<std::move_only_function<void()>> held;
};

TEST(BuildWalls, AChunkWithBuildingsGetsItsWallsAndHoldsLoadingUntilThen) {
  WallsWorld w;
  const ov_ecs::Entity e = w.chunk(settlement(3, 2));
  const ov_ecs::Entity bare = w.chunk(ChunkData{});
  EXPECT_EQ(w.frame(), 1u) << "marked and started in one run";
  ASSERT_EQ(w.held.size(), 1u);
  EXPECT_EQ(w.frame(), 1u) << "still waiting";
  EXPECT_EQ(w.held.size(), 1u) << "no second job";
  w.run_held();
  // The removal is still queued when the last pass of `build_walls` looks, so the chunk is counted
  // once more in the run that applies its walls.
  EXPECT_EQ(w.frame(), 1u) << "applied this run; the component goes when the commands apply";
  EXPECT_EQ(w.frame(), 0u);
  ASSERT_NE(w.world.get<Walls>(e), nullptr);
  EXPECT_EQ(w.world.get<Walls>(e)->version, 1u);
  EXPECT_EQ(w.world.get<Walls>(e)->meshes->walls.size(), 6u);
  EXPECT_EQ(w.world.get<BuildingWalls>(e), nullptr);
  EXPECT_EQ(w.world.get<Walls>(bare), nullptr);
  EXPECT_EQ(w.world.get<BuildingWalls>(bare), nullptr);
}

TEST(BuildWalls, ContentChangedMidJobGetsASecondJobAndOnlyItsResultIsApplied) {
  WallsWorld w;
  const ov_ecs::Entity e = w.chunk(settlement(1, 1));
  w.frame();
  ASSERT_EQ(w.held.size(), 1u);
  // Replacing the content trips the `Changed` filter, and the fresh `BuildingWalls{}` overwrites
  // the one holding the first ticket.
  w.world.insert(e, ChunkContent::make(settlement(1, 3)));
  w.frame();
  EXPECT_EQ(w.held.size(), 2u) << "idle again, so a second job";
  w.run_held();
  w.frame();
  w.frame();
  ASSERT_NE(w.world.get<Walls>(e), nullptr);
  EXPECT_EQ(w.world.get<Walls>(e)->version, 1u) << "the first result found no chunk waiting for it";
  // Three triangles give 9 vertices; the outdated job's result would have left 3.
  EXPECT_EQ(w.world.get<Walls>(e)->meshes->walls.size(), 9u);
  w.world.insert(e, ChunkContent::make(ChunkData{}));
  w.frame();
  w.frame();
  EXPECT_EQ(w.world.get<Walls>(e), nullptr) << "no buildings any more: both components go";
}

TEST(BuildWalls, WithoutTheLightsNoJobStartsAndLoadingIsHeldOnce) {
  WallsWorld w;
  w.world.resource_mut<lights::LightSet>().loaded = false;
  w.chunk(settlement(1, 1));
  w.chunk(settlement(2, 1));
  EXPECT_EQ(w.frame(), 1u);
  EXPECT_EQ(w.frame(), 1u);
  EXPECT_TRUE(w.held.empty());
  // The chunks were marked in the first frame, and the idle component stays on them, so both can
  // start now without a content change.
  w.world.resource_mut<lights::LightSet>().loaded = true;
  EXPECT_EQ(w.frame(), 2u) << "one a waiting chunk";
  EXPECT_EQ(w.held.size(), 2u);
}

}  // namespace
}  // namespace ov_app::walls
