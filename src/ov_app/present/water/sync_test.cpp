// The water presenter's frame sync over an offscreen renderer: a chunk's mesh set once under its entity's
// key, only moved when the render origin moves, replaced on a new version, and dropped with its mesh or its
// chunk; far tiles' middle water as 1024 m squares under keys that never meet an entity's; a new reflection
// map uploaded once, its texture made again only for a new side; the wave block written only when it changed.
#include "ov_app/present/water/sync.hpp"

#include "ov_app/present/air/air.hpp"
#include "ov_app/present/boats/boats.hpp"
#include "ov_app/present/water/chunks.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/sync_suite.hpp"
#include "ov_render/face/water.hpp"
#include "ov_render/passes/water/water_pass.hpp"
#include "ov_sim/boating.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::water {
namespace {

// A square of still water, 4 × 4 points a metre apart, at height 3.
std::shared_ptr<const ov_render::water::WaterMesh> pond() {
  ov_render::water::WaterGridInput in;
  in.side = 4;
  in.surface.assign(16, 3.0f);
  in.ground.assign(16, 2.0f);
  auto mesh = ov_render::water::build_grid(in);
  if (!mesh) ADD_FAILURE();
  return std::make_shared<const ov_render::water::WaterMesh>(std::move(*mesh));
}

class SyncWaterSurfaces : public testing::SyncSuite {
 protected:
  void SetUp() override {
    testing::SyncSuite::SetUp();
    world_.insert_resource(ov_render::sky::compute(ov_render::sky::default_input()));
    world_.insert_resource(WaterJobs{});
    world_.insert_resource(MapSent{});
    pass().state.chunks.clear();
  }
  void TearDown() override { EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u); }
  ov_render::water::WaterPass& pass() { return renderer_->world.passes().water; }
  // The step and the renderer's prepare step after it, as the frame sync runs them.
  ov_render::water::WaterStatus hand() {
    ov_render::water::HandOver handed = *ov_render::water_hand_over(*renderer_);
    sync_water(world_, handed);
    return ov_render::prepare_water(*renderer_, handed);
  }
  ov_render::timing::FrameCounts step() { return counted([&] { static_cast<void>(hand()); }); }
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j, std::shared_ptr<const ov_render::water::WaterMesh> mesh,
                       std::uint32_t version) {
    ov_world::streaming::Chunk c;
    c.coord = {i, j};
    return world_.spawn(std::move(c), WaterBuilt{std::move(mesh), version, 0b111'111'111});
  }
};

TEST_F(SyncWaterSurfaces, SetsMovesReplacesAndDropsTheChunksSurfaces) {
  const ov_ecs::Entity a = chunk(2, -3, pond(), 1);
  const ov_ecs::Entity dry = chunk(0, 0, nullptr, 2);
  step();
  ASSERT_EQ(pass().state.chunks.size(), 1u) << "a chunk without water has no surface";
  const ov_render::water::WaterChunk& c = pass().state.chunks.at(a.to_bits());
  EXPECT_EQ(c.offset, (ov_render::Vec3{128.0f, 0.0f, -192.0f}));
  EXPECT_EQ(c.version, 1);
  EXPECT_EQ(c.size, 64.0f);
  EXPECT_FALSE(c.middle);
  const auto steady = step();
  EXPECT_EQ(steady.queue_writes, 0u) << "nothing changed, nothing written";

  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {64.0, 0.0, -64.0};
  const auto moved = step();
  EXPECT_EQ(moved.queue_writes, 1u) << "one place block";
  EXPECT_EQ(moved.queue_write_bytes, 16u);
  EXPECT_EQ(pass().state.chunks.at(a.to_bits()).offset, (ov_render::Vec3{64.0f, 0.0f, -128.0f}));
  EXPECT_EQ(pass().origin, (std::array<double, 3>{64.0, 0.0, -64.0}));

  world_.insert(a, WaterBuilt{pond(), 5, 0b111'111'111});
  step();
  EXPECT_EQ(pass().state.chunks.at(a.to_bits()).version, 5);

  world_.insert(a, WaterBuilt{nullptr, 6, 0b111'111'111});
  step();
  EXPECT_TRUE(pass().state.chunks.empty()) << "its mesh went: so does its surface, the same frame";
  world_.insert(dry, WaterBuilt{pond(), 7, 0b111'111'111});
  step();
  EXPECT_EQ(pass().state.chunks.size(), 1u);
  world_.despawn(dry);
  step();
  EXPECT_TRUE(pass().state.chunks.empty()) << "its chunk left";
}

