/*
 * Checks that `init_air_resources` fills an empty world with its starting values and leaves alone
 * whatever a world already holds.
 */
#include "ov_app/air.hpp"

#include "ov_app/weather.hpp"
#include "ov_world/sky.hpp"

#include <gtest/gtest.h>

namespace ov_app::air {
namespace {

TEST(InitAirResources, GivesDaylightNoWeatherNoSnapNothingPlayedAndFullFlashes) {
  ov_ecs::World world;
  init_air_resources(world);
  EXPECT_EQ(world.resource<ov_world::sky::TimeOfDay>().value, 0.3f);
  EXPECT_EQ(world.resource<ov_world::sky::Weather>(), ov_world::sky::Weather{});
  EXPECT_EQ(world.resource<AirSnap>().on, 0);
  EXPECT_FALSE(world.resource<weather::PlayedWeather>().present);
  EXPECT_EQ(world.resource<Flashing>().strength, 1.0f);
}

TEST(InitAirResources, KeepsWhatTheWorldHoldsAndChangesNothingASecondTime) {
  ov_ecs::World world;
  world.insert_resource(ov_world::sky::TimeOfDay{0.7f});
  init_air_resources(world);
  EXPECT_EQ(world.resource<ov_world::sky::TimeOfDay>().value, 0.7f);
  world.resource_mut<Flashing>().strength = 0.2f;
  const auto ticks = world.resource_ticks<AirSnap>();
  // Moves the world's tick on, so that a second call that wrote `AirSnap` again would stamp it
  // with a newer tick. Equal ticks therefore show that it was not touched, which comparing its
  // value, the same either way, could not.
  world.increment_change_tick();
  init_air_resources(world);
  EXPECT_EQ(world.resource<Flashing>().strength, 0.2f);
  EXPECT_EQ(world.resource_ticks<AirSnap>(), ticks);
}

}  // namespace
}  // namespace ov_app::air
