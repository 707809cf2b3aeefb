#include "ov_app/present/ground/terrain.hpp"

#include "ov_app/testing/held_world.hpp"
#include "ov_app/testing/presenter_world.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/testing/sample_world.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <thread>
#include <chrono>

namespace ov_app::terrain {
namespace {

using ov_world::chunk_data::ChunkContent;
using ov_world::chunk_data::ChunkData;

// A flat chunk at (i, 0) whose ground lies at `height`; no heights at all when `height` is NaN.
ChunkContent content_at(std::int32_t i, float height) {
  ChunkData data;
  data.coord = {i, 0};
  if (height == height) {
    data.heights.assign(4225, height);
    data.water.assign(4225, std::numeric_limits<float>::quiet_NaN());
    data.ground_a.assign(4225, 0);
    data.ground_b.assign(4225, 0);
  }
  return ChunkContent::make(std::move(data));
}

// The presenter over hand-made chunks, its jobs held until the test runs them.
struct TerrainWorld : ov_app::testing::HeldWorld {
  TerrainWorld() : HeldWorld("terrain") {
    falls::Falls falls;
    falls.loaded = true;
    world.insert_resource(std::move(falls));
    paved::PavingSet paving;
    paving.ready = true;
    world.insert_resource(std::move(paving));
    install(world, schedule);
    world.resource_mut<GroundJobs>().start_job = hold_jobs();
    if (!initialize()) ADD_FAILURE();
  }
  std::uint32_t frame() { return run(); }
  ov_ecs::Entity chunk(std::int32_t i, float height) {
    return world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = {i, 0}}, content_at(i, height));
  }
  const TerrainMesh* mesh(ov_ecs::Entity e) const { return world.get<TerrainMesh>(e); }
  std::uint32_t versions() const { return world.resource<MeshVersions>().value; }
  const GroundJobs& jobs() const { return world.resource<GroundJobs>(); }
};

float first_height(const TerrainMesh& mesh) {
  float h = 0;
  std::memcpy(&h, mesh.mesh->vertices[0].bytes.data(), 4);
  return h;
}

TEST(BuildMeshes, ContentReplacedTwiceEndsWithTheNewestMeshAndOneVersion) {
  TerrainWorld w;
  const ov_ecs::Entity e = w.chunk(0, 1.0f);
  w.frame();
  w.world.insert(e, content_at(0, 2.0f));
  w.frame();
  w.world.insert(e, content_at(0, 3.0f));
  EXPECT_EQ(w.frame(), 3u) << "three jobs in flight";
  ASSERT_EQ(w.held.size(), 3u);
  w.run_jobs();
  EXPECT_EQ(w.frame(), 0u);
  ASSERT_NE(w.mesh(e), nullptr);
  EXPECT_EQ(first_height(*w.mesh(e)), 3.0f);
  EXPECT_EQ(w.mesh(e)->version, 1u);
  EXPECT_EQ(w.versions(), 1u);
  EXPECT_TRUE(w.jobs().pending.empty());
  EXPECT_TRUE(w.jobs().tickets.empty());
}

TEST(BuildMeshes, AResultTakenWithNewerContentIsAppliedAndThenReplaced) {
  TerrainWorld w;
  const ov_ecs::Entity e = w.chunk(0, 1.0f);
  w.frame();
  w.run_jobs();
  w.world.insert(e, content_at(0, 5.0f));
  w.frame();  // takes the first mesh, starts the second job
  ASSERT_NE(w.mesh(e), nullptr);
  EXPECT_EQ(first_height(*w.mesh(e)), 1.0f);
  w.run_jobs();
  w.frame();
  EXPECT_EQ(first_height(*w.mesh(e)), 5.0f);
  EXPECT_EQ(w.mesh(e)->version, 2u);
}