// The surfaces the pass holds are checked against the frame's only when some did not come back: the first two
// changes leave as many surfaces as they bring, the last brings one without indices.
TEST_F(SyncWaterSurfaces, ASurfaceThatLeftGoesEvenWhenAsManyCameInItsFrame) {
  const ov_ecs::Entity a = chunk(0, 0, pond(), 1);
  world_.resource_mut<WaterJobs>().middle_built[{1, 1}] = MiddleBuilt{pond(), 1, 1024, 1024};
  step();
  ASSERT_EQ(pass().state.chunks.size(), 2u);

  world_.despawn(a);
  const ov_ecs::Entity b = chunk(1, 0, pond(), 1);
  step();
  EXPECT_EQ(pass().state.chunks.size(), 2u);
  EXPECT_FALSE(pass().state.chunks.contains(a.to_bits())) << "a chunk left as another came";
  EXPECT_TRUE(pass().state.chunks.contains(b.to_bits()));

  world_.resource_mut<WaterJobs>().middle_built.clear();
  world_.resource_mut<WaterJobs>().middle_built[{2, 1}] = MiddleBuilt{pond(), 1, 2048, 1024};
  step();
  EXPECT_FALSE(pass().state.chunks.contains(middle_key(1, 1))) << "a tile left as another came";
  EXPECT_TRUE(pass().state.chunks.contains(middle_key(2, 1)));

  // A mesh without indices makes no surface: it does not stand in for the one that left.
  world_.despawn(b);
  const ov_ecs::Entity empty = chunk(3, 0, std::make_shared<const ov_render::water::WaterMesh>(), 1);
  step();
  EXPECT_FALSE(pass().state.chunks.contains(b.to_bits()));
  EXPECT_FALSE(pass().state.chunks.contains(empty.to_bits()));
  EXPECT_EQ(pass().state.chunks.size(), 1u);
}

// The prepare step says in the same frame what it did with the step's surfaces: how many the pass holds after
// the hand-in (a mesh without indices counts for none) and how many it dropped for want of a key.
TEST_F(SyncWaterSurfaces, TheHandInSaysTheSameFrameWhatThePassKeptAndDropped) {
  const ov_ecs::Entity a = chunk(0, 0, pond(), 1);
  chunk(1, 0, pond(), 1);
  ov_render::water::WaterStatus status = hand();
  EXPECT_EQ(status.kept, 2u);
  EXPECT_EQ(status.dropped, 0u);
  world_.despawn(a);
  chunk(2, 0, std::make_shared<const ov_render::water::WaterMesh>(), 1);
  status = hand();
  EXPECT_EQ(status.kept, 1u) << "the mesh without indices is no surface";
  EXPECT_EQ(status.dropped, 1u) << "the chunk that left";
  EXPECT_EQ(pass().state.chunks.size(), status.kept);
}

TEST_F(SyncWaterSurfaces, SetsMovesAndDropsTheFarTilesMiddleWater) {
  WaterJobs& jobs = world_.resource_mut<WaterJobs>();
  jobs.middle_built[{1, -1}] = MiddleBuilt{pond(), 3, 1024, -1024};
  jobs.middle_built[{2, -1}] = MiddleBuilt{nullptr, 4, 2048, -1024};
  step();
  ASSERT_EQ(pass().state.chunks.size(), 1u) << "a tile without water has no surface";
  const ov_render::water::WaterChunk& c = pass().state.chunks.at(middle_key(1, -1));
  EXPECT_EQ(c.offset, (ov_render::Vec3{1024.0f, 0.0f, -1024.0f}));
  EXPECT_EQ(c.size, 1024.0f);
  EXPECT_TRUE(c.middle);
  EXPECT_EQ(c.version, 3);
  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {1000.0, 2.0, 0.0};
  const auto moved = step();
  EXPECT_EQ(moved.queue_writes, 1u) << "only moved";
  EXPECT_EQ(pass().state.chunks.at(middle_key(1, -1)).offset, (ov_render::Vec3{24.0f, -2.0f, -1024.0f}));
  world_.resource_mut<WaterJobs>().middle_built.erase({1, -1});
  step();
  EXPECT_TRUE(pass().state.chunks.empty()) << "the tile left the far map";
}

