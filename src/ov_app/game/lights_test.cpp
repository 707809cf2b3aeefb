#include "ov_app/game/lights.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace ov_app::game {
namespace {

using lights::Lamp;
using lights::LightSet;
using ov_world::ChunkCoord;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

Lamp at(double x, double z) { return Lamp{.x = x, .y = 1.0, .z = z, .flame = true}; }

TEST(LightsSetup, IndexesEachLightUnderTheChunkHoldingItByFloor) {
  LightSet set;
  set.file_lamps = {at(-0.5, 63.9), at(64.0, 0.0), at(63.999, 10.0), at(-64.0, -0.0)};
  EXPECT_EQ(lights_setup(set), 4u);
  EXPECT_EQ(set.lamps, set.file_lamps) << "no fire lamps: the lamp list is the file's";
  EXPECT_THAT(set.lamp_cells, UnorderedElementsAre(Pair(ChunkCoord{-1, 0}, ElementsAre(0u, 3u)),
                                                  Pair(ChunkCoord{1, 0}, ElementsAre(1u)),
                                                  Pair(ChunkCoord{0, 0}, ElementsAre(2u))))
      << "z -0 lies in row 0, x -64 in column -1";
}

TEST(LightsSetup, FireLampsFollowTheFileLampsAndSharedChunksKeepFlatOrder) {
  LightSet set;
  set.file_lamps = {at(10, 10), at(200, 200)};
  set.fire_lamps = std::vector<Lamp>{at(20, 20), at(30, 30)};
  EXPECT_EQ(lights_setup(set), 4u);
  ASSERT_EQ(set.lamps.size(), 4u);
  EXPECT_EQ(set.lamps[2], at(20, 20));
  EXPECT_THAT(set.lamp_cells.at(ChunkCoord{0, 0}), ElementsAre(0u, 2u, 3u));
  EXPECT_THAT(set.lamp_cells.at(ChunkCoord{3, 3}), ElementsAre(1u));
}

TEST(LightsSetup, ARebuildAfterAChangeDropsStaleEntriesAndSaturatesFarCoordinates) {
  LightSet set;
  set.file_lamps = {at(10, 10)};
  set.fire_lamps = std::vector<Lamp>{at(100, 100)};
  lights_setup(set);
  set.fire_lamps.reset();
  set.file_lamps.push_back(at(std::numeric_limits<double>::quiet_NaN(), 1e300));
  EXPECT_EQ(lights_setup(set), 2u);
  EXPECT_FALSE(set.lamp_cells.contains(ChunkCoord{1, 1})) << "the removed fire lamp is gone";
  EXPECT_THAT(set.lamp_cells.at(ChunkCoord{0, std::numeric_limits<std::int32_t>::max()}), ElementsAre(1u));
}

}  // namespace
}  // namespace ov_app::game