TEST(BuildMeshes, AChunkUnloadedMidJobDropsItsResult) {
  TerrainWorld w;
  const ov_ecs::Entity e = w.chunk(0, 1.0f);
  const ov_ecs::Entity other = w.chunk(1, 1.0f);
  w.frame();
  w.world.despawn(e);
  EXPECT_EQ(w.frame(), 2u) << "its pending entry is gone, its job still in flight";
  EXPECT_FALSE(w.jobs().pending.contains(e));
  w.run_jobs();
  EXPECT_EQ(w.frame(), 0u);
  EXPECT_EQ(w.jobs().lane.in_flight(), 0u);
  EXPECT_EQ(w.versions(), 1u);
  EXPECT_NE(w.mesh(other), nullptr);
}

TEST(BuildMeshes, WaitsForThePavingAndCountsTheMarkedChunks) {
  TerrainWorld w;
  w.world.resource_mut<paved::PavingSet>().ready = false;
  for (std::int32_t i = 0; i < 3; ++i) w.chunk(i, 1.0f);
  EXPECT_EQ(w.frame(), 3u);
  EXPECT_EQ(w.frame(), 3u);
  EXPECT_TRUE(w.held.empty());
  w.world.resource_mut<paved::PavingSet>().ready = true;
  EXPECT_EQ(w.frame(), 3u) << "now as jobs in flight";
  EXPECT_EQ(w.held.size(), 3u);
}

TEST(BuildMeshes, NoMeshRemovesTheChunksMeshAndKeepsTheVersion) {
  TerrainWorld w;
  const ov_ecs::Entity e = w.chunk(0, 1.0f);
  w.frame();
  w.run_jobs();
  w.frame();
  ASSERT_NE(w.mesh(e), nullptr);
  w.world.insert(e, content_at(0, std::numeric_limits<float>::quiet_NaN()));
  w.frame();
  w.run_jobs();
  w.frame();
  EXPECT_EQ(w.mesh(e), nullptr);
  EXPECT_EQ(w.versions(), 1u);
}

// The digest of every field of a chunk's mesh.
std::uint64_t mesh_digest(const GroundMesh& mesh) {
  ov_base::testing::Digest d;
  d.word(mesh.vertices.size());
  for (const GroundVertex& v : mesh.vertices) d.bytes(v.bytes);
  d.present(mesh.indices.has_value());
  if (mesh.indices) {
    d.word(mesh.indices->size());
    for (const std::uint16_t i : *mesh.indices) d.word(i);
  }
  d.present(mesh.solids.has_value());
  if (mesh.solids) {
    d.word(mesh.solids->size());
    for (const SolidVertex& s : *mesh.solids) d.bytes(s.bytes);
  }
  for (const float f : {mesh.solids_low, mesh.solids_high, mesh.min_height, mesh.max_height}) d.number(f);
  return d.value();
}

// The sample world settled around its centre with `workers` job threads: the digest of three chunks' meshes.
std::uint64_t sample_digest(const std::filesystem::path& data, unsigned workers) {
  testing::PresenterWorld w(data, {32.0, 10.0, 32.0}, workers, 3);
  // One worker builds 49 meshes in a row; a sanitizer build needs longer than `settle` waits.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool settled = false;
  while (!settled && std::chrono::steady_clock::now() < deadline) {
    w.play.frame();
    settled = w.play.pending() == 0;
    if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(settled);
  EXPECT_EQ(w.mesh_count(), 49u) << "every chunk of the 7 x 7 block has its mesh";
  ov_base::testing::Digest all;
  for (const ov_world::ChunkCoord c : {ov_world::ChunkCoord{0, 0}, {3, -2}, {-3, 3}}) {
    const TerrainMesh* mesh = w.mesh_at(c);
    EXPECT_NE(mesh, nullptr) << c.i << " " << c.j;
    if (mesh != nullptr) all.word(mesh_digest(*mesh->mesh));
  }
  return all.value();
}

TEST(SampleWorld, MeshesAreTheSameOnOneAndEightWorkers) {
  ov_platform::testing::ScratchDir dir;
  ov_world::testing::write_sample_world(dir.path());
  const std::uint64_t one = sample_digest(dir.path(), 1);
  EXPECT_EQ(sample_digest(dir.path(), 8), one);
  // Pinned, so that the Debug and Release builds (and every machine) are held to the same bytes.
  EXPECT_EQ(one, 0x3e0eefd0fd49ff37u) << std::hex << one;
}

}  // namespace
}  // namespace ov_app::terrain
