// This file defines `board_view`, what one player sees at the notice board of a board visit: the town's name,
// the lines of the board (the party's taken postings of this board, then the day's notices still free), a
// headline when there is nothing to show or the watch will not deal with the player, and the counts the screen
// needs. The interface's postings view shows it and the take action decides by it, so the screen and the rule
// always agree. It changes nothing; the day's notices are made afresh when `Postings` holds no list of today.
#pragma once

#include "ov_rules/items.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/systems/postings/wording.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_sim::systems::postings {

// Whether a free line of the board may be taken (`BoardEntry::availability`), and if not, why.
enum class Availability : std::uint8_t {
  Wanted = 0,     // the watch wants the player and the notice is a bounty
  Untrusted = 1,  // a beast notice above the level the town trusts the player with
  LimitOpen = 2,  // the party already has its limit of postings open
  Free = 255,     // free to take
};

// A board line's state (`BoardEntry::line_state`).
inline constexpr std::uint8_t kLineFree = 0;       // a notice of the day that can be taken
inline constexpr std::uint8_t kLineTaken = 1;      // a taken posting not yet done
inline constexpr std::uint8_t kLineDelivered = 2;  // a taken posting whose task is done

// The regard that counts as a wanted mark at the board: owing this much or more at the place.
inline constexpr double kWantedAtBoard = 1.0;

// What one player sees at a board.
struct BoardView {
  std::string town;                       // the name of the board's place; empty when the name is missing
  std::vector<BoardEntry> entries{};      // the taken postings of this board, then the day's free notices
  std::optional<std::string> headline{};  // see `board_view`
  std::uint32_t stamp = 0;                // the visit's stamp
  std::uint32_t place = 0;                // the visit's place
  std::uint32_t open_count = 0;           // the party's open postings, every board
  std::uint32_t open_limit = 0;           // the most the party may have open
  std::uint8_t watch_only = 0;            // 1: the board lists the watch's bounties only
};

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
