// This file defines `postings_view_of`, the entry the play flow calls once a frame (right after the shop
// view) for the notice screen: the board the player is reading, as the postings system's board rule
// (`systems::postings::board_view`) lays it out, so the screen and the take action always agree; and
// `taken_postings_of`, the party's taken postings the map screen lists, worded as the board words them. The
// per-player postings record of a board being read is its `BoardVisit` in `Postings::board_visits`. It reads
// and changes nothing.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/postings_board.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::view {

// The board player `player` reads, or none when the player reads no board, the trade tables are empty or the
// player is not a being with gear. `Postings` must exist (its absence stops the program with the framework's
// missing-resource message), as must the camps, the law's word, the people, the tuning, the seed, the day clock
// and the ids, which every simulation holds. A board town past the realm's places stops the program.
std::optional<systems::postings::BoardView> postings_view_of(const ov_ecs::World& world, std::uint32_t player);

// The lines of the party's taken postings as the map lists them, in the order taken, each in the state its
// delivery gives it (taken, or done); none without the trade tables or `Postings`, or when the player is not a
// being with gear. The resources `postings_context` reads must exist once those do.
std::vector<systems::postings::BoardEntry> taken_postings_of(const ov_ecs::World& world, std::uint32_t player);

// The context the postings system works in, taken from `world`'s resources over `tables` (which must outlive
// it). The resources named above must exist.
systems::postings::PostingsContext postings_context(const ov_ecs::World& world,
                                                    const systems::trade::sites::TradeTables& tables);

}  // namespace ov_sim::view
