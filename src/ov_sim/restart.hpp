// This file defines the restart of a waves run, `run::restart`: the simulation step calls it after a tick that
// asked for one. It sits above the systems, whose resources it puts back; the run's records are in run.hpp.
#pragma once

#include "ov_ecs/ecs.hpp"

namespace ov_sim::run {

// Starts the run over in the same world after a tick that asked for it (`Run::restart`); called only by the
// simulation step. In this order:
// - despawns every foe (kinds 2, 5 and 6), collected before the first despawn;
// - puts back the resources of one run: `starting_wave_state`, `Coop`, and empty `Loot`, `Chests`, `Sacks` and
//   `Projectiles`;
// - zeroes `kills` and `time`, counts the restart, takes the request back and cancels a pending end
//   (`last_result` and `outcome` stay);
// - lines the players up in ascending id order, 1.5 m apart along world x from the realm's player start (from
//   (-0, 0) facing 0 without a realm), each on the support under it, with a new player's body, health and
//   `player_parts`.
// Players keep their entity, id, looks and everything else; persons, horses, the realm's resources, the id
// counter and the clock are untouched, and no event is sent. A world without the options, the tuning, the run
// or the ground stops the program with the framework's missing-resource message.
void restart(ov_ecs::World& world);

// How far apart the restart lines the players up along world x, metres.
inline constexpr double kRestartSpacing = 1.5;

}  // namespace ov_sim::run
