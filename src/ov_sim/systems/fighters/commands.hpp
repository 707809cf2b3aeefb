// This file defines the fighters' component commands: the markers and rider records that the fighter systems
// add to and take from fighters while they walk over them. Inserts and removals are queued on the holding
// system's command queue and applied after its run, in the order queued, so the system that queues one does
// not see it in the same run; where a component is already present, `set_rider_way` and `set_reins` overwrite
// it in place. An insert applied to a being that is gone goes to the world's command error handler; a removal
// only warns. The fighter code queues inserts only on beings it has just reserved or found alive.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/fighters/mounted/way.hpp"
#include "ov_sim/systems/fighters/param.hpp"

#include <cstdint>

namespace ov_sim::systems::fighters {

// A fighter takes its post (`components::Stationary`), and leaves it.
void queue_insert_stationary(ov_ecs::Commands& commands, ov_ecs::Entity fighter);
void queue_remove_stationary(ov_ecs::Commands& commands, ov_ecs::Entity fighter);

// A fighter starts and ends playing a vault (`OwnMotion`).
void queue_insert_own_motion(ov_ecs::Commands& commands, ov_ecs::Entity fighter);
void queue_remove_own_motion(ov_ecs::Commands& commands, ov_ecs::Entity fighter);

// Sets a fighter's `Rider`: horse id 0 and seat 0 when it leaves or loses its horse. A seat other than 0 rides
// behind without the reins.
void queue_insert_rider(ov_ecs::Commands& commands, ov_ecs::Entity fighter, std::uint32_t horse, std::uint8_t seat);

// Writes a rider's way state: in place when it carries a `RiderWay`, else by a queued insert.
void set_rider_way(FightersParam& fp, ov_ecs::Entity fighter, mounted::RiderWay way);

// Writes a steered rein command to a horse of the horses query; nothing for any other being.
void set_reins(FightersParam& fp, ov_ecs::Entity horse, const riding::Reins& reins);

}  // namespace ov_sim::systems::fighters
