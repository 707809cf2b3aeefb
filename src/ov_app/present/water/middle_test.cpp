// The middle-distance water: a tile's mesh from its water bits, the tiles the builder refuses, and the
// system over a far map whose tiles load, wait for their jobs and leave (a result without its request
// dropped, a tile that came back built from its own job only).
#include "ov_app/present/water/chunks.hpp"
#include "ov_app/present/water/middle.hpp"

#include "ov_app/testing/lane_world.hpp"
#include "ov_world/record_codecs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace ov_app::water {
namespace {

using ov_world::far::FarTerrain;
using ov_world::far::TileState;

// A 9 × 9 tile of 16 m cells at (origin x, origin z), ground at 10 m, with a pond of water bits over the
// points with column and row in [2, 6].
std::shared_ptr<const FarTerrain> far_tile(std::int32_t ox, std::int32_t oz, bool pond = true) {
  FarTerrain t;
  t.columns = 9;
  t.rows = 9;
  t.spacing = 16;
  t.origin = {ox, oz};
  t.heights.assign(81, 10.0f);
  t.water.assign(81, 0x7F);  // a share below half: dry
  // With `pond` false the loop never runs, so every point keeps 0x7F, which has all bits but bit 7
  // set, and the tile is dry.
  for (std::size_t r = 2; r <= 6 && pond; ++r) {
    for (std::size_t c = 2; c <= 6; ++c) t.water[r * 9 + c] = 0x80;
  }
  return std::make_shared<const FarTerrain>(std::move(t));
}

TEST(MiddleWaterMesh, LiesFiveCentimetresOverTheTileAndFourMetresDeep) {
  const auto mesh = middle_water_mesh(*far_tile(0, 0));
  ASSERT_TRUE(mesh.has_value());
  EXPECT_FALSE(mesh->indices.empty());
  // The stored height of 10 m plus 0.05 m.
  EXPECT_FLOAT_EQ(mesh->highest, 10.05f);
  EXPECT_FLOAT_EQ(mesh->block_size, 128.0f) << "eight cells of the tile's spacing";
  bool met_wet = false;
  for (const ov_render::water::WaterVertex& v : mesh->vertices) {
    // The pond's columns and rows 2 to 6 at 16 m spacing span 2 × 16 = 32 m to 6 × 16 = 96 m,
    // which are local and world positions alike with the origin at (0, 0). Vertices beyond it are
    // not held to a height.
    const bool inside = v.position[0] >= 32.0f && v.position[0] <= 96.0f && v.position[2] >= 32.0f && v.position[2] <= 96.0f;
    if (!inside) continue;
    met_wet = true;
    EXPECT_FLOAT_EQ(v.position[1], 10.05f);
    // Surface 10.05 less bed 10 − 4 = 6 gives 4.05; the tolerance covers the float rounding of
    // that subtraction.
    EXPECT_NEAR(v.depth, 4.05f, 1e-5f);
  }
  // Without this the checks in the loop would pass on a mesh that has no vertex over the pond.
  EXPECT_TRUE(met_wet);
}

TEST(MiddleWaterMesh, RefusesTilesWithoutWaterOrOfTheWrongShape) {
  EXPECT_FALSE(middle_water_mesh(*far_tile(0, 0, false)).has_value()) << "no bit 7 anywhere";
  // Each case alters its own copy of a tile that does have a pond, so the refusal comes from the
  // changed field and not from missing water.
  FarTerrain single = *far_tile(0, 0);
  single.columns = single.rows = 1;
  EXPECT_FALSE(middle_water_mesh(single).has_value()) << "one point a side";
  FarTerrain oblong = *far_tile(0, 0);
  oblong.rows = 8;
  EXPECT_FALSE(middle_water_mesh(oblong).has_value()) << "nx differs from nz";
  FarTerrain short_planes = *far_tile(0, 0);
  short_planes.heights.resize(80);
  EXPECT_FALSE(middle_water_mesh(short_planes).has_value()) << "fewer heights than points: the builder refuses";
}

TEST(MiddleWaterJob, EncodesAsTheTilesAttachmentId) {
  const ov_platform::LaneMessage message = encode_middle_job(MiddleWaterJob{far_tile(0, 0)});
  ASSERT_EQ(message.bytes.size(), 4u);
  ASSERT_EQ(message.attachments.size(), 1u);
  // Little-endian, low byte first. The top byte is widened to unsigned before its shift, since a
  // byte promotes to a signed int whose sign bit a shift by 24 could reach.
  const std::uint32_t id = message.bytes[0] | (message.bytes[1] << 8) | (message.bytes[2] << 16) |
                           (std::uint32_t{message.bytes[3]} << 24);
  EXPECT_EQ(id, message.attachments[0]->id());
  EXPECT_NE(message.attachments[0]->data<FarTerrain>(), nullptr);
  EXPECT_EQ(message.attachments[0]->body(),
            ov_world::record_codecs::encode_far_tile_attachment(*message.attachments[0]->data<FarTerrain>()))
      << "the tile travels with its world wire form";
}

// A world whose only system is `update_middle_water`. Jobs wait in `queued` until `finish_jobs`
// runs them, and their results are taken by the next `run`, so a test chooses what happens to a
// tile while its job is in flight.
struct MiddleWorld : ov_app::testing::LaneWorld {
  MiddleWorld() : LaneWorld("middle water") {
    world.insert_resource(ov_world::far::FarMap{});
    WaterJobs jobs;
    jobs.start_job = keep_jobs();
    world.insert_resource(std::move(jobs));
    schedule.add_systems(ov_ecs::system<update_middle_water>());
    // The ASSERT macros return from their function, which a constructor does not allow, so the
    // failure is recorded this way.
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  void load(ov_world::far::FineCoord c, std::shared_ptr<const FarTerrain> tile) {
    world.resource_mut<ov_world::far::FarMap>().fine[c] = TileState{TileState::Loaded{std::move(tile)}};
  }
  // Only the map's entry goes; a job already queued still shares ownership of its tile and can run
  // afterwards.
  void unload(ov_world::far::FineCoord c) { world.resource_mut<ov_world::far::FarMap>().fine.erase(c); }
  WaterJobs& jobs() { return world.resource_mut<WaterJobs>(); }
};

TEST(MiddleWaterSystem, BuildsEachLoadedTileOnceAndHoldsTheCountUpUntilThen) {
  MiddleWorld w;
  w.load({1, -2}, far_tile(1024, -2048));
  w.load({0, 0}, far_tile(0, 0, false));
  w.world.resource_mut<ov_world::far::FarMap>().fine[{5, 5}] = TileState{TileState::Requested{7}};
  w.run();
  EXPECT_EQ(w.pending(), 2u) << "one for each loaded tile not yet built";
  ASSERT_EQ(w.queued.size(), 2u) << "the tile still being read has no job";
  EXPECT_EQ(w.jobs().middle_pending.at({1, -2}).origin_x, 1024);
  w.run();
  EXPECT_EQ(w.pending(), 2u) << "still raised while in flight";
  EXPECT_EQ(w.queued.size(), 2u) << "no second job";

  w.finish_jobs();
  w.run();
  EXPECT_EQ(w.pending(), 0u);
  EXPECT_TRUE(w.jobs().middle_pending.empty());
  EXPECT_EQ(w.jobs().middle_lane.in_flight(), 0u);
  // This reference points into the map and must not be used once the tile is unloaded and pruned
  // below.
  const MiddleBuilt& wet = w.jobs().middle_built.at({1, -2});
  ASSERT_NE(wet.mesh, nullptr);
  EXPECT_EQ(wet.origin_x, 1024);
  EXPECT_EQ(wet.origin_z, -2048);
  EXPECT_EQ(w.jobs().middle_built.at({0, 0}).mesh, nullptr) << "a dry tile is built without a mesh";
  // The dry tile takes a version too, and the sum is 3 whichever of the two was numbered first.
  EXPECT_EQ(w.jobs().middle_built.at({0, 0}).version + wet.version, 3u) << "versions 1 and 2, in the jobs' order";
  w.run();
  EXPECT_TRUE(w.queued.empty()) << "built tiles are not asked for again, with water or without";

  w.unload({1, -2});
  w.run();
  EXPECT_FALSE(w.jobs().middle_built.contains({1, -2})) << "a tile that left loses its mesh";
  w.load({1, -2}, far_tile(1024, -2048));
  w.run();
  w.finish_jobs();
  w.run();
  EXPECT_GT(w.jobs().middle_built.at({1, -2}).version, 2u) << "built anew with a new version";
}

TEST(MiddleWaterSystem, DropsTheResultOfATileThatLeftAndKeepsOnlyTheLatestRequest) {
  MiddleWorld w;
  w.load({0, 0}, far_tile(0, 0));
  w.run();
  w.unload({0, 0});
  // This run comes before the job finishes, so the request is already gone when the answer
  // arrives.
  w.run();
  EXPECT_TRUE(w.jobs().middle_pending.empty()) << "the request is pruned";
  w.finish_jobs();
  w.run();
  EXPECT_TRUE(w.jobs().middle_built.empty()) << "its result found no request";
  // A dropped result uses up no version.
  EXPECT_EQ(w.jobs().mesh_version, 0u);
  EXPECT_EQ(w.jobs().middle_lane.in_flight(), 0u) << "collected all the same";

  // The tile leaves and comes back while its first job runs: only the second job's answer is stored.
  w.load({0, 0}, far_tile(0, 0));
  w.run();
  // The first job is set aside so that it can finish after the second is queued. A moved-from
  // vector has no promised content, hence the clear that follows.
  std::vector<std::move_only_function<void()>> first = std::move(w.queued);
  w.queued.clear();
  w.unload({0, 0});
  // The run between leaving and returning prunes the first request; with it still pending, the
  // tile's return would start no second job.
  w.run();
  // The returning tile is dry where the first had a pond, so a stored mesh would betray the first
  // job's answer.
  w.load({0, 0}, far_tile(0, 0, false));
  w.run();
  // The first answer arrives while a request for the same coordinate is pending, so the coordinate
  // alone cannot tell them apart; `MiddlePending` keeps a ticket for its job.
  for (auto& job : first) job();
  w.run();
  EXPECT_TRUE(w.jobs().middle_built.empty()) << "the first job's answer is not the request's";
  w.finish_jobs();
  w.run();
  ASSERT_TRUE(w.jobs().middle_built.contains({0, 0}));
  EXPECT_EQ(w.jobs().middle_built.at({0, 0}).mesh, nullptr) << "the dry tile that came back";
}

}  // namespace
}  // namespace ov_app::water
