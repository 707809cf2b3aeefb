/*
 * Pins the options record's layout at compile time, one-byte codes and trivial copying, and at run
 * time the values that set the menu scene apart from an offline start.
 */
#include "ov_sim/options.hpp"

#include <gtest/gtest.h>

#include <type_traits>

namespace ov_sim {
namespace {

// Every code and flag of the record is one byte wide.
static_assert(sizeof(Preset) == 1 && sizeof(TimeOfDay) == 1 && sizeof(GameType) == 1 && sizeof(Kicks) == 1);
static_assert(sizeof(ov_rules::options::DayLength) == 1 && sizeof(ov_rules::weather::Climate) == 1);
static_assert(std::is_trivially_copyable_v<OptionsRecord>);

TEST(WorldOptions, MenuSceneDiffersFromTheOfflineStartInTimeWeatherAndHorses) {
  const WorldOptions offline = WorldOptions::offline_start();
  EXPECT_EQ(offline.timeOfDay, TimeOfDay::Night);
  EXPECT_EQ(offline.weather, ov_rules::weather::Climate::Clear);
  EXPECT_EQ(offline.type, GameType::Exploration);
  EXPECT_FALSE(offline.horses);

  WorldOptions menu = WorldOptions::menu_scene();
  EXPECT_EQ(menu.timeOfDay, TimeOfDay::Cycle);
  EXPECT_EQ(menu.weather, ov_rules::weather::Climate::Dynamic);
  EXPECT_TRUE(menu.horses);
  // With the three expected differences levelled, the whole-record comparison below fails if
  // `menu_scene` changes any other option, even one added to the record later.
  menu.timeOfDay = offline.timeOfDay;
  menu.weather = offline.weather;
  menu.horses = offline.horses;
  EXPECT_EQ(menu, offline);
}

}  // namespace
}  // namespace ov_sim
