// This file defines the trade talks between players and persons: `Trade`, the resource holding each player's
// one open talk (`Talk`) and how many rumours each person has told; the codes a talk line carries (`TalkKey`,
// `TalkReply`, `TalkMode`); and the talk event `TalkLine` that carries a person's line to the player's screen.
//
// A talk is opened by the keeper talks ("ov_sim/systems/trade/sites/keeper_talks.hpp") or by a knock the keeper
// answers (`talk::tend_keepers`), carried on by the trade talk (`talk::trade_talk`), and every line goes through
// `talk::say_line` ("ov_sim/systems/trade/talk.hpp").
//
// Names: a line key is the talk table's topic (`ov_rules::talk::converse::Topic`, whose names are the keys
// of `Talk::said`); the spoken-line event face to face is `events::PersonCall` with kind 3.
// The events named here are declared in records/talk_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_rules/talk/converse.hpp"
#include "ov_sim/records/talk_events.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::trade {

// The key of a line, and the name under which `Talk::said` keeps the line said last for it.
using TalkKey = ov_rules::talk::converse::Topic;

// A reply the player may answer with; the same values are the asks of a player's talk input.
enum class TalkReply : std::uint8_t {
  Trade = 0,
  Work = 1,
  News = 2,
  Rumour = 3,
  Inn = 4,
  Smith = 5,
  Shops = 6,
  Bye = 7,
  Jobs = 8,
};
// Asks at or above this end the talk.
inline constexpr std::uint8_t kTalkAskCount = 9;

// How freely a person talks with a player: the `Talk::mode` values.
inline constexpr std::uint8_t kTalkOpen = 0;    // every reply
inline constexpr std::uint8_t kTalkCold = 1;    // no replies about work, news or rumours
inline constexpr std::uint8_t kTalkAfraid = 2;  // "bye" only

// The point (world metres) where a player knocked.
struct DoorPoint {
  double x = 0.0;
  double z = 0.0;
  friend bool operator==(const DoorPoint&, const DoorPoint&) = default;
};

// How far (metres, on the ground plane) a player may stand from the person he talks to, or from the door he
// talks through, before the talk ends.
inline constexpr double kTalkReach = 5.0;

// One open talk between one player and one person.
struct Talk {
  std::optional<DoorPoint> door{};  // present while the talk is held through a shut door
  std::optional<std::uint32_t> site{};  // the site id the talk can trade at; none for a person who keeps none
  std::map<std::string, std::string, std::less<>> said{};  // key name -> id of the line said last under it
  std::uint32_t person = 0;                                // realm person index
  std::uint32_t lines = 0;  // lines the person has said in this talk; raised before each line is picked
  std::uint8_t traded = 0;        // 1 once the person agreed to trade in this talk
  std::uint8_t trade_anyway = 0;  // 1: the person trades even when the keeper test fails
  std::uint8_t mode = kTalkOpen;  // `kTalkOpen`, `kTalkCold` or `kTalkAfraid`; also a line condition
  friend bool operator==(const Talk&, const Talk&) = default;
};

// Every player's talk by player id (a player has at most one), and the rumours each person has told.
struct Trade {
  std::map<std::uint32_t, Talk> talks{};
  std::map<std::uint32_t, std::uint32_t> rumours{};  // person index -> rumours told; only grows
  // The texts of lines said face to face, interned: `events::PersonCall` carries a view of its text. One entry
  // per distinct line text, so the set stays as small as the lines people can say.
  std::set<std::string, std::less<>> spoken{};

  // Removes and returns the talk of `player`, none when the player has none.
  std::optional<Talk> take(std::uint32_t player) {
    const auto found = talks.find(player);
    if (found == talks.end()) return std::nullopt;
    Talk talk = std::move(found->second);
    talks.erase(found);
    return talk;
  }
  // Puts `talk` in as the talk of `player`, dropping any it had.
  void put(std::uint32_t player, Talk talk) { talks.insert_or_assign(player, std::move(talk)); }
};

}  // namespace ov_sim::systems::trade
