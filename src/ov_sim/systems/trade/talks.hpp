// This file defines the trade talks between players and shop keepers: `Trade`, each player's one talk
// (`TalkState`), and the talk event `KeeperSaid` that carries a keeper's words to the player's screen. A talk
// is opened by the keeper talks ("ov_sim/systems/trade/sites/keeper_talks.hpp") and carried on by the trade
// talk ("ov_sim/systems/trade/talk.hpp").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::trade {

// One player's talk with a keeper.
struct TalkState {
  std::optional<std::uint8_t> pending{};        // a topic waiting for the player's answer
  std::optional<std::uint32_t> offer{};         // the site id of the shop the keeper offers
  std::map<std::uint8_t, std::uint32_t> said{}; // topic -> times the keeper spoke of it
  std::uint32_t keeper = 0;                     // the keeper's person id
  std::uint32_t turns = 0;                      // the keeper's turns so far
  std::uint8_t flag_a = 0;
  std::uint8_t flag_b = 0;
  std::uint8_t attitude = 0;  // the keeper's attitude towards the player (0, 1 or 2; 2 plain)
  friend bool operator==(const TalkState&, const TalkState&) = default;
};

// Every player's talk, by player id; a player has at most one.
struct Trade {
  std::map<std::uint32_t, TalkState> talks;

  // Removes and returns the talk of `player`, none when the player has none.
  std::optional<TalkState> take(std::uint32_t player) {
    const auto found = talks.find(player);
    if (found == talks.end()) return std::nullopt;
    TalkState state = std::move(found->second);
    talks.erase(found);
    return state;
  }
  // Puts `state` in as the talk of `player`, dropping any it had.
  void put(std::uint32_t player, TalkState state) { talks.insert_or_assign(player, std::move(state)); }
};

// A keeper spoke to a player, or turned the player away (`mode` kClosed).
struct KeeperSaid {
  static constexpr std::uint8_t kKind = 0x65;
  static constexpr std::string_view kName = "talk";
  static constexpr std::uint8_t kClosed = 3;  // the keeper is closed: no text, no choices
  std::string text{};
  std::vector<std::uint8_t> choices{};  // the player's answers, by code
  std::optional<std::uint32_t> number{};
  std::uint32_t player = 0;
  std::uint32_t keeper = 0;  // person id
  std::uint8_t flag = 0;
  std::uint8_t attitude = 0;
  std::uint8_t mode = 0;
  friend bool operator==(const KeeperSaid&, const KeeperSaid&) = default;
};

}  // namespace ov_sim::systems::trade
