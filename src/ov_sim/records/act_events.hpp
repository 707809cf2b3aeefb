// This file defines the events of a knight going down and getting up again: revived, bled out, the party beaten,
// woken at an inn after a death and on the way there, each with its log kind and channel name, so that the
// presentation reads them without the systems that raise them. Fields are in log order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov_sim::systems::acts {

// A fallen or downed player got up: raised by a scroll (`scroll` 1) or revived by a teammate (0).
struct Revived {
  static constexpr std::uint8_t kKind = 0x2e;
  static constexpr std::string_view kName = "revived";
  std::uint32_t player = 0;
  std::uint32_t reviver = 0;
  std::uint8_t scroll = 0;
  friend bool operator==(const Revived&, const Revived&) = default;
};

// A downed player bled out; the death event follows.
struct BledOut {
  static constexpr std::uint8_t kKind = 0x36;
  static constexpr std::string_view kName = "bledOut";
  std::uint32_t player = 0;
  friend bool operator==(const BledOut&, const BledOut&) = default;
};

// Nobody of the party is left standing. Its channel is "defeated", the director's word for the run's defeat.
struct PartyDefeated {
  static constexpr std::uint8_t kKind = 0x38;
  static constexpr std::string_view kName = "defeated";
  std::uint32_t wave = 0;  // the wave reached; 0 outside the attack-waves game
  friend bool operator==(const PartyDefeated&, const PartyDefeated&) = default;
};

// A fallen knight gave up and will wake at `place`.
struct WakeStarted {
  static constexpr std::uint8_t kKind = 0x2f;
  static constexpr std::string_view kName = "wakeStarted";
  std::string place{};
  double dest_x = 0.0;
  double dest_z = 0.0;
  std::uint32_t player = 0;
  friend bool operator==(const WakeStarted&, const WakeStarted&) = default;
};

// A knight who gave up woke: where and facing what, and what he left in his sack.
struct WokeUp {
  static constexpr std::uint8_t kKind = 0x30;
  static constexpr std::string_view kName = "wokeUp";
  std::string place{};
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;
  std::uint32_t player = 0;
  std::uint32_t gold_lost = 0;
  std::uint32_t stacks_lost = 0;
  friend bool operator==(const WokeUp&, const WokeUp&) = default;
};

// A sleeper woke: where and facing what it was put down.
struct PlayerWoke {
  static constexpr std::uint8_t kKind = 0x67;
  static constexpr std::string_view kName = "playerWoke";
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;
  std::uint32_t player = 0;
  friend bool operator==(const PlayerWoke&, const PlayerWoke&) = default;
};

// Why a reading stopped, or that it started.
enum class ReadingChange : std::uint8_t { ReaderDownOrHurt = 0, OutOfReach = 1, Gone = 2, Started = 255 };

// A scroll reading started or stopped.
struct ScrollReading {
  static constexpr std::uint8_t kKind = 0x32;
  static constexpr std::string_view kName = "scrollReading";
  std::uint32_t reader = 0;
  std::uint32_t fallen = 0;
  ReadingChange change = ReadingChange::Started;
  friend bool operator==(const ScrollReading&, const ScrollReading&) = default;
};

}  // namespace ov_sim::systems::acts
