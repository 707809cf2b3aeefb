// This file defines `get_replica`, how the application and the views tell an online game's replica world
// from a local simulation: only a replica world holds the resource `ov_sim::net::replica::Replica`
// ("ov_sim/net/replica/replica.hpp"), which carries what the server sent.
#pragma once

#include "ov_ecs/ecs.hpp"

namespace ov_sim::net::replica {
struct Replica;
}  // namespace ov_sim::net::replica

namespace ov_sim::replica {

// The world's replica resource, or null for a local simulation. Borrowed while the world is not changed.
const net::replica::Replica* get_replica(const ov_ecs::World& world);
// The same for writing (the play flow queues its inputs there); marks the resource changed.
net::replica::Replica* get_replica(ov_ecs::World& world);

}  // namespace ov_sim::replica
