// This file defines the two systems of the `RidersThrown` set, which react to this tick's harm events:
// `throw_riders` takes riders who died or were downed off their horses, and throws, by chance, a rider hurt
// while the horse went slowly; `remove_dead_from_boats` puts players who died into the water beside their boat.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/horse/dismount.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::systems::horse {

// The harm events copied out of their channels, kept between runs.
struct ThrowScratch {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> hits;  // (victim, attacker)
  std::vector<std::uint32_t> falls;                           // died, then downed
};

// Bodies that neither ride nor are horses: where an attacker stands.
using StandingBodies = ov_ecs::Query<const components::Body&, ov_ecs::Without<::ov_sim::riding::Rider>,
                                     ov_ecs::Without<::ov_sim::riding::Horse>>;

// Place: set `RidersThrown`, first. Draws from `rng` once per hit that passes the checks, in `Hurt` order.
void throw_riders(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
                  ov_ecs::ResMut<SimRng> rng, StandingBodies standing, DismountRiders riders, DismountHorses horses,
                  ov_ecs::Local<ThrowScratch> scratch);

using BoatedBodies = ov_ecs::Query<components::Body&, boating::Aboard&>;

// Place: set `RidersThrown`, second.
void remove_dead_from_boats(ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<events::Events> events,
                            ov_ecs::ResMut<boating::Boats> boats, BoatedBodies bodies,
                            ov_ecs::Local<std::vector<std::uint32_t>> scratch);

}  // namespace ov_sim::systems::horse
