// This file defines `talk_to_keepers`, the system that opens talks: it answers the keeper requests the use
// system queued this tick (a closed keeper says the shop is shut, an open one greets the player, starting a
// talk or carrying on the one the player already has with that keeper), then opens a talk for every player
// whose talk input names a person without an ask. The trade talk takes the talk up from the next tick on.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_use_for.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/trade/talk.hpp"

#include <cstdint>

namespace ov_sim::systems::trade::sites {

// The hours a keeper who keeps shop hours is open: [6, 22.5).
inline constexpr double kShopOpens = 6.0;
inline constexpr double kShopCloses = 22.5;

// Whether the person keeps shop hours now: its current stay's spot is the person's own house or work
// building and it stands within 5.6 m of that spot. (The people's records do not keep this spot flag; it is
// read from the stay here.)
bool keeps_shop_hours(const people::Person& person);

// Whether keeper `person` turns a press away at clock time `t`: asleep, or keeping shop hours outside them.
bool keeper_closed(const people::Person& person, double t);

using KeeperPlayers = talk::TalkPlayers;

// Serves every keeper request in queue order and empties the queue; then opens the talks the players' input
// asks for, in ascending player id.
void talk_to_keepers(talk::TalkParam param, ov_ecs::ResMut<UseFor> use_for, ov_ecs::Res<resources::Inputs> inputs,
                     ov_ecs::Res<ids::Ids> ids, KeeperPlayers players);

}  // namespace ov_sim::systems::trade::sites
