// This file defines what a notice board shows one player: `BoardView`, the board of a visit (its town, its
// lines, a headline and the counts the screen needs), and `BoardEntry`, one line of it, which the map screen
// lists for the party's taken postings too. The board rule that fills them is `board_view`
// (systems/postings/board_view.hpp) and a line's words `board_entry` (systems/postings/wording.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::postings {

// A line of a board.
struct BoardEntry {
  std::string title{};
  std::string body{};
  std::string town{};                        // name of the board's place
  std::optional<std::uint32_t> days_left{};  // taken, not yet done: days left to finish
  std::optional<std::uint32_t> need{};       // goods: how many are wanted
  std::optional<std::uint32_t> have{};       // goods: how many of the kind the player carries
  double shown_x = 0.0;                      // where the target is drawn, whole metres
  double shown_z = 0.0;
  double radius = 0.0;  // of the circle drawn around the shown spot, metres
  std::uint32_t id = 0;
  std::uint32_t level = 0;
  std::uint32_t pay = 0;
  std::uint8_t bounty = 0;
  std::uint8_t line_state = 0;  // 0 free, 1 taken and not done, 2 taken and done
  std::uint8_t kind = 0;
  std::uint8_t availability = 255;  // written by the board view for free lines
  std::uint8_t reward = 255;
  std::uint8_t goods = 255;  // the goods kind of a goods notice, else 255
  friend bool operator==(const BoardEntry&, const BoardEntry&) = default;
};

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

}  // namespace ov_sim::systems::postings
