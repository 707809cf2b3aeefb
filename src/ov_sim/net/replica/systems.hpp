// This file defines the systems that only a replica world runs: `replica_vitals`, the players' health and
// mana step, which a local game runs inside its swing system. The dead reckoning of remote beings,
// `reckon_remote_bodies`, lives beside them in remote.hpp.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"

#include <vector>

namespace ov_sim::net::replica {

// The entities `replica_vitals` steps, kept from run to run (cleared, not freed).
struct VitalsScratch {
  std::vector<ov_ecs::Entity> entities;
};

// Runs the vitals step for every player, in ascending id order; ids whose entity is gone or no player are
// passed over.
void replica_vitals(systems::combat::FightParam fight, ov_ecs::Local<VitalsScratch> scratch);

}  // namespace ov_sim::net::replica
