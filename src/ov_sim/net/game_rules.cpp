/*
 * Carries a game's rules between the message form, where the on/off rules share one word of bits,
 * and the world options, where each is a bool. The two functions mirror each other field by field.
 * A rule added to only one of them still compiles, but keeps its default on the other side and is
 * lost on the way there and back.
 */
#include "ov_sim/net/game_rules.hpp"

namespace ov_sim::net::game_rules {

namespace codec = ov_net::codec;

WorldOptions world_options(const codec::WorldRules& rules) {
  namespace rule = ov_rules::options;
  // Tests one bit of the shared word. A bit that no line below asks for is dropped, and
  // `world_rules` cannot give it back.
  const auto on = [&](std::uint32_t bit) { return (rules.switches & bit) != 0; };
  WorldOptions o;
  o.enemyHealth = rules.enemy_health;
  o.enemyDamage = rules.enemy_damage;
  o.maxAlive = rules.max_alive;
  o.firstWaveDelay = rules.first_wave_delay;
  o.waveBreak = rules.wave_break;
  o.startWave = rules.start_wave;
  o.endWave = rules.end_wave;
  o.bleedOut = rules.bleed_out;
  o.reviveHealth = rules.revive_health;
  o.respawnWait = rules.respawn_wait;
  o.manaRegen = rules.mana_regen;
  o.levelMin = rules.level_min;
  o.levelMax = rules.level_max;
  // The enumerations cross by number, so both sides must keep the same values in the same order.
  // The casts check nothing: a value outside the enumeration would pass straight into the options.
  o.preset = static_cast<Preset>(rules.preset);
  o.comeback = static_cast<Comeback>(rules.comeback);
  o.waveGrowth = static_cast<WaveGrowth>(rules.wave_growth);
  o.density = static_cast<rule::Density>(rules.density);
  o.joining = static_cast<rule::Joining>(rules.joining);
  o.pausing = static_cast<Pausing>(rules.pausing);
  o.timeOfDay = static_cast<TimeOfDay>(rules.time_of_day);
  o.dayLength = static_cast<rule::DayLength>(rules.day_length);
  o.weather = static_cast<ov_rules::weather::Climate>(rules.weather);
  o.sword = on(codec::kWeaponSword);
  o.bow = on(codec::kWeaponBow);
  o.magic = on(codec::kWeaponMagic);
  // The type is compared instead of cast, so everything but Waves becomes Exploration;
  // `world_rules` does the same.
  o.type = rules.type == codec::GameType::Waves ? GameType::Waves : GameType::Exploration;
  o.scaleWithPlayers = on(codec::kScaleWithPlayers);
  o.revives = on(codec::kRevives);
  o.respawn = static_cast<rule::Respawn>(rules.respawn);
  o.afterDefeat = static_cast<rule::AfterDefeat>(rules.after_defeat);
  o.friendlyFire = on(codec::kFriendlyFire);
  o.healthRegen = on(codec::kHealthRegen);
  o.horses = on(codec::kHorses);
  o.kicks = static_cast<Kicks>(rules.kicks);
  o.chat = on(codec::kChat);
  o.funMode = on(codec::kFunMode);
  return o;
}

codec::WorldRules world_rules(const WorldOptions& o) {
  codec::WorldRules r;
  r.type = o.type == GameType::Waves ? codec::GameType::Waves : codec::GameType::Exploration;
  r.preset = static_cast<codec::Preset>(o.preset);
  r.wave_growth = static_cast<codec::WaveGrowth>(o.waveGrowth);
  r.density = static_cast<codec::Density>(o.density);
  r.comeback = static_cast<codec::Comeback>(o.comeback);
  r.respawn = static_cast<codec::Respawn>(o.respawn);
  r.after_defeat = static_cast<codec::AfterDefeat>(o.afterDefeat);
  r.joining = static_cast<codec::Joining>(o.joining);
  r.kicks = static_cast<codec::Kicks>(o.kicks);
  r.pausing = static_cast<codec::Pausing>(o.pausing);
  r.time_of_day = static_cast<codec::TimeOfDay>(o.timeOfDay);
  r.day_length = static_cast<codec::DayLength>(o.dayLength);
  r.weather = static_cast<codec::WeatherRule>(o.weather);
  r.enemy_health = o.enemyHealth;
  r.enemy_damage = o.enemyDamage;
  r.max_alive = o.maxAlive;
  r.first_wave_delay = o.firstWaveDelay;
  r.wave_break = o.waveBreak;
  r.start_wave = o.startWave;
  r.end_wave = o.endWave;
  r.bleed_out = o.bleedOut;
  r.revive_health = o.reviveHealth;
  r.respawn_wait = o.respawnWait;
  r.mana_regen = o.manaRegen;
  r.level_min = o.levelMin;
  r.level_max = o.levelMax;
  // Bits are added and never cleared, so a switch that is off relies on the new record starting
  // without its bit. With only `revives` and `horses` on, the calls below add `kRevives |
  // kHorses`, and their order does not matter.
  const auto bit = [&](bool on, std::uint32_t value) {
    if (on) r.switches |= value;
  };
  bit(o.scaleWithPlayers, codec::kScaleWithPlayers);
  bit(o.revives, codec::kRevives);
  bit(o.friendlyFire, codec::kFriendlyFire);
  bit(o.healthRegen, codec::kHealthRegen);
  bit(o.horses, codec::kHorses);
  bit(o.chat, codec::kChat);
  bit(o.funMode, codec::kFunMode);
  bit(o.sword, codec::kWeaponSword);
  bit(o.bow, codec::kWeaponBow);
  bit(o.magic, codec::kWeaponMagic);
  return r;
}

}  // namespace ov_sim::net::game_rules
