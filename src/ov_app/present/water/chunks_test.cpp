// The chunk water systems over a small world: the rivers gate, dry chunks settled without a job, neighbours
// streamed in but not decoded, the neighbour mask that rebuilds, the in-flight bound and the ring order, a
// result that arrives after its chunk's content changed, and the rivers file's read.
#include "ov_app/present/water/chunks.hpp"

#include "ov_app/testing/lane_world.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_world/testing/stream_chunks.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace ov_app::water {
namespace {

using ov_world::ChunkCoord;
using ov_world::chunk_data::ChunkContent;
using ov_world::chunk_data::ChunkData;

// Ground lies at 4 and water at 5, so the strip is one unit deep. NaN marks a grid point without
// water, which is why a chunk made with `wet` false holds NaN throughout and counts as dry.
ChunkData wet_chunk(ChunkCoord c, bool wet = true) {
  ChunkData d;
  d.coord = c;
  d.heights.assign(ov_world::chunk_data::kGridCells, 4.0f);
  d.water.assign(ov_world::chunk_data::kGridCells, std::numeric_limits<float>::quiet_NaN());
  d.ground_a.assign(ov_world::chunk_data::kGridCells, 0);
  // A strip of still water along the chunk's west edge.
  if (wet) {
    for (std::size_t z = 0; z < 65; ++z) {
      for (std::size_t x = 0; x < 10; ++x) d.water[z * 65 + x] = 5.0f;
    }
  }
  return d;
}

// A world running only the clean-up and the chunk water system, in that order, so a changed
// chunk's job is forgotten before results are taken back. Jobs pile up in `queued` until
// `finish_jobs`, which lets a test decide in which frame a result arrives. `load_rivers` is not
// scheduled, so the flag set here is what opens or shuts the rivers gate.
struct WaterWorld : ov_app::testing::LaneWorld {
  explicit WaterWorld(bool rivers_loaded = true) : LaneWorld("water") {
    world.init_resource<ov_world::streaming::ChunkIndex>();
    world.init_resource<ov_world::MenusOnly>();
    WaterJobs jobs;
    jobs.rivers_loaded = rivers_loaded;
    jobs.rivers_request = 0;  // as asked for: the rivers are whatever the test says
    jobs.start_job = keep_jobs();
    // Set by hand because the default follows the machine's job threads, and the counts the tests
    // expect must not.
    jobs.most_in_flight = 4;
    world.insert_resource(std::move(jobs));
    schedule.add_systems(ov_ecs::chain(ov_ecs::system<drop_changed_water>(), ov_ecs::system<update_chunk_water>()));
    // The fatal ASSERT macros return from the function and cannot be used in a constructor, hence
    // the plain failure.
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  // Null means the chunk has not been decided yet; a dry chunk has the component, with a null
  // `mesh` in it.
  const WaterBuilt* built(ov_ecs::Entity e) { return world.get<WaterBuilt>(e); }
  WaterJobs& jobs() { return world.resource_mut<WaterJobs>(); }
};

TEST(ChunkWaterSystem, WaitsForTheRiversThenSettlesDryChunksWithoutAJob) {
  WaterWorld w(false);
  const ov_ecs::Entity dry = w.chunk(wet_chunk({0, 0}, false));
  const ov_ecs::Entity wet = w.chunk(wet_chunk({1, 0}));
  w.run();
  EXPECT_EQ(w.pending(), 2u) << "both are candidates before the rivers are in";
  EXPECT_TRUE(w.queued.empty());
  EXPECT_EQ(w.built(dry), nullptr);

  w.jobs().rivers_loaded = true;
  w.run();
  ASSERT_NE(w.built(dry), nullptr);
  EXPECT_EQ(w.built(dry)->mesh, nullptr);
  EXPECT_EQ(w.built(dry)->neighbours, kNoWater);
  EXPECT_EQ(w.queued.size(), 1u) << "a job for the wet chunk alone";
  // For chunk (1, 0), bit 3 stands for (1 - 1 + 0, 0 - 1 + 1) = (0, 0), the dry chunk, and bit 4
  // for itself. The mask records which neighbours have content, wet or not.
  EXPECT_EQ(w.jobs().water_pending.at(wet).neighbours, 0b000'011'000) << "its west neighbour has content";

  w.finish_jobs();
  w.run();
  ASSERT_NE(w.built(wet), nullptr);
  ASSERT_NE(w.built(wet)->mesh, nullptr);
  EXPECT_FALSE(w.built(wet)->mesh->indices.empty());
  EXPECT_EQ(w.built(wet)->version, 2u) << "the dry chunk took version 1";
  EXPECT_TRUE(w.queued.empty()) << "no second job from the same inputs";
  // The run that takes a mesh back can still count its chunk as waiting, so the zero is checked
  // one run later.
  w.run();
  EXPECT_EQ(w.pending(), 0u);
  EXPECT_TRUE(w.queued.empty());
  EXPECT_EQ(w.jobs().water_lane.in_flight(), 0u);
}

TEST(ChunkWaterSystem, WaitsForANeighbourStreamedInAndRebuildsWhenOneArrives) {
  WaterWorld w;
  const ov_ecs::Entity self = w.chunk(wet_chunk({0, 0}));
  const ov_ecs::Entity east = w.streamed({1, 0});  // an entity, its content not decoded yet
  w.run();
  EXPECT_TRUE(w.queued.empty()) << "waits for the east neighbour";
  // Only the chunk with content is counted: the query needs `ChunkContent`, so the streamed one is
  // no candidate yet, though it holds its neighbour back.
  EXPECT_EQ(w.pending(), 1u);

  w.world.insert(east, ChunkContent::make(wet_chunk({1, 0})));
  w.run();
  ASSERT_EQ(w.queued.size(), 2u);
  // Bit 5 is (0 - 1 + 2, 0 - 1 + 1) = (1, 0), the east neighbour, next to bit 4 for the chunk
  // itself.
  EXPECT_EQ(w.jobs().water_pending.at(self).neighbours, 0b000'110'000);
  w.finish_jobs();
  w.run();
  ASSERT_NE(w.built(self), nullptr);
  // Copied out, since the rebuild below replaces the component it is read from.
  const std::uint32_t first = w.built(self)->version;
  w.run();
  EXPECT_TRUE(w.queued.empty());

  // A neighbour without an entity never held the chunk up; once it loads the chunk is built again.
  w.chunk(wet_chunk({0, 1}));
  w.run();
  // The new chunk (0, 1) is bit 7: 7 mod 3 = 1 and 7 / 3 = 2 give (0 - 1 + 1, 0 - 1 + 2). The mask
  // now differs from the one the mesh was built with, and that alone starts the new job.
  EXPECT_EQ(w.jobs().water_pending.at(self).neighbours, 0b010'110'000);
  w.finish_jobs();
  w.run();
  EXPECT_NE(w.built(self)->version, first);
  EXPECT_EQ(w.built(self)->neighbours, 0b010'110'000);
}

TEST(ChunkWaterSystem, StartsTheNearestChunksFirstWithinTheBound) {
  WaterWorld w;
  w.jobs().most_in_flight = 2;
  // Far apart, so no chunk is another's neighbour: rings 5, 1, 3, 0, 2 from the focus at chunk (0, 0).
  std::vector<ov_ecs::Entity> chunks;
  // The list is deliberately out of order: by distance its entries rank 3, 1, 4, 2, 0, so starting
  // them as inserted would pick entries 0 and 1 and fail the checks below.
  for (const std::int32_t i : {50, 10, 30, 0, 20}) chunks.push_back(w.chunk(wet_chunk({i / 10, i})));
  w.world.spawn(ov_world::WorldPos{10.0, 0.0, 10.0}, ov_world::streaming::StreamFocus{});
  w.run();
  ASSERT_EQ(w.queued.size(), 2u);
  EXPECT_TRUE(w.jobs().water_pending.contains(chunks[3]));
  EXPECT_TRUE(w.jobs().water_pending.contains(chunks[1]));
  // Chunks with a job in flight and chunks still waiting for a slot both hold the counter up: 2 +
  // 3.
  EXPECT_EQ(w.pending(), 5u);
  w.run();
  EXPECT_EQ(w.queued.size(), 2u) << "the pool is full";
  w.finish_jobs();
  w.run();
  // One run both takes the two results back and fills the slots they free, so no frame passes with
  // the lane idle. Entry 0, the farthest, still waits.
  ASSERT_EQ(w.queued.size(), 2u);
  EXPECT_TRUE(w.jobs().water_pending.contains(chunks[4]));
  EXPECT_TRUE(w.jobs().water_pending.contains(chunks[2]));
}

TEST(ChunkWaterSystem, DropsAResultWhoseChunkChangedOrLeft) {
  WaterWorld w;
  const ov_ecs::Entity changed = w.chunk(wet_chunk({0, 0}));
  const ov_ecs::Entity gone = w.chunk(wet_chunk({5, 5}));
  w.run();
  ASSERT_EQ(w.queued.size(), 2u);
  // Both jobs were started from the old state; their results arrive after one chunk has turned dry
  // and the other has gone.
  w.world.insert(changed, ChunkContent::make(wet_chunk({0, 0}, false)));
  w.world.despawn(gone);
  w.finish_jobs();
  w.run();
  EXPECT_TRUE(w.jobs().water_pending.empty());
  w.run();
  ASSERT_NE(w.built(changed), nullptr);
  EXPECT_EQ(w.built(changed)->mesh, nullptr) << "the new content, dry, decides";
  EXPECT_EQ(w.built(changed)->neighbours, kNoWater);
  // A dropped result must still leave the lane, or it would go on using up a place under the
  // bound.
  EXPECT_EQ(w.jobs().water_lane.in_flight(), 0u);
}

// FNV-1a over a result's byte form.
std::uint64_t digest(const std::shared_ptr<const ov_render::water::WaterMesh>& mesh) {
  std::uint64_t h = 14695981039346656037ull;
  // A dry chunk's null mesh is encoded as an empty optional, so it has a digest to compare as
  // well.
  for (const std::uint8_t b : encode_water_mesh(mesh ? std::optional(*mesh) : std::nullopt)) {
    h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

TEST(ChunkWaterSystem, AStreamsMeshesAreTheSameOnOneAndEightJobThreads) {
  std::vector<std::uint64_t> first;
  for (const unsigned threads : {1u, 8u}) {
    // Declared before the world, so the world is destroyed first, while this thread count still
    // holds.
    ov_platform::testing::ScopedJobWorkers workers(threads);
    WaterWorld w;
    w.jobs().start_job = ov_platform::jobs::spawn;
    // More than the nine chunks, so the bound holds no job back and the finishing order is left to
    // the threads.
    w.jobs().most_in_flight = 16;
    // The stream runs down +z through the middle of the column; the river follows it, its lower end at z = 192.
    w.jobs().rivers = ov_platform::LaneAttachment::make(
        std::make_shared<const RiverList>(parse_rivers("2 32 0 20 3 32 192 14.24 3")));
    std::vector<ov_ecs::Entity> chunks;
    for (std::int32_t j = 0; j < 3; ++j) {
      for (std::int32_t i = 0; i < 3; ++i) chunks.push_back(w.chunk(ov_world::testing::stream_chunk_data({i, j})));
    }
    // Until a frame ends with nothing pending (the frame after the last results were taken).
    w.run();
    // Each turn sleeps at least a millisecond, so a stuck job ends the wait after a minute or more
    // and the assertion below reports it.
    for (int frame = 0; frame < 60000 && w.pending() > 0; ++frame) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      w.run();
    }
    ASSERT_EQ(w.pending(), 0u) << threads << " threads, in flight " << w.jobs().water_lane.in_flight();
    std::vector<std::uint64_t> digests;
    for (const ov_ecs::Entity e : chunks) {
      ASSERT_NE(w.built(e), nullptr);
      digests.push_back(digest(w.built(e)->mesh));
    }
    if (first.empty()) {
      first = digests;
      // The middle chunk's stream flows down +z, its distance along the river growing upstream.
      const auto& mesh = *w.built(chunks[4])->mesh;
      const ov_render::water::WaterVertex* up = nullptr;
      const ov_render::water::WaterVertex* down = nullptr;
      for (const auto& v : mesh.vertices) {
        if (v.position[0] != 32.0f) continue;
        if (v.position[2] == 8.0f) up = &v;
        if (v.position[2] == 56.0f) down = &v;
      }
      ASSERT_TRUE(up != nullptr && down != nullptr);
      EXPECT_GT(up->flow[1], 0.3f);
      EXPECT_NEAR(up->flow[0], 0.0f, 1e-4f);
      // The two vertices lie at z = 8 and z = 56, and 56 - 8 = 48 is the distance between them
      // along a straight stream.
      EXPECT_NEAR(up->along - down->along, 48.0f, 0.5f);
    } else {
      EXPECT_EQ(digests, first) << "8 threads against 1";
    }
  }
}

TEST(LoadRivers, ReadsTheFileOnceOrWarnsAndGoesOnWithoutRivers) {
  for (const bool present : {true, false}) {
    ov_platform::testing::ScratchDir dir;
    if (present) {
      std::filesystem::create_directories(dir.path() / "chunks");
      std::ofstream(dir.path() / kRiversPath) << "2 0 0 5 3 30 40 1 3\n";
    }
    ov_ecs::World world;
    world.init_resource<ov_world::streaming::ChunkIndex>();
    world.init_resource<ov_world::settle::Pending>();
    world.init_resource<ov_world::MenusOnly>();
    world.insert_resource(ov_world::far::FarMap{});
    world.insert_resource(models::new_registry(std::nullopt));
    ov_ecs::Schedule schedule("rivers");
    // `install` adds `WaterJobs` and `MapSent` itself; the resources above are the ones its five
    // systems expect to find.
    install(world, schedule, ov_platform::assets::Assets::start(dir.path().string()));
    ASSERT_TRUE(schedule.initialize(world));
    const std::uint32_t before = world.resource<WaterJobs>().rivers->id();
    for (int frame = 0; frame < 2000 && !world.resource<WaterJobs>().rivers_loaded; ++frame) {
      // Reset by hand each frame; otherwise the counts would add up and the second waiting frame
      // would read 2. With no chunks or far tiles, the 1 comes from `load_rivers` alone.
      world.resource_mut<ov_world::settle::Pending>().reset();
      schedule.run(world);
      if (!world.resource<WaterJobs>().rivers_loaded) {
        EXPECT_EQ(world.resource<ov_world::settle::Pending>().get(), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    const WaterJobs& jobs = world.resource<WaterJobs>();
    ASSERT_TRUE(jobs.rivers_loaded) << present;
    EXPECT_EQ(jobs.rivers->data<RiverList>()->size(), present ? 1u : 0u);
    // After a failed read the empty list made with the resource stays in place, so its id is
    // unchanged.
    EXPECT_EQ(jobs.rivers->id() != before, present) << "a new list is a new attachment";
  }
  // A world that only backs the menus never asks.
  ov_ecs::World menus;
  menus.init_resource<ov_world::streaming::ChunkIndex>();
  menus.init_resource<ov_world::settle::Pending>();
  menus.insert_resource(ov_world::MenusOnly{true});
  menus.insert_resource(ov_world::far::FarMap{});
  menus.insert_resource(models::new_registry(std::nullopt));
  ov_ecs::Schedule schedule("rivers");
  install(menus, schedule, std::nullopt);
  ASSERT_TRUE(schedule.initialize(menus));
  schedule.run(menus);
  EXPECT_FALSE(menus.resource<WaterJobs>().rivers_request.has_value());
  EXPECT_FALSE(menus.resource<WaterJobs>().rivers_loaded);
  // The rivers never load here, so counting them as pending would keep a menu world from ever
  // settling.
  EXPECT_EQ(menus.resource<ov_world::settle::Pending>().get(), 0u);
}

}  // namespace
}  // namespace ov_app::water