TEST_F(SyncWaterSurfaces, UploadsANewReflectionMapOnceAndMakesItsTextureOnlyForANewSide) {
  const auto map_of = [](std::uint64_t side, std::size_t texels, double x) {
    return std::make_shared<const ReflectionMap>(ReflectionMap{MapTexels(texels, {1, 2, 3, 4}), side, x, -5.0});
  };
  const auto hand_over = [&](std::shared_ptr<const ReflectionMap> map) {
    WaterJobs& jobs = world_.resource_mut<WaterJobs>();
    jobs.map = std::move(map);
    jobs.map_version += 1;
    return step();
  };
  EXPECT_EQ(step().queue_writes, 0u) << "before the first map, versions 0 and 0: nothing";
  const auto first = hand_over(map_of(8, 64, 10.0));
  EXPECT_EQ(first.queue_writes, 1u);
  EXPECT_EQ(first.queue_write_bytes, 64u * 16u);
  const ov_render::water::ReflectionMap& held = pass().reflection;
  EXPECT_TRUE(held.present);
  EXPECT_EQ(held.side, 8u);
  EXPECT_EQ(held.corner_x, 10.0);
  EXPECT_EQ(held.corner_z, -5.0);
  EXPECT_EQ(world_.resource<MapSent>().value, 1u);
  EXPECT_EQ(step().queue_writes, 0u) << "the same version is not sent again";
  const auto texture = held.texture.impl();
  hand_over(map_of(8, 64, 20.0));
  EXPECT_EQ(held.texture.impl(), texture) << "the same side writes into the same texture";
  EXPECT_EQ(held.corner_x, 20.0);
  hand_over(map_of(16, 256, 30.0));
  EXPECT_NE(held.texture.impl(), texture) << "a new side makes a new texture";
  EXPECT_EQ(held.side, 16u);
  hand_over(map_of(16, 255, 40.0));
  EXPECT_TRUE(held.present) << "a map of the wrong size keeps the one held";
  EXPECT_EQ(held.corner_x, 30.0);
  EXPECT_EQ(world_.resource<MapSent>().value, 4u);
  hand_over(nullptr);
  EXPECT_FALSE(held.present);
}

