// This file defines the world options a new world starts from and the difficulty presets over them: the rules
// a new world has before its preset (`new_world_options`), the six values each preset sets (`kPresetRows`),
// the base every options text reads over (`base_world_options`), a Waves game's difficulty set-up
// (`waves_defaults`, `waves_preset`) and the check of a Waves run's standard rules (`standard_waves_options`).
// The game's forms and saves and the stand-in's game host both start their worlds here, so a rule's first value
// and a preset's numbers are written once.
//
//   preset_world_options(Preset::Hard)   // the base values with hard's six
//   waves_defaults(3)                    // a Waves game at Brutal
#pragma once

#include "ov_sim/options.hpp"

#include <array>
#include <cstdint>

namespace ov_sim::presets {

// A preset's six values: the foes' health and damage in percent, the seconds a downed player bleeds out, the
// health in percent after a revive, the density of foes and the growth of waves.
struct PresetRow {
  Preset preset;
  std::uint32_t enemy_health, enemy_damage, bleed_out, revive_health;
  ov_rules::options::Density density;
  WaveGrowth growth;
};

// The four presets' rows, Easy first (a row's place is its preset's code).
inline constexpr std::array<PresetRow, 4> kPresetRows{{
    {Preset::Easy, 75, 60, 25, 60, ov_rules::options::Density::Sparse, WaveGrowth::Gentle},
    {Preset::Normal, 100, 100, 15, 40, ov_rules::options::Density::Normal, WaveGrowth::Normal},
    {Preset::Hard, 130, 140, 12, 30, ov_rules::options::Density::Dense, WaveGrowth::Steep},
    {Preset::Brutal, 175, 200, 10, 25, ov_rules::options::Density::Dense, WaveGrowth::Steep},
}};

// The row of `preset`; `Custom` gives normal's, the values a custom world starts from.
const PresetRow& preset_row(Preset preset);

// Sets the six values of `options` to `row`'s, leaving its preset field as it is.
void apply_row(WorldOptions& options, const PresetRow& row);

// Whether the six values of `options` are `row`'s.
bool matches_row(const WorldOptions& options, const PresetRow& row);

// A new world's rules before its preset: an exploration game with every weapon, revives, respawns, health
// regeneration, horses and chat, a day-and-night cycle and changing weather, the normal preset's numbers and
// fun mode on. It differs from `WorldOptions::offline_start()` in the time of day, the weather and the horses.
WorldOptions new_world_options();

// The options every preset shares: the new world's rules with normal's six values.
WorldOptions base_world_options();

// The base values with the preset's own six values. `Custom` gives normal's.
WorldOptions preset_world_options(Preset preset);

// The options of a new waves game at difficulty `difficulty` (0 Easy to 3 Brutal, higher counts as 3): the
// difficulty's six values and the new world's rules for everything else.
WorldOptions waves_defaults(std::uint8_t difficulty);

// The difficulty whose six values the options hold (Easy first), else custom.
Preset waves_preset(const WorldOptions& options);

// Whether a Waves game's options are a difficulty's own set-up, the standard rules the waves board ranks runs
// by: the options `waves_defaults` gives that difficulty, but for those that change no wave's fight (where the
// run ends, what follows a defeat, who may join, pause or kick, and chat). A start at wave 0 is the start at
// wave 1 it plays as; a game of another kind is never standard.
bool standard_waves_options(const WorldOptions& options);

}  // namespace ov_sim::presets
