#include "ov_app/game/lights.hpp"

#include "ov_app/game.hpp"
#include "ov_app/game/sync_view.hpp"
#include "ov_app/present/lights/lamps.hpp"
#include "ov_app/testing/sync_frame_game.hpp"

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


class LightsToTheFrame : public testing::SyncFrameGame {};

TEST_F(LightsToTheFrame, TheViewTakesTheLampsAndWindowsTheSelectionChoseThisFrame) {
  LightSet& set = game_.play_world.resource_mut<LightSet>();
  set.file_lamps = {Lamp{.x = 12.0, .y = 3.0, .z = -4.0, .flame = false}, Lamp{.x = 70.0, .y = 1.0, .z = 0.0, .flame = true}};
  lights_setup(set);
  lights::LampInputs at_midnight;
  at_midnight.time_of_day = 0.73;
  at_midnight.origin = {2.0, 1.0, -1.0};
  lights::select_lamps_at(set, at_midnight);

  SyncInput input;
  fill_view(game_, *renderer_, input);
  const ov_render::FrameLight& light = input.frame.light;
  // The lamp 13 m away is lit by night, relative to the origin and 0.2 m under its point; the flame is beyond 55 m.
  EXPECT_EQ(light.lamps[0], (ov_render::Vec4{10.0f, 1.8f, -3.0f, 9.0f}));
  EXPECT_GT(light.lamp_colors[0][0], 0.0f);
  EXPECT_EQ(light.lamp_colors[0], set.block.lamp_colors[0]);
  for (std::size_t k = 1; k < light.lamps.size(); ++k) EXPECT_EQ(light.lamp_colors[k], (ov_render::Vec4{})) << k;
  // Windows: night 1, no gloom, hour 24, every lamp lit; then the sleepers' share and the gloom's.
  EXPECT_EQ(light.windows, (ov_render::Vec4{1.0f, 0.0f, 24.0f, 1.0f}));
  EXPECT_EQ(light.windows2, (std::array<float, 2>{0.12f, 0.42f}));
}

}  // namespace
}  // namespace ov_app::game
