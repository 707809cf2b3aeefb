// This file defines the fighters' wind-up and strike events, each with its log kind and channel name, so that the
// presentation reads them without the systems that raise them. Fields are in log order.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::fighters {

// An attacker enters its attack wind-up. No system reads it; the application shows it.
struct AttackWindUp {
  static constexpr std::uint8_t kKind = 0x14;
  std::uint32_t attacker = 0;
  friend bool operator==(const AttackWindUp&, const AttackWindUp&) = default;
};

// An attacker delivers its strike, just before the blow is resolved.
struct AttackStrike {
  static constexpr std::uint8_t kKind = 0x15;
  std::uint32_t attacker = 0;
  friend bool operator==(const AttackStrike&, const AttackStrike&) = default;
};

}  // namespace ov_sim::systems::fighters
