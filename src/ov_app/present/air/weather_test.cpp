#include "ov_app/present/air/weather.hpp"

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sky.hpp"

#include <gtest/gtest.h>

namespace ov_app::weather {
namespace {

TEST(WettingRate, RainWetsTheGroundAndDryWeatherDriesIt) {
  EXPECT_DOUBLE_EQ(wetting_rate(0.3), 0.3 / 300.0) << "steady rain: no drying";
  EXPECT_DOUBLE_EQ(wetting_rate(0.15), 0.15 / 300.0);
  EXPECT_DOUBLE_EQ(wetting_rate(0.0), -1.0 / 1500.0);
  EXPECT_DOUBLE_EQ(wetting_rate(0.01), 0.01 / 300.0 - 1.0 / 1500.0) << "below the threshold it still wets";
}

class PlayedWeatherWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    air::init_air_resources(world);
    world.insert_resource(ov_world::MenusOnly{});
    world.insert_resource(play::sim_host::new_sim_host({}, {0.0, 0.0, 0.0}, 0.0));
  }
  ov_ecs::World world;
};

TEST_F(PlayedWeatherWorld, BehindTheMenusTheWeatherIsCalmAndTheFirstFrameOfPlayTakesTheSimulationsAtOnce) {
  world.resource_mut<ov_world::MenusOnly>().value = true;
  play_weather(world, 0.1);
  EXPECT_EQ(world.resource<ov_world::sky::Weather>(), (ov_world::sky::Weather{0.0f, 0.0f, 0.0f, 0.4f, 0.0f}));
  EXPECT_FALSE(world.resource<PlayedWeather>().present);

  world.resource_mut<ov_world::MenusOnly>().value = false;
  play_weather(world, 0.1);
  const PlayedWeather& played = world.resource<PlayedWeather>();
  EXPECT_TRUE(played.present);
  EXPECT_EQ(played.time, 0.0);
  EXPECT_EQ(played.wetness, 0.0f) << "at time 0 the rebuild has nothing to add";
  const std::array<float, 4> first = played.values;
  play_weather(world, 0.0);
  EXPECT_EQ(world.resource<PlayedWeather>().values, first) << "no time, no glide";
}

// Between frames up to 20 s of simulation time apart the wetness runs on at the current rain's rate (full
// rain: 1/300 a second); a longer jump rebuilds it from the timeline, the same value a first frame gets.
TEST_F(PlayedWeatherWorld, A20SecondGapExtrapolatesTheWetnessAndA25SecondJumpRebuildsIt) {
  world.resource_mut<ov_world::MenusOnly>().value = false;
  ov_ecs::World& sim = world.resource_mut<play::sim_host::SimHost>().sim.world;
  sim.resource_mut<ov_sim::systems::combat::status::PlayWeather>().rain = 1.0;
  play_weather(world, 0.1);
  // 20 s on from a known wetness: extrapolated.
  world.resource_mut<PlayedWeather>().wetness = 0.5f;
  sim.resource_mut<ov_sim::SimClock>().ticks = 600;
  play_weather(world, 0.1);
  EXPECT_FLOAT_EQ(world.resource<PlayedWeather>().wetness, static_cast<float>(0.5 + 20.0 / 300.0));
  EXPECT_EQ(world.resource<PlayedWeather>().time, 20.0);
  EXPECT_FLOAT_EQ(world.resource<ov_world::sky::Weather>().wetness, world.resource<PlayedWeather>().wetness);
  // 25 s on (from 20 s to 45 s): rebuilt, whatever the wetness was.
  world.resource_mut<PlayedWeather>().wetness = 0.5f;
  sim.resource_mut<ov_sim::SimClock>().ticks = 1350;
  play_weather(world, 0.1);
  const float rebuilt = world.resource<PlayedWeather>().wetness;
  world.resource_mut<PlayedWeather>().present = false;
  world.resource_mut<PlayedWeather>().wetness = 0.9f;
  play_weather(world, 0.1);
  EXPECT_EQ(world.resource<PlayedWeather>().wetness, rebuilt);
  EXPECT_NE(rebuilt, static_cast<float>(0.5 + 25.0 / 300.0));
  // A clock going back up to 20 s extrapolates nothing but keeps the wetness.
  world.resource_mut<PlayedWeather>().wetness = 0.3f;
  sim.resource_mut<ov_sim::SimClock>().ticks = 1050;
  play_weather(world, 0.1);
  EXPECT_EQ(world.resource<PlayedWeather>().wetness, 0.3f);
}

}  // namespace
}  // namespace ov_app::weather
