#include "ov_app/game/lights.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace ov_app::game {
namespace {

using lights::Light;
using lights::LightSet;
using ov_world::ChunkCoord;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

Light at(double x, double z) { return Light{.x = x, .y = 1.0, .z = z, .on = 1, .data = {1, 2, 3, 4, 5, 6, 7}}; }

TEST(LightsSetup, IndexesEachLightUnderTheChunkHoldingItByFloor) {
  LightSet set;
  set.loaded = {at(-0.5, 63.9), at(64.0, 0.0), at(63.999, 10.0), at(-64.0, -0.0)};
  EXPECT_EQ(lights_setup(set), 4u);
  EXPECT_EQ(set.flat, set.loaded) << "no run-time list: the flat list is the loaded one";
  EXPECT_THAT(set.by_chunk, UnorderedElementsAre(Pair(ChunkCoord{-1, 0}, ElementsAre(0u, 3u)),
                                                  Pair(ChunkCoord{1, 0}, ElementsAre(1u)),
                                                  Pair(ChunkCoord{0, 0}, ElementsAre(2u))))
      << "z -0 lies in row 0, x -64 in column -1";
}

TEST(LightsSetup, RunTimeLightsFollowTheLoadedOnesAndSharedChunksKeepFlatOrder) {
  LightSet set;
  set.loaded = {at(10, 10), at(200, 200)};
  set.run_time = std::vector<Light>{at(20, 20), at(30, 30)};
  EXPECT_EQ(lights_setup(set), 4u);
  ASSERT_EQ(set.flat.size(), 4u);
  EXPECT_EQ(set.flat[2], at(20, 20));
  EXPECT_THAT(set.by_chunk.at(ChunkCoord{0, 0}), ElementsAre(0u, 2u, 3u));
  EXPECT_THAT(set.by_chunk.at(ChunkCoord{3, 3}), ElementsAre(1u));
}

TEST(LightsSetup, ARebuildAfterAChangeDropsStaleEntriesAndSaturatesFarCoordinates) {
  LightSet set;
  set.loaded = {at(10, 10)};
  set.run_time = std::vector<Light>{at(100, 100)};
  lights_setup(set);
  set.run_time.reset();
  set.loaded.push_back(at(std::numeric_limits<double>::quiet_NaN(), 1e300));
  EXPECT_EQ(lights_setup(set), 2u);
  EXPECT_FALSE(set.by_chunk.contains(ChunkCoord{1, 1})) << "the removed run-time light is gone";
  EXPECT_THAT(set.by_chunk.at(ChunkCoord{0, std::numeric_limits<std::int32_t>::max()}), ElementsAre(1u));
}

}  // namespace
}  // namespace ov_app::game
