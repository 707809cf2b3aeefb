#include "ov_app/trails.hpp"

#include <gtest/gtest.h>

namespace ov_app::trails {
namespace {

TEST(Trails, StartsEmptyAndTakesItsRoomWithoutGrowing) {
  ov_ecs::World world;
  init_trails(world);
  Trails& trails = world.resource_mut<Trails>();
  EXPECT_TRUE(trails.walkers.empty());
  EXPECT_EQ(trails.counters, (std::array<std::uint64_t, 2>{0, 0}));
  const std::size_t buckets = trails.walkers.bucket_count();
  EXPECT_GE(buckets, 1024u);
  for (std::uint64_t key = 0; key < kTrailRoom; ++key) trails.walkers.emplace(key << 40, TrailEntry{});
  EXPECT_EQ(trails.walkers.bucket_count(), buckets) << "the first 896 trails fit";
  trails.walkers.clear();
  init_trails(world);
  EXPECT_EQ(world.resource<Trails>().walkers.bucket_count(), buckets) << "a present value stays";
}

}  // namespace
}  // namespace ov_app::trails
