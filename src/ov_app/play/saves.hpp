// This file defines the world options text of the profile's saves: the world options token of
// account/options_text.hpp (one token without spaces, comma-separated key=value pairs, that stands for a
// world's `ov_sim::WorldOptions`), which the account writes and reads too. `world_options_text` writes it,
// `parse_world_options` reads it back (never failing: a text that does not read gives the fallback record and
// a warning), `option_value_text` gives one option's value as the text writes it.
//
//   parse_world_options("preset=hard,horses=false")  // hard's values, no horses
//   world_options_text(WorldOptions-with-the-base-values) ==
//     "preset=normal,enemyHealth=100,...,sword=true,bow=true,magic=true"
//
// The text writes only the options a world is told apart by; the others come back at their base values.
#pragma once

#include "ov_app/account/options_text.hpp"
#include "ov_sim/options.hpp"

#include <string_view>

namespace ov_app::play::saves {

// The target of the saves' warnings.
inline constexpr std::string_view kLogTarget = "ov_app::play::saves";

// The options every preset shares, a preset's values, one option's value text and the token of a record: the
// token's own functions.
using account::base_world_options;
using account::option_value_text;
using account::preset_world_options;
using account::world_options_text;

// Reads a world options token. Any fault gives the fallback record (normal's values, the type read, the preset
// field easy) and the warning "a world's options don't read ({}): the defaults".
ov_sim::WorldOptions parse_world_options(std::string_view text);

}  // namespace ov_app::play::saves
