// This file defines the two ways between a game's rules as the messages carry them (`ov_net::codec::WorldRules`,
// a Welcome's or a Hello's) and the world options a simulation is built with: the client reads a host's rules
// with `world_options` and sends a Waves set-up with `world_rules`; the stand-in's game host reads a Hello's
// the same way.
#pragma once

#include "ov_net/codec/world_rules.hpp"
#include "ov_sim/options.hpp"

namespace ov_sim::net::game_rules {

// The world options of a host's rules (the Welcome's): every rule, number and switch. The two enumerations
// share their values, which the rules' decoder has checked.
WorldOptions world_options(const ov_net::codec::WorldRules& rules);
// The rules a Hello carries for a world's options (a Waves set-up); `world_options` gives them back.
ov_net::codec::WorldRules world_rules(const WorldOptions& options);

}  // namespace ov_sim::net::game_rules
