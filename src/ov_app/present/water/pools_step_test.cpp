// The pools step: which glowcap spots become pools (the 3 × 3 chunks, the 64 m reach, the record's layout),
// the glow from the air, and on lavapipe the buffer made at a rebuild, kept while the focus stays within 2 m,
// written anew after a longer move or an origin move, grown in powers of two.
#include "ov_app/present/water/pools_step.hpp"

#include "ov_app/present/air/air.hpp"
#include "ov_render/passes/water/intake.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace ov_app::water {
namespace {

using ov_render::pools::PoolInstance;

places::GroveGlowSpot spot(double x, double z, float radius) {
  places::GroveGlowSpot s;
  s.x = x;
  s.z = z;
  s.y = 3.0f;
  s.glow = {0.0f, 1.0f, 0.25f, radius};
  return s;
}

places::Places loaded_places(const std::vector<places::GroveGlowSpot>& spots) {
  places::Places p;
  places::GlowMap map;
  for (const places::GroveGlowSpot& s : spots) {
    map[{static_cast<std::int32_t>(std::floor(s.x / 64.0)), static_cast<std::int32_t>(std::floor(s.z / 64.0))}].push_back(s);
  }
  p.glow = std::make_shared<const places::GlowMap>(std::move(map));
  p.towns_done = p.glow_done = true;
  return p;
}

TEST(PoolRecords, SpotsOfTheNineChunksWithin64MetresInChunkOrder) {
  // Focus in chunk (0, 0) at (10, 0, 10).
  const places::Places places = loaded_places({
      spot(20.0, 12.0, 1.0f),        // chunk (0, 0), 10 m away
      spot(-40.0, -30.0, 2.0f),      // chunk (-1, -1), 64.03 m away: out
      spot(-30.0, -30.0, 1.5f),      // chunk (-1, -1), 56.6 m: in, first (the northern row)
      spot(74.0, 10.0, 1.0f),        // chunk (1, 0), exactly 64 m: in
      spot(140.0, 10.0, 1.0f),       // chunk (2, 0): beyond the nine chunks
      spot(10.0, 73.9, 0.5f),        // chunk (0, 1), 63.9 m: in, last
  });
  const ov_world::origin::RenderOrigin origin{{64.0, 0.0, -64.0}, 3};
  const std::vector<PoolInstance> records = pool_records(places, {10.0, 50.0, 10.0}, origin);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].at, (ov_render::Vec4{-94.0f, 3.14f, 34.0f, 1.5f}));
  EXPECT_EQ(records[1].at, (ov_render::Vec4{-44.0f, 3.14f, 76.0f, 1.0f}));
  EXPECT_EQ(records[2].at[0], 10.0f) << "exactly 64 m";
  EXPECT_EQ(records[3].at, (ov_render::Vec4{-54.0f, 3.14f, 137.9f, 0.5f}));
  EXPECT_EQ(records[0].normal, (ov_render::Vec4{0.0f, 1.0f, 0.25f, 0.0f})) << "the first three glow values";
  EXPECT_TRUE(pool_records(places, {1.0e300, 0.0, 0.0}, origin).empty()) << "no chunk that far";
}

TEST(PoolRecords, TheGlowIsTheNightShare) {
  ov_render::sky::Air air;
  for (const auto& [day, glow] : {std::pair{1.0f, 0.0f}, std::pair{0.25f, 0.75f}, std::pair{0.0f, 1.0f},
                                  std::pair{1.5f, 0.0f}, std::pair{-0.5f, 1.0f}}) {
    air.tail.day = day;
    EXPECT_EQ(pool_glow(air), glow) << day;
  }
}

// The step on a pools pass made on lavapipe.
class SyncPools : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    renderer_ = ov_render::testing::offscreen_renderer(16, 16).release();
    pass_ = new ov_render::pools::PoolsPass(ov_render::pools::pools_pass(renderer_->device, renderer_->frame_view_layout,
                                                                         ov_gpu::TextureFormat::Rgba16Float));
  }
  static void TearDownTestSuite() {
    delete pass_;
    delete renderer_;
  }
  void SetUp() override {
    pass_->instances = {};
    pass_->capacity = 0;
    pass_->count = 0;
    pass_->glow = 0.0f;
    world_.insert_resource(ov_world::origin::RenderOrigin{});
    ov_render::sky::Air air;
    air.tail.day = 0.1f;
    world_.insert_resource(air);
    focus_ = world_.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{.x = 10.0, .z = 10.0});
  }
  // The step and the prepare step's work after it, on this suite's pass.
  void step() {
    ov_render::pools::HandOver handed{.drawn = ov_render::pools::drawn(*pass_)};
    sync_pools(world_, handed);
    if (handed.record) ov_render::pools::take_pools(*pass_, renderer_->uploads, *handed.record);
  }
  void move_to(double x) { world_.get_mut<ov_world::WorldPos>(focus_)->x = x; }
  const PoolsCache& cache() { return world_.resource<PoolsCache>(); }

  static inline ov_render::Renderer* renderer_ = nullptr;
  static inline ov_render::pools::PoolsPass* pass_ = nullptr;
  ov_ecs::World world_;
  ov_ecs::Entity focus_ = ov_ecs::Entity::placeholder();
};

TEST_F(SyncPools, TheBufferIsWrittenAtARebuildAndKeptWhileTheFocusStaysNear) {
  places::Places places = loaded_places({spot(12.0, 10.0, 1.0f), spot(30.0, 10.0, 2.0f)});
  places.glow_done = false;
  world_.insert_resource(std::move(places));
  step();
  EXPECT_FLOAT_EQ(pass_->glow, 0.9f) << "the glow follows the air before the places load";
  EXPECT_EQ(pass_->count, 0u) << "nothing before the places are loaded";
  world_.resource_mut<places::Places>().glow_done = true;
  step();
  ASSERT_EQ(pass_->count, 2u);
  EXPECT_TRUE(pass_->instances.valid());
  EXPECT_EQ(pass_->capacity, 64u);
  EXPECT_EQ(cache().focus, (ov_world::WorldPos{10.0, 0.0, 10.0}));

  // Within 2 m nothing is gathered: a spot added now waits for the next rebuild.
  places::Places more = loaded_places({spot(12.0, 10.0, 1.0f), spot(30.0, 10.0, 2.0f), spot(40.0, 10.0, 3.0f)});
  world_.insert_resource(std::move(more));
  move_to(11.9);
  step();
  EXPECT_EQ(pass_->count, 2u);
  move_to(12.0);
  step();
  ASSERT_EQ(pass_->count, 3u) << "2 m on";
  EXPECT_EQ(pass_->capacity, 128u) << "96 bytes: the next power of two";
  EXPECT_EQ(cache().focus->x, 12.0);

  // The origin moved: gathered anew in place.
  EXPECT_EQ(cache().origin_moves, 0u);
  world_.insert_resource(ov_world::origin::RenderOrigin{{64.0, 0.0, 0.0}, 1});
  step();
  EXPECT_EQ(cache().origin_moves, 1u);
  EXPECT_EQ(pass_->count, 3u);
  // The focus walks away from every spot: no pools, the buffer kept.
  move_to(500.0);
  step();
  EXPECT_EQ(pass_->count, 0u);
  EXPECT_EQ(pass_->capacity, 128u);
}

TEST_F(SyncPools, AWorldWithoutPlacesChangesNothing) {
  pass_->glow = 0.5f;
  step();
  EXPECT_EQ(pass_->glow, 0.5f);
  EXPECT_EQ(world_.get_resource<PoolsCache>(), nullptr);
}

}  // namespace
}  // namespace ov_app::water
