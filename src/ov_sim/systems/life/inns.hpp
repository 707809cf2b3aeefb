// This file defines `InnNight`, the event of a night paid for and slept at an inn, and `inn_stays_system`, the
// rest recorder: it writes every player's latest inn into the save carry (`save::SaveCarry::rests`, save.hpp)
// with `record_rest`. It runs last in `WorldState` and also in the paused schedule, so that a night bought while
// the game is paused still reaches the save.
// The events named here are declared in records/inn_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/records/inn_events.hpp"
#include "ov_sim/save.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_sim::systems::life {

// The rest recorder: for each `InnNight` of the tick, in the order sent, the paying player's rest becomes
// (inn_place, inn_spot); a later night of the same player in one tick wins. Nothing is ever removed.
void inn_stays_system(ov_ecs::Res<events::Events> events, ov_ecs::ResMut<save::SaveCarry> carry);

}  // namespace ov_sim::systems::life
