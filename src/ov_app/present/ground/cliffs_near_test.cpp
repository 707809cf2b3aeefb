// The near cliffs presenter: the level table, the two ground queries over a chunk and its neighbours, the
// ledge bushes, the sample cliff chunk's mesh (the same bytes on one and eight job threads), and the build
// system over a small world (candidates, the neighbour wait, a rebuild on a new neighbour, an empty build).
#include "ov_app/present/ground/cliffs_near.hpp"

#include "ov_app/present/ground/cliff_ledges.hpp"
#include "ov_app/testing/lane_world.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_world/sample/cliff_chunk.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace ov_app::cliffs {
namespace {

using ov_world::ChunkCoord;
using ov_world::chunk_data::ChunkContent;
using ov_world::chunk_data::ChunkData;
using ov_world::chunk_data::kGridCells;

// A chunk whose height is `slope_x` × (world x) + `level`, with kind bytes `kind`.
ChunkData ramp_chunk(ChunkCoord c, float level, float slope_x = 0, std::uint8_t kind = 0) {
  ChunkData d;
  d.coord = c;
  d.heights.resize(kGridCells);
  for (std::size_t r = 0; r < 65; ++r) {
    for (std::size_t col = 0; col < 65; ++col) {
      d.heights[r * 65 + col] = level + slope_x * static_cast<float>(c.origin_x() + static_cast<double>(col));
    }
  }
  d.ground_a.assign(kGridCells, kind);
  return d;
}

TEST(CliffLevels, FollowTheChebyshevDistanceToTheFocusChunk) {
  struct Row {
    ChunkCoord at;
    std::uint8_t level;
  };
  for (const Row& row : {Row{{2, -2}, 255}, Row{{3, 1}, 0}, Row{{6, 0}, 1}, Row{{7, 0}, 2}, Row{{11, 0}, 2},
                         Row{{12, 0}, 3}, Row{{27, 27}, 3}, Row{{28, 0}, 4}}) {
    const std::int64_t d = std::max(std::abs(row.at.i), std::abs(row.at.j));
    EXPECT_EQ(cliff_level(d), row.level) << row.at.i << ", " << row.at.j;
  }
  EXPECT_EQ(cliff_settings(255), (CliffSettings{12, 11, true}));
  EXPECT_EQ(cliff_settings(0), (CliffSettings{12, 11, false}));
  EXPECT_EQ(cliff_settings(3), (CliffSettings{20, 22, false}));
  EXPECT_EQ(cliff_settings(200), (CliffSettings{32, 36, false})) << "any other level is the coarsest";
}

TEST(CliffGround, HeightReadsTheNeighbourOrTheChunksOwnEdge) {
  CliffNeighbourhood around;
  around.terrain[4] = std::make_shared<const ChunkData>(ramp_chunk({0, 0}, 10, 0.5f));
  // Without the +x neighbour the chunk's own last column is read.
  EXPECT_DOUBLE_EQ(height_at(around, 100, 10), 10 + 0.5 * 64);
  EXPECT_DOUBLE_EQ(height_at(around, 64, 10), 10 + 0.5 * 64);
  EXPECT_DOUBLE_EQ(height_at(around, 10.25, 3), 10 + 0.5 * 10.25);
  around.terrain[5] = std::make_shared<const ChunkData>(ramp_chunk({1, 0}, 10, 0.5f));
  EXPECT_DOUBLE_EQ(height_at(around, 100, 10), 10 + 0.5 * 100) << "lx 36 of the neighbour";
  EXPECT_DOUBLE_EQ(height_at(around, 64, 10), 10 + 0.5 * 64) << "both sides of the shared edge agree";
  // Far past the neighbourhood the nearest edge holds.
  EXPECT_DOUBLE_EQ(height_at(around, 1000, 10), 10 + 0.5 * 128);
}

TEST(CliffGround, KindTakesTheNearestSampleAndZeroPastAShortGrid) {
  ChunkData data = ramp_chunk({0, 0}, 0);
  data.ground_a[3 * 65 + 11] = 9;
  data.ground_a[3 * 65 + 10] = 4;
  data.ground_a[7 * 65 + 64] = 8;
  CliffNeighbourhood around;
  around.terrain[4] = std::make_shared<const ChunkData>(data);
  EXPECT_EQ(kind_at(around, 10.5, 3.4), 9);
  EXPECT_EQ(kind_at(around, 10.49, 3.4), 4);
  EXPECT_EQ(kind_at(around, 64, 7), 8) << "column 64 of the kind grid";
  EXPECT_EQ(kind_at(around, std::numeric_limits<double>::quiet_NaN(), 3), 0);
  data.ground_a.resize(100);
  around.terrain[4] = std::make_shared<const ChunkData>(data);
  EXPECT_EQ(kind_at(around, 10.5, 3.4), 0) << "past the end of a short grid";
  EXPECT_EQ(kind_at(around, 2, 1), data.ground_a[67]);
}

// A ledge point whose bush noise falls in [lo, hi), searched along x.
ov_world::cliffs::Ledge ledge_with_noise(double lo, double hi, double size) {
  for (int k = 0; k < 100000; ++k) {
    const double x = 0.37 * k, y = 12, z = 5;
    const double n = value_noise(7.31 * x, 3.1 * y + 7.31 * z, 0x1BF28127u);
    if (n >= lo && n < hi) return {x, y, z, size};
  }
  ADD_FAILURE() << "no point with noise in [" << lo << ", " << hi << ")";
  return {};
}

TEST(CliffLedges, BushesFollowTheLedgeSizeAndNoise) {
  // A wide ledge with low noise: one large bush.
  const auto large = dress_ledges(std::vector{ledge_with_noise(0.0, 0.27, 1.5)});
  ASSERT_EQ(large.size(), 1u);
  EXPECT_GE(large[0].scale, 1.2);
  EXPECT_LT(large[0].scale, 1.8);
  // s = 1.1 is no wide ledge: a small bush of w = 1.26 and its companion.
  const ov_world::cliffs::Ledge l = ledge_with_noise(0.15, 0.25, 1.1);
  const auto small = dress_ledges(std::vector{l});
  ASSERT_EQ(small.size(), 2u);
  const double q = small[0].scale;
  EXPECT_GE(q, 1.26 * 0.75);
  EXPECT_LT(q, 1.26 * 1.25);
  EXPECT_DOUBLE_EQ(small[0].y, l.y - 0.1);
  EXPECT_DOUBLE_EQ(small[1].y, l.y - 0.15) << "from the ledge's own height";
  EXPECT_DOUBLE_EQ(small[1].scale, 0.7 * q);
  EXPECT_DOUBLE_EQ(small[1].yaw, small[0].yaw * 1.7);
  EXPECT_NEAR(std::hypot(small[1].x - l.x, small[1].z - l.z), 0.8 * q, 1e-9);
  // Between 0.42 and 0.62: the small bush alone; from 0.62 the ledge stays bare.
  EXPECT_EQ(dress_ledges(std::vector{ledge_with_noise(0.45, 0.6, 0.5)}).size(), 1u);
  EXPECT_TRUE(dress_ledges(std::vector{ledge_with_noise(0.62, 0.7, 2.0)}).empty());
  // The same ledges give the same bushes.
  EXPECT_EQ(dress_ledges(std::vector{l}), small);
}

std::uint64_t mesh_digest(const NearCliffs& cliffs) {
  ov_base::testing::Digest digest;
  digest.bytes(encode_cliff_result(cliffs));
  return digest.value();
}

CliffJob cliff_job(std::uint8_t level) {
  CliffJob job;
  job.neighbours[4] = ChunkContent::make(ov_world::sample::cliff_chunk_data()).attachment;
  job.falls = ov_platform::LaneAttachment::make(std::make_shared<const falls::FallList>());
  job.half_world = 1024;
  job.level = level;
  return job;
}

TEST(CliffMesh, TheSampleCliffChunkGetsRockOnItsThreeKinds) {
  const NearCliffResult result = build_cliff_mesh(cliff_job(kNearLevel));
  ASSERT_TRUE(result);
  const CliffMesh& mesh = result->mesh;
  ASSERT_FALSE(mesh.vertices.empty());
  EXPECT_EQ(mesh.vertices.size() % 3, 0u);
  EXPECT_EQ(mesh.shadow, 1);
  EXPECT_EQ(mesh.pass, 0);
  bool looks[6] = {};
  for (const CliffVertex& v : mesh.vertices) {
    looks[v.look] = true;
    EXPECT_GE(v.pos[0], -1.0f) << "relative to the chunk's corner";
    EXPECT_LE(v.pos[0], 65.0f);
  }
  EXPECT_TRUE(looks[kPlainRock]);
  EXPECT_TRUE(looks[kSnowCrag]);
  EXPECT_TRUE(looks[kRedRock]);
  EXPECT_LE(mesh.min[1], 22.0f);
  EXPECT_GE(mesh.max[1], 38.0f) << "the faces span the 20 m step";
  // Coarser levels build fewer vertices; a flat chunk builds nothing.
  std::size_t finer = mesh.vertices.size();
  for (const std::uint8_t level : {2, 3}) {
    const NearCliffResult coarse = build_cliff_mesh(cliff_job(level));
    ASSERT_TRUE(coarse) << int{level};
    EXPECT_LT(coarse->mesh.vertices.size(), finer) << int{level};
    finer = coarse->mesh.vertices.size();
  }
  CliffJob flat = cliff_job(kNearLevel);
  flat.neighbours[4] = ChunkContent::make(ramp_chunk({0, 0}, 5)).attachment;
  EXPECT_FALSE(build_cliff_mesh(flat));
}

TEST(CliffMesh, TheSampleCliffChunksMeshesKeepTheirBytes) {
  // Pinned: the same bytes on every machine and build (a platform function that rounds by the processor
  // would show here first, as would any change to the builder or the shading).
  const struct {
    std::uint8_t level;
    std::uint64_t digest;
  } cases[] = {{kNearLevel, 0xab9f9792825cb032}, {0, 0x56d19175f3af0ae2}, {2, 0xa31aebf9304d49b3}, {4, 0x05993b1037d04a37}};
  for (const auto& c : cases) {
    const NearCliffResult result = build_cliff_mesh(cliff_job(c.level));
    ASSERT_TRUE(result) << int{c.level};
    EXPECT_EQ(mesh_digest(*result), c.digest) << "level " << int{c.level} << ": 0x" << std::hex << mesh_digest(*result);
  }
}

TEST(CliffMesh, WaterfallsWithinNinetyMetresWetTheRock) {
  const auto with_fall = [](double x) {
    CliffJob job = cliff_job(0);
    job.falls = ov_platform::LaneAttachment::make(std::make_shared<const falls::FallList>(
        falls::FallList{{.x = x, .z = 160, .direction_x = 1, .top = 45, .bottom = 20, .width = 200}}));
    return mesh_digest(*build_cliff_mesh(job));
  };
  const std::uint64_t dry = mesh_digest(*build_cliff_mesh(cliff_job(0)));
  // The chunk's corner is x = 128: a fall at 128 − 90 is outside the window, at 128 − 89 inside it. Wetness
  // itself fades with distance, so only the window is told apart here: outside, the very dry bytes.
  EXPECT_EQ(with_fall(128 - 90), dry);
  EXPECT_EQ(with_fall(128 - 100), dry);
  EXPECT_NE(with_fall(160), dry);
}

// The world of the build system: chunks, the focus, the region and falls gates, jobs kept until run.
struct CliffWorld : ov_app::testing::LaneWorld {
  CliffWorld() : LaneWorld("cliffs") {
    world.init_resource<ov_world::streaming::ChunkIndex>();
    world.init_resource<ov_world::MenusOnly>();
    ov_world::regions::RegionMapSet regions;
    regions.loaded = true;
    world.insert_resource(std::move(regions));
    falls::Falls f;
    f.loaded = true;
    world.insert_resource(std::move(f));
    CliffState state;
    state.start_job = keep_jobs();
    state.processors = [] { return 4u; };  // two workers: four jobs in flight
    world.insert_resource(std::move(state));
    focus = world.spawn(ov_world::WorldPos{160, 30, 160}, ov_world::streaming::StreamFocus{});
    schedule.add_systems(ov_ecs::chain(ov_ecs::system<forget_changed_cliffs>(), ov_ecs::system<build_cliffs>()));
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  CliffState& state() { return world.resource_mut<CliffState>(); }

  ov_ecs::Entity focus;
};

TEST(BuildCliffs, ANearChunkWaitsForAListedNeighbourThenBuilds) {
  CliffWorld w;
  const ov_ecs::Entity cliff = w.chunk(ov_world::sample::cliff_chunk_data());
  const ov_ecs::Entity east = w.streamed({3, 2});  // listed, its content not decoded yet
  w.run();
  EXPECT_TRUE(w.queued.empty()) << "waits for the east neighbour";
  EXPECT_EQ(w.pending(), 1u);

  w.world.insert(east, ChunkContent::make(ramp_chunk({3, 2}, 20)));
  w.run();
  // Both chunks are candidates now; the cliff chunk no longer waits (its other neighbours are not listed).
  ASSERT_EQ(w.queued.size(), 2u);
  EXPECT_EQ(w.state().pending.at(cliff).mask, 0b000'110'000);
  EXPECT_EQ(w.state().pending.at(cliff).level, kNearLevel);
  w.run();
  EXPECT_EQ(w.queued.size(), 2u) << "the same builds in flight start no second job";
  EXPECT_EQ(w.pending(), 2u) << "while still counted";

  w.finish_jobs();
  w.run();
  const CliffMeshes* meshes = w.world.get<CliffMeshes>(cliff);
  ASSERT_NE(meshes, nullptr);
  EXPECT_EQ(meshes->version, 1u);
  EXPECT_EQ(meshes->level, kNearLevel);
  EXPECT_FALSE(meshes->mesh->vertices.empty());
  EXPECT_EQ(*w.world.get<CliffBuilt>(cliff), (CliffBuilt{0b000'110'000, kNearLevel}));
  // The flat chunk's build gave nothing: built, no meshes, and the accepted count did not rise.
  EXPECT_EQ(w.world.get<CliffMeshes>(east), nullptr);
  ASSERT_NE(w.world.get<CliffBuilt>(east), nullptr);
  EXPECT_EQ(w.state().built, 1u);
  w.run();
  EXPECT_TRUE(w.queued.empty());
  EXPECT_EQ(w.pending(), 0u);

  // A new neighbour changes the mask: built again, the old mesh kept meanwhile.
  w.chunk(ramp_chunk({2, 3}, 20));
  w.run();
  EXPECT_EQ(w.state().pending.at(cliff).mask, 0b010'110'000);
  EXPECT_NE(w.world.get<CliffMeshes>(cliff), nullptr);
  w.finish_jobs();
  w.run();
  EXPECT_EQ(w.world.get<CliffMeshes>(cliff)->version, 2u);
}

TEST(BuildCliffs, CaveChunksIncompleteGridsAndNoFocusStartNothing) {
  CliffWorld w;
  // The chunk's cave layer keeps it from the near cliffs for good. Which of the content's optional layers
  // does so is our reading, not yet confirmed: the cave layer, the first of them (`ChunkData::cave`).
  ChunkData cave = ov_world::sample::cliff_chunk_data();
  cave.cave.emplace();
  const ov_ecs::Entity with_cave = w.chunk(std::move(cave));
  ChunkData partial = ramp_chunk({0, 5}, 3);
  partial.heights.resize(100);
  w.chunk(std::move(partial));
  w.run();
  EXPECT_TRUE(w.queued.empty());
  EXPECT_EQ(w.pending(), 0u);
  EXPECT_EQ(w.world.get<CliffBuilt>(with_cave), nullptr);

  // Without a focus, nothing is asked for.
  w.world.despawn(w.focus);
  w.chunk(ramp_chunk({9, 9}, 3));
  w.run();
  EXPECT_TRUE(w.queued.empty());
  EXPECT_EQ(w.pending(), 0u);
}

TEST(BuildCliffs, ChangedContentRebuildsAndStaleResultsAreDropped) {
  CliffWorld w;
  const ov_ecs::Entity cliff = w.chunk(ov_world::sample::cliff_chunk_data());
  w.run();
  ASSERT_EQ(w.queued.size(), 1u);
  w.finish_jobs();
  w.run();
  ASSERT_NE(w.world.get<CliffBuilt>(cliff), nullptr);
  // New content: `CliffBuilt` goes, the mesh stays until the new build lands.
  w.world.insert(cliff, ChunkContent::make(ov_world::sample::cliff_chunk_data()));
  w.run();
  EXPECT_NE(w.world.get<CliffMeshes>(cliff), nullptr);
  ASSERT_EQ(w.queued.size(), 1u);
  // The focus moves before the job ends: the chunk is wanted at another level, the first result is stale.
  w.world.get_mut<ov_world::WorldPos>(w.focus)->x = 160 + 64 * 5;
  w.run();
  EXPECT_EQ(w.state().pending.at(cliff).level, 1);
  EXPECT_EQ(w.queued.size(), 2u);
  w.finish_jobs();
  w.run();
  EXPECT_EQ(w.world.get<CliffMeshes>(cliff)->level, 1);
  EXPECT_EQ(w.world.get<CliffMeshes>(cliff)->version, 2u) << "the stale result was not counted";
}

TEST(InstallCliffs, KeepsTheStateAndTheLedgeGroupsAnEarlierStepPutInTheWorld) {
  ov_platform::testing::ScratchDir data;
  ov_ecs::World world;
  ov_ecs::Schedule schedule("play");
  CliffState held;
  held.built = 7;
  held.bush_requested = true;
  world.insert_resource(std::move(held));
  LedgeGroups groups;
  groups.sent[{1, 2}] = {3, 4};
  world.insert_resource(std::move(groups));
  install(world, schedule, data.path().string());
  EXPECT_EQ(world.resource<CliffState>().built, 7u);
  EXPECT_TRUE(world.resource<CliffState>().bush_requested);
  EXPECT_EQ(world.resource<LedgeGroups>().sent.size(), 1u) << "what the renderer holds stays known";
  EXPECT_EQ(world.resource<CliffTextures>().loader.files.size(), 2u);
  EXPECT_EQ(schedule.system_count(), 3u);
}

TEST(BuildCliffs, TheSameMeshesOnOneAndEightJobThreads) {
  std::vector<std::uint64_t> digests;
  for (const unsigned threads : {1u, 8u}) {
    ov_platform::testing::ScopedJobWorkers workers(threads);
    CliffWorld w;
    w.state().start_job = ov_platform::jobs::spawn;
    w.state().processors = [] { return 40u; };
    std::vector<ov_ecs::Entity> chunks;
    for (std::int32_t j = 1; j <= 3; ++j) {
      for (std::int32_t i = 1; i <= 3; ++i) {
        chunks.push_back(w.chunk(i == 2 && j == 2 ? ov_world::sample::cliff_chunk_data()
                                                  : ramp_chunk({i, j}, 20, i == 3 ? 1.8f : 0.0f)));
      }
    }
    // Until every chunk is built (a run that finds no candidate counts nothing).
    EXPECT_TRUE(ov_platform::testing::eventually([&] {
      w.run();
      return w.pending() == 0;
    }));
    EXPECT_EQ(w.pending(), 0u);
    std::uint64_t digest = 0;
    for (const ov_ecs::Entity e : chunks) {
      const CliffMeshes* m = w.world.get<CliffMeshes>(e);
      digest = digest * 31 + (m ? mesh_digest(NearCliffs{*m->mesh, *m->ledges}) : 7);
    }
    digests.push_back(digest);
    w.state().lane.collect_all(&build_cliff_mesh);
  }
  EXPECT_EQ(digests[0], digests[1]);
}

}  // namespace
}  // namespace ov_app::cliffs
