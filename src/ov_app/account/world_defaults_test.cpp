#include "ov_app/account/world_defaults.hpp"

#include <gtest/gtest.h>

namespace ov_app::account {
namespace {

// The new world's rules are the offline start's but for three; a rule changed on one side only shows here.
TEST(NewWorldOptions, DifferFromTheOfflineStartInTimeOfDayWeatherAndHorsesOnly) {
  ov_sim::WorldOptions expected = ov_sim::WorldOptions::offline_start();
  expected.timeOfDay = ov_sim::TimeOfDay::Cycle;
  expected.weather = ov_rules::weather::Climate::Dynamic;
  expected.horses = true;
  EXPECT_EQ(new_world_options(), expected);
}

}  // namespace
}  // namespace ov_app::account
