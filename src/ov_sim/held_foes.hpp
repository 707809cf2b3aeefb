// This file defines the held-foes system, which keeps a foe caught by a holding strike where it is for as
// long as the hold lasts, whatever the foe systems decided for it this tick.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"

namespace ov_sim::held_foes {

// The foes the system works on: every entity with a body and a foe state that is not a player.
using HeldFoes = ov_ecs::Query<ov_ecs::Mut<components::Body>, ov_ecs::Mut<fighting::Foe>,
                               ov_ecs::Without<components::Player>>;

// The held-foes system: every living foe whose hold time is not zero (a negative or NaN hold counts as
// held) loses its horizontal velocity and what is left of its knockback; its vertical velocity stays, so a
// held foe still falls. Killed foes and foes that are not held are left alone and not marked changed.
//
// Place: set `Foes`, last of that set's chain, after the skeleton, wolf, bear, fighter and mounted-rider
// systems have set the foes' velocities and before set `Move` moves the bodies.
void hold_foes(HeldFoes foes);

}  // namespace ov_sim::held_foes