TEST(MiddleWaterKey, SetsBit63AndPacksTheTile) {
  EXPECT_EQ(middle_key(0, 0), std::uint64_t{1} << 63);
  EXPECT_EQ(middle_key(1, 2), (std::uint64_t{1} << 63) + (std::uint64_t{1} << 31) + 2);
  EXPECT_EQ(middle_key(0, -1), (std::uint64_t{1} << 63) + 0x7FFF'FFFFu);
  EXPECT_NE(middle_key(-1, -1) >> 63, 0u);
}

class SyncWaveBlock : public testing::SyncSuite {
 protected:
  void SetUp() override {
    testing::SyncSuite::SetUp();
    world_.insert_resource(play::sim_host::new_sim_host({}, {0.0, 0.0, 0.0}, 0.0));
    ov_sim::boating::WaterWaves& w = waves();
    w.bodies = {ov_sim::boating::WaterBody::from_outline({{0, 0}, {40, 0}, {40, 30}, {0, 30}}, 2.0),
                ov_sim::boating::WaterBody::from_outline({{100, 50}, {120, 50}, {120, 80}}, 5.5)};
    w.heights = {0.1, 0.2};
    w.direction = {0.6, 0.8};
    w.strength = 0.5;
    w.stamp = 12.0;
  }

 public:  // for the table of changes below
  std::array<double, 3>& origin() { return world_.resource_mut<ov_world::origin::RenderOrigin>().origin; }
  play::sim_host::SimHost& host() { return world_.resource_mut<play::sim_host::SimHost>(); }
  ov_sim::boating::WaterWaves& waves() { return host().sim.world.resource_mut<ov_sim::boating::WaterWaves>(); }
  ov_render::water::WaterPass& pass() { return renderer_->world.passes().water; }
  ov_render::timing::FrameCounts step() {
    return counted([&] {
      std::optional<ov_render::water::HandOver> handed = ov_render::water_hand_over(*renderer_);
      boats::sync_wave_block(world_, handed);
      static_cast<void>(ov_render::prepare_water(*renderer_, *handed));
    });
  }
  // Whether the pass holds the block made afresh from this frame's inputs.
  bool holds_fresh_block() {
    const ov_render::water::WavesBlock fresh =
        boats::wave_block(waves(), world_.resource<ov_world::origin::RenderOrigin>().origin, host().alpha);
    return pass().waves_written && *pass().waves_written == std::bit_cast<std::array<std::byte, sizeof(fresh)>>(fresh);
  }
};

// A frame whose inputs are the last written block's writes nothing; a change of any one input the block is
// made from is written the frame it happens, lakes and their heights too (not only the waves' time, wind and
// the origin), and so is a pass that was handed other bytes in between.
TEST_F(SyncWaveBlock, AFrameWithTheSameInputsWritesNothingAndEveryChangedInputIsWritten) {
  step();
  ASSERT_TRUE(holds_fresh_block());
  EXPECT_EQ(step().queue_writes, 0u) << "nothing changed, nothing written";
  struct Change {
    std::string name;
    std::function<void(SyncWaveBlock&)> make;
  };
  const std::vector<Change> changes = {
      {"the waves' stamp", [](SyncWaveBlock& t) { t.waves().stamp += 0.5; }},
      {"alpha", [](SyncWaveBlock& t) { t.host().alpha = 0.25; }},
      {"the wind's strength", [](SyncWaveBlock& t) { t.waves().strength = 0.75; }},
      {"the wind's direction",
       [](SyncWaveBlock& t) {
         t.waves().direction = {0.8, -0.6};
       }},
      {"the origin's height alone", [](SyncWaveBlock& t) { t.origin()[1] = 1.0; }},
      {"the origin's x", [](SyncWaveBlock& t) { t.origin()[0] = 64.0; }},
      {"a lake's level alone", [](SyncWaveBlock& t) { t.waves().bodies[1].level = 6.0; }},
      {"a lake's bounds alone", [](SyncWaveBlock& t) { t.waves().bodies[0].max[0] = 44.0; }},
      {"a wave height alone", [](SyncWaveBlock& t) { t.waves().heights[0] = 0.3; }},
      {"a lake more",
       [](SyncWaveBlock& t) {
         t.waves().bodies.push_back(ov_sim::boating::WaterBody::from_outline({{-9, -9}, {-1, -9}, {-1, -1}}, 1.0));
         t.waves().heights.push_back(0.05);
       }},
      {"the lakes gone", [](SyncWaveBlock& t) {
         t.waves().bodies.clear();
         t.waves().heights.clear();
       }}};
  for (const Change& change : changes) {
    change.make(*this);
    EXPECT_EQ(step().queue_writes, 1u) << change.name;
    EXPECT_TRUE(holds_fresh_block()) << change.name;
    EXPECT_EQ(step().queue_writes, 0u) << change.name << ", the frame after";
  }
  // Other bytes handed to the pass (a block of another path): the same inputs are written again.
  EXPECT_TRUE(ov_render::water::write_waves(pass(), renderer_->queue, ov_render::water::WavesBlock{}));
  EXPECT_EQ(step().queue_writes, 1u) << "the pass no longer holds the last block";
  EXPECT_TRUE(holds_fresh_block());
}

}  // namespace
}  // namespace ov_app::water
