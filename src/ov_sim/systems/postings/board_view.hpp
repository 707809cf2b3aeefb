// This file defines `board_view`, what one player sees at the notice board of a board visit: the town's name,
// the lines of the board (the party's taken postings of this board, then the day's notices still free), a
// headline when there is nothing to show or the watch will not deal with the player, and the counts the screen
// needs. The interface's postings view shows it and the take action decides by it, so the screen and the rule
// always agree. It changes nothing; the day's notices are made afresh when `Postings` holds no list of today.
// The view's records (`BoardView`, `BoardEntry`) are records/postings_board.hpp, where the screens read them.
#pragma once

#include "ov_rules/items.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/postings_board.hpp"
#include "ov_sim/systems/postings/wording.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_sim::systems::postings {

// The regard that counts as a wanted mark at the board: owing this much or more at the place.
inline constexpr double kWantedAtBoard = 1.0;

// The law's notoriety rule, which the boards share with the shops' prices.
using law_word::notorious;

// Whether the watch of `place` refuses the player: notorious there, or owing at least 1 there.
bool wanted_at_board(const law_word::LawWord& law, std::uint32_t player, std::uint32_t place);

// The highest beast level the town of `place` trusts the player with: 8 plus 3 per point of regard above 0.
double trusted_level(const PostingsContext& context, std::uint32_t player, std::uint32_t place);

// The view of `visit`'s board for player `player`, whose carried bag is `bag` (goods lines count it).
BoardView board_view(const PostingsContext& context, const Postings& postings, std::uint32_t player,
                     std::span<const ov_rules::items::ItemStack> bag, const BoardVisit& visit);

}  // namespace ov_sim::systems::postings
