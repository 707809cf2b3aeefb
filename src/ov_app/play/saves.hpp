// This file defines the world options text of the profile's saves: one token without spaces, comma-separated
// key=value pairs, that stands for a world's `ov_sim::WorldOptions`. `world_options_text` writes it,
// `parse_world_options` reads it back (never failing: a text that does not read gives the fallback record and
// a warning), `option_value_text` gives one option's value as the text writes it.
//
//   parse_world_options("preset=hard,horses=false")  // hard's values, no horses
//   world_options_text(WorldOptions-with-the-base-values) ==
//     "preset=normal,enemyHealth=100,...,sword=true,bow=true,magic=true"
//
// The text writes only the options a world is told apart by; the others come back at their base values.
#pragma once

#include "ov_sim/options.hpp"

#include <string>
#include <string_view>

namespace ov_app::play::saves {

// The target of the saves' warnings.
inline constexpr std::string_view kLogTarget = "ov_app::play::saves";

// The options every preset shares: the base of every record read from a text.
ov_sim::WorldOptions base_world_options();

// The base values with the preset's own six values (enemyHealth, enemyDamage, bleedOut, reviveHealth, density,
// waveGrowth). `Custom` gives normal's.
ov_sim::WorldOptions preset_world_options(ov_sim::Preset preset);

// The text of option `name`'s value in `options`: a number in unsigned decimal, a choice by its name, a switch
// as "true" or "false". Empty for a name the catalogue does not hold.
std::string option_value_text(const ov_sim::WorldOptions& options, std::string_view name);

// The world options token of `options`.
std::string world_options_text(const ov_sim::WorldOptions& options);

// Reads a world options token. Any fault gives the fallback record (normal's values, the type read, the preset
// field easy) and the warning "a world's options don't read ({}): the defaults".
ov_sim::WorldOptions parse_world_options(std::string_view text);

}  // namespace ov_app::play::saves
