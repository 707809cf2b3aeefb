// The rules a new world starts from, the presets over them and a Waves game's difficulties: the new world's
// rules are the offline start's but for three, each preset sets its own six values over the base, and a
// Waves run keeps its standard rules through the options that change no wave's fight.
#include "ov_sim/presets.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ov_sim::presets {
namespace {

// A rule changed on one side only shows here.
TEST(NewWorldOptions, DifferFromTheOfflineStartInTimeOfDayWeatherAndHorsesOnly) {
  WorldOptions expected = WorldOptions::offline_start();
  expected.timeOfDay = TimeOfDay::Cycle;
  expected.weather = ov_rules::weather::Climate::Dynamic;
  expected.horses = true;
  EXPECT_EQ(new_world_options(), expected);
}

TEST(Presets, EachPresetSetsItsOwnSixValuesOverTheBaseAndCustomIsNormal) {
  for (const PresetRow& row : kPresetRows) {
    const WorldOptions o = preset_world_options(row.preset);
    EXPECT_TRUE(matches_row(o, row)) << static_cast<int>(row.preset);
    EXPECT_EQ(o.preset, row.preset);
    WorldOptions rest = o;
    rest.enemyHealth = base_world_options().enemyHealth;
    rest.enemyDamage = base_world_options().enemyDamage;
    rest.bleedOut = base_world_options().bleedOut;
    rest.reviveHealth = base_world_options().reviveHealth;
    rest.density = base_world_options().density;
    rest.waveGrowth = base_world_options().waveGrowth;
    rest.preset = Preset::Normal;
    EXPECT_EQ(rest, base_world_options()) << static_cast<int>(row.preset);
  }
  EXPECT_EQ(preset_world_options(Preset::Custom), preset_world_options(Preset::Normal));
  EXPECT_EQ(base_world_options(), preset_world_options(Preset::Normal));
}

TEST(WavesPresets, EachDifficultyIsAStandardWavesGameAndReadsBackAsItself) {
  for (std::uint8_t d = 0; d < 4; ++d) {
    const WorldOptions o = waves_defaults(d);
    EXPECT_EQ(o.type, GameType::Waves);
    EXPECT_EQ(waves_preset(o), static_cast<Preset>(d));
    EXPECT_TRUE(standard_waves_options(o)) << int{d};
  }
  EXPECT_EQ(waves_defaults(9), waves_defaults(3));
}

TEST(WavesPresets, OnlyTheOptionsThatChangeNoFightKeepARunStandard) {
  struct Case {
    const char* name;
    void (*change)(WorldOptions&);
    bool standard;
  };
  const Case cases[] = {
      {"an end wave", [](WorldOptions& o) { o.endWave = 20; }, true},
      {"chat off", [](WorldOptions& o) { o.chat = false; }, true},
      {"a start at wave 0", [](WorldOptions& o) { o.startWave = 0; }, true},
      {"a start at wave 5", [](WorldOptions& o) { o.startWave = 5; }, false},
      {"stronger foes", [](WorldOptions& o) { o.enemyHealth = 101; }, false},
      {"no horses", [](WorldOptions& o) { o.horses = false; }, false},
      {"an exploration game", [](WorldOptions& o) { o.type = GameType::Exploration; }, false},
  };
  for (const Case& c : cases) {
    WorldOptions o = waves_defaults(1);
    c.change(o);
    EXPECT_EQ(standard_waves_options(o), c.standard) << c.name;
  }
}

}  // namespace
}  // namespace ov_sim::presets
