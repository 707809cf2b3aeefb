// This file defines the barber's answer and the event of changed looks, each with its log kind and channel name, so
// that the presentation reads them without the systems that raise them. Fields are in log order.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::barber {

// How a barber request ended.
enum class BarberOutcome : std::uint8_t {
  Refused = 0,   // no inn keeper at work in the player's talk, or the player is down
  TooPoor = 1,   // too few coins
  Done = 2,      // the price was paid
};

// The answer to a barber request.
struct BarberResult {
  static constexpr std::uint8_t kKind = 0x34;
  static constexpr std::string_view kName = "barberResult";
  std::uint32_t player = 0;
  std::uint32_t price = 0;  // paid; 0 unless done
  BarberOutcome result = BarberOutcome::Refused;
  friend bool operator==(const BarberResult&, const BarberResult&) = default;
};

// A player's looks changed.
struct LooksChanged {
  static constexpr std::uint8_t kKind = 0x35;
  static constexpr std::string_view kName = "looksChanged";
  std::uint32_t player = 0;
  friend bool operator==(const LooksChanged&, const LooksChanged&) = default;
};

}  // namespace ov_sim::systems::barber
