// The water presenter's frame sync over an offscreen renderer: a chunk's mesh set once under its entity's
// key, only moved when the render origin moves, replaced on a new version, and dropped with its mesh or its
// chunk; far tiles' keys never meet an entity's.
#include "ov_app/water_sync.hpp"

#include "ov_app/testing/sync_suite.hpp"
#include "ov_app/air.hpp"
#include "ov_app/water_chunks.hpp"
#include "ov_render/water_pass.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace ov_app::water {
namespace {

// A square of still water, 4 × 4 points a metre apart, at height 3.
std::shared_ptr<const ov_render::water::WaterMesh> pond() {
  // Both arrays hold side × side = 4 × 4 = 16 values, one a grid point; the surface at 3 over
  // ground at 2 makes the water one metre deep everywhere.
  ov_render::water::WaterGridInput in;
  in.side = 4;
  in.surface.assign(16, 3.0f);
  in.ground.assign(16, 2.0f);
  auto mesh = ov_render::water::build_grid(in);
  if (!mesh) ADD_FAILURE();
  return std::make_shared<const ov_render::water::WaterMesh>(std::move(*mesh));
}

// Each test starts with a sky resource in the world and an empty surface map, so the sizes it
// checks count its own chunks alone; a GPU error counted by the end of a test fails it.
class SyncWaterSurfaces : public testing::SyncSuite {
 protected:
  void SetUp() override {
    testing::SyncSuite::SetUp();
    world_.insert_resource(ov_render::sky::compute(ov_render::sky::default_input()));
    pass().state.chunks.clear();
  }
  void TearDown() override { EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u); }
  ov_render::water::WaterPass& pass() { return renderer_->world.passes().water; }
  ov_render::timing::FrameCounts step() { return counted([&] { sync_water(world_, *renderer_); }); }
  // Spawns a chunk with its water already built, so no job has to run; all nine neighbour bits are
  // set, the chunk's own bit 4 among them.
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
  // Chunks are 64 m wide, so (2, -3) lies at x = 2 · 64 = 128 and z = -3 · 64 = -192 while the
  // render origin is at zero.
  EXPECT_EQ(c.offset, (ov_render::Vec3{128.0f, 0.0f, -192.0f}));
  EXPECT_EQ(c.version, 1);
  EXPECT_EQ(c.size, 64.0f);
  EXPECT_FALSE(c.middle);
  const auto steady = step();
  EXPECT_EQ(steady.queue_writes, 0u) << "nothing changed, nothing written";

  // The offset is relative to the origin: 128 - 64 = 64 and -192 + 64 = -128. The mesh version
  // stays at 1, so the 16 bytes of the place are all that may be written.
  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {64.0, 0.0, -64.0};
  const auto moved = step();
  EXPECT_EQ(moved.queue_writes, 1u) << "one place block";
  EXPECT_EQ(moved.queue_write_bytes, 16u);
  EXPECT_EQ(pass().state.chunks.at(a.to_bits()).offset, (ov_render::Vec3{64.0f, 0.0f, -128.0f}));
  EXPECT_EQ(pass().origin, (std::array<double, 3>{64.0, 0.0, -64.0}));

  // Inserting over the component keeps the entity, and with it the key; the version need not
  // follow on from the last one, as 1 to 5 shows.
  world_.insert(a, WaterBuilt{pond(), 5, 0b111'111'111});
  step();
  EXPECT_EQ(pass().state.chunks.at(a.to_bits()).version, 5);

  world_.insert(a, WaterBuilt{nullptr, 6, 0b111'111'111});
  step();
  EXPECT_TRUE(pass().state.chunks.empty()) << "its mesh went: so does its surface, the same frame";
  world_.insert(dry, WaterBuilt{pond(), 7, 0b111'111'111});
  step();
  EXPECT_EQ(pass().state.chunks.size(), 1u);
  // Here the component goes with its entity, so the sync has to notice a key whose chunk no longer
  // exists, not a null mesh.
  world_.despawn(dry);
  step();
  EXPECT_TRUE(pass().state.chunks.empty()) << "its chunk left";
}

// The second coordinate fills the low 31 bits and the first starts at bit 31. A negative second
// coordinate is cut to 31 bits, so -1 becomes 0x7FFFFFFF and doesn't spill into the first; bit 63
// stays set even with both negative.
TEST(MiddleWaterKey, SetsBit63AndPacksTheTile) {
  EXPECT_EQ(middle_key(0, 0), std::uint64_t{1} << 63);
  EXPECT_EQ(middle_key(1, 2), (std::uint64_t{1} << 63) + (std::uint64_t{1} << 31) + 2);
  EXPECT_EQ(middle_key(0, -1), (std::uint64_t{1} << 63) + 0x7FFF'FFFFu);
  EXPECT_NE(middle_key(-1, -1) >> 63, 0u);
}

}  // namespace
}  // namespace ov_app::water
