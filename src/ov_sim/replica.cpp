/*
 * The world's constness picks the overload, so reading through a const world avoids the mutable
 * lookup's change mark.
 */
#include "ov_sim/replica.hpp"

#include "ov_sim/net/replica/replica.hpp"

namespace ov_sim::replica {

const net::replica::Replica* get_replica(const ov_ecs::World& world) {
  return world.get_resource<net::replica::Replica>();
}

net::replica::Replica* get_replica(ov_ecs::World& world) { return world.get_resource_mut<net::replica::Replica>(); }

}  // namespace ov_sim::replica
