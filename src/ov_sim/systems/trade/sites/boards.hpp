// This file defines `read_boards`, the system that turns the board requests the use system queued this tick
// into board visits in `Postings`; the postings system hands them to the pay-out on the next tick.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/records/trade_use_for.hpp"

namespace ov_sim::systems::trade::sites {

// Serves every board request in queue order: a valid board index opens a new visit for the player (the latest
// wins); requests for boards past the list, or while no tables exist, are dropped. Empties the queue.
void read_boards(ov_ecs::ResMut<postings::Postings> postings, ov_ecs::ResMut<UseFor> use_for,
                 ov_ecs::Res<TradeData> trade_data);

}  // namespace ov_sim::systems::trade::sites
