/*
 * Builds starting options in layers: the new world's rules, then one row of six difficulty values,
 * then the preset label or game type. Applying a row leaves the label alone, so the builders that
 * apply one set it themselves. Recognition runs the other way: the six values are compared with
 * the rows to find a difficulty, whose defaults are then rebuilt and compared whole.
 */
#include "ov_sim/presets.hpp"

#include <algorithm>

namespace ov_sim::presets {

const PresetRow& preset_row(Preset preset) {
  for (const PresetRow& row : kPresetRows) {
    if (row.preset == preset) return row;
  }
  return kPresetRows[1];  // custom starts from normal's values
}

void apply_row(WorldOptions& o, const PresetRow& row) {
  o.enemyHealth = row.enemy_health;
  o.enemyDamage = row.enemy_damage;
  o.bleedOut = row.bleed_out;
  o.reviveHealth = row.revive_health;
  o.density = row.density;
  o.waveGrowth = row.growth;
}

bool matches_row(const WorldOptions& o, const PresetRow& row) {
  return o.enemyHealth == row.enemy_health && o.enemyDamage == row.enemy_damage && o.bleedOut == row.bleed_out &&
         o.reviveHealth == row.revive_health && o.density == row.density && o.waveGrowth == row.growth;
}

// Every rule is written out, so that a change of the record's member defaults (the offline start) does not
// move the new world's.
WorldOptions new_world_options() {
  // The six preset values and the label are not set below and keep the record's defaults, so the
  // other builders apply a row on top.
  WorldOptions o;
  o.maxAlive = 20;
  o.firstWaveDelay = 4;
  o.waveBreak = 5;
  o.startWave = 1;
  o.endWave = 0;
  o.respawnWait = 10;
  o.manaRegen = 100;
  o.levelMin = 0;
  o.levelMax = 100;
  o.comeback = Comeback::Normal;
  o.joining = ov_rules::options::Joining::Anytime;
  o.pausing = Pausing::Anyone;
  o.timeOfDay = TimeOfDay::Cycle;
  o.dayLength = ov_rules::options::DayLength::Normal;
  o.weather = ov_rules::weather::Climate::Dynamic;
  o.sword = o.bow = o.magic = true;
  o.type = GameType::Exploration;
  o.scaleWithPlayers = true;
  o.revives = true;
  o.respawn = ov_rules::options::Respawn::Yes;
  o.afterDefeat = ov_rules::options::AfterDefeat::Restart;
  o.friendlyFire = false;
  o.healthRegen = true;
  o.horses = true;
  o.kicks = Kicks::Host;
  o.chat = true;
  o.funMode = true;
  return o;
}

WorldOptions base_world_options() {
  WorldOptions o = new_world_options();
  apply_row(o, preset_row(Preset::Normal));
  o.preset = Preset::Normal;
  return o;
}

WorldOptions preset_world_options(Preset preset) {
  WorldOptions o = base_world_options();
  apply_row(o, preset_row(preset));
  o.preset = preset == Preset::Custom ? Preset::Normal : preset;
  return o;
}

WorldOptions waves_defaults(std::uint8_t difficulty) {
  // The clamp keeps d a valid index into the four rows and a valid code for the cast below: 9
  // becomes 3, Brutal.
  const std::uint8_t d = std::min<std::uint8_t>(difficulty, 3);
  WorldOptions o = new_world_options();
  apply_row(o, kPresetRows[d]);
  o.type = GameType::Waves;
  o.preset = static_cast<Preset>(d);
  return o;
}

Preset waves_preset(const WorldOptions& o) {
  for (const PresetRow& row : kPresetRows) {
    if (matches_row(o, row)) return row.preset;
  }
  return Preset::Custom;
}

bool standard_waves_options(const WorldOptions& options) {
  const Preset preset = waves_preset(options);
  if (options.type != GameType::Waves || preset == Preset::Custom) return false;
  WorldOptions standard = waves_defaults(static_cast<std::uint8_t>(preset));
  // The stored label is not judged, only the values are. Fields copied from here on cannot fail
  // the final comparison; any field not copied, including one added later, must equal the
  // difficulty's default.
  standard.preset = options.preset;
  // Only 0 is let through: a start at wave 5 still meets the default of 1 and fails.
  if (options.startWave == 0) standard.startWave = 0;
  standard.endWave = options.endWave;
  standard.afterDefeat = options.afterDefeat;
  standard.joining = options.joining;
  standard.pausing = options.pausing;
  standard.kicks = options.kicks;
  standard.chat = options.chat;
  return options == standard;
}

}  // namespace ov_sim::presets
