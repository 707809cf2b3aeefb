// This file defines `keep_clear_of_carts`, the system that pushes bodies out of the people's cart teams: a
// team is not a body, so the separation of bodies does not see it. Each team stands as three capsules (the
// beast, the cart, the shafts between them) and a body overlapping one is eased out of it, as far as the
// ground and the solids let it go.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/systems/collision/separation.hpp"
#include "ov_sim/systems/teams.hpp"
#include "ov_sim/tuning.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_sim::systems::collision {

// A capsule on the ground plane: the segment (ax, az)-(bx, bz) widened by `radius`.
struct Capsule {
  double ax = 0.0, az = 0.0;
  double bx = 0.0, bz = 0.0;
  double radius = 0.0;
  friend bool operator==(const Capsule&, const Capsule&) = default;
};

// The beast, the cart and the shafts of a team, in that order.
std::array<Capsule, 3> team_capsules(const people::team::Team& team);

// The list the clearance keeps between runs.
struct CartScratch {
  std::vector<ground::Solid> solids;
};

// The cart clearance system: nothing without teams; else every free body in id order against every team
// whose walker is within 6 m of it, capsule by capsule. Only `Body.x` and `Body.z` change.
//
// Place: set `Separate`, first of its chain, before the separation of bodies.
void keep_clear_of_carts(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ground::Ground> ground,
                         ov_ecs::Res<ground::OpenDoors> open_doors, ov_ecs::Res<ids::Ids> ids,
                         ov_ecs::Option<ov_ecs::Res<people::team::Teams>> teams, SeparatedBodies bodies,
                         ov_ecs::Local<CartScratch> scratch);

// The same pass on plain values, for code outside a schedule.
void keep_clear_all(const Tuning& tuning, const ground::WorldAccess& world, const ground::OpenDoors& open_doors,
                    const ids::Ids& ids, const people::team::Teams& teams, const SeparatedBodies& bodies,
                    CartScratch& scratch);

}  // namespace ov_sim::systems::collision
