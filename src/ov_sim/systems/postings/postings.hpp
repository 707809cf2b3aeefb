// This file defines `Postings`, the board marks of the players: where each player last read a notice board
// (or was told of one in a trade talk). The board reading writes marks with flag 0, the trade talk with flag
// 1; the postings system shows each mark whose serial number is newer than the last one it handled.
#pragma once

#include <cstdint>
#include <map>

namespace ov_sim::systems::postings {

// A player's board mark.
struct BoardMark {
  double x = 0.0;  // the board, world metres
  double z = 0.0;
  std::uint32_t place = 0;   // realm place index
  std::uint32_t serial = 0;  // the mark counter's value when written
  std::uint8_t flag = 0;     // 0 read at a board, 1 told in a talk
  friend bool operator==(const BoardMark&, const BoardMark&) = default;
};

struct Postings {
  std::map<std::uint32_t, BoardMark> marks;  // player id -> the player's latest mark
  std::uint32_t counter = 0;                 // serial of the latest mark; wraps
};

}  // namespace ov_sim::systems::postings
