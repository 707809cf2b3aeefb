// This file defines the systems that tie players to boats: `steer_boats` turns a seated player's input into
// the boat's oar inputs and the player's view, `keep_aboard` sets every seated body on its seat in the moving,
// tilting boat, and `remove_dead_from_boats` puts players who died this tick into the water beside the boat.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/resources.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_sim::systems::boats {

// The seat offsets in the boat's frame: (left, up, forward), metres.
inline constexpr std::array<std::array<double, 3>, 2> kSeats = {{{0.0, 0.2018, 0.1}, {0.0, 0.2581, -1.0}}};

// The world position of seat `seat` of `boat`, with the boat's roll, pitch and heading.
std::array<double, 3> seat_position(const boating::Boat& boat, std::uint8_t seat);

using SteeringPlayers = ov_ecs::Query<const components::Id&, const boating::Aboard&, components::Body&,
                                      components::Player&, fighting::Combat&>;

// Place: set `PlayerMove`, fifth.
void steer_boats(ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ids::Ids> ids,
                 ov_ecs::ResMut<boating::Boats> boats, SteeringPlayers players);

using SeatedBodies =
    ov_ecs::Query<const components::Id&, components::Body&, boating::Aboard&, collision::Footing&>;

// Place: set `Separate`, fifth (after the riders follow their horses).
void keep_aboard(ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<boating::Boats> boats, SeatedBodies bodies);

}  // namespace ov_sim::systems::boats
