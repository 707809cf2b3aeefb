// This file defines the line a trade talk says, with the talk modes it carries, each with its log kind and channel
// name, so that the presentation reads them without the systems that raise them. Fields are in log order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::systems::trade {

// How a line reaches the player's screen.
enum class TalkMode : std::uint8_t {
  Opened = 0,       // the greeting of a talk just opened
  Answer = 1,       // an answer to an ask
  ThroughDoor = 2,  // said through a shut door
  Closed = 3,       // a keeper pressed at is shut for the night or asleep: no words, and no talk opens
  Ends = 4,         // the talk ends with it
  TradeOpened = 5,  // trade is opened
};

// A person said a line to a player (log kind 0x65).
struct TalkLine {
  static constexpr std::uint8_t kKind = 0x65;
  static constexpr std::string_view kName = "talk";
  std::string text{};
  std::vector<std::uint8_t> choices{};  // `TalkReply` values, in order
  std::uint32_t rumour = 0;             // 1 when the line is a rumour that revealed a landmark
  std::uint32_t landmark = 0;           // the revealed landmark's index when `rumour` is 1, else 0
  std::uint32_t player = 0;
  std::uint32_t person = 0;  // realm person index
  std::uint8_t unseen = 0;   // 1 when the speaker cannot be seen: the talk goes through a door
  std::uint8_t mode = 0;     // the talk's `Talk::mode`
  std::uint8_t talk_mode = 0;  // a `TalkMode`
  friend bool operator==(const TalkLine&, const TalkLine&) = default;
};

}  // namespace ov_sim::systems::trade
