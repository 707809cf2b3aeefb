#include "ov_app/present/ground/terrain.hpp"

#include "ov_app/testing/held_world.hpp"
#include "ov_app/testing/presenter_world.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
  ov_world::sample::write_sample_world(dir.path());
  const std::uint64_t one = sample_digest(dir.path(), 1);
  EXPECT_EQ(sample_digest(dir.path(), 8), one);
  // Pinned, so that the Debug and Release builds (and every machine) are held to the same bytes.
  EXPECT_EQ(one, 0x3aa8aba62bbfa9f5u) << std::hex << one;
}

// The height of a mesh's vertex k.
float vertex_height(const GroundMesh& mesh, std::size_t k) {
  float h = 0;
  std::memcpy(&h, mesh.vertices[k].bytes.data(), 4);
  return h;
}

// The ground the game meshes for the program's sample world has no hole in it: neighbouring chunks' meshes
// lie on the same heights along the edge they share (a chunk's border vertices lie on its neighbour's), and
// every metre a chunk's mesh leaves out over a cave is closed by the chunk's solids on the ground's own
// surface, so that the sky shows nowhere through the ground. Each left-out metre is looked at in its middle
// and a tenth of a metre in from its corners.
TEST(SampleWorld, TheProgramsWorldsGroundHasNoHoleAtAChunksEdgeNorOverItsCaves) {
  ov_platform::testing::ScratchDir dir;
  ov_world::sample::write_sample_world(dir.path(), ov_world::sample::kProgramSampleWorld);
  testing::PresenterWorld w(dir.path(), {32.0, 10.0, 32.0}, 2, 3);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool settled = false;
  while (!settled && std::chrono::steady_clock::now() < deadline) {
    w.play.frame();
    settled = w.play.pending() == 0;
    if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(settled);
  ASSERT_EQ(w.mesh_count(), 49u);
  constexpr std::size_t kSide = 65;
  double worst_step = 0;
  std::size_t open_points = 0, cut_quads = 0;
  for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
    for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
      const std::string where = std::to_string(i) + ", " + std::to_string(j);
      const TerrainMesh* here = w.mesh_at({i, j});
      ASSERT_NE(here, nullptr) << where;
      const GroundMesh& mesh = *here->mesh;
      for (const bool east : {true, false}) {
        const TerrainMesh* next = w.mesh_at(east ? ov_world::ChunkCoord{i + 1, j} : ov_world::ChunkCoord{i, j + 1});
        if (next == nullptr) continue;
        double edge_step = 0;
        for (std::size_t m = 0; m < kSide; ++m) {
          const std::size_t own = east ? m * kSide + kSide - 1 : (kSide - 1) * kSide + m;
          const std::size_t theirs = east ? m * kSide : m;
          edge_step = std::max(edge_step, std::abs(static_cast<double>(vertex_height(mesh, own)) -
                                                   static_cast<double>(vertex_height(*next->mesh, theirs))));
        }
        EXPECT_LE(edge_step, 0.01) << "chunk " << where << (east ? ", east" : ", north") << " edge";
        worst_step = std::max(worst_step, edge_step);
      }
      if (!mesh.indices) continue;
      // The metres the index list keeps (each by its first corner), and the solids' triangles by the metres
      // their footprints touch.
      std::vector<std::uint8_t> kept(64 * 64, 0);
      for (std::size_t k = 0; k + 5 < mesh.indices->size(); k += 6) {
        const std::uint16_t v = (*mesh.indices)[k];
        kept[(v / kSide) * 64 + v % kSide] = 1;
      }
      std::vector<std::array<float, 3>> corners;
      if (mesh.solids) {
        for (const auto& s : *mesh.solids) {
          std::array<float, 3> p{};
          std::memcpy(p.data(), s.bytes.data(), 12);
          corners.push_back(p);
        }
      }
      std::vector<std::vector<std::size_t>> touching(64 * 64);
      for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
        float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
        for (std::size_t c = t; c < t + 3; ++c) {
          x0 = std::min(x0, corners[c][0]), x1 = std::max(x1, corners[c][0]);
          z0 = std::min(z0, corners[c][2]), z1 = std::max(z1, corners[c][2]);
        }
        for (int r = std::max(0, static_cast<int>(z0)); r <= std::min(63, static_cast<int>(z1)); ++r) {
          for (int c = std::max(0, static_cast<int>(x0)); c <= std::min(63, static_cast<int>(x1)); ++c) {
            touching[static_cast<std::size_t>(r * 64 + c)].push_back(t);
          }
        }
      }
      // The height of a solid triangle over (x, z), when its footprint holds the point.
      const auto solid_over = [&](std::size_t t, double x, double z) -> std::optional<double> {
        const auto& a = corners[t];
        const auto& b = corners[t + 1];
        const auto& c = corners[t + 2];
        const double d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2]);
        if (std::abs(d) < 1e-12) return std::nullopt;
        const double u = ((b[2] - c[2]) * (x - c[0]) + (c[0] - b[0]) * (z - c[2])) / d;
        const double v = ((c[2] - a[2]) * (x - c[0]) + (a[0] - c[0]) * (z - c[2])) / d;
        if (u < -1e-6 || v < -1e-6 || u + v > 1 + 1e-6) return std::nullopt;
        return u * a[1] + v * b[1] + (1 - u - v) * c[1];
      };
      for (std::size_t q = 0; q < kept.size(); ++q) {
        if (kept[q]) continue;
        ++cut_quads;
        const std::size_t qc = q % 64, qr = q / 64, v = qr * kSide + qc;
        const double h0 = vertex_height(mesh, v), h1 = vertex_height(mesh, v + 1);
        const double h2 = vertex_height(mesh, v + kSide), h3 = vertex_height(mesh, v + kSide + 1);
        for (const auto& [fx, fz] : {std::pair{0.5, 0.5}, {0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}}) {
          // The ground the metre would have drawn, cut as the grid cuts it (corner, row below, next corner).
          const double ground = fx + fz <= 1.0 ? h0 + fx * (h1 - h0) + fz * (h2 - h0)
                                               : h3 + (1.0 - fx) * (h2 - h3) + (1.0 - fz) * (h1 - h3);
          const double x = static_cast<double>(qc) + fx, z = static_cast<double>(qr) + fz;
          const bool closed = std::any_of(touching[q].begin(), touching[q].end(), [&](std::size_t t) {
            const std::optional<double> y = solid_over(t, x, z);
            return y && std::abs(*y - ground) <= 0.01;
          });
          if (!closed && open_points++ < 5) ADD_FAILURE() << "a hole in chunk " << where << " at " << x << ", " << z;
        }
      }
    }
  }
  EXPECT_EQ(open_points, 0u) << "of " << cut_quads << " metres left out of the ground's meshes";
  EXPECT_GT(cut_quads, 0u) << "the typical chunks' caves are cut out of their ground";
  RecordProperty("largest_edge_step", std::to_string(worst_step));
}

}  // namespace
}  // namespace ov_app::terrain
