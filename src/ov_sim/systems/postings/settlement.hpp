// This file defines `settle_postings`, the pay-out step: when a player comes to a board, every finished
// posting of that board's town is paid to its credited players and to the arriving player, the arriving
// player gets the promised reward item, and the posting is closed. The watch pays no bounty to a player it
// wants: such a player is turned away with a message and the posting stays open for a later visit.
//
// The postings system hands each newly opened board visit to this step, and the goods delivery calls it at
// once after marking a posting delivered. Regard is not raised here: each paid player adds a (place, player)
// pair to the caller's list, which the postings system turns into regard after its actions.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/postings.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::systems::postings {

// The players the postings act on: their id, body, combat state and gear (written only when changed).
using PostingsPlayers = ov_ecs::Query<const components::Id&, const components::Body&, const fighting::Combat&,
                                      ov_ecs::Mut<fighting::Gear>, ov_ecs::With<components::Player>>;

// (place, player id) pairs, one per paid player; each raises that place's regard for the player.
using RegardPairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Pays the finished postings of board place `place` to the credited players and to `player`, who has just
// come to the board (a `watch_only` board looks at bounties only), and closes them.
void settle_postings(const PostingsContext& context, Postings& postings, RegardPairs& regard, events::Events& events,
                     PostingsPlayers& players, const ids::Ids& ids, std::uint32_t player, std::uint32_t place,
                     std::uint8_t watch_only);

}  // namespace ov_sim::systems::postings
