// This file defines the player's charge and swing events, each with its log kind and channel name, so that the
// presentation reads them without the systems that raise them. Fields are in log order.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_sim::systems::player {

// A swing entered its strike: combo step 0 to 2, or 3 a heavy swing with its charge.
struct SwingStarted {
  static constexpr std::uint8_t kKind = 0x01;
  static constexpr std::string_view kName = "swingStarted";
  std::optional<double> heavy_charge{};
  std::uint32_t player = 0;
  std::uint8_t combo = 0;
  friend bool operator==(const SwingStarted&, const SwingStarted&) = default;
};

// A heavy swing or a spell started charging.
struct ChargeStarted {
  static constexpr std::uint8_t kKind = 0x02;
  static constexpr std::string_view kName = "chargeStarted";
  std::uint32_t player = 0;
  friend bool operator==(const ChargeStarted&, const ChargeStarted&) = default;
};

// A charge reached its full strength.
struct ChargeFull {
  static constexpr std::uint8_t kKind = 0x03;
  static constexpr std::string_view kName = "chargeFull";
  std::uint32_t player = 0;
  friend bool operator==(const ChargeFull&, const ChargeFull&) = default;
};

}  // namespace ov_sim::systems::player
