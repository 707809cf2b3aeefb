// This file defines the world options text: one token without spaces, comma-separated key=value pairs, that
// stands for a world's `ov_sim::WorldOptions`. The profile's saves keep their worlds' options in it
// (play/saves.hpp, whose reader never fails) and the account keeps the rules of the worlds made on this device
// in it (account/kept_rules.hpp). `world_options_text` writes it, `read_world_options` reads it back or says
// why it does not read, `option_value_text` gives one option's value as the text writes it.
//
//   read_world_options("preset=hard,horses=false")  // hard's values, no horses
//   world_options_text(WorldOptions-with-the-base-values) ==
//     "preset=normal,enemyHealth=100,...,sword=true,bow=true,magic=true"
//
// The text writes only the options a world is told apart by; the others come back at their base values.
#pragma once

#include "ov_sim/options.hpp"
#include "ov_sim/presets.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace ov_app::account {

// The options every preset shares (the base of every record read from a text) and a preset's values over them,
// which the stand-in's game host starts its worlds from too.
using ov_sim::presets::base_world_options;
using ov_sim::presets::preset_world_options;

// The text of option `name`'s value in `options`: a number in unsigned decimal, a choice by its name, a switch
// as "true" or "false". Empty for a name the catalogue does not hold.
std::string option_value_text(const ov_sim::WorldOptions& options, std::string_view name);

// The world options token of `options`.
std::string world_options_text(const ov_sim::WorldOptions& options);

// Why a token does not read: the first fault's text ("enemyHealth is out of range"), and the game type the
// token names all the same, for a reader that falls back to defaults of that type.
struct OptionsFault {
  std::string error;
  ov_sim::GameType type = ov_sim::GameType::Exploration;
};

// Reads a world options token: keys it does not know are skipped, a known key whose value is out of its range
// or shape is a fault, as is a token that allows no weapon.
std::expected<ov_sim::WorldOptions, OptionsFault> read_world_options(std::string_view text);

}  // namespace ov_app::account
