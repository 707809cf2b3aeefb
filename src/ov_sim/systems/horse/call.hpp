// This file defines `horse_call_system`: a player on foot who presses call-horse sends the nearest horse
// that may answer to come (the loose horses' mode 3), and `HorseCalled` is raised. Horses at a stall answer
// from anywhere; others only from their radius + `horse_reach` + 0.3 m.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/tuning.hpp"

namespace ov_sim::systems::horse {

using CalledHorses = ov_ecs::Query<const components::Id&, const components::Body&, ::ov_sim::riding::Horse&,
                                   ov_ecs::Without<components::Player>>;
using CallingPlayers = ov_ecs::Query<const components::Id&, const components::Body&, const fighting::Combat&,
                                     const ::ov_sim::riding::Rider&, ov_ecs::With<components::Player>>;

// Place: set `PlayerActions`, first.
void horse_call_system(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ids::Ids> ids,
                       ov_ecs::ResMut<events::Events> events, CalledHorses horses, CallingPlayers players);

// The same pass on plain values.
void call_all(const Tuning& tuning, const resources::Inputs& inputs, const ids::Ids& ids, events::Events& events,
              const CalledHorses& horses, const CallingPlayers& players);

}  // namespace ov_sim::systems::horse
