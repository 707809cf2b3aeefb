// The rules a host's Welcome carries become the world options field by field, and a Waves set-up's options
// travel back as the same rules.
#include "ov_sim/net/game_rules.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace ov_sim::net::game_rules {
namespace {

namespace codec = ov_net::codec;

// Sends two sets of rules through both conversions: a Waves game with a mix of switches, then an
// Exploration game with all of them on. Each must come back equal to the rules it started from.
TEST(GameRules, TheHostsRulesBecomeTheWorldOptionsAndComeBackAsTheSameRules) {
  // The thirteen numbers all differ, so two fields swapped in a conversion cannot pass unnoticed.
  // Four switches are on and six off.
  codec::WorldRules rules{.type = codec::GameType::Waves, .preset = codec::Preset::Brutal,
                          .wave_growth = codec::WaveGrowth::Steep, .density = codec::Density::Dense,
                          .comeback = codec::Comeback::Never, .respawn = codec::Respawn::Never,
                          .after_defeat = codec::AfterDefeat::End, .joining = codec::Joining::Locked,
                          .kicks = codec::Kicks::Vote, .pausing = codec::Pausing::None,
                          .time_of_day = codec::TimeOfDay::Day, .day_length = codec::DayLength::Long,
                          .weather = codec::WeatherRule::Rainy, .enemy_health = 150, .enemy_damage = 80,
                          .max_alive = 31, .first_wave_delay = 9, .wave_break = 12, .start_wave = 3, .end_wave = 40,
                          .bleed_out = 20, .revive_health = 55, .respawn_wait = 7, .mana_regen = 125, .level_min = 2,
                          .level_max = 60,
                          .switches = codec::kRevives | codec::kHorses | codec::kFunMode | codec::kWeaponBow};
  const WorldOptions o = world_options(rules);
  EXPECT_EQ(o.type, GameType::Waves);
  EXPECT_EQ(o.preset, Preset::Brutal);
  EXPECT_EQ(o.waveGrowth, WaveGrowth::Steep);
  EXPECT_EQ(o.density, ov_rules::options::Density::Dense);
  EXPECT_EQ(o.comeback, Comeback::Never);
  EXPECT_EQ(o.respawn, ov_rules::options::Respawn::Never);
  EXPECT_EQ(o.afterDefeat, ov_rules::options::AfterDefeat::End);
  EXPECT_EQ(o.joining, ov_rules::options::Joining::Locked);
  EXPECT_EQ(o.kicks, Kicks::Vote);
  EXPECT_EQ(o.pausing, Pausing::None);
  EXPECT_EQ(o.timeOfDay, TimeOfDay::Day);
  EXPECT_EQ(o.dayLength, ov_rules::options::DayLength::Long);
  EXPECT_EQ(o.weather, ov_rules::weather::Climate::Rainy);
  const std::array<std::uint32_t, 13> numbers{o.enemyHealth, o.enemyDamage, o.maxAlive, o.firstWaveDelay,
                                              o.waveBreak,   o.startWave,   o.endWave,  o.bleedOut,
                                              o.reviveHealth, o.respawnWait, o.manaRegen, o.levelMin, o.levelMax};
  // Listed in the order of the array above: if `waveBreak` and `startWave` were swapped, 3, 12
  // would stand where 12, 3 is expected.
  EXPECT_EQ(numbers, (std::array<std::uint32_t, 13>{150, 80, 31, 9, 12, 3, 40, 20, 55, 7, 125, 2, 60}));
  const std::array<bool, 10> switches{o.scaleWithPlayers, o.revives, o.friendlyFire, o.healthRegen, o.horses,
                                      o.chat,             o.funMode, o.sword,        o.bow,         o.magic};
  // The four that are true are `revives`, `horses`, `funMode` and `bow`, the bits set in the rules
  // above.
  EXPECT_EQ(switches, (std::array<bool, 10>{false, true, false, false, true, false, true, false, true, false}));
  rules.type = codec::GameType::Exploration;
  // Sets every bit below the limit. The equality further down holds only while the ten switches
  // fill exactly these bits, so a new switch below the limit that the conversions do not carry
  // fails here.
  rules.switches = codec::kSwitchesLimit - 1;
  const WorldOptions all = world_options(rules);
  EXPECT_EQ(all.type, GameType::Exploration);
  // These are the six switches that were off in the first set, so between the two sets each switch
  // has been seen on.
  EXPECT_TRUE(all.scaleWithPlayers && all.friendlyFire && all.healthRegen && all.chat && all.sword && all.magic);
  // The options a Waves set-up sends in its Hello are the same rules again, both ways.
  EXPECT_EQ(world_rules(all), rules);
  // `o` was made before the rules were altered, so they are put back to their first state to
  // compare with it.
  rules.type = codec::GameType::Waves;
  rules.switches = codec::kRevives | codec::kHorses | codec::kFunMode | codec::kWeaponBow;
  EXPECT_EQ(world_rules(o), rules);
}

}  // namespace
}  // namespace ov_sim::net::game_rules
